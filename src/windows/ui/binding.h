// Binds a control to one field of a data source: the control shows the field
// of the current row and, for editable controls, writes what the user types
// back into the row (stored when the data source leaves the row). A typed
// text the row refuses is reported through the messenger.
#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vimbel {

class Messenger;
class TableCursor;

void bindLabel(QLabel* label, TableCursor* source, const QString& field);
void bindLineEdit(QLineEdit* edit, TableCursor* source, const QString& field, Messenger& messenger);
void bindComboBox(QComboBox* combo, TableCursor* source, const QString& field,
                  Messenger& messenger);

// The text a bound control shows for the source's current row (empty past
// either end or when the source is closed).
QString boundText(const TableCursor* source, const QString& field);

}  // namespace vimbel
