// The field setup panel of the administration tab: what the operator notes
// about a sign set up at the road, for the filled-in or the blank site setup
// sheet.
#pragma once

#include "base/field_setup_inputs.h"
#include "base/report_kind.h"

#include <QFrame>

class QComboBox;
class QLineEdit;

namespace vimbel {

class Messenger;
struct TextLimit;

class FieldSetupPanel : public QFrame {
    Q_OBJECT
  public:
    explicit FieldSetupPanel(Messenger& messenger, QWidget* parent = nullptr);

    FieldSetupInputs inputs() const;

  signals:
    // "Print Filled In Form" asks for the filled-in sheet, "Print Blank Form"
    // for the blank one. A text longer than the sheet prints is refused with
    // a message first.
    void printRequested(ReportKind kind);

  private:
    void print(ReportKind kind);
    // The first text longer than its limit, or nothing.
    const TextLimit* firstTooLong() const;
    QLineEdit* addText(const QString& name, const QString& caption, int top);
    QComboBox* addList(const QString& name, const QString& caption, const QStringList& items,
                       int top);

    QLineEdit* date_;
    QLineEdit* time_;
    QComboBox* trailerId_;
    QLineEdit* code_;
    QLineEdit* location_;
    QComboBox* direction_;
    QComboBox* zone_;
    QLineEdit* limit_;
    QLineEdit* minimum_;
    QLineEdit* maximum_;
    QLineEdit* cutOff_;
    QLineEdit* alarm_;
    QLineEdit* name_;
    Messenger& messenger_;
};

}  // namespace vimbel
