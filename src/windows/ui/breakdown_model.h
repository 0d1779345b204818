// The traffic-flow grid's rows: every Breakdown row in the order it was
// added, the four fields as four columns, reloaded when the cursor is re-read.
#pragma once

#include "stats/breakdown.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <optional>
#include <vector>

namespace vimbel {

class Messenger;
class TableCursor;

class BreakdownModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // Follows the cursor: each time it is re-read, the rows are read anew. A
    // table that cannot be read shows no rows and is reported.
    BreakdownModel(TableCursor* breakdown, Messenger& messenger, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void setHeaderTexts(const QStringList& texts);
    void setColumnAlignment(int column, Qt::Alignment alignment);
    void reload();

  private:
    TableCursor* breakdown_;
    Messenger& messenger_;
    QString reportedFailure_;  // the last failure reported, until a read succeeds
    std::vector<BreakdownRow> rows_;
    QStringList headers_;
    std::optional<Qt::Alignment> alignments_[4];
};

}  // namespace vimbel
