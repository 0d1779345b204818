// Holds a text box to its limit as the operator types or pastes: an edit
// that would make the text longer than the limit is refused whole (a paste
// is not cut to fit) and the operator is told which field holds how much.
// Nothing of a refused edit reaches a bound data source, since the box's
// text never changes. Only the operator's edits are held: a text the program
// puts in (a bound name stored before the limits) is shown as it is, and may
// be shortened, never lengthened.
#pragma once

#include "stats/text_limits.h"
#include "window_base/messenger.h"

#include <QComboBox>
#include <QLineEdit>
#include <QValidator>

namespace vimbel {

class LengthGuard : public QValidator {
  public:
    LengthGuard(const TextLimit& limit, QLineEdit* edit)
        : QValidator(edit), limit_(limit), edit_(edit) {}

    State validate(QString& input, int&) const override {
        // The operator edits the box that has the focus; the program's own
        // texts (set while it has none) are let through.
        const bool operatorEdit = edit_->hasFocus();
        return operatorEdit && input.size() > limit_.length && input.size() > shown_ ? Invalid
                                                                                     : Acceptable;
    }
    void setShownLength(qsizetype length) { shown_ = length; }
    const TextLimit& limit() const { return limit_; }

  private:
    TextLimit limit_;
    QLineEdit* edit_;
    qsizetype shown_ = 0;
};

inline void guardLength(QLineEdit* edit, const TextLimit& limit, Messenger& messenger) {
    auto* guard = new LengthGuard(limit, edit);
    guard->setShownLength(edit->text().size());
    edit->setValidator(guard);
    QObject::connect(edit, &QLineEdit::textChanged, guard,
                     [guard](const QString& text) { guard->setShownLength(text.size()); });
    QObject::connect(edit, &QLineEdit::inputRejected, guard,
                     [guard, &messenger] { messenger.inform(tooLongMessage(guard->limit())); });
}

// An editable list's typing box.
inline void guardLength(QComboBox* combo, const TextLimit& limit, Messenger& messenger) {
    guardLength(combo->lineEdit(), limit, messenger);
}

}  // namespace vimbel
