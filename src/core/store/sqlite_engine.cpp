#include "store/sqlite_engine.h"

#include "store/store_error.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <tuple>
#include <utility>

namespace vimbel {

namespace {

// How long a handle waits for another handle's write to finish before the
// engine reports the file as busy.
constexpr int kBusyTimeoutMs = 5000;

QString messageOf(sqlite3* db, int rc) {
    if (db != nullptr && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff)) {
        return QString::fromUtf8(sqlite3_errmsg(db));
    }
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// The most telling code for a failure the engine reported as rc.
int codeOf(sqlite3* db, int rc) {
    if (db != nullptr && (sqlite3_extended_errcode(db) & 0xff) == (rc & 0xff)) {
        return sqlite3_extended_errcode(db);
    }
    return rc;
}

StoreError errorOf(sqlite3* db, int rc) {
    return StoreError(messageOf(db, rc), codeOf(db, rc));
}

// A handle that reads the file as it stands because the disk had no room
// for the files beside it refuses every write as read-only; the caller is
// told the reason instead: the disk is full.
StoreError errorOf(sqlite3* db, int rc, bool noRoom) {
    if (noRoom && (rc & 0xff) == SQLITE_READONLY) {
        return StoreError(QString::fromUtf8(sqlite3_errstr(SQLITE_FULL)), SQLITE_FULL);
    }
    return errorOf(db, rc);
}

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
    return QFileInfo(path + QStringLiteral("-wal")).size() > 0;
}

QByteArray immutableUri(const QString& path) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
}

// A failure to make or size the files a database kept with a write-ahead
// log needs beside it (its shared memory, its log), as a disk with no room
// left gives; the file itself can still be read as it stands.
bool noRoomBeside(const StoreError& e) {
    switch (e.code()) {
        case SQLITE_IOERR_SHMOPEN:
        case SQLITE_IOERR_SHMSIZE:
        case SQLITE_IOERR_SHMMAP:
            return true;
        default:
            return (e.code() & 0xff) == SQLITE_FULL || (e.code() & 0xff) == SQLITE_CANTOPEN;
    }
}

// Which file a path names and how it stands: the same file while device
// and inode stay, unchanged while its size and time of change stay too.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 changedNs = 0;
    bool operator==(const FileState&) const = default;
};

std::optional<FileState> stateOf(const QString& path) {
    struct stat s {};
    if (::stat(QFile::encodeName(path).constData(), &s) != 0) {
        return std::nullopt;
    }
    return FileState{s.st_dev, s.st_ino, s.st_size,
                     qint64(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec};
}

// Closes its handle once the last engine or table sharing it is gone.
struct Handle {
    sqlite3* db = nullptr;
    explicit Handle(sqlite3* handle) : db(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { sqlite3_close_v2(db); }
};

// The traffic-flow table built on one survey file in one thread: a copy of
// the file's Breakdown in memory, made with the first table built, so that
// building one writes nothing into the file, and every handle on the file
// in that thread reads the same table while one of them is open (as every
// handle of a thread shares the server's connection, and with it its
// temporary Breakdown).
struct FlowTables {
    std::shared_ptr<Handle> memory;
};

using FlowKey = std::tuple<dev_t, ino_t, std::thread::id>;

std::shared_ptr<FlowTables> flowTablesOf(const QString& path) {
    static std::mutex mutex;
    static std::map<FlowKey, std::weak_ptr<FlowTables>> tables;
    const std::optional<FileState> file = stateOf(path);
    if (!file) {
        return std::make_shared<FlowTables>();  // a file without a name: a table of its own
    }
    const FlowKey key{file->device, file->inode, std::this_thread::get_id()};
    const std::lock_guard lock(mutex);
    if (std::shared_ptr<FlowTables> known = tables[key].lock()) {
        return known;
    }
    auto made = std::make_shared<FlowTables>();
    tables[key] = made;
    // Forget the files no handle holds any more.
    for (auto it = tables.begin(); it != tables.end();) {
        it = it->second.expired() ? tables.erase(it) : std::next(it);
    }
    return made;
}

class SqliteStatement final : public StatementEngine {
  public:
    SqliteStatement(sqlite3* db, const QString& sql, bool noRoom = false)
        : db_(db), noRoom_(noRoom) {
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &stmt_, nullptr);
        if (rc != SQLITE_OK) {
            throw errorOf(db_, rc, noRoom_);
        }
    }
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    void bindText(int position, QByteArrayView utf8) override {
        check(sqlite3_bind_text(stmt_, position, utf8.data() != nullptr ? utf8.data() : "",
                                int(utf8.size()), SQLITE_TRANSIENT));
    }
    void bindInteger(int position, qint64 number) override {
        check(sqlite3_bind_int64(stmt_, position, number));
    }
    void bindReal(int position, double number) override {
        check(sqlite3_bind_double(stmt_, position, number));
    }
    void bindNull(int position) override { check(sqlite3_bind_null(stmt_, position)); }

    // Runs the statement once with the row's values in positions 1, 2...:
    // the texts are not copied, as the caller keeps them until it returns.
    // Every position is bound anew each row, so nothing needs clearing after.
    void runWith(std::span<const BulkValue> row) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const BulkValue& v = row[i];
            const int position = int(i) + 1;
            int rc = SQLITE_OK;
            switch (v.kind) {
                case BulkValue::Kind::Text:
                    rc = sqlite3_bind_text(stmt_, position,
                                           v.text.data() != nullptr ? v.text.data() : "",
                                           int(v.text.size()), SQLITE_STATIC);
                    break;
                case BulkValue::Kind::Integer:
                    rc = sqlite3_bind_int64(stmt_, position, v.number);
                    break;
                case BulkValue::Kind::Null:
                    rc = sqlite3_bind_null(stmt_, position);
                    break;
            }
            check(rc);
        }
        int rc = sqlite3_step(stmt_);
        while (rc == SQLITE_ROW) {
            rc = sqlite3_step(stmt_);
        }
        if (rc != SQLITE_DONE) {
            const StoreError why = errorOf(db_, rc, noRoom_);
            sqlite3_reset(stmt_);
            throw why;
        }
        sqlite3_reset(stmt_);
    }

    bool step() override {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc == SQLITE_DONE) {
            return false;
        }
        const StoreError why = errorOf(db_, rc, noRoom_);
        sqlite3_reset(stmt_);
        throw why;
    }
    void reset() override {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // True when running the statement changes nothing in the database.
    bool readsOnly() const { return sqlite3_stmt_readonly(stmt_) != 0; }
    int columnCount() const override { return sqlite3_column_count(stmt_); }
    QString columnName(int column) const override {
        return QString::fromUtf8(sqlite3_column_name(stmt_, column));
    }
    bool isNull(int column) const override {
        return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
    }
    QString text(int column) const override {
        const QByteArrayView b = bytes(column);
        return QString::fromUtf8(b.data(), b.size());
    }
    QByteArrayView bytes(int column) const override {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return QByteArrayView(text, text == nullptr ? 0 : sqlite3_column_bytes(stmt_, column));
    }
    bool isInteger(int column) const override {
        return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER;
    }
    qint64 integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
    // Each column's value read as the column calls read it
    // (sqlite3_column_text is sqlite3_value_text of the column's value, and
    // so on). The handle has no lock to take (see openWith).
    void readColumns(std::span<ColumnRead> columns) const override {
        for (ColumnRead& c : columns) {
            sqlite3_value* value = sqlite3_column_value(stmt_, c.column);
            if (c.asInteger) {
                const int type = sqlite3_value_type(value);
                c.null = type == SQLITE_NULL;
                c.integer = type == SQLITE_INTEGER
                                ? std::optional<qint64>(sqlite3_value_int64(value))
                                : std::nullopt;
                continue;
            }
            // Only a NULL (or a text the engine had no memory to make) has
            // no text; a text's type need not be asked.
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            if (text != nullptr) {
                c.null = false;
                c.text = QByteArrayView(text, sqlite3_value_bytes(value));
            } else {
                c.null = sqlite3_value_type(value) == SQLITE_NULL;
                c.text = QByteArrayView();
            }
        }
    }
    double real(int column) const override { return sqlite3_column_double(stmt_, column); }
    QVariant value(int column) const override {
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

  private:
    void check(int rc) const {
        if (rc != SQLITE_OK) {
            throw errorOf(db_, rc);
        }
    }
    sqlite3* db_ = nullptr;
    bool noRoom_ = false;
    sqlite3_stmt* stmt_ = nullptr;
};

// A prepared insert run once a row: inside the caller's transaction SQLite
// needs nothing faster.
class SqliteBulk final : public BulkEngine {
  public:
    SqliteBulk(sqlite3* db, const QString& sql, bool noRoom) : insert_(db, sql, noRoom) {}
    void addRow(std::span<const BulkValue> row) override { insert_.runWith(row); }
    void finish() override {}

  private:
    SqliteStatement insert_;
};

QString quoted(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// How an engine came by its handle on the file.
struct Opening {
    std::shared_ptr<Handle> handle;
    // Set when the file is read as it stands for lack of room beside it:
    // how it stood then (see openAsItStands).
    std::optional<FileState> stood;
};

class SqliteEngine;
std::unique_ptr<SqliteEngine> openFile(const QString& path);

class SqliteEngine final : public DatabaseEngine {
  public:
    SqliteEngine(Opening opening, QString path)
        : opening_(std::move(opening)), path_(std::move(path)) {}

    EngineKind kind() const override { return EngineKind::File; }
    sqlite3* sqliteHandle() const override { return db(); }

    void exec(const QString& sql) override {
        openAfreshIfRoom();
        sqlite3* db = this->db();
        char* error = nullptr;
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_exec(db, text.constData(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            const StoreError refused = errorOf(db, rc, noRoom());
            QString why = error != nullptr && refused.code() == codeOf(db, rc)
                              ? QString::fromUtf8(error)
                              : refused.message();
            sqlite3_free(error);
            throw StoreError(why, refused.code());
        }
    }
    std::unique_ptr<StatementEngine> prepare(const QString& sql) override {
        sqlite3* db = this->db();
        auto statement = std::make_unique<SqliteStatement>(db, sql, noRoom());
        if (!statement->readsOnly() && openAfreshIfRoom()) {
            db = this->db();
            statement = std::make_unique<SqliteStatement>(db, sql, noRoom());
        }
        return statement;
    }
    std::unique_ptr<BulkEngine> bulkInsert(const QString& table,
                                           const QStringList& fields) override {
        QStringList names;
        QStringList places;
        for (int i = 0; i < fields.size(); ++i) {
            names << quoted(fields[i]);
            places << QStringLiteral("?%1").arg(i + 1);
        }
        openAfreshIfRoom();
        sqlite3* db = this->db();
        return std::make_unique<SqliteBulk>(db,
                                            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                .arg(quoted(table), names.join(QLatin1String(", ")),
                                                     places.join(QLatin1String(", "))),
                                            noRoom());
    }
    QString storedTableName(const QString& table) override {
        SqliteStatement q(db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                               "'table' AND name = ?1 COLLATE NOCASE"));
        const QByteArray name = table.toUtf8();
        q.bindText(1, name);
        return q.step() ? q.text(0) : QString();
    }
    QStringList fieldsOf(const QString& table) override {
        SqliteStatement q(db(), QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
        const QByteArray name = table.toUtf8();
        q.bindText(1, name);
        QStringList names;
        while (q.step()) {
            names << q.text(0);
        }
        return names;
    }
    // Of the last statement run on this handle, so never opened afresh here.
    qint64 lastInsertRowId() override { return sqlite3_last_insert_rowid(opening_.handle->db); }
    int changes() override { return sqlite3_changes(opening_.handle->db); }
    // A file read as it stands for lack of room is not read-only: a write
    // fails because the disk is full, and says so.
    bool isReadOnly() const override {
        return !opening_.stood && sqlite3_db_readonly(opening_.handle->db, "main") == 1;
    }
    void begin() override { exec(QStringLiteral("BEGIN IMMEDIATE")); }

    void commit() override { exec(QStringLiteral("COMMIT")); }
    void rollback() override { exec(QStringLiteral("ROLLBACK")); }

    // A temporary copy of the table under the same name, which then hides
    // the stored one for this handle.
    void shadowTable(const QString& table) {
        exec(QStringLiteral("CREATE TEMP TABLE") + createBody(table));
    }

    // The engine holding the traffic-flow table built on this file, made
    // with make on the first call; nothing on the table in memory itself,
    // and before the table is made without make.
    std::unique_ptr<SqliteEngine> flowTable(bool make) {
        if (!flow_) {
            return nullptr;
        }
        if (!flow_->memory) {
            if (!make) {
                return nullptr;
            }
            std::unique_ptr<SqliteEngine> memory =
                openWith(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            memory->exec(QStringLiteral("CREATE TABLE") + createBody(QStringLiteral("Breakdown")));
            flow_->memory = memory->opening_.handle;
        }
        return std::make_unique<SqliteEngine>(Opening{flow_->memory, std::nullopt}, QString());
    }

    // A handle on a survey file shares the flow table of every handle on
    // that file in this thread.
    void shareFlowTables() { flow_ = flowTablesOf(path_); }
    void readAsItStood(const FileState& stood) { opening_.stood = stood; }
    bool readsAsItStands() const { return opening_.stood.has_value(); }

    static std::unique_ptr<SqliteEngine> openWith(const QString& path, int flags,
                                                  const QByteArray& name = {});

  private:
    bool noRoom() const { return opening_.stood.has_value(); }

    // The handle for the next use. One that reads the file as it stood for
    // lack of room is opened afresh once the file or its log has changed:
    // someone found room to write it, and what it holds is no longer what
    // the handle has read.
    sqlite3* db() const {
        if (opening_.stood && (stateOf(path_) != *opening_.stood || logLeftBeside(path_))) {
            std::unique_ptr<SqliteEngine> fresh = openFile(path_);
            opening_ = std::move(fresh->opening_);
            flow_ = std::move(fresh->flow_);
        }
        return opening_.handle->db;
    }

    // Before a write on a handle that reads the file as it stood: the file
    // opened afresh, which can be written once the disk has room again.
    // True when it was; the handle stays as it is while there is none.
    bool openAfreshIfRoom() {
        if (!opening_.stood) {
            return false;
        }
        try {
            std::unique_ptr<SqliteEngine> fresh = openFile(path_);
            if (fresh->opening_.stood) {
                return false;
            }
            opening_ = std::move(fresh->opening_);
            flow_ = std::move(fresh->flow_);
            return true;
        } catch (const StoreError&) {
            return false;  // the write itself then says what is wrong
        }
    }

    // "(...)" of the table's "CREATE TABLE name (...)" as stored: a copy
    // keeps its fields and keys.
    QString createBody(const QString& table) {
        SqliteStatement q(db(), QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = "
                                               "'table' AND name = ?1 COLLATE NOCASE"));
        const QByteArray name = table.toUtf8();
        q.bindText(1, name);
        if (!q.step()) {
            throw StoreError(QStringLiteral("no such table: %1").arg(table), SQLITE_ERROR);
        }
        const QString create = QStringLiteral("CREATE TABLE");
        const QString sql = q.text(0);
        if (!sql.startsWith(create, Qt::CaseInsensitive)) {
            throw StoreError(QStringLiteral("The table '%1' cannot be copied").arg(table));
        }
        return sql.mid(create.size());
    }

    mutable Opening opening_;
    QString path_;
    mutable std::shared_ptr<FlowTables> flow_;
};

// The engine's tally of the memory it holds takes a lock that every handle
// shares on each allocation, and nothing here reads it. It can only be
// turned off before the engine's first use, where this is called.
void configureEngineOnce() {
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(configured);
}

// A handle is only ever used by one thread at a time: each thread that reads
// opens handles of its own (a window's worker opens its database there, and
// each helper comparing surveys opens one more), a handle stays with the
// thread that opened it, and the handles sharing one underneath (a file's
// traffic-flow table in memory) are those of one thread (flowTablesOf).
// So a handle takes no lock of its own: on a loop over a million rows the
// lock taken and given back in every step and column read costs more than
// reading the row. The engine itself still guards what its handles share.
std::unique_ptr<SqliteEngine> SqliteEngine::openWith(const QString& path, int flags,
                                                     const QByteArray& name) {
    sqlite3* db = nullptr;
    configureEngineOnce();
    const QByteArray file = name.isEmpty() ? path.toUtf8() : name;
    const int rc = sqlite3_open_v2(file.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const StoreError why = errorOf(db, rc);
        sqlite3_close_v2(db);
        throw openError(path, why);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    return std::make_unique<SqliteEngine>(Opening{std::make_shared<Handle>(db), std::nullopt},
                                          path);
}

std::unique_ptr<SqliteEngine> openReadOnly(const QString& path) {
    // The journal mode stays as stored: changing it needs write access.
    std::unique_ptr<SqliteEngine> db;
    try {
        db = SqliteEngine::openWith(path, SQLITE_OPEN_READONLY);
        db->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const StoreError& e) {
        if (folderWritable(path) || logLeftBeside(path)) {
            throw openError(path, e);
        }
        db.reset();
    }
    try {
        if (!db) {
            db = SqliteEngine::openWith(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                        immutableUri(path));
            db->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        }
        // Breakdown is a scratch table, rebuilt before each use; its copy
        // stays in memory, as a folder that cannot be written may sit on a
        // disk that holds the temporary files too.
        db->exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
        if (!db->storedTableName(QStringLiteral("Breakdown")).isEmpty()) {
            db->shadowTable(QStringLiteral("Breakdown"));
        }
    } catch (const StoreError& e) {
        throw openError(path, e);
    }
    return db;
}

// A file kept with a write-ahead log on a disk with no room for the shared
// memory beside it: read as it stands (immutable), which is all of it while
// no log with content is left beside it. No other program is writing it
// then, as a writer needs that room too; once one has found room, the file
// or its log changes and the handle opens the file afresh (see db()).
std::unique_ptr<SqliteEngine> openAsItStands(const QString& path, const StoreError& why) {
    const std::optional<FileState> stood = stateOf(path);
    if (!stood || logLeftBeside(path)) {
        throw openError(path, why);
    }
    std::unique_ptr<SqliteEngine> db;
    try {
        db = SqliteEngine::openWith(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                    immutableUri(path));
        db->exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
        db->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const StoreError& e) {
        throw openError(path, e);
    }
    db->readAsItStood(*stood);
    return db;
}

// The switch needs the file to itself for a moment. The engine refuses it at
// once, without waiting, when another handle wants the file to itself too
// (a maintenance step taking it, another program switching as well), so
// that neither waits for the other for ever; this handle lets its read go
// and tries again for as long as it would wait for a lock.
void switchToWriteAheadLog(SqliteEngine& db) {
    QDeadlineTimer deadline(kBusyTimeoutMs);
    for (;;) {
        try {
            db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            return;
        } catch (const StoreError& e) {
            if (e.fault() != StoreFault::Busy || deadline.hasExpired()) {
                throw;
            }
        }
        QThread::msleep(10 + QRandomGenerator::global()->bounded(20));
    }
}

std::unique_ptr<SqliteEngine> openWritable(const QString& path, std::unique_ptr<SqliteEngine> db) {
    // SQLite opens lazily: read the schema now, so that a file that is not a
    // database fails here with its reason rather than at the first query.
    // Write-ahead logging lets the windows' data sources keep reading while a
    // handler writes through a handle of its own.
    const QString read = QStringLiteral("SELECT count(*) FROM sqlite_master");
    try {
        db->exec(read);
        try {
            switchToWriteAheadLog(*db);
        } catch (const StoreError& e) {
            // No room for the log: the file keeps its rollback journal,
            // which reading does not need.
            if (!noRoomBeside(e)) {
                throw;
            }
            db->exec(read);
        }
    } catch (const StoreError& e) {
        if (!noRoomBeside(e)) {
            throw openError(path, e);
        }
        db.reset();
        return openAsItStands(path, e);
    }
    return db;
}

std::unique_ptr<SqliteEngine> openFile(const QString& path) {
    std::unique_ptr<SqliteEngine> db = SqliteEngine::openWith(path, SQLITE_OPEN_READWRITE);
    // The engine opens a file it may not write for reading only; a folder
    // that cannot be written takes no log beside the file either.
    if (db->isReadOnly() || !folderWritable(path)) {
        db.reset();
        db = openReadOnly(path);
    } else {
        db = openWritable(path, std::move(db));
    }
    db->shareFlowTables();
    return db;
}

}  // namespace

std::unique_ptr<DatabaseEngine> openSqliteFile(const QString& path) {
    return openFile(path);
}

std::unique_ptr<DatabaseEngine> createSqliteFile(const QString& path) {
    std::unique_ptr<SqliteEngine> db =
        SqliteEngine::openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db->shareFlowTables();
    return db;
}

std::unique_ptr<DatabaseEngine> flowTableOf(DatabaseEngine& engine, bool make) {
    auto* file = dynamic_cast<SqliteEngine*>(&engine);
    return file != nullptr ? file->flowTable(make) : nullptr;
}

}  // namespace vimbel
