// libFuzzer target: any text a sign, a cable or a saved file can hand us goes
// through the end-mark filter, the header reader and the record reader, and
// what they give back must keep their promises.
#include "download_format.h"
#include "schema.h"
#include "survey_walk.h"

#include <cstdint>
#include <cstdlib>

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

// Every record handed out is whole: a speed, a direction, and an offset
// unless the offset rule replaced it; no piece holds a separator.
void checkRecords(QByteArrayView text) {
    try {
        RecordReader reader(text);
        const bool replaceEveryOther = text.size() % 2 == 0;
        bool replace = false;
        const auto rule = [&](QByteArrayView) { return replaceEveryOther && (replace = !replace); };
        while (const auto r = reader.next(rule)) {
            require(!r->speed.isEmpty() && !r->direction.isEmpty());
            require(r->offsetReplaced || !r->offset.isEmpty());
            require(!r->offset.contains(',') && !r->direction.contains(',') &&
                    !r->speed.contains(','));
        }
    } catch (const DownloadFormatError&) {
        // a refused download is an answer, not a fault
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
    const bench::WalkResult walked = bench::walkRecords(text);

    // ---- The survey import goes here. ----
    // Import `text` with the finish-panel values taken from `header` (trailer
    // letter "A", radar mode "MPH", location, direction, zone and posted limit
    // filled in) into memoryDatabase(), then require that the survey is either
    // stored whole, with walked.records Veh_Data rows, or not at all; delete
    // the batch afterwards so every input starts on an empty database.
    Database& db = memoryDatabase();
    (void)db;
    (void)walked;
    return 0;
}
