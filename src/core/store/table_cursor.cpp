/*
 * Keeps a snapshot of a table's rowids in memory and reads the field values of one row at a time.
 * open() fills the snapshot, and the move methods end in moveTo(), which stores what is pending,
 * sets the index, loads that row and emits currentChanged(). Edits collect in values_ and changed_
 * until savePending() turns them into one INSERT or UPDATE. Rows added through another handle do
 * not show until refresh() or open() reads the rowids again.
 */
#include "store/table_cursor.h"

#include <algorithm>

namespace vimbel {

TableCursor::TableCursor(QObject* parent) : QObject(parent) {}

TableCursor::TableCursor(const QString& databasePath, const QString& table, QObject* parent)
    : QObject(parent), databasePath_(databasePath), table_(table) {}

TableCursor::~TableCursor() = default;

Database& TableCursor::db() {
    if (!db_) {
        throw StoreError(QStringLiteral("The data source %1 is not open").arg(table_));
    }
    return *db_;
}

void TableCursor::open() {
    close();
    // The handle stays local until the table is found, so a failure here leaves the cursor closed.
    // It must be in db_ before loadRowIds(), which goes through db().
    Database db = Database::open(databasePath_);
    const QString stored = db.storedTableName(table_);
    if (stored.isEmpty()) {
        throw StoreError(
            QStringLiteral("The table '%1' does not exist in %2").arg(table_, databasePath_));
    }
    fields_ = db.fieldsOf(stored);
    storedTable_ = stored;
    db_.emplace(std::move(db));
    loadRowIds();
    moveTo(0);
}

void TableCursor::refresh() {
    if (!db_) {
        open();
        return;
    }
    // Must come before the rowids are read again, since an edit is stored by its index in the old
    // list.
    savePending();
    loadRowIds();
    moveTo(0);
}

void TableCursor::close() {
    db_.reset();
    rowIds_.clear();
    values_.clear();
    mode_ = Mode::None;
    index_ = 0;
    standsOnDeleted_ = false;
}

void TableCursor::loadRowIds() {
    rowIds_.clear();
    Statement q(
        db(),
        QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(quoteIdentifier(storedTable_)));
    while (q.step()) {
        rowIds_.push_back(q.integer(0));
    }
}

// The size is cast to int because index_ may be -1, which an unsigned comparison would take for a
// huge number.
bool TableCursor::eof() const {
    return rowIds_.empty() || index_ >= int(rowIds_.size());
}

bool TableCursor::bof() const {
    return rowIds_.empty() || index_ < 0;
}

int TableCursor::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields_.size(); ++i) {
        if (fields_[i].compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    throw StoreError(QStringLiteral("Item not found in this collection: %1").arg(name));
}

void TableCursor::loadCurrent() {
    // Cleared first, so that past either end, or when another handle has deleted the row, the
    // fields read as null and not as the previous row's values.
    values_.assign(fields_.size(), QVariant());
    if (eof() || bof()) {
        return;
    }
    // The fields by name: a server's table also holds its own rowid.
    QStringList names;
    for (const QString& f : fields_) {
        names << quoteIdentifier(f);
    }
    Statement q(db(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                          .arg(names.join(QLatin1String(", ")), quoteIdentifier(storedTable_)));
    q.bind(1, rowIds_[index_]);
    if (q.step()) {
        for (int i = 0; i < int(fields_.size()); ++i) {
            values_[i] = q.value(i);
        }
    }
}

void TableCursor::moveTo(int index) {
    // Saved before index_ changes, because the UPDATE takes its rowid from the row being left. A
    // stored new row also lengthens rowIds_, which the clamp then counts: with three rows the
    // index stays within -1 to 3.
    savePending();
    standsOnDeleted_ = false;
    index_ = std::clamp(index, -1, int(rowIds_.size()));
    loadCurrent();
    emit currentChanged();
}

void TableCursor::moveFirst() {
    moveTo(0);
}

void TableCursor::moveNext() {
    // After a delete the view already stands on the row that followed.
    moveTo(standsOnDeleted_ ? index_ : index_ + 1);
}

void TableCursor::movePrevious() {
    moveTo(index_ - 1);
}

void TableCursor::moveLast() {
    // A new row stored on the way out is the last row.
    savePending();
    moveTo(int(rowIds_.size()) - 1);
}

QVariant TableCursor::field(const QString& name) const {
    const int i = fieldIndex(name);
    if (standsOnDeleted_ && mode_ != Mode::Adding) {
        return QVariant();
    }
    // After close() the field names remain but values_ is empty, so a known name gives null.
    return i < int(values_.size()) ? values_[i] : QVariant();
}

QVariant TableCursor::firstField() const {
    if (fields_.isEmpty()) {
        return QVariant();
    }
    return field(fields_.first());
}

void TableCursor::requireWritable() const {
    if (readOnly_) {
        throw StoreError(QStringLiteral("The data source %1 is read-only").arg(table_));
    }
}

void TableCursor::setField(const QString& name, const QVariant& value) {
    requireWritable();
    const int i = fieldIndex(name);
    if (mode_ == Mode::None) {
        if (eof() || bof() || standsOnDeleted_) {
            throw StoreError(QStringLiteral("No current record in %1").arg(table_));
        }
        mode_ = Mode::Editing;
        // The flags start afresh with the first edit of a row, so the UPDATE names just the fields
        // set since then.
        changed_.assign(fields_.size(), false);
    }
    values_[i] = value;
    changed_[i] = true;
}

void TableCursor::addNew() {
    requireWritable();
    // An earlier edit or new row is stored first. index_ stays where it was until the new row is
    // stored, which lets cancelUpdate() return to it.
    savePending();
    mode_ = Mode::Adding;
    values_.assign(fields_.size(), QVariant());
    changed_.assign(fields_.size(), false);
    emit currentChanged();
}

void TableCursor::savePending() {
    if (mode_ == Mode::None || !db_) {
        mode_ = Mode::None;
        return;
    }
    const Mode mode = mode_;
    // Cleared before the SQL runs: if a statement throws, the next move does not try the same edit
    // again.
    mode_ = Mode::None;
    QStringList names;
    std::vector<QVariant> values;
    for (int i = 0; i < int(fields_.size()); ++i) {
        if (changed_[i]) {
            names << quoteIdentifier(fields_[i]);
            values.push_back(values_[i]);
        }
    }
    const QString table = quoteIdentifier(storedTable_);
    if (mode == Mode::Adding) {
        // With no field set there is no column list to write, and SQL does not accept an empty
        // one.
        QString sql = names.isEmpty()
                          ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, names.join(QLatin1String(", ")),
                                     QStringList(QList<QString>(names.size(), QStringLiteral("?")))
                                         .join(QLatin1String(", ")));
        Statement q(*db_, sql + QStringLiteral(" RETURNING rowid"));
        for (int i = 0; i < int(values.size()); ++i) {
            q.bind(i + 1, values[i]);
        }
        const qint64 id = q.step() ? q.integer(0) : 0;
        // Ends the INSERT, still active after returning its rowid, before loadCurrent() reads the
        // row back.
        q.reset();
        rowIds_.push_back(id);
        index_ = int(rowIds_.size()) - 1;
        standsOnDeleted_ = false;
    } else if (!names.isEmpty() && !eof() && !bof()) {
        QStringList sets;
        for (const QString& n : names) {
            sets << n + QStringLiteral(" = ?");
        }
        Statement q(*db_, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                              .arg(table, sets.join(QLatin1String(", "))));
        // Parameters count from 1 in the order of names: with two changed fields the values take 1
        // and 2, and the rowid takes 3.
        int position = 1;
        for (const QVariant& v : values) {
            q.bind(position++, v);
        }
        q.bind(position, rowIds_[index_]);
        q.run();
    }
    // Read back from the table, so that values_ holds what was stored, including column defaults.
    loadCurrent();
}

void TableCursor::update() {
    requireWritable();
    savePending();
    emit currentChanged();
}

void TableCursor::cancelUpdate() {
    mode_ = Mode::None;
    loadCurrent();
    emit currentChanged();
}

void TableCursor::deleteCurrent() {
    requireWritable();
    if (mode_ == Mode::Adding) {
        cancelUpdate();
        return;
    }
    mode_ = Mode::None;
    if (eof() || bof() || standsOnDeleted_) {
        throw StoreError(QStringLiteral("No current record in %1").arg(table_));
    }
    Statement q(
        db(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoteIdentifier(storedTable_)));
    q.bind(1, rowIds_[index_]);
    q.run();
    rowIds_.erase(rowIds_.begin() + index_);
    // With rowids 4, 7, 9 and index 1, deleting 7 leaves 4, 9, and index 1 now means 9. The flag
    // keeps field() at null until a move, and stops a second delete from taking 9.
    standsOnDeleted_ = true;
    values_.assign(fields_.size(), QVariant());
    emit currentChanged();
}

bool TableCursor::findFirst(const QString& fieldName, const QString& text) {
    // An unknown field name throws here, before the pending edit is stored.
    const QString field = fields_[fieldIndex(fieldName)];
    savePending();
    Statement q(db(), QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?1 ORDER BY rowid LIMIT 1")
                          .arg(quoteIdentifier(storedTable_), quoteIdentifier(field)));
    q.bind(1, text);
    if (!q.step()) {
        return false;
    }
    const qint64 id = q.integer(0);
    // The binary search relies on rowIds_ being in ascending order, as loadRowIds() reads it.
    const auto it = std::lower_bound(rowIds_.begin(), rowIds_.end(), id);
    if (it == rowIds_.end() || *it != id) {
        // Added through another handle since this view was opened.
        return false;
    }
    moveTo(int(it - rowIds_.begin()));
    return true;
}

}  // namespace vimbel
