// libFuzzer target: any text a sign, a cable or a saved file can hand us goes
// through the end-mark filter, the header reader and the record reader, and
// what they give back must keep their promises; a download they accept is
// imported with its statistics, and is stored whole or not at all.
#include "stats/survey_import.h"
#include "store/schema.h"
#include "survey/download_format.h"
#include "survey_walk.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace vimbel;

namespace {

bool isDirection(char c) {
    return c == '+' || c == '-' || c == '?';
}

void require(bool condition) {
    if (!condition) {
        std::abort();  // libFuzzer keeps the input that broke a promise
    }
}

// The filter only ever turns direction characters into "*", at most four of
// them, never the last character; when it fails the text stays as it was.
void checkFilter(const QByteArray& before, const QByteArray& after, bool ok) {
    require(after.size() == before.size());
    if (!ok) {
        require(after == before);
        return;
    }
    int marked = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (after[i] != before[i]) {
            require(isDirection(before[i]) && after[i] == '*' && i != before.size() - 1);
            ++marked;
        }
    }
    require(marked <= 4);
}

// The records a download holds, worked out a second, plainer way on a
// std::string; the reader must agree with it record for record. An offset
// piece starting with "9" counts as replaced by the offset rule: this checks
// how the reader follows whatever rule it is given, and a rule that looks at
// the piece alone lets the plain reading know each answer without tracking
// offsets. The import's own rule (SurveyOffsets) is checked below, through
// the walk and the import.
using Record = std::array<std::string, 3>;

bool replacedByRule(std::string_view piece) {
    return !piece.empty() && piece.front() == '9';
}

std::optional<std::vector<Record>> plainRecords(std::string_view download) {
    std::string s;
    for (size_t i = 0; i < download.size(); ++i) {
        if (download[i] == '\r' && i + 1 < download.size() && download[i + 1] == '\n') {
            ++i;
            continue;
        }
        s += download[i];
    }
    const size_t headerMark = s.find('*') == std::string::npos ? 0 : s.find('*') + 1;
    if (s.size() < headerMark + 5) {
        return std::nullopt;
    }
    s.erase(0, headerMark + 5);
    const size_t endMark = s.find('*');
    if (endMark == std::string::npos) {
        return std::nullopt;
    }
    size_t p = endMark;
    int plusSigns = 0;
    while (plusSigns < 3) {
        if (p == 0) {
            return std::nullopt;
        }
        plusSigns += s[--p] == '+' ? 1 : 0;
    }
    s.resize(std::min(s.size(), p + 6));

    std::vector<Record> records;
    Record r;
    bool replaced = false;
    size_t from = 0;
    for (size_t comma; (comma = s.find(',', from)) != std::string::npos; from = comma + 1) {
        const std::string piece = s.substr(from, comma - from);
        if (r[0].empty() && !replaced) {
            replaced = replacedByRule(piece);
            r[0] = replaced ? std::string() : piece;
        } else if (r[1].empty()) {
            r[1] = piece;
        } else if (!(r[2] = piece).empty()) {
            records.push_back(r);
            r = Record();
            replaced = false;
        }
    }
    return records;
}

std::string asString(QByteArrayView piece) {
    return std::string(piece.data(), size_t(piece.size()));
}

// Every record handed out is whole (a speed, a direction, and an offset
// unless the offset rule replaced it) and matches the plain reading.
void checkRecords(QByteArrayView download) {
    const auto expected = plainRecords(std::string_view(download.data(), size_t(download.size())));
    try {
        RecordReader reader(download);
        require(expected.has_value());
        const auto rule = [](QByteArrayView piece) { return replacedByRule(asString(piece)); };
        size_t i = 0;
        while (const auto r = reader.next(rule)) {
            require(!r->speed.isEmpty() && !r->direction.isEmpty());
            require(r->offsetReplaced || !r->offset.isEmpty());
            require(i < expected->size());
            const Record& e = (*expected)[i++];
            require(asString(r->offset) == e[0] && asString(r->direction) == e[1] &&
                    asString(r->speed) == e[2] && r->offsetReplaced == e[0].empty());
        }
        require(i == expected->size());
    } catch (const DownloadFormatError&) {
        require(!expected.has_value());  // a refused download is an answer, not a fault
    }
}

// An empty survey database of our own schema, kept in memory for the run.
Database& memoryDatabase() {
    static Database db = [] {
        Database d = Database::create(QStringLiteral(":memory:"));
        d.exec(schemaSql());
        return d;
    }();
    return db;
}

// The tables that hold rows of a survey, keyed by its batch number.
constexpr std::array<const char*, 3> kBatchTables = {"Header", "Summary", "Veh_Data"};

qint64 rowsOfBatch(Database& db, const char* table, const QString& batch) {
    // The table name is one of ours, never outside input.
    Statement q(db, QStringLiteral("SELECT count(*) FROM %1 WHERE Batch_Number = ?1")
                        .arg(QLatin1String(table)));
    q.bind(1, batch);
    require(q.step());
    return q.integer(0);
}

bool offsetsNeverDecrease(Database& db, const QString& batch) {
    Statement q(db, QStringLiteral("SELECT count(*) FROM (SELECT Offset, lag(Offset) OVER "
                                   "(ORDER BY rowid) AS Before FROM Veh_Data "
                                   "WHERE Batch_Number = ?1) WHERE Offset < Before"));
    q.bind(1, batch);
    require(q.step());
    return q.integer(0) == 0;
}

QString storedRadarMode(Database& db) {
    Statement q(db, QStringLiteral("SELECT Radar_Mode FROM Radar ORDER BY rowid LIMIT 1"));
    require(q.step());
    return q.text(0);
}

void deleteBatch(Database& db, const QString& batch) {
    for (const char* table : kBatchTables) {
        Statement q(
            db, QStringLiteral("DELETE FROM %1 WHERE Batch_Number = ?1").arg(QLatin1String(table)));
        q.bind(1, batch);
        q.run();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));

    // The readers must cope with a text the filter never saw, too.
    const SignHeader rawHeader = readSignHeader(raw);
    require(rawHeader.locationCode.size() <= 5 && rawHeader.delay.size() <= 3);
    checkRecords(raw);

    QByteArray text = raw;
    const bool filtered = endMarkFilter(text);
    checkFilter(raw, text, filtered);
    if (!filtered) {
        return 0;  // the operator is told the download is corrupt
    }
    const SignHeader header = readSignHeader(text);
    const QString batch = batchNumber(header.batchDate(), QStringLiteral("A"));
    require(batch.size() <= 8 && !header.startDate().isEmpty() && !header.startTime().isEmpty());
    checkRecords(text);

    // A saved download is filtered again each time it is loaded.
    QByteArray reloaded = text;
    const bool refiltered = endMarkFilter(reloaded);
    checkFilter(text, reloaded, refiltered);
    checkRecords(reloaded);

    const bench::WalkResult walked = bench::walkRecords(text);

    // The survey as the finish panel stores it, from the header's fields and
    // the operator's fixed choices.
    ImportInputs in;
    in.batchNumber = batch;
    in.locationCode = header.locationCode;
    in.location = QStringLiteral("Main St at 5th");
    in.batchDate = header.startDate();
    in.startTime = header.startTime();
    in.postedSpeed = header.postedSpeed.isEmpty() ? QStringLiteral("035") : header.postedSpeed;
    in.cutoff = header.cutoff;
    in.alarm = header.alarm;
    in.radarMode = QStringLiteral("MPH");
    in.direction = QStringLiteral("Northbound");
    in.zone = QStringLiteral("Residential");

    Database& db = memoryDatabase();
    // The other mode beforehand, so a failed import that kept its mode shows.
    db.exec(QStringLiteral("UPDATE Radar SET Radar_Mode = 'KPH'"));
    const ImportResult result = importWithStatistics(db, in, text);
    if (result.outcome == ImportOutcome::Added) {
        require(walked.readable && result.vehicles == walked.records);
        require(rowsOfBatch(db, "Header", batch) == 1);
        require(rowsOfBatch(db, "Summary", batch) == 1);
        require(rowsOfBatch(db, "Veh_Data", batch) == result.vehicles);
        require(offsetsNeverDecrease(db, batch));
        require(storedRadarMode(db) == in.radarMode);
        deleteBatch(db, batch);
    } else {
        require(storedRadarMode(db) == QLatin1String("KPH"));
    }
    for (const char* table : kBatchTables) {
        require(rowsOfBatch(db, table, batch) == 0);
    }
    return 0;
}
