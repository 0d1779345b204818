// The data source a window binds to: a view of one whole table in stored
// order with a current row. Bound controls read the current row's fields and
// write edits back into it; an edit or a new row is stored when the view
// leaves the row, is refreshed or is told to update.
#pragma once

#include "store/database.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace vimbel {

class TableCursor : public QObject {
    Q_OBJECT
  public:
    explicit TableCursor(QObject* parent = nullptr);
    TableCursor(const QString& databasePath, const QString& table, QObject* parent = nullptr);
    ~TableCursor() override;

    void setDatabasePath(const QString& path) { databasePath_ = path; }
    const QString& databasePath() const { return databasePath_; }
    void setTable(const QString& table) { table_ = table; }
    const QString& table() const { return table_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isReadOnly() const { return readOnly_; }

    // Opens its own handle on the database and stands on the first row.
    // Throws StoreError when the file or the table cannot be opened.
    void open();
    // Stores a pending edit, then reopens the table on its first row.
    void refresh();
    // Releases the handle on the file; a pending edit is dropped.
    void close();
    bool isOpen() const { return db_.has_value(); }
    // Open on a database file that can only be read: edits fail.
    bool databaseIsReadOnly() const { return db_.has_value() && db_->isReadOnly(); }

    // Past the last row, and at once for an empty table.
    bool eof() const;
    // Before the first row, and at once for an empty table.
    bool bof() const;
    bool isEmpty() const { return rowIds_.empty(); }
    int recordCount() const { return int(rowIds_.size()); }

    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();

    QStringList fields() const { return fields_; }
    // A field of the current row (or of the new row being added); null past
    // either end. Field names are matched without regard to letter case.
    QVariant field(const QString& name) const;
    QString text(const QString& name) const { return field(name).toString(); }
    // The row's first field, as the name lists read it.
    QVariant firstField() const;

    // Sets a field of the current row, or of the new row after addNew().
    void setField(const QString& name, const QVariant& value);
    // Starts a new, empty row; it becomes current and is stored by update()
    // or when the view moves.
    void addNew();
    bool isAdding() const { return mode_ == Mode::Adding; }
    bool hasPendingEdit() const { return mode_ != Mode::None; }
    // Stores the pending edit or new row.
    void update();
    void cancelUpdate();
    // Deletes the current row. The view then stands between rows: moveNext()
    // reaches the row that followed the deleted one.
    void deleteCurrent();
    // Makes current the first row (in stored order) whose field equals the
    // text exactly; returns false and leaves the view where it was when none
    // matches.
    bool findFirst(const QString& field, const QString& text);

  signals:
    // The current row changed, or its values did: bound controls reread.
    void currentChanged();

  private:
    enum class Mode { None, Editing, Adding };
    Database& db();
    int fieldIndex(const QString& name) const;
    void loadRowIds();
    void loadCurrent();
    void savePending();
    void moveTo(int index);
    void requireWritable() const;

    QString databasePath_;
    QString table_;
    QString storedTable_;
    bool readOnly_ = false;
    std::optional<Database> db_;
    QStringList fields_;
    std::vector<qint64> rowIds_;
    int index_ = 0;  // rowIds_.size() means past the end; -1 before the start
    bool standsOnDeleted_ = false;
    std::vector<QVariant> values_;
    Mode mode_ = Mode::None;
    std::vector<bool> changed_;
};

}  // namespace vimbel
