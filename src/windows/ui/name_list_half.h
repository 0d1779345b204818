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
    void addName();
    void chooseEntry(const QListWidgetItem* item);
    void deleteName();
    void showList(const QStringList& names);

    TableCursor* view_;
    NameListNames names_;
    Messenger& messenger_;
    QLineEdit* input_;
    QListWidget* list_;
    QPushButton* delete_;
};

}  // namespace vimbel
