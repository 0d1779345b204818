// What each engine under the survey store does: the file's own (SQLite) and
// the agency's server (PostgreSQL). Database, Statement, Transaction and
// BulkInsert are the facade; they hold one of these and call nothing else.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct sqlite3;

namespace vimbel {

enum class EngineKind { File, Server };

// One column of a row read with the others (StatementEngine::readColumns):
// asked for as text (its UTF-8 bytes, valid until the next step) or as an
// integer (nothing unless held as one); null tells a NULL apart.
struct ColumnRead {
    int column = 0;
    bool asInteger = false;
    bool null = false;
    QByteArrayView text;
    std::optional<qint64> integer;
};

class StatementEngine {
  public:
    virtual ~StatementEngine() = default;
    virtual void bindText(int position, QByteArrayView utf8) = 0;
    virtual void bindInteger(int position, qint64 number) = 0;
    virtual void bindReal(int position, double number) = 0;
    virtual void bindNull(int position) = 0;
    virtual bool step() = 0;
    // Ready to run again, with no values bound.
    virtual void reset() = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    virtual QString text(int column) const = 0;
    // The value's UTF-8 bytes, valid until the next step; for loops that
    // read many rows in place.
    virtual QByteArrayView bytes(int column) const = 0;
    virtual bool isInteger(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual QVariant value(int column) const = 0;
    // The columns of a row at once, as isNull, bytes, isInteger and integer
    // read them; an engine may do it more cheaply than one at a time.
    virtual void readColumns(std::span<ColumnRead> columns) const {
        for (ColumnRead& c : columns) {
            c.null = isNull(c.column);
            if (c.asInteger) {
                c.integer = isInteger(c.column) ? std::optional<qint64>(integer(c.column))
                                                : std::nullopt;
            } else {
                c.text = bytes(c.column);
            }
        }
    }
};

// One value of a row handed to BulkEngine::addRow: nothing, a number, or
// UTF-8 text that stays as it is until addRow returns.
struct BulkValue {
    enum class Kind : quint8 { Null, Integer, Text };
    Kind kind = Kind::Null;
    qint64 number = 0;
    QByteArrayView text;
};

// Rows added to one table in the engine's fastest way, a whole row a call:
// one value for each of the fields it was made for, in their order.
class BulkEngine {
  public:
    virtual ~BulkEngine() = default;
    virtual void addRow(std::span<const BulkValue> row) = 0;
    virtual void finish() = 0;
};

class DatabaseEngine {
  public:
    virtual ~DatabaseEngine() = default;
    virtual EngineKind kind() const = 0;
    virtual void exec(const QString& sql) = 0;
    virtual std::unique_ptr<StatementEngine> prepare(const QString& sql) = 0;
    virtual std::unique_ptr<BulkEngine> bulkInsert(const QString& table,
                                                   const QStringList& fields) = 0;
    virtual QString storedTableName(const QString& table) = 0;
    virtual QStringList fieldsOf(const QString& table) = 0;
    virtual qint64 lastInsertRowId() = 0;
    virtual int changes() = 0;
    virtual bool isReadOnly() const = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // The file engine's own handle, for the file operations; null on a server.
    virtual sqlite3* sqliteHandle() const { return nullptr; }
    // The statements sent to a server so far on this engine's connection
    // (shared by the handles of one thread on one address): each command,
    // query, fetch of rows and COPY; nothing on a file.
    virtual qint64 statementsSent() const { return 0; }
    // After many rows stored in the table at once (see Database::learnNewRows).
    virtual void learnNewRows(const QString& table) { (void)table; }
};

// The engine an address names, chosen in engine_choice.cpp and nowhere else:
// a connection to the server for postgresql://..., the file's own engine
// for a file path. Kept with the name the database goes by: the file's path,
// or the server's address with any password masked.
struct ChosenEngine {
    std::unique_ptr<DatabaseEngine> engine;
    QString name;
};
// An existing database; throws StoreError as the engine does.
ChosenEngine openEngine(const QString& address);
// A new, empty file; a server is connected to as by openEngine.
ChosenEngine createEngine(const QString& address);

}  // namespace vimbel
