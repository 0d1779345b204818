#include "ui/breakdown_model.h"

#include "base/outcome.h"
#include "store/table_cursor.h"
#include "window_base/messenger.h"

namespace vimbel {

BreakdownModel::BreakdownModel(TableCursor* breakdown, Messenger& messenger, QObject* parent)
    : QAbstractTableModel(parent),
      breakdown_(breakdown),
      messenger_(messenger),
      headers_{QStringLiteral("cDate"), QStringLiteral("cTime"), QStringLiteral("cCount"),
               QStringLiteral("cHourTotal")} {
    if (breakdown_ != nullptr) {
        connect(breakdown_, &TableCursor::currentChanged, this, &BreakdownModel::reload);
    }
}

void BreakdownModel::reload() {
    // A closed cursor failed to open, and that was reported where it was
    // opened; a grid that cannot read its rows shows none and says why.
    std::vector<BreakdownRow> rows;
    Outcome read;
    if (breakdown_ != nullptr && breakdown_->isOpen()) {
        try {
            rows = readBreakdown(Database::open(breakdown_->databasePath()));
        } catch (const StoreError& e) {
            read = Outcome::refused(e.message());
        }
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    // Each new failure once: the table is re-read whenever a survey is chosen
    // or a table built, and the same failure need not be heard each time.
    if (!read.ok && read.why != reportedFailure_) {
        messenger_.inform(
            QStringLiteral("The traffic flow table could not be read.\n%1").arg(read.why));
    }
    reportedFailure_ = read.why;
}

int BreakdownModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int BreakdownModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant BreakdownModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) {
        return QVariant();
    }
    const BreakdownRow& row = rows_[index.row()];
    const QString cells[] = {row.cDate, row.cTime, row.cCount, row.cHourTotal};
    const QString& cell = cells[index.column()];
    if (role == Qt::DisplayRole) {
        return cell;
    }
    if (role == Qt::TextAlignmentRole) {
        if (alignments_[index.column()]) {
            return QVariant::fromValue(*alignments_[index.column()]);
        }
        // Numbers to the right, words to the left, as a plain grid shows them.
        bool number = false;
        cell.toLongLong(&number);
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    return QVariant();
}

QVariant BreakdownModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headers_.size()) {
        return headers_[section];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void BreakdownModel::setHeaderTexts(const QStringList& texts) {
    headers_ = texts;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void BreakdownModel::setColumnAlignment(int column, Qt::Alignment alignment) {
    alignments_[column] = alignment;
    if (!rows_.empty()) {
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::TextAlignmentRole});
    }
}

}  // namespace vimbel
