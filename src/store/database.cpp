/*
 * Wraps the SQLite C interface: it opens database files, runs statements and transactions, and
 * turns failing result codes into StoreError. Database owns the connection, Statement owns one
 * prepared statement on that connection's handle, and Transaction works through a Database
 * reference. Parameters are bound first, then step moves to a row, and the column readers apply to
 * that row until the next step. Opening falls back in stages, from read-write to read-only to
 * reading the file as immutable.
 */
#include "database.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QUrl>
#include <optional>
#include <utility>

namespace vimbel {

namespace {

// How long a handle waits for another handle's write to finish before the
// engine reports the file as busy.
constexpr int kBusyTimeoutMs = 5000;

// The handle remembers only its latest error, so its detailed message is used only when its
// primary code, the low byte, agrees with rc. Otherwise, or without a handle, the general text for
// rc is used.
QString messageOf(sqlite3* db, int rc) {
    if (db != nullptr && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff)) {
        return QString::fromUtf8(sqlite3_errmsg(db));
    }
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// The most telling code for a failure the engine reported as rc.
int codeOf(sqlite3* db, int rc) {
    // An extended code carries its primary code in the low byte: for rc 10 (SQLITE_IOERR) a handle
    // holding 266 (SQLITE_IOERR_READ) matches, and 266 is returned.
    if (db != nullptr && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff)) {
        return sqlite3_extended_errcode(db);
    }
    return rc;
}

StoreError errorOf(sqlite3* db, int rc) {
    return StoreError(messageOf(db, rc), codeOf(db, rc));
}

// Keeps the code of the first error, so fault() still classifies the failure after the path has
// been added to the message.
StoreError openError(const QString& path, const StoreError& why) {
    return StoreError(QStringLiteral("Cannot open the database %1: %2").arg(path, why.message()),
                      why.code());
}

// New files beside the database (its log, its lock file) go into its folder.
bool folderWritable(const QString& path) {
    return QFileInfo(QFileInfo(path).absolutePath()).isWritable();
}

// A database that keeps a write-ahead log needs a shared-memory file beside
// it even to be read; where it cannot be made, the file can still be read
// as it stands, which is all of it when no log is left beside it.
bool logLeftBeside(const QString& path) {
    // The size of a missing file is 0, so a missing log and an empty one both count as none.
    return QFileInfo(path + QStringLiteral("-wal")).size() > 0;
}

QByteArray immutableUri(const QString& path) {
    // Going through QUrl encodes characters such as "?" and "#" in the path; left as they are,
    // they would end the file name early and hide the parameter.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
}
}  // namespace

StoreFault StoreError::fault() const {
    // Only the low byte decides, so extended codes fall under their primary one: 517
    // (SQLITE_BUSY_SNAPSHOT) masks to 5 and is Busy.
    switch (code_ & 0xff) {
        case SQLITE_OK:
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

// The words carry no subject; the caller puts the name of the file or database in front.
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
        case StoreFault::None:
        case StoreFault::Other:
            break;
    }
    return QStringLiteral("failed");
}

Database::Database(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}

// Emptying the source's handle leaves its destructor nothing to close; otherwise the connection
// would be closed twice.
Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}

Database& Database::operator=(Database&& other) noexcept {
    // Without this test a self-assignment would close the very handle it is about to take over.
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

Database::~Database() {
    close();
}

void Database::close() {
    if (db_ != nullptr) {
        // sqlite3_close_v2 puts off the real closing while prepared statements remain, so a
        // Statement that outlives its Database can still be finalized.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

Database Database::openWith(const QString& path, int flags, const QByteArray& name) {
    sqlite3* db = nullptr;
    // A given name, such as the immutable URI, goes to the engine, while path is still what
    // messages and path_ show.
    const QByteArray file = name.isEmpty() ? path.toUtf8() : name;
    const int rc = sqlite3_open_v2(file.constData(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The error is read before the handle is closed, because the message lives in the handle.
        // A failed open usually still hands one back, and it has to be released.
        const StoreError why = errorOf(db, rc);
        sqlite3_close_v2(db);
        throw openError(path, why);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    return Database(db, path);
}

// A missing file is an error here, since the flags do not ask for creation; create does.
Database Database::open(const QString& path) {
    Database db = openWith(path, SQLITE_OPEN_READWRITE);
    // The engine opens a file it may not write for reading only; a folder
    // that cannot be written takes no log beside the file either.
    if (db.isReadOnly() || !folderWritable(path)) {
        db.close();
        return openReadOnly(path);
    }
    // SQLite opens lazily: read the schema now, so that a file that is not a
    // database fails here with its reason rather than at the first query.
    // Write-ahead logging lets the windows' data sources keep reading while a
    // handler writes through a handle of its own.
    try {
        db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // The mode is stored in the file and outlasts this handle; standAlone switches it back
        // before a file is moved.
        db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    } catch (const StoreError& e) {
        throw openError(path, e);
    }
    return db;
}

Database Database::openReadOnly(const QString& path) {
    // The journal mode stays as stored: changing it needs write access.
    std::optional<Database> db;
    try {
        db.emplace(openWith(path, SQLITE_OPEN_READONLY));
        db->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const StoreError& e) {
        // The second try ignores any log, so with a log left beside the file it would silently
        // show old data. In a writable folder the side files could have been made, so the failure
        // has another cause. In both cases the first error is final.
        if (folderWritable(path) || logLeftBeside(path)) {
            throw openError(path, e);
        }
        db.reset();
    }
    try {
        if (!db) {
            // SQLITE_OPEN_URI makes the engine read the name as a URI; without it the whole text
            // could be taken as a plain file name.
            db.emplace(openWith(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, immutableUri(path)));
            db->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        }
        // Breakdown is a scratch table, rebuilt before each use.
        if (db->tableExists(QStringLiteral("Breakdown"))) {
            // A temporary table can be written on a read-only connection, and an unqualified name
            // finds it before the one in the file.
            db->shadowTable(QStringLiteral("Breakdown"));
        }
    } catch (const StoreError& e) {
        throw openError(path, e);
    }
    return std::move(*db);
}

// An existing file is opened as it is, not emptied. The journal mode is left alone and the schema
// is not read.
Database Database::create(const QString& path) {
    return openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void Database::exec(const QString& sql) {
    char* error = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_exec(db_, text.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The text was allocated by the engine, so it is copied before being freed; freeing null
        // does nothing.
        QString why = error != nullptr ? QString::fromUtf8(error) : messageOf(db_, rc);
        sqlite3_free(error);
        throw StoreError(why, codeOf(db_, rc));
    }
}

bool Database::isReadOnly() const {
    // A closed or moved-from Database reports false.
    return db_ != nullptr && sqlite3_db_readonly(db_, "main") == 1;
}

// Copies the definition only: the temporary table starts empty, and indexes created by separate
// statements are not carried over.
void Database::shadowTable(const QString& table) {
    Statement q(*this, QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'table' "
                                      "AND name = ?1 COLLATE NOCASE"));
    q.bind(1, table);
    if (!q.step()) {
        throw StoreError(QStringLiteral("The table '%1' does not exist in %2").arg(table, path_));
    }
    // "CREATE TABLE name (...)" as stored; the copy keeps its fields and keys.
    const QString create = QStringLiteral("CREATE TABLE");
    QString sql = q.text(0);
    // A virtual table is also listed with type 'table', but its text starts with CREATE VIRTUAL
    // TABLE, so it is refused here.
    if (!sql.startsWith(create, Qt::CaseInsensitive)) {
        throw StoreError(QStringLiteral("The table '%1' cannot be copied").arg(table));
    }
    exec(QStringLiteral("CREATE TEMP TABLE") + sql.mid(create.size()));
}

// Returns the spelling the schema holds, whatever the case of the argument, or an empty text when
// there is no such table. Temporary tables are not found, as sqlite_master lists the main file's
// tables only.
QString Database::storedTableName(const QString& table) const {
    Statement q(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                      "name = ?1 COLLATE NOCASE"));
    q.bind(1, table);
    return q.step() ? q.text(0) : QString();
}

bool Database::tableExists(const QString& table) const {
    return !storedTableName(table).isEmpty();
}

QStringList Database::fieldsOf(const QString& table) const {
    Statement q(*this, QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    q.bind(1, table);
    QStringList names;
    while (q.step()) {
        names << q.text(0);
    }
    return names;
}

qint64 Database::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

// Refers to the latest INSERT, UPDATE or DELETE on this connection, so it has to be read before
// the next one, as deleteSurvey does after each table.
int Database::changes() const {
    return sqlite3_changes(db_);
}

QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    // A quote inside the name is doubled so that it cannot end the identifier: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// ---------------------------------------------------------------- Statement

Statement::Statement(const Database& db, const QString& sql) : db_(db.handle()) {
    if (db_ == nullptr) {
        throw StoreError(QStringLiteral("The database is not open"));
    }
    const QByteArray text = sql.toUtf8();
    // Only the first statement in the text is compiled. On failure the engine sets stmt_ to null,
    // so nothing leaks although the destructor does not run after a throwing constructor.
    const int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        throw errorOf(db_, rc);
    }
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), names_(std::move(other.names_)) {}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

// Fits calls whose one success code is SQLITE_OK. step has two others, SQLITE_ROW and SQLITE_DONE,
// and sorts them itself.
void Statement::check(int rc) const {
    if (rc != SQLITE_OK) {
        throw errorOf(db_, rc);
    }
}

Statement& Statement::bind(int position, const QString& text) {
    // The converted bytes die when this method returns, so SQLITE_TRANSIENT makes the engine take
    // its own copy.
    const QByteArray bytes = text.toUtf8();
    check(
        sqlite3_bind_text(stmt_, position, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int position, QByteArrayView utf8) {
    // A null pointer would bind SQL NULL; the "" keeps an empty view an empty text.
    check(sqlite3_bind_text(stmt_, position, utf8.data() != nullptr ? utf8.data() : "",
                            int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

// Nothing is copied: the caller's bytes must stay alive and unchanged until the parameter is bound
// again, reset() is called or the statement is destroyed.
Statement& Statement::bindInPlace(int position, QByteArrayView utf8) {
    check(sqlite3_bind_text(stmt_, position, utf8.data() != nullptr ? utf8.data() : "",
                            int(utf8.size()), SQLITE_STATIC));
    return *this;
}

Statement& Statement::bind(int position, qint64 number) {
    check(sqlite3_bind_int64(stmt_, position, number));
    return *this;
}

Statement& Statement::bind(int position, double number) {
    check(sqlite3_bind_double(stmt_, position, number));
    return *this;
}

Statement& Statement::bindNull(int position) {
    check(sqlite3_bind_null(stmt_, position));
    return *this;
}

Statement& Statement::bind(int position, const QVariant& value) {
    if (value.isNull()) {
        return bindNull(position);
    }
    // Numbers are bound as numbers so that comparisons in SQL are numeric. Types not listed go in
    // as their text.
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

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // The error is captured before the reset, so that the reset cannot disturb what the handle
    // reports.
    const StoreError why = errorOf(db_, rc);
    sqlite3_reset(stmt_);
    throw why;
}

void Statement::run() {
    while (step()) {
    }
    // The reset also clears the bindings, so every parameter must be bound again before another
    // run; one left out would be NULL.
    reset();
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

QString Statement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, column));
}

int Statement::columnIndex(const QString& name) const {
    // The lower-case names are gathered on the first lookup and kept for later rows. If two
    // columns share a name, the first one is found.
    if (names_.empty()) {
        const int n = columnCount();
        names_.reserve(n);
        for (int i = 0; i < n; ++i) {
            names_.push_back(columnName(i).toLower());
        }
    }
    const QString wanted = name.toLower();
    for (int i = 0; i < int(names_.size()); ++i) {
        if (names_[i] == wanted) {
            return i;
        }
    }
    throw StoreError(QStringLiteral("Item not found in this collection: %1").arg(name));
}

// Ask this before reading the column in another type: once the engine has converted a value, the
// type it reports is undefined.
bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QString Statement::text(int column) const {
    // The text is fetched before its length, since fetching may convert the value to UTF-8 and the
    // length must be that of the converted form. The bytes belong to the engine, so they are
    // copied into the QString at once.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt_, column));
}

qint64 Statement::integer(int column) const {
    // NULL reads as 0 and a fraction is cut off, so 12.7 gives 12; isNull tells a missing value
    // from a zero.
    return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

QVariant Statement::value(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_INTEGER:
            return QVariant(qint64(integer(column)));
        case SQLITE_FLOAT:
            return QVariant(real(column));
        default:
            return QVariant(text(column));
    }
}

// -------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db) : db_(db) {
    // IMMEDIATE takes the write lock now, so a competing writer shows up here and not halfway
    // through the work. Transactions do not nest: a second one on the same handle throws.
    db_.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

// Leaving the scope without a successful commit, by return or by exception, undoes the work. The
// error is swallowed because an exception leaving a destructor would end the program.
Transaction::~Transaction() {
    if (open_) {
        try {
            db_.exec(QStringLiteral("ROLLBACK"));
        } catch (const StoreError&) {
            // The engine may already have rolled back after a failed step.
        }
    }
}

void Transaction::commit() {
    db_.exec(QStringLiteral("COMMIT"));
    // Cleared only once COMMIT has succeeded; if it throws, the destructor still rolls back.
    open_ = false;
}

}  // namespace vimbel
