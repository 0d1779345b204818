#include "ui/name_lists.h"

#include "store/table_cursor.h"

namespace vimbel {

namespace {

QString nameField(const TableCursor& view) {
    const QStringList fields = view.fields();
    if (fields.isEmpty()) {
        throw StoreError(QStringLiteral("The table %1 has no name field").arg(view.table()));
    }
    return fields.first();
}

}  // namespace

bool isBlankName(const QString& name) {
    return name.trimmed().isEmpty();
}

bool dropBlankName(TableCursor& view) {
    if (!view.isOpen() || !view.hasPendingEdit() || !isBlankName(view.text(nameField(view)))) {
        return false;
    }
    view.cancelUpdate();
    return true;
}

QStringList refreshNameList(TableCursor& view, const QString& placeholder) {
    if (!view.isOpen()) {
        // It failed at start-up; try again so the operator sees why.
        view.open();
    }
    dropBlankName(view);
    if (view.hasPendingEdit()) {
        view.update();
    }
    if (view.isEmpty()) {
        view.addNew();
        view.setField(nameField(view), placeholder);
        view.update();
    }
    view.moveLast();
    const int count = view.recordCount();
    view.moveFirst();
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << view.firstField().toString();
        view.moveNext();
    }
    view.moveFirst();
    return names;
}

bool chooseName(TableCursor& view, const QString& name) {
    const QString field = nameField(view);
    dropBlankName(view);
    if (!name.isEmpty()) {
        return view.findFirst(field, name);
    }
    // A null name never equals a text, so the blank entry is found by walking;
    // otherwise a delete after its click would remove some other name.
    view.moveFirst();
    while (!view.eof()) {
        if (view.firstField().toString().isEmpty()) {
            return true;
        }
        view.moveNext();
    }
    view.moveFirst();
    return false;
}

void deleteCurrentName(TableCursor& view) {
    view.deleteCurrent();
    view.moveNext();
    view.refresh();
}

}  // namespace vimbel
