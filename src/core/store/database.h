// A thin RAII layer over the survey database: one handle on the file (SQLite)
// or one connection to the agency's server (PostgreSQL), prepared statements
// with positional bound values, transactions that roll back unless committed,
// and a bulk path for the vehicles of an import. The SQL written against it is
// the two engines' common subset, with SQLite's ?N placeholders.
#pragma once

#include "store/engine.h"
#include "store/store_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace vimbel {

class Database {
  public:
    // Opens an existing database file for reading and writing, or for reading
    // only when the file or its folder cannot be written (isReadOnly() tells).
    // On a disk with no room for the files a write-ahead log needs beside
    // it, the file is read as it stands while no log is left beside it, and
    // a write fails with the fault Full. A missing file or one that is not
    // a database throws StoreError; nothing is created.
    // A server address (postgresql://...) connects to the server instead.
    static Database open(const QString& path);
    // Creates a new, empty database file (used when building the empty copy
    // and by tests); throws when the file cannot be created.
    static Database create(const QString& path);

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    // Runs one or more statements that take no values (schema, pragmas).
    void exec(const QString& sql);
    bool tableExists(const QString& table) const;
    // The table's field names in declared order, spelled as stored.
    QStringList fieldsOf(const QString& table) const;
    // The table's name as stored, found without regard to letter case.
    QString storedTableName(const QString& table) const;
    qint64 lastInsertRowId() const;
    int changes() const;
    // True when this handle can only read the file: a write fails with a
    // StoreError whose fault is ReadOnly.
    bool isReadOnly() const;

    // Where the traffic-flow table (Breakdown) is built and read: it belongs
    // to the program that built it, never to the survey, so that a full
    // disk or a folder that cannot be written builds it all the same. On a
    // file, a copy of the file's Breakdown in memory, shared by every handle
    // on that file in this thread while one of them is open; made by the
    // first call with make set. Nothing where the table is this handle's own
    // (on a server, its connection's temporary Breakdown, which every handle
    // of the thread shares), and, without make, on a file none was built on
    // yet: the file's own Breakdown is then the one there is to read.
    std::optional<Database> flowTableStore(bool make) const;

    // The file's path, or the server's address without any password.
    const QString& path() const { return path_; }
    // True on a database server, false on a file.
    bool isServer() const;
    // The statements sent to the server so far on this handle's connection,
    // which the handles of one thread on one address share: for counting
    // the round trips a step costs. Always 0 on a file.
    qint64 statementsSent() const;
    // After many rows stored in the table at once and committed: a server
    // plans its next readings of them from what it learns of them now
    // instead of when it next looks by itself, and marks their pages as
    // needing no visit where an index alone answers a count (which it can
    // only once their commit is on its disk). Not inside a transaction, and
    // nothing on a file; a server that refuses costs only the quicker plans.
    void learnNewRows(const QString& table);
    // The file engine's handle; null on a server or once closed.
    sqlite3* handle() const;
    void close();

    DatabaseEngine& engine() const;
    Database(std::unique_ptr<DatabaseEngine> engine, QString path);

  private:
    std::unique_ptr<DatabaseEngine> engine_;
    QString path_;
};

// Quotes a table or field name for SQL text. Names only ever come from our
// own code or from the schema; values always go through bind().
QString quoteIdentifier(const QString& name);

class Statement {
  public:
    Statement(const Database& db, const QString& sql);
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    // Binds by 1-based position. A null QVariant binds SQL NULL.
    Statement& bind(int position, const QString& text);
    Statement& bind(int position, const char* text) {
        return bind(position, QString::fromUtf8(text));
    }
    // Binds UTF-8 bytes as text, copied by the engine: no conversion on
    // our side, for loops that store many rows.
    Statement& bind(int position, QByteArrayView utf8);
    Statement& bind(int position, qint64 number);
    Statement& bind(int position, int number) { return bind(position, qint64(number)); }
    Statement& bind(int position, double number);
    Statement& bind(int position, const QVariant& value);
    Statement& bindNull(int position);

    // Advances to the next result row; false when there is none (or the
    // statement was one that returns no rows and has now run). This and the
    // readers of a column by position are here in the header, so that a loop
    // over a survey's million vehicles pays one call a value, not two.
    bool step() { return engine_->step(); }
    // Steps a statement that returns no rows, then resets it for reuse.
    void run();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    // The 0-based index of a result column by name or alias, without regard
    // to letter case; throws when the result has no such column.
    int columnIndex(const QString& name) const;

    bool isNull(int column) const { return engine_->isNull(column); }
    bool isNull(const QString& name) const { return isNull(columnIndex(name)); }
    QString text(int column) const;
    QString text(const QString& name) const { return text(columnIndex(name)); }
    // The value as UTF-8 text, as SQLite holds or converts it, without a
    // copy: valid until the next step, reset or read of the column. For
    // loops that write many rows.
    QByteArrayView utf8(int column) const { return engine_->bytes(column); }
    // True when the value is held as an integer (not a real, text or NULL).
    bool isInteger(int column) const { return engine_->isInteger(column); }
    qint64 integer(int column) const { return engine_->integer(column); }
    qint64 integer(const QString& name) const { return integer(columnIndex(name)); }
    // Several columns of the row at once (see ColumnRead): for loops over
    // many rows, where reading them one at a time costs more than the row.
    void read(std::span<ColumnRead> columns) const { engine_->readColumns(columns); }
    double real(int column) const;
    double real(const QString& name) const { return real(columnIndex(name)); }
    // Null, integer, real or text, as the engine holds the value.
    QVariant value(int column) const;
    QVariant value(const QString& name) const { return value(columnIndex(name)); }

  private:
    std::unique_ptr<StatementEngine> engine_;
    mutable std::vector<QString> names_;
};

// Adds many rows to one table at once: a prepared insert on a file, the
// server's COPY on a server. Bind the fields of a row by 1-based position in
// the order given, then add() it; finish() stores what was added (inside the
// caller's transaction). A field left unbound in a row is stored empty (NULL).
// Dropped unfinished, the rows are abandoned and the transaction fails.
// The row is gathered here and handed to the engine whole, so that a
// survey's million vehicles cost one engine call each, not one a field.
class BulkInsert {
  public:
    BulkInsert(Database& db, const QString& table, const QStringList& fields);
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;
    ~BulkInsert();

    BulkInsert& bind(int position, QByteArrayView utf8);
    // The same without a copy, for the loops that store a survey's vehicles:
    // the bytes must stay as they are until the row is added.
    BulkInsert& bindInPlace(int position, QByteArrayView utf8) {
        at(position) = {BulkValue::Kind::Text, 0, utf8};
        return *this;
    }
    BulkInsert& bind(int position, const QString& text);
    BulkInsert& bind(int position, qint64 number) {
        at(position) = {BulkValue::Kind::Integer, number, {}};
        return *this;
    }
    BulkInsert& bind(int position, int number) { return bind(position, qint64(number)); }
    BulkInsert& bindNull(int position) {
        at(position) = BulkValue{};
        return *this;
    }
    void add() {
        engine_->addRow(row_);
        row_.assign(row_.size(), BulkValue{});
    }
    void finish();

  private:
    BulkValue& at(int position) {
        if (position < 1 || position > int(row_.size())) {
            outOfRange(position);
        }
        return row_[std::size_t(position - 1)];
    }
    [[noreturn]] static void outOfRange(int position);

    std::unique_ptr<BulkEngine> engine_;
    std::vector<BulkValue> row_;
    // The bytes of the values bound by copy, one buffer a field, reused row
    // after row.
    std::vector<QByteArray> copies_;
};

class Transaction {
  public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

  private:
    Database& db_;
    bool open_ = true;
};

}  // namespace vimbel
