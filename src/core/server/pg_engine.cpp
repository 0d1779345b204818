#include "server/pg_engine.h"

#include "server/server_sql.h"
#include "store/database_address.h"
#include "store/store_error.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vimbel {

namespace {

// The server's type numbers for the columns read as numbers.
constexpr Oid kBool = 16;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;

// Rows of a bulk load sent to the server in pieces of about this size.
constexpr qsizetype kCopyChunk = 256 * 1024;

// The prepared statements a connection keeps before it drops them all.
constexpr std::size_t kMostPrepared = 500;

// Rows of a query brought over at a time through a cursor: a month of a busy
// road's vehicles never sits whole in the desk's memory.
constexpr int kFetchRows = 10000;

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PgStatement;

// One connection, shared by the handles of one thread on one address.
struct Connection {
    PGconn* conn = nullptr;
    QString shown;
    std::unordered_map<std::string, std::string> prepared;  // SQL -> statement name
    // Queries whose rows came in one stream until another statement came
    // while a chunk or more of them were still to come: they are read
    // through a cursor from then on, a chunk at a time.
    std::unordered_set<std::string> readInChunks;
    qint64 nextName = 0;
    qint64 nextCursor = 0;
    qint64 generation = 0;  // counts reconnections: prepared names die with them
    qint64 rollbacks = 0;   // counts rollbacks: cursors opened in them go too
    qint64 sent = 0;  // statements sent to the server on this connection
    int changes = 0;
    int depth = 0;  // open transactions, the outer one and its savepoints
    bool copying = false;
    bool closing = false;       // a cursor's CLOSE is on its way, its answer not read yet
    bool ownBreakdown = false;  // this connection's temporary Breakdown is made
    // The query whose rows are coming in one stream: the connection is its
    // own until the last of them is read.
    PgStatement* streaming = nullptr;

    ~Connection() { PQfinish(conn); }
};

StoreFault faultOfState(const QByteArray& state) {
    if (state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03") {
        return StoreFault::ConnectionLost;
    }
    if (state.startsWith("22") || state.startsWith("23")) {
        return StoreFault::None;  // a value refused, or a key already there
    }
    if (state == "53100") {
        return StoreFault::Full;
    }
    if (state == "25006" || state == "42501") {
        return StoreFault::ReadOnly;
    }
    if (state == "40001" || state == "40P01" || state == "55P03") {
        return StoreFault::Busy;
    }
    if (state.startsWith("XX")) {
        return StoreFault::Damaged;
    }
    if (state == "58030") {
        return StoreFault::InputOutput;
    }
    if (state.startsWith("28") || state == "3D000") {
        return StoreFault::CannotOpen;
    }
    return StoreFault::Other;
}

QString lostMessage(const Connection& c, const QString& why) {
    return QStringLiteral("The connection to the database server %1 was lost: %2")
        .arg(c.shown, why);
}

QString trimmed(const char* text) {
    return QString::fromUtf8(text != nullptr ? text : "").trimmed();
}

// The server's failure as the store's one exception. A broken connection is
// said as such, whatever the last message was.
StoreError errorOf(const Connection& c, const PGresult* r) {
    QByteArray state;
    QString message;
    if (r != nullptr) {
        state = QByteArray(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        message = trimmed(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
        const QString detail = trimmed(PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL));
        if (!detail.isEmpty()) {
            message += QStringLiteral(" (") + detail + u')';
        }
    }
    if (message.isEmpty()) {
        message = trimmed(PQerrorMessage(c.conn));
    }
    if (PQstatus(c.conn) == CONNECTION_BAD || faultOfState(state) == StoreFault::ConnectionLost) {
        return StoreError(lostMessage(c, message), StoreFault::ConnectionLost,
                          state.isEmpty() ? QByteArray("08006") : state);
    }
    return StoreError(message, faultOfState(state), state);
}

void ignoreNotice(void*, const char*) {}

// Each desk's own Breakdown, hiding the shared pattern for this connection.
void makeOwnBreakdown(Connection& c) {
    ++c.sent;
    Result r(PQexec(c.conn,
                    "SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = "
                    "current_schema() AND tablename = 'Breakdown'"));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        throw errorOf(c, r.get());
    }
    if (PQntuples(r.get()) == 0) {
        return;  // not made yet: init
    }
    ++c.sent;
    r.reset(PQexec(c.conn, "CREATE TEMP TABLE \"Breakdown\" (LIKE \"Breakdown\" INCLUDING ALL)"));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        throw errorOf(c, r.get());
    }
    c.ownBreakdown = true;
}

// The server compiles no query into machine code for this connection: the
// program's queries are a scan and a count each, and compiling them cost
// more than it saved (a month's 15-minute counts took a third longer).
void withoutCompiling(Connection& c) {
    if (PQserverVersion(c.conn) < 110000) {
        return;  // older servers never compile
    }
    ++c.sent;
    const Result r(PQexec(c.conn, "SET jit = off"));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
        throw errorOf(c, r.get());
    }
}

std::shared_ptr<Connection> newConnection(const QString& address) {
    auto c = std::make_shared<Connection>();
    c->shown = shownAddress(address);
    const QByteArray uri = address.toUtf8();
    const char* keywords[] = {"fallback_application_name", "dbname", "client_encoding", nullptr};
    const char* values[] = {"vimbel", uri.constData(), "UTF8", nullptr};
    c->conn = PQconnectdbParams(keywords, values, 1);
    if (c->conn == nullptr || PQstatus(c->conn) != CONNECTION_OK) {
        const QString why =
            c->conn != nullptr ? trimmed(PQerrorMessage(c->conn)) : QStringLiteral("out of memory");
        throw StoreError(QStringLiteral("Cannot open the database %1: %2").arg(c->shown, why),
                         StoreFault::CannotOpen, "08001");
    }
    PQsetNoticeProcessor(c->conn, ignoreNotice, nullptr);
    withoutCompiling(*c);
    makeOwnBreakdown(*c);
    return c;
}

void takeRestOfStream(Connection& c);

// A finished query's cursor is closed without waiting for the server's
// answer; the answer is read before the connection's next use. Rows still
// coming in a stream are taken in, for their statement to read later.
void settle(Connection& c) {
    if (c.streaming != nullptr) {
        takeRestOfStream(c);
    }
    if (c.closing) {
        c.closing = false;
        while (PGresult* r = PQgetResult(c.conn)) {
            PQclear(r);
        }
    }
}

// Before each use: a connection that broke while no transaction was open
// is made again; one that broke inside a transaction has lost it.
void ensureUsable(Connection& c) {
    settle(c);
    if (PQstatus(c.conn) == CONNECTION_OK) {
        // A database given its tables since this connection was made.
        if (!c.ownBreakdown && c.depth == 0 && !c.copying) {
            makeOwnBreakdown(c);
        }
        return;
    }
    if (c.depth > 0) {
        throw StoreError(lostMessage(c, trimmed(PQerrorMessage(c.conn))),
                         StoreFault::ConnectionLost, "08006");
    }
    PQreset(c.conn);
    if (PQstatus(c.conn) != CONNECTION_OK) {
        throw StoreError(lostMessage(c, trimmed(PQerrorMessage(c.conn))),
                         StoreFault::ConnectionLost, "08006");
    }
    ++c.generation;
    c.prepared.clear();
    c.copying = false;
    c.ownBreakdown = false;
    withoutCompiling(c);
    makeOwnBreakdown(c);
}

void checkNotCopying(const Connection& c) {
    if (c.copying) {
        throw StoreError(QStringLiteral("The database is busy storing rows"), StoreFault::Busy,
                         "55000");
    }
}

// Runs a command that takes no values, keeping its count of rows.
void execOn(Connection& c, const QByteArray& sql) {
    ensureUsable(c);
    checkNotCopying(c);
    ++c.sent;
    Result r(PQexec(c.conn, sql.constData()));
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw errorOf(c, r.get());
    }
    c.changes = std::atoi(PQcmdTuples(r.get()));
}

// A query: its rows come in one stream, or through a cursor once other
// statements have had to run between them (see readInChunks).
bool isQuery(const std::string& sql) {
    std::size_t i = 0;
    while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(')) {
        ++i;
    }
    static constexpr char kSelect[] = "select";
    for (std::size_t k = 0; k + 1 < sizeof kSelect; ++k, ++i) {
        if (i >= sql.size() || std::tolower(static_cast<unsigned char>(sql[i])) != kSelect[k]) {
            return false;
        }
    }
    return i == sql.size() || !std::isalnum(static_cast<unsigned char>(sql[i]));
}

class PgStatement final : public StatementEngine {
  public:
    PgStatement(std::shared_ptr<Connection> c, const QString& sql) : c_(std::move(c)) {
        const ServerSql translated = serverSql(sql);
        sql_ = translated.text.toStdString();
        query_ = isQuery(sql_);
        params_.resize(std::size_t(translated.parameters));
        null_.assign(std::size_t(translated.parameters), true);
        prepare();
    }
    ~PgStatement() override {
        endStream();
        closeCursor();
    }
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    void bindText(int position, QByteArrayView utf8) override {
        slot(position).assign(utf8.data() != nullptr ? utf8.data() : "", std::size_t(utf8.size()));
        null_[std::size_t(position - 1)] = false;
    }
    void bindInteger(int position, qint64 number) override {
        slot(position) = std::to_string(number);
        null_[std::size_t(position - 1)] = false;
    }
    void bindReal(int position, double number) override {
        slot(position) = QByteArray::number(number, 'g', 17).toStdString();
        null_[std::size_t(position - 1)] = false;
    }
    void bindNull(int position) override {
        slot(position).clear();
        null_[std::size_t(position - 1)] = true;
    }

    bool step() override {
        if (!result_ && !streaming_) {
            execute();
        }
        if (streaming_) {
            return nextStreamedRow();
        }
        if (held_) {
            // The rest of a stream, taken in when another statement came:
            // its first row is the one read before.
            result_ = std::move(held_);
            rows_ = PQntuples(result_.get());
            row_ = 0;
        }
        if (row_ + 1 < rows_) {
            ++row_;
            return true;
        }
        if (more_) {
            fetch();
            if (rows_ > 0) {
                row_ = 0;
                return true;
            }
        }
        row_ = rows_;
        if (heldFailure_) {
            const StoreError failure = *heldFailure_;
            heldFailure_.reset();
            throw failure;
        }
        return false;
    }
    void reset() override {
        endStream();
        closeCursor();
        held_.reset();
        heldFailure_.reset();
        result_.reset();
        row_ = -1;
        rows_ = 0;
        for (std::size_t i = 0; i < params_.size(); ++i) {
            params_[i].clear();
            null_[i] = true;
        }
    }
    int columnCount() const override {
        const PGresult* r = shape();
        return r != nullptr ? PQnfields(r) : 0;
    }
    QString columnName(int column) const override {
        const PGresult* r = shape();
        return r != nullptr ? QString::fromUtf8(PQfname(r, column)) : QString();
    }
    bool isNull(int column) const override {
        return !onRow() || PQgetisnull(result_.get(), row_, column) == 1;
    }
    QString text(int column) const override {
        const QByteArrayView b = bytes(column);
        return QString::fromUtf8(b.data(), b.size());
    }
    QByteArrayView bytes(int column) const override {
        if (!onRow()) {
            return {};
        }
        return QByteArrayView(PQgetvalue(result_.get(), row_, column),
                              PQgetlength(result_.get(), row_, column));
    }
    bool isInteger(int column) const override {
        if (isNull(column)) {
            return false;
        }
        const Oid type = PQftype(result_.get(), column);
        return type == kInt2 || type == kInt4 || type == kInt8 || type == kOid;
    }
    qint64 integer(int column) const override {
        if (isNull(column)) {
            return 0;
        }
        const char* v = PQgetvalue(result_.get(), row_, column);
        if (PQftype(result_.get(), column) == kBool) {
            return v[0] == 't' ? 1 : 0;
        }
        char* end = nullptr;
        const long long n = std::strtoll(v, &end, 10);
        if (end != nullptr && (*end == '\0' || *end == ' ')) {
            return n;
        }
        return qint64(std::strtod(v, nullptr));
    }
    double real(int column) const override {
        return isNull(column) ? 0.0 : std::strtod(PQgetvalue(result_.get(), row_, column), nullptr);
    }
    QVariant value(int column) const override {
        if (isNull(column)) {
            return QVariant();
        }
        switch (PQftype(result_.get(), column)) {
            case kBool:
            case kInt2:
            case kInt4:
            case kInt8:
            case kOid:
                return QVariant(integer(column));
            case kFloat4:
            case kFloat8:
            case kNumeric:
                return QVariant(real(column));
            default:
                return QVariant(text(column));
        }
    }

  private:
    bool onRow() const { return result_ && row_ >= 0 && row_ < rows_; }

    // The result's columns: from the rows once run, asked of the server before.
    const PGresult* shape() const {
        if (result_) {
            return result_.get();
        }
        if (!described_ && generation_ == c_->generation && !c_->copying) {
            settle(*c_);
            ++c_->sent;
            described_.reset(PQdescribePrepared(c_->conn, name_.c_str()));
        }
        return described_ && PQresultStatus(described_.get()) == PGRES_COMMAND_OK ? described_.get()
                                                                                  : nullptr;
    }

    std::string& slot(int position) {
        if (position < 1 || position > int(params_.size())) {
            throw StoreError(QStringLiteral("column index out of range"));
        }
        return params_[std::size_t(position - 1)];
    }

    // Prepared once a connection for each SQL text, and named after it.
    void prepare() {
        ensureUsable(*c_);
        checkNotCopying(*c_);
        generation_ = c_->generation;
        const auto found = c_->prepared.find(sql_);
        if (found != c_->prepared.end()) {
            name_ = found->second;
        } else {
            if (c_->prepared.size() >= kMostPrepared && c_->depth == 0) {
                execOn(*c_, "DEALLOCATE ALL");
                c_->prepared.clear();
                ++c_->generation;
                generation_ = c_->generation;
            }
            name_ = "vimbel_" + std::to_string(++c_->nextName);
            ++c_->sent;
            Result r(
                PQprepare(c_->conn, name_.c_str(), sql_.c_str(), int(params_.size()), nullptr));
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
                throw errorOf(*c_, r.get());
            }
            c_->prepared.emplace(sql_, name_);
        }
        described_.reset();
    }

    void execute() {
        ensureUsable(*c_);
        if (generation_ != c_->generation) {
            prepare();
        }
        checkNotCopying(*c_);
        std::vector<const char*> values(params_.size());
        std::vector<int> lengths(params_.size());
        for (std::size_t i = 0; i < params_.size(); ++i) {
            values[i] = null_[i] ? nullptr : params_[i].c_str();
            lengths[i] = int(params_[i].size());
        }
        if (query_) {
            if (c_->readInChunks.contains(sql_)) {
                declare(values, lengths);
            } else {
                stream(values, lengths);
            }
            return;
        }
        ++c_->sent;
        Result r(PQexecPrepared(c_->conn, name_.c_str(), int(values.size()), values.data(),
                                lengths.data(), nullptr, 0));
        const ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            throw errorOf(*c_, r.get());
        }
        c_->changes = std::atoi(PQcmdTuples(r.get()));
        rows_ = PQntuples(r.get());
        row_ = -1;
        result_ = std::move(r);
    }

    // The query's cursor, kept past the end of the transaction it was opened
    // in (WITH HOLD), so that a loop over its rows may commit work of its own.
    // It is declared and its first rows asked for in one exchange with the
    // server. Slower than a stream (the server plans a cursor for its first
    // rows, without its workers, and keeps every row of it at once), it is
    // for the queries whose loops run other statements between many rows.
    void declare(const std::vector<const char*>& values, const std::vector<int>& lengths) {
        closeCursor();
        settle(*c_);
        cursor_ = "vimbel_rows_" + std::to_string(++c_->nextCursor);
        const std::string declareSql =
            "DECLARE " + cursor_ + " NO SCROLL CURSOR WITH HOLD FOR " + sql_;
        const std::string fetchSql = fetchText();
        PGconn* conn = c_->conn;
        c_->sent += 2;
        if (PQenterPipelineMode(conn) != 1) {
            throw errorOf(*c_, nullptr);
        }
        const bool sent = PQsendQueryParams(conn, declareSql.c_str(), int(values.size()), nullptr,
                                            values.data(), lengths.data(), nullptr, 0) == 1 &&
                          PQsendQueryParams(conn, fetchSql.c_str(), 0, nullptr, nullptr, nullptr,
                                            nullptr, 0) == 1 &&
                          PQpipelineSync(conn) == 1;
        Result declared;
        Result fetched;
        bool synced = false;
        if (sent) {
            // Each query's result, then a null; then the sync's.
            declared.reset(PQgetResult(conn));
            if (declared) {
                Result(PQgetResult(conn));
                fetched.reset(PQgetResult(conn));
                if (fetched) {
                    Result(PQgetResult(conn));
                    const Result sync(PQgetResult(conn));
                    synced = sync && PQresultStatus(sync.get()) == PGRES_PIPELINE_SYNC;
                }
            }
        }
        PQexitPipelineMode(conn);
        if (declared && PQresultStatus(declared.get()) != PGRES_COMMAND_OK) {
            throw errorOf(*c_, declared.get());
        }
        if (!synced || PQresultStatus(fetched.get()) != PGRES_TUPLES_OK) {
            throw errorOf(*c_, fetched ? fetched.get() : nullptr);
        }
        open_ = true;
        more_ = true;
        cursorGeneration_ = c_->generation;
        cursorRollbacks_ = c_->rollbacks;
        insideTransaction_ = c_->depth > 0;
        takeChunk(std::move(fetched));
    }

    // The query sent once, its rows coming back one at a time as the server
    // finds them, with nothing kept on the server meanwhile: one exchange
    // however many rows, planned as a plain query is.
    void stream(const std::vector<const char*>& values, const std::vector<int>& lengths) {
        ++c_->sent;
        if (PQsendQueryPrepared(c_->conn, name_.c_str(), int(values.size()), values.data(),
                                lengths.data(), nullptr, 0) != 1) {
            throw errorOf(*c_, nullptr);
        }
        PQsetSingleRowMode(c_->conn);
        streaming_ = true;
        c_->streaming = this;
        result_.reset();
        rows_ = 0;
        row_ = -1;
    }

    bool nextStreamedRow() {
        Result r(PQgetResult(c_->conn));
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_SINGLE_TUPLE) {
            result_ = std::move(r);
            rows_ = 1;
            row_ = 0;
            return true;
        }
        endStream(false);
        if (status != PGRES_TUPLES_OK) {
            throw errorOf(*c_, r.get());
        }
        result_ = std::move(r);  // no rows, but the columns' names
        rows_ = 0;
        row_ = 0;
        return false;
    }

    // The rest of the stream read to its end, and dropped. Rows left unread
    // that are still to come (the reading given up part way) are stopped at
    // the server first, outside a transaction, which the stop would end;
    // the stop reaches the server before the connection's next statement
    // is sent, and one that finds the server done with the query is ignored.
    void endStream(bool givenUp = true) {
        if (!streaming_) {
            return;
        }
        streaming_ = false;
        c_->streaming = nullptr;
        PGconn* conn = c_->conn;
        if (givenUp && c_->depth == 0) {
            // What has come already (all of a short answer) needs no stop.
            PQconsumeInput(conn);
            while (PQisBusy(conn) == 0) {
                PGresult* r = PQgetResult(conn);
                if (r == nullptr) {
                    return;
                }
                PQclear(r);
            }
            if (PGcancel* cancel = PQgetCancel(conn)) {
                char why[256];
                PQcancel(cancel, why, int(sizeof why));
                PQfreeCancel(cancel);
            }
        }
        while (PGresult* r = PQgetResult(conn)) {
            PQclear(r);
        }
    }

  public:
    // Another statement needs the connection: the rows still coming are
    // held here, after the one being read, and a failure among them is told
    // when the reading gets there. Where that was a chunk or more, the
    // query's later runs go through a cursor instead.
    void takeRest() {
        streaming_ = false;
        c_->streaming = nullptr;
        Result held(result_ ? PQcopyResult(result_.get(), PG_COPYRES_ATTRS | PG_COPYRES_TUPLES)
                            : nullptr);
        int rows = held ? PQntuples(held.get()) : 0;
        int taken = 0;
        while (PGresult* raw = PQgetResult(c_->conn)) {
            const Result r(raw);
            const ExecStatusType status = PQresultStatus(raw);
            if (status == PGRES_SINGLE_TUPLE) {
                if (!held) {
                    held.reset(PQcopyResult(raw, PG_COPYRES_ATTRS));
                }
                for (int column = 0; column < PQnfields(raw); ++column) {
                    const bool null = PQgetisnull(raw, 0, column) == 1;
                    if (PQsetvalue(held.get(), rows, column,
                                   null ? nullptr : PQgetvalue(raw, 0, column),
                                   null ? -1 : PQgetlength(raw, 0, column)) != 1) {
                        heldFailure_ = StoreError(QStringLiteral("out of memory"));
                    }
                }
                ++rows;
                ++taken;
            } else if (status == PGRES_TUPLES_OK) {
                if (!held) {
                    held.reset(PQcopyResult(raw, PG_COPYRES_ATTRS));
                }
            } else if (!heldFailure_) {
                heldFailure_ = errorOf(*c_, raw);
            }
        }
        if (taken >= kFetchRows) {
            c_->readInChunks.insert(sql_);
        }
        if (!result_) {
            // Not a row read yet: the held rows start at the first.
            result_ = std::move(held);
            rows_ = result_ ? PQntuples(result_.get()) : 0;
            row_ = -1;
            return;
        }
        held_ = std::move(held);
    }

  private:
    std::string fetchText() const {
        return "FETCH FORWARD " + std::to_string(kFetchRows) + " FROM " + cursor_;
    }

    void takeChunk(Result chunk) {
        rows_ = PQntuples(chunk.get());
        row_ = -1;
        result_ = std::move(chunk);
        if (rows_ < kFetchRows) {
            more_ = false;
            closeCursor();
        }
    }

    void fetch() {
        ensureUsable(*c_);
        checkNotCopying(*c_);
        if (cursorGeneration_ != c_->generation) {
            open_ = false;
            more_ = false;
            throw StoreError(lostMessage(*c_, QStringLiteral("the rows being read are gone")),
                             StoreFault::ConnectionLost, "08006");
        }
        ++c_->sent;
        Result r(PQexec(c_->conn, fetchText().c_str()));
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
            more_ = false;
            throw errorOf(*c_, r.get());
        }
        takeChunk(std::move(r));
    }

    // Closing a cursor a rollback has taken already would fail, and inside
    // a transaction that failure would end the transaction: such a cursor is
    // left alone.
    void closeCursor() {
        if (!open_) {
            return;
        }
        open_ = false;
        more_ = false;
        if (cursorGeneration_ != c_->generation || c_->copying ||
            PQstatus(c_->conn) != CONNECTION_OK) {
            return;
        }
        const PGTransactionStatusType state = PQtransactionStatus(c_->conn);
        if (state == PQTRANS_INERROR ||
            (state == PQTRANS_INTRANS && insideTransaction_ && cursorRollbacks_ != c_->rollbacks)) {
            return;
        }
        settle(*c_);
        const std::string sql = "CLOSE " + cursor_;
        ++c_->sent;
        c_->closing = PQsendQuery(c_->conn, sql.c_str()) == 1;
    }

    std::shared_ptr<Connection> c_;
    std::string sql_;
    std::string name_;
    bool query_ = false;
    std::string cursor_;
    bool open_ = false;  // the cursor is there on the server
    bool more_ = false;  // rows may follow the chunk in hand
    bool insideTransaction_ = false;
    qint64 cursorGeneration_ = 0;
    qint64 cursorRollbacks_ = 0;
    qint64 generation_ = 0;
    std::vector<std::string> params_;
    std::vector<bool> null_;
    mutable Result described_;
    bool streaming_ = false;  // rows are coming in one stream (see stream)
    Result held_;             // the rest of a stream, taken in early
    std::optional<StoreError> heldFailure_;
    Result result_;
    int row_ = -1;
    int rows_ = 0;
};

void takeRestOfStream(Connection& c) { c.streaming->takeRest(); }

// COPY ... FROM STDIN in the server's text form: fields apart by tabs, rows
// by newlines, \N for a null, and a backslash before each tab, newline,
// carriage return or backslash inside a value.
class PgBulk final : public BulkEngine {
  public:
    PgBulk(std::shared_ptr<Connection> c, const QString& table, const QStringList& fields)
        : c_(std::move(c)) {
        ensureUsable(*c_);
        checkNotCopying(*c_);
        QStringList names;
        for (const QString& f : fields) {
            names << QLatin1Char('"') + QString(f).replace(u'"', QLatin1String("\"\"")) +
                         QLatin1Char('"');
        }
        const QByteArray sql = QStringLiteral("COPY \"%1\" (%2) FROM STDIN")
                                   .arg(QString(table).replace(u'"', QLatin1String("\"\"")),
                                        names.join(QLatin1String(", ")))
                                   .toUtf8();
        ++c_->sent;
        Result r(PQexec(c_->conn, sql.constData()));
        if (PQresultStatus(r.get()) != PGRES_COPY_IN) {
            throw errorOf(*c_, r.get());
        }
        c_->copying = true;
        buffer_.reserve(kCopyChunk + 4096);
    }
    ~PgBulk() override {
        if (c_->copying) {
            PQputCopyEnd(c_->conn, "the rows were abandoned");
            while (PGresult* r = PQgetResult(c_->conn)) {
                PQclear(r);
            }
            c_->copying = false;
        }
    }

    // Each row's text goes straight into the chunk sent to the server.
    void addRow(std::span<const BulkValue> row) override {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) {
                buffer_ += '\t';
            }
            const BulkValue& v = row[i];
            switch (v.kind) {
                case BulkValue::Kind::Null:
                    buffer_ += "\\N";
                    break;
                case BulkValue::Kind::Integer:
                    buffer_ += QByteArray::number(v.number);
                    break;
                case BulkValue::Kind::Text:
                    appendEscaped(v.text);
                    break;
            }
        }
        buffer_ += '\n';
        if (buffer_.size() >= kCopyChunk) {
            flush();
        }
    }
    void finish() override {
        flush();
        c_->copying = false;
        if (PQputCopyEnd(c_->conn, nullptr) != 1) {
            throw errorOf(*c_, nullptr);
        }
        std::optional<StoreError> failure;
        while (PGresult* raw = PQgetResult(c_->conn)) {
            Result r(raw);
            if (PQresultStatus(raw) == PGRES_COMMAND_OK) {
                c_->changes = std::atoi(PQcmdTuples(raw));
            } else if (!failure) {
                failure = errorOf(*c_, raw);
            }
        }
        if (failure) {
            throw *failure;
        }
    }

  private:
    void appendEscaped(QByteArrayView utf8) {
        for (const char ch : utf8) {
            switch (ch) {
                case '\\':
                    buffer_ += "\\\\";
                    break;
                case '\t':
                    buffer_ += "\\t";
                    break;
                case '\n':
                    buffer_ += "\\n";
                    break;
                case '\r':
                    buffer_ += "\\r";
                    break;
                default:
                    buffer_ += ch;
            }
        }
    }
    void flush() {
        if (buffer_.isEmpty()) {
            return;
        }
        if (PQputCopyData(c_->conn, buffer_.constData(), int(buffer_.size())) != 1) {
            c_->copying = false;
            throw errorOf(*c_, nullptr);
        }
        buffer_.resize(0);  // keeps its room for the next chunk
    }

    std::shared_ptr<Connection> c_;
    QByteArray buffer_;
};

class PgEngine final : public DatabaseEngine {
  public:
    explicit PgEngine(std::shared_ptr<Connection> c) : c_(std::move(c)) {}

    EngineKind kind() const override { return EngineKind::Server; }
    int serverProcess() const { return PQbackendPID(c_->conn); }

    void exec(const QString& sql) override { execOn(*c_, serverSql(sql).text); }
    std::unique_ptr<StatementEngine> prepare(const QString& sql) override {
        return std::make_unique<PgStatement>(c_, sql);
    }
    std::unique_ptr<BulkEngine> bulkInsert(const QString& table,
                                           const QStringList& fields) override {
        return std::make_unique<PgBulk>(c_, table, fields);
    }
    QString storedTableName(const QString& table) override {
        PgStatement q(
            c_, QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c WHERE c.relkind IN "
                               "('r', 'p') AND lower(c.relname) = lower(?1) AND "
                               "pg_catalog.pg_table_is_visible(c.oid) ORDER BY c.relname LIMIT 1"));
        const QByteArray name = table.toUtf8();
        q.bindText(1, name);
        return q.step() ? q.text(0) : QString();
    }
    QStringList fieldsOf(const QString& table) override {
        // rowid is the server's own: no field of the survey.
        PgStatement q(
            c_, QStringLiteral("SELECT a.attname FROM pg_catalog.pg_attribute a WHERE a.attrelid = "
                               "pg_catalog.to_regclass(?1) AND a.attnum > 0 AND NOT "
                               "a.attisdropped AND a.attname <> 'rowid' ORDER BY a.attnum"));
        const QByteArray name =
            (QLatin1Char('"') + QString(table).replace(u'"', QLatin1String("\"\"")) +
             QLatin1Char('"'))
                .toUtf8();
        q.bindText(1, name);
        QStringList names;
        while (q.step()) {
            names << q.text(0);
        }
        return names;
    }
    qint64 lastInsertRowId() override {
        throw StoreError(QStringLiteral("The server gives a new row's rowid through RETURNING"));
    }
    int changes() override { return c_->changes; }
    bool isReadOnly() const override { return false; }
    qint64 statementsSent() const override { return c_->sent; }
    void learnNewRows(const QString& table) override {
        if (c_->depth > 0) {
            return;  // a vacuum cannot run in a transaction, and its failure would end it
        }
        try {
            execOn(*c_, QByteArray("VACUUM (ANALYZE) \"") +
                            table.toUtf8().replace('"', QByteArray("\"\"")) + '"');
        } catch (const StoreError&) {
        }
    }

    // A transaction inside another (two handles sharing the connection)
    // is a savepoint of the outer one.
    void begin() override {
        execOn(*c_, c_->depth == 0 ? QByteArray("BEGIN") : savepoint("SAVEPOINT "));
        ++c_->depth;
    }
    void commit() override {
        if (c_->depth == 0) {
            throw StoreError(QStringLiteral("No transaction is open"));
        }
        --c_->depth;
        if (c_->depth > 0) {
            execOn(*c_, savepoint("RELEASE SAVEPOINT "));
            return;
        }
        ensureUsable(*c_);
        ++c_->sent;
        Result r(PQexec(c_->conn, "COMMIT"));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            throw errorOf(*c_, r.get());
        }
        // A transaction in which a statement failed ends in a rollback.
        if (qstrcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0) {
            throw StoreError(QStringLiteral("The transaction failed and was rolled back"),
                             StoreFault::Other, "25P02");
        }
    }
    void rollback() override {
        if (c_->depth == 0) {
            return;
        }
        --c_->depth;
        ++c_->rollbacks;
        if (PQstatus(c_->conn) != CONNECTION_OK) {
            return;  // the server has dropped the transaction with the connection
        }
        if (c_->depth > 0) {
            execOn(*c_, savepoint("ROLLBACK TO SAVEPOINT "));
            execOn(*c_, savepoint("RELEASE SAVEPOINT "));
        } else {
            execOn(*c_, "ROLLBACK");
        }
    }

  private:
    QByteArray savepoint(const char* verb) const {
        return QByteArray(verb) + "vimbel_" + QByteArray::number(c_->depth);
    }
    std::shared_ptr<Connection> c_;
};

struct Registry {
    std::mutex mutex;
    std::map<std::pair<std::string, std::thread::id>, std::weak_ptr<Connection>> connections;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

std::unique_ptr<DatabaseEngine> connectToServer(const QString& address) {
    if (addressHoldsPassword(address)) {
        throw StoreError(passwordInAddressMessage(), StoreFault::CannotOpen, "28000");
    }
    Registry& r = registry();
    const auto key = std::make_pair(address.toStdString(), std::this_thread::get_id());
    {
        const std::lock_guard lock(r.mutex);
        if (std::shared_ptr<Connection> c = r.connections[key].lock()) {
            if (PQstatus(c->conn) == CONNECTION_OK || c->depth == 0) {
                return std::make_unique<PgEngine>(std::move(c));
            }
        }
    }
    std::shared_ptr<Connection> c = newConnection(address);
    {
        const std::lock_guard lock(r.mutex);
        r.connections[key] = c;
        // Forget the connections no handle holds any more.
        for (auto it = r.connections.begin(); it != r.connections.end();) {
            it = it->second.expired() ? r.connections.erase(it) : std::next(it);
        }
    }
    return std::make_unique<PgEngine>(std::move(c));
}

int serverProcessOf(const DatabaseEngine& engine) {
    const auto* pg = dynamic_cast<const PgEngine*>(&engine);
    return pg != nullptr ? pg->serverProcess() : 0;
}

}  // namespace vimbel
