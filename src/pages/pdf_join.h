// One PDF file from several, each holding a run of one document's pages, so
// that a long document can be written a run at a time by writers working
// side by side. Only the plain form our PDF writer gives is read: one
// cross-reference table, a page tree holding the pages themselves, objects
// that refer only to objects of their own file, and no streams outside
// objects. Anything else is refused, and the caller writes the document in
// one piece instead.
#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

namespace vimbel {

// The parts' pages in the parts' order, each with its own fonts and
// pictures, and the first part's document information (title, creator);
// nothing when a part is not in the plain form.
std::optional<QByteArray> joinPdfParts(const std::vector<QByteArray>& parts);

}  // namespace vimbel
