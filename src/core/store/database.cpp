/*
 * Gives callers one interface over two kinds of engine by passing the calls of Database,
 * Statement, BulkInsert and Transaction to engine objects. open() and create() obtain the engine
 * that a Database then owns; a Statement or BulkInsert asks that engine for an object of its own.
 * A Transaction keeps a reference to its Database, which must therefore outlive it. Errors travel
 * as StoreError, whose codes are sorted here into a few faults with words for the operator.
 */
#include "store/database.h"

#include "store/sqlite_engine.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

namespace vimbel {

// A fault given outright wins over the code.
StoreFault StoreError::fault() const {
    if (fault_) {
        return *fault_;
    }
    // The low byte of an extended SQLite code is its primary code: SQLITE_IOERR_WRITE is 778, and
    // 778 & 0xff is 10, SQLITE_IOERR.
    switch (code_ & 0xff) {
        case SQLITE_OK:
        // Too big concerns one value or statement, not the state of the file, so it counts as no
        // fault of the store.
        case SQLITE_TOOBIG:
            return StoreFault::None;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StoreFault::Busy;
        case SQLITE_FULL:
            return StoreFault::Full;
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return StoreFault::ReadOnly;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return StoreFault::Damaged;
        case SQLITE_IOERR:
            return StoreFault::InputOutput;
        case SQLITE_CANTOPEN:
            return StoreFault::CannotOpen;
        default:
            return StoreFault::Other;
    }
}

bool StoreError::isDuplicateKey() const {
    // 23505 is PostgreSQL's unique violation. The SQLite codes are compared whole, without the
    // mask used in fault(), because the primary code alone would also match NOT NULL, CHECK and
    // foreign key failures.
    return sqlState_ == "23505" || code_ == SQLITE_CONSTRAINT_UNIQUE ||
           code_ == SQLITE_CONSTRAINT_PRIMARYKEY;
}

// The words continue a sentence whose subject the caller supplies, such as the database's name.
QString faultWords(StoreFault fault) {
    switch (fault) {
        case StoreFault::Busy:
            return QStringLiteral("is locked by another program");
        case StoreFault::Full:
            return QStringLiteral("cannot grow: the disk is full");
        case StoreFault::ReadOnly:
            return QStringLiteral("is read-only");
        case StoreFault::Damaged:
            return QStringLiteral("is damaged");
        case StoreFault::InputOutput:
            return QStringLiteral("could not be read or written (a disk error, or a full disk)");
        case StoreFault::CannotOpen:
            return QStringLiteral("cannot be opened");
        case StoreFault::ConnectionLost:
            return QStringLiteral("lost its connection to the database server");
        case StoreFault::None:
        case StoreFault::Other:
            break;
    }
    return QStringLiteral("failed");
}

Database::Database(std::unique_ptr<DatabaseEngine> engine, QString path)
    : engine_(std::move(engine)), path_(std::move(path)) {}

// A moved-from handle has no engine left and behaves like a closed one.
Database::Database(Database&& other) noexcept = default;
Database& Database::operator=(Database&& other) noexcept = default;
Database::~Database() = default;

void Database::close() {
    engine_.reset();
}

// The gate for work that needs an open database: after close() or a move it throws instead of
// following a null pointer. isServer(), isReadOnly(), statementsSent(), handle() and
// learnNewRows() test engine_ themselves and answer quietly.
DatabaseEngine& Database::engine() const {
    if (!engine_) {
        throw StoreError(QStringLiteral("The database is not open"));
    }
    return *engine_;
}

bool Database::isServer() const {
    return engine_ && engine_->kind() == EngineKind::Server;
}

void Database::learnNewRows(const QString& table) {
    if (engine_) {
        engine_->learnNewRows(table);
    }
}

qint64 Database::statementsSent() const {
    return engine_ ? engine_->statementsSent() : 0;
}

sqlite3* Database::handle() const {
    return engine_ ? engine_->sqliteHandle() : nullptr;
}

Database Database::open(const QString& path) {
    ChosenEngine chosen = openEngine(path);
    // The stored path is the name the engine chooser returns, which need not be the text passed
    // in.
    return Database(std::move(chosen.engine), std::move(chosen.name));
}

Database Database::create(const QString& path) {
    ChosenEngine chosen = createEngine(path);
    return Database(std::move(chosen.engine), std::move(chosen.name));
}

void Database::exec(const QString& sql) {
    engine().exec(sql);
}

bool Database::isReadOnly() const {
    return engine_ && engine_->isReadOnly();
}

// The returned handle owns a separate engine but carries this one's path, so path() still names
// the survey. A closed handle throws, which is not the same as the empty result.
std::optional<Database> Database::flowTableStore(bool make) const {
    std::unique_ptr<DatabaseEngine> store = flowTableOf(engine(), make);
    if (!store) {
        return std::nullopt;
    }
    return Database(std::move(store), path_);
}

QString Database::storedTableName(const QString& table) const {
    return engine().storedTableName(table);
}

bool Database::tableExists(const QString& table) const {
    return !storedTableName(table).isEmpty();
}

QStringList Database::fieldsOf(const QString& table) const {
    return engine().fieldsOf(table);
}

qint64 Database::lastInsertRowId() const {
    return engine().lastInsertRowId();
}

int Database::changes() const {
    return engine().changes();
}

// Quotes inside the name are doubled, so a"b becomes "a""b" and cannot end the identifier early.
QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// ---------------------------------------------------------------- Statement

Statement::Statement(const Database& db, const QString& sql) : engine_(db.engine().prepare(sql)) {}

Statement::Statement(Statement&& other) noexcept = default;
Statement::~Statement() = default;

Statement& Statement::bind(int position, const QString& text) {
    // The converted bytes live only until this method returns, so the engine must not keep a view
    // of them.
    const QByteArray bytes = text.toUtf8();
    engine_->bindText(position, bytes);
    return *this;
}

Statement& Statement::bind(int position, QByteArrayView utf8) {
    engine_->bindText(position, utf8);
    return *this;
}

Statement& Statement::bind(int position, qint64 number) {
    engine_->bindInteger(position, number);
    return *this;
}

Statement& Statement::bind(int position, double number) {
    engine_->bindReal(position, number);
    return *this;
}

Statement& Statement::bindNull(int position) {
    engine_->bindNull(position);
    return *this;
}

// Integers and booleans go as 64-bit integers (true binds 1) and floating values as doubles. Types
// not listed, unsigned 64-bit integers among them, are bound as their text.
Statement& Statement::bind(int position, const QVariant& value) {
    if (value.isNull()) {
        return bindNull(position);
    }
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            return bind(position, value.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return bind(position, value.toDouble());
        default:
            return bind(position, value.toString());
    }
}

// Result rows, if there are any, are stepped over and dropped.
void Statement::run() {
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    engine_->reset();
}

int Statement::columnCount() const {
    return engine_->columnCount();
}

QString Statement::columnName(int column) const {
    return engine_->columnName(column);
}

int Statement::columnIndex(const QString& name) const {
    // The lower-cased names are gathered at the first lookup and kept, so that reading by name in
    // a loop does not ask the engine for them on each row.
    if (names_.empty()) {
        const int n = columnCount();
        names_.reserve(n);
        for (int i = 0; i < n; ++i) {
            names_.push_back(columnName(i).toLower());
        }
    }
    const QString wanted = name.toLower();
    for (int i = 0; i < int(names_.size()); ++i) {
        // The first match wins: with columns Speed and speed, either spelling gives 0.
        if (names_[i] == wanted) {
            return i;
        }
    }
    throw StoreError(QStringLiteral("Item not found in this collection: %1").arg(name));
}

QString Statement::text(int column) const {
    return engine_->text(column);
}

double Statement::real(int column) const {
    return engine_->real(column);
}

QVariant Statement::value(int column) const {
    return engine_->value(column);
}

// --------------------------------------------------------------- BulkInsert

BulkInsert::BulkInsert(Database& db, const QString& table, const QStringList& fields)
    : engine_(db.engine().bulkInsert(table, fields)),
      row_(std::size_t(fields.size())),
      copies_(std::size_t(fields.size())) {}

BulkInsert::~BulkInsert() = default;

BulkInsert& BulkInsert::bind(int position, QByteArrayView utf8) {
    // at() checks the position before copies_ is indexed with it; the two vectors have the same
    // length.
    BulkValue& value = at(position);
    QByteArray& copy = copies_[std::size_t(position - 1)];
    // Resized in place, the buffer keeps its room from the rows before.
    copy.resize(utf8.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!utf8.isEmpty()) {
        std::memcpy(copy.data(), utf8.data(), std::size_t(utf8.size()));
    }
    // The view points into this field's own buffer, so binding other fields leaves it valid;
    // binding this position again overwrites it.
    value = {BulkValue::Kind::Text, 0, QByteArrayView(copy.constData(), copy.size())};
    return *this;
}

BulkInsert& BulkInsert::bind(int position, const QString& text) {
    BulkValue& value = at(position);
    QByteArray& copy = copies_[std::size_t(position - 1)];
    copy = text.toUtf8();
    value = {BulkValue::Kind::Text, 0, QByteArrayView(copy.constData(), copy.size())};
    return *this;
}

// Positions start at 1: with three fields, 0 and 4 both end here. It must not return, since at()
// would go on to index the row.
void BulkInsert::outOfRange(int position) {
    throw StoreError(QStringLiteral("The field position %1 is out of range").arg(position));
}

// Nothing is committed here; that stays with the caller's transaction.
void BulkInsert::finish() {
    engine_->finish();
}

// -------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db) : db_(db) {
    // If this throws, the object was never built and its destructor does not run, so no rollback
    // is sent for a transaction that did not begin.
    db_.engine().begin();
}

Transaction::~Transaction() {
    if (open_) {
        // An exception leaving a destructor would end the program, and this one often runs while
        // another error is already on its way up. A database closed in the meantime also throws
        // StoreError and is caught here.
        try {
            db_.engine().rollback();
        } catch (const StoreError&) {
            // The engine may already have rolled back after a failed step.
        }
    }
}

void Transaction::commit() {
    db_.engine().commit();
    // Cleared only once the commit has returned: a commit that throws leaves the flag set, and the
    // destructor then rolls back.
    open_ = false;
}

}  // namespace vimbel
