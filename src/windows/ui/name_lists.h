// The agency and officer name lists: each a table of one name field whose
// current row is the name the reports print.
#pragma once

#include <QString>
#include <QStringList>

namespace vimbel {

class TableCursor;

inline const QString kAgencyPlaceholder = QStringLiteral("(Agency Name)");
inline const QString kOfficerPlaceholder = QStringLiteral("(Officer Name)");

// A name of nothing but blanks (or none) is never stored.
bool isBlankName(const QString& name);

// Drops a typed name that is blank: a new row without a name is not stored,
// and an edit that blanked a name leaves the row as it was stored. The view
// then stands on the row it stood on before. Returns whether it dropped one.
bool dropBlankName(TableCursor& view);

// The names of the view in stored order, for the list box. A name just typed
// is stored first (a blank one is dropped); an empty table gets the
// placeholder as a row of its own, so the list is never empty. The view
// stands on its first row afterwards.
QStringList refreshNameList(TableCursor& view, const QString& placeholder);

// Makes current the first row holding this name (the name goes to the
// query as a value, so quotes and apostrophes are plain characters); a name
// just typed is stored first, a blank one dropped. An
// empty entry is a row left without a name. Returns false when no row
// matches; the view then stays where it stood (for an empty entry, on the
// first row).
bool chooseName(TableCursor& view, const QString& name);

// Deletes the current name and reopens the view on its first row.
void deleteCurrentName(TableCursor& view);

}  // namespace vimbel
