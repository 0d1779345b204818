// One half of the name lists panel: a name box bound to its view, the "...."
// refresh, the list of names, and the add and delete buttons. The agency and
// the officer halves are built alike from their control names.
#pragma once

#include "stats/text_limits.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vimbel {

class Messenger;
class TableCursor;

struct NameListNames {
    QString label;
    QString caption;
    QString input;
    QString field;  // the name field the box is bound to
    QString refresh;
    QString list;
    QString add;
    QString addCaption;
    QString remove;
    QString removeCaption;
    QString placeholder;
    // The agency half takes the focus to its name box after a list click;
    // the officer half leaves it on the list.
    bool focusInputOnChoice = false;
    // How long a name the reports print whole.
    TextLimit limit;
    // What a screen reader calls the "...." button and the list.
    QString refreshName;
    QString listName;
};

class NameListHalf : public QWidget {
    Q_OBJECT
  public:
    NameListHalf(TableCursor* view, const NameListNames& names, Messenger& messenger,
                 QWidget* parent = nullptr);

    QLineEdit* input() const { return input_; }
    QListWidget* list() const { return list_; }

  signals:
    // A list click made a name current; carries the name box's text.
    void nameChosen(const QString& name);

  private:
    void refreshList();
    // "Add": a name typed into the box (over the current one, or after an
    // earlier "Add") becomes a new stored name, the current one; with
    // nothing typed, or only blanks, a new row is started for the name to
    // be typed into, stored when the view next leaves it.
    void addName();
    void addTypedName(const QString& name);
    void startEmptyRow();
    void chooseEntry(const QListWidgetItem* item);
    void deleteName();
    void showList(const QStringList& names);

    TableCursor* view_;
    NameListNames names_;
    Messenger& messenger_;
    QLineEdit* input_;
    QListWidget* list_;
    QPushButton* delete_;
    // The operator has typed into the box since it last showed the view's row.
    bool typed_ = false;
};

}  // namespace vimbel
