#include "ui/binding.h"

#include "store/table_cursor.h"
#include "window_base/messenger.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace vimbel {

QString boundText(const TableCursor* source, const QString& field) {
    if (source == nullptr || !source->isOpen()) {
        return QString();
    }
    try {
        return source->text(field);
    } catch (const StoreError&) {
        return QString();
    }
}

namespace {

// Writes a typed text into the bound row; a source standing on no row (an
// empty table) has nowhere to keep it, so the text stays in the control only.
// A row that refuses the text (it stands on a deleted row, the table lacks
// the field) is reported: the text is in the control but not in the row.
void storeTyped(TableCursor* source, const QString& field, const QString& text,
                Messenger& messenger) {
    if (!source->isOpen() || source->isReadOnly()) {
        return;
    }
    if (!source->isAdding() && (source->eof() || source->bof())) {
        return;
    }
    try {
        source->setField(field, text);
    } catch (const StoreError& e) {
        messenger.inform(QStringLiteral("What was typed could not be kept in the %1 table.\n%2")
                             .arg(source->table(), e.message()));
    }
}

}  // namespace

void bindLabel(QLabel* label, TableCursor* source, const QString& field) {
    auto show = [label, source, field] { label->setText(boundText(source, field)); };
    QObject::connect(source, &TableCursor::currentChanged, label, show);
    show();
}

void bindLineEdit(QLineEdit* edit, TableCursor* source, const QString& field,
                  Messenger& messenger) {
    auto show = [edit, source, field] {
        const QString text = boundText(source, field);
        if (edit->text() != text) {
            edit->setText(text);
        }
    };
    QObject::connect(source, &TableCursor::currentChanged, edit, show);
    QObject::connect(edit, &QLineEdit::textEdited, source,
                     [source, field, &messenger](const QString& text) {
                         storeTyped(source, field, text, messenger);
                     });
    show();
}

void bindComboBox(QComboBox* combo, TableCursor* source, const QString& field,
                  Messenger& messenger) {
    auto show = [combo, source, field] {
        const QString text = boundText(source, field);
        if (combo->currentText() != text && !text.isEmpty()) {
            const QSignalBlocker quiet(combo);
            combo->setCurrentText(text);
        }
    };
    QObject::connect(source, &TableCursor::currentChanged, combo, show);
    QObject::connect(combo, &QComboBox::currentTextChanged, source,
                     [source, field, &messenger](const QString& text) {
                         storeTyped(source, field, text, messenger);
                     });
    show();
}

}  // namespace vimbel
