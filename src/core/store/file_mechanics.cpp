#include "store/file_mechanics.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <limits>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#endif

namespace vimbel {

namespace {

// The seven tables of a survey database, in the order messages name them.
const QStringList kSurveyTables = {QStringLiteral("Header"),  QStringLiteral("Veh_Data"),
                                   QStringLiteral("Summary"), QStringLiteral("Breakdown"),
                                   QStringLiteral("Agency"),  QStringLiteral("Officer"),
                                   QStringLiteral("Radar")};

// How long holding the file waits for another handle's short read to end.
constexpr int kHoldWaitMs = 2000;

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// The engine's primary result code of the handle's last failed call.
int lastCode(const Database& db) {
    return db.handle() != nullptr ? (sqlite3_errcode(db.handle()) & 0xff) : SQLITE_ERROR;
}

bool isDamage(int code) {
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool isBusy(int code) {
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// A failure of the engine as what it means for maintenance: damage to the
// file, another handle in the way, or (anything else) a failure to read or
// write, which is never reported as damage.
[[noreturn]] void raise(int code, const QString& message) {
    if (isDamage(code)) {
        throw MaintenanceRefused(MaintenanceRefused::Reason::Damaged, message);
    }
    if (isBusy(code)) {
        throw MaintenanceRefused(MaintenanceRefused::Reason::InUse, message);
    }
    throw StoreError(message, code);
}

template <typename Work>
void classified(const Database& db, Work work) {
    try {
        work();
    } catch (const MaintenanceRefused&) {
        throw;
    } catch (const StoreError& e) {
        raise(lastCode(db), e.message());
    }
}

struct SchemaEntry {
    QString type;
    QString name;
    QString table;
    QString sql;
};

QList<SchemaEntry> schemaOf(const Database& db) {
    QList<SchemaEntry> entries;
    classified(db, [&] {
        Statement q(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                       "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                       "ORDER BY rowid"));
        while (q.step()) {
            entries.append({q.text(0), q.text(1), q.text(2), q.isNull(3) ? QString() : q.text(3)});
        }
    });
    return entries;
}

// The rows a query reads before it ends or fails on damage; any other
// failure throws.
struct Scan {
    qint64 rows = 0;
    QString damage;
};

Scan scan(const Database& db, const QString& sql) {
    Scan result;
    try {
        Statement q(db, sql);
        while (q.step()) {
            ++result.rows;
        }
    } catch (const StoreError& e) {
        const int code = lastCode(db);
        if (!isDamage(code)) {
            raise(code, e.message());
        }
        result.damage = e.message();
    }
    return result;
}

QStringList indexColumns(const Database& db, const QString& index) {
    QStringList columns;
    Statement q(db, QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"));
    q.bind(1, index);
    while (q.step()) {
        if (q.isNull(0)) {
            return {};  // an index on an expression: left to the engine's check
        }
        columns << quoteIdentifier(q.text(0));
    }
    return columns;
}

// The engine's own check; its findings, or the damage that stopped it.
QStringList integrityFindings(const Database& db) {
    QStringList findings;
    try {
        Statement q(db, QStringLiteral("PRAGMA integrity_check(20)"));
        while (q.step()) {
            for (const QString& line : q.text(0).split(u'\n', Qt::SkipEmptyParts)) {
                if (line != QLatin1String("ok") && !line.startsWith(QLatin1String("***"))) {
                    findings << line;
                }
            }
        }
    } catch (const StoreError& e) {
        const int code = lastCode(db);
        if (!isDamage(code)) {
            raise(code, e.message());
        }
        findings << e.message();
    }
    return findings;
}

// The first row number at or after from from which the table can be read
// again, past a damaged page; none when no later part can be read.
std::optional<qint64> nextReadable(const Database& db, const QString& read, qint64 from) {
    // The same reading as the copy's, so that a start found readable is one.
    const QString sql = read + QStringLiteral(" LIMIT 1");
    const auto reads = [&](qint64 start) {
        try {
            Statement q(db, sql);
            q.bind(1, start);
            q.step();
            return true;
        } catch (const StoreError& e) {
            const int code = lastCode(db);
            if (!isDamage(code)) {
                raise(code, e.message());
            }
            return false;
        }
    };
    if (reads(from)) {
        return from;
    }
    // Row numbers from `from` to the largest, counted without overflow.
    const quint64 span = quint64(std::numeric_limits<qint64>::max()) - quint64(from);
    const auto at = [from](quint64 offset) { return qint64(quint64(from) + offset); };
    quint64 bad = 0;
    quint64 good = 0;
    for (quint64 step = 1;; step = step > span / 2 ? span : step * 2) {
        if (step >= span) {
            if (!reads(at(span))) {
                return std::nullopt;
            }
            good = span;
            break;
        }
        if (reads(at(step))) {
            good = step;
            break;
        }
        bad = step;
    }
    while (good - bad > 1) {
        const quint64 middle = bad + (good - bad) / 2;
        if (reads(at(middle))) {
            good = middle;
        } else {
            bad = middle;
        }
    }
    return at(good);
}

struct Salvage {
    qint64 kept = 0;
    // Rows the damaged pages gave again after they were kept.
    qint64 repeated = 0;
    bool complete = true;
};

// Copies every row of the table that can be read into the same table of
// fresh, keeping each row's number, and steps over damaged pages.
Salvage salvageTable(const Database& damaged, Database& fresh, const QString& table) {
    const QStringList fields = damaged.fieldsOf(table);
    QStringList quoted;
    for (const QString& field : fields) {
        quoted << quoteIdentifier(field);
    }
    // A table whose INTEGER PRIMARY KEY is its row number keeps it in that field.
    Statement key(damaged,
                  QStringLiteral("SELECT count(*) = 1 AND sum(pk = 1 AND upper(type) = 'INTEGER') "
                                 "= 1 FROM pragma_table_info(?1) WHERE pk > 0"));
    key.bind(1, table);
    const bool rowidField = key.step() && key.integer(0) == 1;
    QStringList targets = quoted;
    if (!rowidField) {
        targets.prepend(QStringLiteral("rowid"));
    }
    QStringList places;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        places << QStringLiteral("?%1").arg(i + 1);
    }
    const QString name = quoteIdentifier(table);
    Statement insert(
        fresh, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(name, targets.join(QLatin1String(", ")), places.join(QLatin1String(", "))));
    const QString read =
        QStringLiteral("SELECT rowid, %1 FROM %2 NOT INDEXED WHERE rowid >= ?1 ORDER BY rowid")
            .arg(quoted.join(QLatin1String(", ")), name);

    // Garbage over a page's cell pointers can give a row twice, or rows out
    // of their order: each row number is kept once, the first time it is
    // read, and the reading goes on past the greatest one kept.
    Salvage salvage;
    std::optional<qint64> lastKept;
    qint64 from = std::numeric_limits<qint64>::min();
    for (;;) {
        Statement rows(damaged, read);
        rows.bind(1, from);
        bool failed = false;
        for (;;) {
            bool more = false;
            try {
                more = rows.step();
            } catch (const StoreError& e) {
                const int code = lastCode(damaged);
                if (!isDamage(code)) {
                    raise(code, e.message());
                }
                failed = true;
            }
            if (!more) {
                break;
            }
            const qint64 rowid = rows.integer(0);
            if (lastKept && rowid <= *lastKept) {
                ++salvage.repeated;
                continue;
            }
            lastKept = rowid;
            const int first = rowidField ? 1 : 0;
            for (int i = first; i < rows.columnCount(); ++i) {
                insert.bind(i + 1 - first, rows.value(i));
            }
            insert.run();
            ++salvage.kept;
        }
        if (!failed) {
            return salvage;
        }
        salvage.complete = false;
        // Past the last row kept, and past where this round began: a failure
        // at the very first row costs that row.
        const qint64 top = std::numeric_limits<qint64>::max();
        if (from == top || (lastKept && *lastKept == top)) {
            return salvage;
        }
        const qint64 unread = std::max(from + 1, lastKept ? *lastKept + 1 : from + 1);
        const std::optional<qint64> next = nextReadable(damaged, read, unread);
        if (!next) {
            return salvage;
        }
        from = *next;
    }
}

bool namedIn(const QStringList& damage, const QString& what) {
    for (const QString& line : damage) {
        if (line.startsWith(what)) {
            return true;
        }
    }
    return false;
}

// How many rows the table had, as the largest of its sound indexes lists
// them; none when it has no index that can be read through.
std::optional<qint64> rowsListedByIndexes(const Database& db, const QList<SchemaEntry>& schema,
                                          const QString& table) {
    std::optional<qint64> most;
    for (const SchemaEntry& entry : schema) {
        if (entry.type != QLatin1String("index") || entry.table != table || entry.sql.isEmpty()) {
            continue;
        }
        const QStringList columns = indexColumns(db, entry.name);
        if (columns.isEmpty()) {
            continue;
        }
        const Scan rows = scan(db, QStringLiteral("SELECT %1 FROM main.%2 INDEXED BY %3")
                                       .arg(columns.join(QLatin1String(", ")),
                                            quoteIdentifier(table), quoteIdentifier(entry.name)));
        if (rows.damage.isEmpty()) {
            most = std::max(most.value_or(0), rows.rows);
        }
    }
    return most;
}

// Builds a new database at part from every row of held that can be read.
void rebuildInto(const Database& held, const QList<SchemaEntry>& schema, const QString& part,
                 const QStringList& damage, RepairOutcome& outcome) {
    Database fresh = Database::create(part);
    fresh.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    Transaction transaction(fresh);
    for (const SchemaEntry& entry : schema) {
        if (entry.type == QLatin1String("table") && !entry.sql.isEmpty()) {
            fresh.exec(entry.sql);
        }
    }
    QList<TableRows> kept;
    for (const SchemaEntry& entry : schema) {
        if (entry.type != QLatin1String("table") || entry.sql.isEmpty()) {
            continue;
        }
        const Salvage salvage = salvageTable(held, fresh, entry.name);
        kept.append({entry.name, salvage.kept});
        if (salvage.repeated > 0) {
            outcome.recovered << QStringLiteral(
                                     "%1: %2 rows the damaged pages gave more than once "
                                     "were kept once")
                                     .arg(entry.name)
                                     .arg(salvage.repeated);
        }
        // Rows given more than once come from cell pointers gone astray:
        // the rows they should have led to are not among those read.
        if (!salvage.complete || salvage.repeated > 0) {
            const std::optional<qint64> listed = rowsListedByIndexes(held, schema, entry.name);
            if (listed && *listed > salvage.kept) {
                outcome.lost << QStringLiteral(
                                    "%1: a damaged part of the table could not be read, %2 of "
                                    "its %3 rows are lost (%4 rows kept)")
                                    .arg(entry.name)
                                    .arg(*listed - salvage.kept)
                                    .arg(*listed)
                                    .arg(salvage.kept);
            } else {
                outcome.lost << QStringLiteral(
                                    "%1: a damaged part of the table could not be read, "
                                    "its rows are lost (%2 rows kept)")
                                    .arg(entry.name)
                                    .arg(salvage.kept);
            }
        }
    }
    for (const SchemaEntry& entry : schema) {
        if (entry.type == QLatin1String("table") || entry.sql.isEmpty()) {
            continue;
        }
        try {
            fresh.exec(entry.sql);
        } catch (const StoreError& e) {
            throw StoreError(QStringLiteral("the %1 %2 could not be rebuilt: %3")
                                 .arg(entry.type, entry.name, e.message()));
        }
        if (entry.type == QLatin1String("index") &&
            namedIn(damage, QStringLiteral("the index %1 ").arg(entry.name))) {
            outcome.recovered
                << QStringLiteral("the index %1 was rebuilt from the rows").arg(entry.name);
        }
    }
    transaction.commit();
    outcome.recovered << (outcome.lost.isEmpty() ? QStringLiteral("every row was kept: %1")
                                                 : QStringLiteral("rows kept: %1"))
                             .arg(describeRows(kept));
}

void removeWithJournal(const QString& path) {
    for (const QString& file : {path, path + QStringLiteral("-journal")}) {
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            throw StoreError(QStringLiteral("Cannot remove %1").arg(fileName(file)));
        }
    }
}

void removeQuietly(const QString& path) {
    try {
        removeWithJournal(path);
    } catch (const StoreError&) {
        // Only a temporary file; the next repair removes it first.
    }
}

}  // namespace

QString describeRows(const QList<TableRows>& rows) {
    QStringList parts;
    for (const TableRows& table : rows) {
        parts << QStringLiteral("%1 %2").arg(table.table).arg(table.rows);
    }
    return parts.join(QLatin1String(", "));
}

Inspection inspectDatabase(const Database& db) {
    Inspection result;
    QList<SchemaEntry> schema;
    try {
        schema = schemaOf(db);
    } catch (const MaintenanceRefused& e) {
        if (e.reason() != MaintenanceRefused::Reason::Damaged) {
            throw;
        }
        result.damage << QStringLiteral("its list of tables cannot be read (%1)").arg(e.message());
        return result;
    }
    const QStringList findings = integrityFindings(db);

    QStringList tables;
    for (const SchemaEntry& entry : schema) {
        if (entry.type == QLatin1String("table")) {
            tables << entry.name;
        }
    }
    QStringList ordered;
    for (const QString& table : kSurveyTables) {
        if (tables.contains(table)) {
            ordered << table;
        } else {
            result.damage << QStringLiteral("the table %1 is missing").arg(table);
        }
    }
    for (const QString& table : tables) {
        if (!ordered.contains(table)) {
            ordered << table;
        }
    }
    QHash<QString, qint64> readable;
    for (const QString& table : ordered) {
        const Scan rows = scan(
            db, QStringLiteral("SELECT * FROM main.%1 NOT INDEXED").arg(quoteIdentifier(table)));
        result.rows.append({table, rows.rows});
        if (!rows.damage.isEmpty()) {
            result.damage << QStringLiteral(
                                 "the table %1 is damaged (%2 rows can be read before "
                                 "the damage: %3)")
                                 .arg(table)
                                 .arg(rows.rows)
                                 .arg(rows.damage);
        } else {
            readable.insert(table, rows.rows);
        }
    }
    if (findings.isEmpty()) {
        return result;
    }
    // Which index the engine's findings are about: each is read in its own order.
    for (const SchemaEntry& entry : schema) {
        if (entry.type != QLatin1String("index") || entry.sql.isEmpty()) {
            continue;
        }
        const QStringList columns = indexColumns(db, entry.name);
        if (columns.isEmpty()) {
            continue;
        }
        const QString list = columns.join(QLatin1String(", "));
        const Scan rows =
            scan(db, QStringLiteral("SELECT %1 FROM main.%2 INDEXED BY %3 ORDER BY %1")
                         .arg(list, quoteIdentifier(entry.table), quoteIdentifier(entry.name)));
        if (!rows.damage.isEmpty()) {
            result.damage
                << QStringLiteral("the index %1 is damaged (%2)").arg(entry.name, rows.damage);
        } else if (readable.contains(entry.table) && readable.value(entry.table) != rows.rows) {
            result.damage << QStringLiteral(
                                 "the index %1 is damaged (it lists %2 of the %3 rows "
                                 "of %4)")
                                 .arg(entry.name)
                                 .arg(rows.rows)
                                 .arg(readable.value(entry.table))
                                 .arg(entry.table);
        }
    }
    if (result.damage.isEmpty()) {
        result.damage
            << QStringLiteral("the file is damaged (%1)").arg(findings.join(QLatin1String("; ")));
    }
    return result;
}

Database openAsItIs(const QString& path, bool alone) {
    if (!QFileInfo(path).isFile()) {
        throw StoreError(QStringLiteral("%1 does not exist").arg(fileName(path)));
    }
    // Opening without creating anything: the file exists, and no statement
    // has run on it yet.
    Database db = Database::create(path);
    if (alone) {
        db.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    }
    return db;
}

namespace {

// Maintenance writes files beside the database (its copies, the backup)
// and into it; where either cannot be written it would fail half way.
bool mayOnlyRead(const QString& path) {
    const QFileInfo file(path);
    return !file.isWritable() || !QFileInfo(file.absolutePath()).isWritable();
}

MaintenanceRefused readOnlyRefusal(const QString& name) {
    return MaintenanceRefused(
        MaintenanceRefused::Reason::ReadOnly,
        QStringLiteral("%1 is read-only here: the file or its folder may only be read, so "
                       "it cannot be changed from this account")
            .arg(name));
}

MaintenanceRefused inUseRefusal(const QString& name) {
    return MaintenanceRefused(MaintenanceRefused::Reason::InUse,
                              QStringLiteral("%1 is still open elsewhere: another program (a "
                                             "window, or vimbel-cli) has it open. Close it "
                                             "there, or let it finish, and try again")
                                  .arg(name));
}

}  // namespace

namespace {

// One try at holding the file, without waiting for anyone.
Database tryToHold(const QString& path) {
    const QString name = fileName(path);
    Database db = openAsItIs(path);
    try {
        db.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
        // Set before the first read: the handle then keeps every lock it
        // takes until it is closed. In write-ahead mode that first read
        // needs the file's exclusive lock, which every other handle in
        // write-ahead mode keeps from having while it has the file open.
        db.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        if (sqlite3_db_readonly(db.handle(), "main") == 1) {
            throw readOnlyRefusal(name);
        }
        // Leaving write-ahead mode needs every other handle closed.
        QString mode;
        {
            Statement q(db, QStringLiteral("PRAGMA journal_mode = DELETE"));
            mode = q.step() ? q.text(0) : QString();
        }
        if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
            throw inUseRefusal(name);
        }
        db.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        db.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        db.exec(QStringLiteral("COMMIT"));
    } catch (const MaintenanceRefused&) {
        throw;
    } catch (const StoreError& e) {
        const int code = lastCode(db);
        if (isBusy(code)) {
            throw inUseRefusal(name);
        }
        if (isDamage(code)) {
            throw MaintenanceRefused(
                MaintenanceRefused::Reason::Damaged,
                QStringLiteral("%1 is not a readable database (%2)").arg(name, e.message()));
        }
        if (code == SQLITE_READONLY || code == SQLITE_PERM) {
            throw readOnlyRefusal(name);
        }
        throw e.reworded(QStringLiteral("%1 could not be read: %2").arg(name, e.message()));
    }
    return db;
}

}  // namespace

Database holdDatabase(const QString& path, OthersOpen others) {
    if (QFileInfo(path).isFile() && mayOnlyRead(path)) {
        throw readOnlyRefusal(fileName(path));
    }
    // The wait is tries with the file let go between them: a handle that
    // waited while it kept its first lock would keep another maintenance
    // step, waiting the same way, from ever getting the file, and both
    // would be refused.
    QDeadlineTimer deadline(others == OthersOpen::Wait ? kHoldWaitMs : 0);
    for (int round = 0;; ++round) {
        try {
            return tryToHold(path);
        } catch (const MaintenanceRefused& e) {
            if (e.reason() != MaintenanceRefused::Reason::InUse || deadline.hasExpired()) {
                throw;
            }
        }
        QThread::msleep(10 + QRandomGenerator::global()->bounded(20 + 10 * std::min(round, 8)));
    }
}

Database openForReading(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        throw StoreError(QStringLiteral("%1 does not exist").arg(fileName(path)));
    }
    if (mayOnlyRead(path)) {
        return Database::open(path);
    }
    Database db = openAsItIs(path);
    try {
        db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const StoreError& e) {
        const int code = lastCode(db);
        if (isDamage(code) || isBusy(code)) {
            return db;  // for the check to name
        }
        // Reading a file in write-ahead mode needs a file beside it, which
        // a full disk cannot take; the read-only open needs none.
        db.close();
        return Database::open(path);
    }
    return db;
}

void compactDatabase(const QString& source, const QString& destination) {
    compactInto(Database::open(source), destination);
}

void compactInto(const Database& source, const QString& destination) {
    if (QFileInfo::exists(destination)) {
        throw StoreError(
            QStringLiteral("Cannot compact into %1: the file already exists").arg(destination));
    }
    classified(source, [&] {
        Statement vacuum(source, QStringLiteral("VACUUM INTO ?1"));
        vacuum.bind(1, destination);
        vacuum.run();
    });
}

void copyDatabase(const Database& source, Database& destination) {
    sqlite3_backup* copy =
        sqlite3_backup_init(destination.handle(), "main", source.handle(), "main");
    if (copy == nullptr) {
        raise(lastCode(destination), QString::fromUtf8(sqlite3_errmsg(destination.handle())));
    }
    const int step = sqlite3_backup_step(copy, -1);
    const int finish = sqlite3_backup_finish(copy);
    if (step != SQLITE_DONE) {
        raise(step & 0xff, QString::fromUtf8(sqlite3_errstr(step)));
    }
    if (finish != SQLITE_OK) {
        raise(finish & 0xff, QString::fromUtf8(sqlite3_errmsg(destination.handle())));
    }
}

namespace {

// What the last failed call to the system says of the disk.
StoreFault diskFault() {
#ifdef Q_OS_UNIX
    return errno == ENOSPC || errno == EDQUOT ? StoreFault::Full : StoreFault::InputOutput;
#else
    return StoreFault::InputOutput;
#endif
}

}  // namespace

void syncFile(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        const StoreFault fault = diskFault();
        if (fd >= 0) {
            ::close(fd);
        }
        throw StoreError(QStringLiteral("Cannot write %1 to the disk: %2").arg(fileName(path), why),
                         fault, {});
    }
    ::close(fd);
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.flush()) {
        throw StoreError(QStringLiteral("Cannot write %1 to the disk: %2")
                             .arg(fileName(path), file.errorString()));
    }
#endif
}

void syncFolderOf(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;  // a folder that cannot be opened for reading keeps its own order
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    const StoreFault fault = diskFault();
    ::close(fd);
    if (!synced) {
        throw StoreError(QStringLiteral("Cannot write the folder of %1 to the disk: %2")
                             .arg(fileName(path), why),
                         fault, {});
    }
#else
    Q_UNUSED(path);
#endif
}

namespace {

// Rows the repair cannot carry over may still be read by someone with the
// right tools: the damaged file is kept whole beside the database, under a
// name no earlier copy has, before the rebuilt rows take its place.
QString keepDamagedCopy(const QString& path) {
    const QFileInfo info(path);
    const QString stem = info.completeBaseName() + QStringLiteral("-damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy = info.dir().filePath(stem + QStringLiteral(".mdb"));
    for (int n = 2; QFileInfo::exists(copy); ++n) {
        copy = info.dir().filePath(stem + QStringLiteral("-%1.mdb").arg(n));
    }
    QFile source(path);
    if (!source.copy(copy)) {
        removeQuietly(copy);
        throw StoreError(QStringLiteral("Cannot keep a copy of the damaged %1 as %2: %3")
                             .arg(fileName(path), fileName(copy), source.errorString()),
                         StoreFault::InputOutput, {});
    }
    try {
        syncFile(copy);
        syncFolderOf(copy);
    } catch (const StoreError&) {
        removeQuietly(copy);
        throw;
    }
    return copy;
}

}  // namespace

RepairOutcome repairDatabase(const QString& path, const AfterRebuild& afterRebuild) {
    Database held = holdDatabase(path);
    RepairOutcome outcome;
    const Inspection before = inspectDatabase(held);
    if (before.sound()) {
        return outcome;
    }
    outcome.damage = before.damage;
    QList<SchemaEntry> schema;
    try {
        schema = schemaOf(held);
    } catch (const MaintenanceRefused& e) {
        throw MaintenanceRefused(
            e.reason(), QStringLiteral("its list of tables cannot be read (%1)").arg(e.message()));
    }
    const QString part = path + QStringLiteral(".part");
    removeWithJournal(part);
    try {
        rebuildInto(held, schema, part, before.damage, outcome);
        Database fresh = openAsItIs(part, true);
        if (afterRebuild) {
            afterRebuild(fresh, outcome);
        }
        const Inspection after = inspectDatabase(fresh);
        if (!after.sound()) {
            throw StoreError(QStringLiteral("the rebuilt copy is not sound either (%1)")
                                 .arg(after.damage.join(QLatin1String("; "))));
        }
        if (!outcome.lost.isEmpty()) {
            outcome.damagedCopy = keepDamagedCopy(path);
        }
        copyDatabase(fresh, held);
    } catch (const StoreError&) {
        removeQuietly(part);
        throw;
    }
    removeQuietly(part);
    return outcome;
}

}  // namespace vimbel
