#include "survey/import.h"

#include "store/stored_forms.h"
#include "survey/download_format.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <optional>

namespace vimbel {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A speed is digits, with blanks around or between them and nothing else.
std::optional<int> speedValue(QByteArrayView piece) {
    int value = 0;
    bool digits = false;
    for (const char c : piece) {
        if (isBlank(c)) {
            continue;
        }
        if (!isDigit(c) || value > 100000) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        digits = true;
    }
    if (!digits) {
        return std::nullopt;
    }
    return value;
}

class ImportFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The database lacks what every survey database holds.
class DatabaseFault : public std::runtime_error {
  public:
    DatabaseFault(const char* what, StoreFault fault) : std::runtime_error(what), fault(fault) {}
    StoreFault fault;
};

// The "hh:mm" start time; a start that is no time of day fails the file.
QTime startClock(const QString& startTime) {
    const QTime time = timeFromShown(startTime);
    if (!time.isValid()) {
        throw DateTimeError(QStringLiteral("the start time is not a time of day"));
    }
    return time;
}

bool batchIsStored(Database& db, const QString& batch) {
    Statement q(db, QStringLiteral("SELECT 1 FROM Header WHERE Batch_Number = ?1 LIMIT 1"));
    q.bind(1, batch);
    return q.step();
}

void addHeader(Database& db, const ImportInputs& in) {
    Statement q(db, QStringLiteral(
                        "INSERT INTO Header (Batch_Number, Location_Code, Location, Date, Time, "
                        "Violation_Alert, Blank_Speed, Alarm_Speed, Radar_Mode, Direction, Zone) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"));
    const std::array<const QString*, 11> values = {
        &in.batchNumber, &in.locationCode, &in.location, &in.batchDate,
        &in.startTime,   &in.postedSpeed,  &in.cutoff,   &in.alarm,
        &in.radarMode,   &in.direction,    &in.zone};
    for (int i = 0; i < int(values.size()); ++i) {
        q.bind(i + 1, *values[i]);
    }
    q.run();
}

// The radar mode last imported is offered next time; the table must hold
// its one row.
void rememberRadarMode(Database& db, const QString& radarMode) {
    Statement q(db, QStringLiteral("UPDATE Radar SET Radar_Mode = ?1 "
                                   "WHERE rowid = (SELECT min(rowid) FROM Radar)"));
    q.bind(1, radarMode);
    q.run();
    if (db.changes() == 0) {
        throw DatabaseFault("the Radar table has no row", StoreFault::Damaged);
    }
}

// True when Veh_Data holds a row under the batch number already.
bool vehiclesAreStored(Database& db, const QString& batch) {
    Statement q(db, QStringLiteral("SELECT 1 FROM Veh_Data WHERE Batch_Number = ?1 LIMIT 1"));
    q.bind(1, batch);
    return q.step();
}

// Vehicles stored between two reports of progress: often enough for a bar
// that moves and a cancel that answers, rare enough to cost nothing.
constexpr qint64 kVehiclesPerReport = 4096;

// Writes the vehicle rows; returns what was seen of them, nothing when the
// start date is no date. The clock time and date of each vehicle are the
// start plus its offset, to the minute.
std::optional<VehicleTally> addVehicles(Database& db, const ImportInputs& in,
                                        QByteArrayView download, const Progress& progress) {
    // Asked before the rows go in: a server's bulk copy takes the
    // connection until it is finished.
    VehicleTally tally;
    tally.wholeSurvey = !vehiclesAreStored(db, in.batchNumber);
    RecordReader reader(download);
    // How far the import has come is how much of the records part is read.
    const qint64 recordsSize = reader.recordsLength();
    BulkInsert insert(
        db, QStringLiteral("Veh_Data"),
        {QStringLiteral("Batch_Number"), QStringLiteral("Offset"), QStringLiteral("Veh_Direction"),
         QStringLiteral("Speed"), QStringLiteral("Time"), QStringLiteral("Date")});
    const QByteArray batch = in.batchNumber.toUtf8();

    SurveyOffsets offsets;
    const RecordReader::OffsetRule offsetRule = offsets.rule();

    int startHour = 0;
    int startMinute = 0;
    QDate startDate;
    qint64 datedDay = -1;
    QByteArray dayText;
    std::array<char, 5> clock = {'0', '0', ':', '0', '0'};
    qint64 count = 0;
    while (const std::optional<RawRecord> record = reader.next(offsetRule)) {
        if (count == 0) {
            const QTime start = startClock(in.startTime);
            startHour = start.hour();
            startMinute = start.minute();
            startDate = dateFromShown(in.batchDate);
            if (!startDate.isValid()) {
                return std::nullopt;
            }
        }
        const std::optional<qint64> offset = offsets.take(*record);
        if (!offset) {
            throw ImportFailure("an offset is not a number");
        }
        const std::optional<int> speed = speedValue(record->speed);
        if (!speed) {
            throw ImportFailure("a speed is not a number");
        }

        // The stored time "HH:mm" is formed in place: this runs once a vehicle.
        const ClockAfterStart seen = startPlusOffset(startHour, startMinute, *offset);
        clock[0] = char('0' + seen.hour / 10);
        clock[1] = char('0' + seen.hour % 10);
        clock[3] = char('0' + seen.minute / 10);
        clock[4] = char('0' + seen.minute % 10);
        if (seen.days != datedDay) {
            dayText = storedDate(startDate.addDays(seen.days)).toUtf8();
            datedDay = seen.days;
        }

        // Every text bound here lives until the row is stored: the batch,
        // the record in the reader's text, the clock and the day.
        insert.bindInPlace(1, QByteArrayView(batch));
        insert.bind(2, *offset);
        bool ascii = true;
        for (const char c : record->direction) {
            ascii = ascii && uchar(c) < 0x80;
        }
        if (ascii) {
            insert.bindInPlace(3, record->direction);
        } else {
            insert.bind(3, QString::fromLatin1(record->direction));
        }
        insert.bind(4, *speed);
        insert.bindInPlace(5, QByteArrayView(clock.data(), qsizetype(clock.size())));
        insert.bindInPlace(6, QByteArrayView(dayText));
        insert.add();
        tally.add(*speed, record->direction, *offset);
        ++count;
        if (count % kVehiclesPerReport == 0) {
            progress.report(recordsSize - reader.unread(), recordsSize);
        }
    }
    insert.finish();
    progress.report(recordsSize, recordsSize);
    return tally;
}

ImportResult finished(ImportOutcome outcome, qint64 vehicles = 0, const QString& reason = {}) {
    ImportResult result;
    result.outcome = outcome;
    result.vehicles = vehicles;
    result.reason = reason;
    return result;
}

// A failure the engine reported is the database's; one of our own checks on
// the values (a speed that is no number...) or a value too big to store is
// the file's.
ImportResult failedWith(const StoreError& e) {
    // Another desk stored the same batch number first.
    if (e.isDuplicateKey()) {
        return finished(ImportOutcome::DuplicateBatch);
    }
    if (e.fault() == StoreFault::None) {
        return finished(ImportOutcome::Failed, 0, e.message());
    }
    ImportResult result = finished(ImportOutcome::DatabaseFailed, 0, e.message());
    result.fault = e.fault();
    return result;
}

QString whatToDo(StoreFault fault) {
    switch (fault) {
        case StoreFault::Busy:
            return QStringLiteral("process it again when the other program has finished");
        case StoreFault::Full:
            return QStringLiteral("free some disk space and process it again");
        case StoreFault::ReadOnly:
            return QStringLiteral(
                "process it again once the database and its folder can "
                "be written");
        case StoreFault::Damaged:
            return QStringLiteral(
                "repair the database (Database Management, Repair "
                "Database) and process it again");
        case StoreFault::ConnectionLost:
            return QStringLiteral("process it again once the database server can be reached");
        default:
            return QStringLiteral("process it again once the database is in order");
    }
}

}  // namespace

void VehicleTally::add(int speed, QByteArrayView direction, qint64 offset) {
    if (speed >= 0 && speed < kCommonSpeeds) {
        ++common_[size_t(speed)];
    } else {
        ++rare_[speed];
    }
    if (direction.size() == 1) {
        approaching_ += direction.front() == '+' ? 1 : 0;
        receding_ += direction.front() == '-' ? 1 : 0;
        unknown_ += direction.front() == '?' ? 1 : 0;
    }
    lastOffset_ = vehicles_ == 0 ? offset : std::max(lastOffset_, offset);
    ++vehicles_;
}

std::vector<std::pair<qint64, qint64>> VehicleTally::speeds() const {
    std::vector<std::pair<qint64, qint64>> counts;
    for (const auto& [speed, vehicles] : rare_) {
        if (speed < 0) {
            counts.emplace_back(speed, vehicles);
        }
    }
    for (int speed = 0; speed < kCommonSpeeds; ++speed) {
        if (common_[size_t(speed)] > 0) {
            counts.emplace_back(speed, common_[size_t(speed)]);
        }
    }
    for (const auto& [speed, vehicles] : rare_) {
        if (speed >= kCommonSpeeds) {
            counts.emplace_back(speed, vehicles);
        }
    }
    return counts;
}

ImportOutcome checkOperatorFields(const ImportInputs& in) {
    if (in.location.isEmpty()) {
        return ImportOutcome::NoLocation;
    }
    if (in.direction.isEmpty()) {
        return ImportOutcome::NoDirection;
    }
    if (in.zone.isEmpty()) {
        return ImportOutcome::NoZone;
    }
    if (in.postedSpeed.isEmpty()) {
        return ImportOutcome::NoPostedSpeed;
    }
    return ImportOutcome::Added;
}

bool hasSurveyHeader(QByteArrayView download) {
    return download.contains('*');
}

RecordCheck checkVehicleRecords(QByteArrayView download) {
    RecordCheck check;
    if (!hasSurveyHeader(download)) {
        check.problem = QStringLiteral("the download has no header mark");
        return check;
    }
    try {
        // The same reading as addVehicles, so that what passes here is what
        // an import stores.
        RecordReader reader(download);
        SurveyOffsets offsets;
        const RecordReader::OffsetRule offsetRule = offsets.rule();
        while (const std::optional<RawRecord> record = reader.next(offsetRule)) {
            if (!offsets.take(*record)) {
                check.problem = QStringLiteral("an offset is not a number");
            } else if (!speedValue(record->speed)) {
                check.problem = QStringLiteral("a speed is not a number");
            } else {
                ++check.vehicles;
                continue;
            }
            check.vehicles = 0;
            return check;
        }
    } catch (const DownloadFormatError& e) {
        check.problem = QString::fromUtf8(e.what());
        return check;
    }
    if (check.vehicles == 0) {
        check.problem = QStringLiteral("the download holds no vehicle record");
    }
    return check;
}

namespace {

// A server told of a large survey's rows only when it next looks by itself
// would read the survey's first figures as if it held a few rows (one slow
// sort instead of a scan shared among its workers) and count the vehicles
// of each traffic-flow bin in the table as well as in its index.
void letServerLearnNewRows(Database& db, qint64 vehicles) {
    constexpr qint64 kManyVehicles = 50000;
    if (vehicles >= kManyVehicles) {
        db.learnNewRows(QStringLiteral("Veh_Data"));
    }
}

}  // namespace

ImportResult importSurvey(Database& db, const ImportInputs& in, QByteArrayView download,
                          const AfterVehicles& afterVehicles, const Progress& progress) {
    if (const ImportOutcome check = checkOperatorFields(in); check != ImportOutcome::Added) {
        return finished(check);
    }
    if (!hasSurveyHeader(download)) {
        return finished(ImportOutcome::NoSurveyHeader);
    }
    try {
        // Nothing of the survey is kept unless all of it is: the transaction
        // rolls back on every way out but the commit.
        Transaction transaction(db);
        if (batchIsStored(db, in.batchNumber)) {
            return finished(ImportOutcome::DuplicateBatch);
        }
        addHeader(db, in);
        rememberRadarMode(db, in.radarMode);
        const std::optional<VehicleTally> vehicles = addVehicles(db, in, download, progress);
        if (!vehicles) {
            return finished(ImportOutcome::NonDate);
        }
        if (afterVehicles) {
            afterVehicles(db, *vehicles);
        }
        transaction.commit();
        letServerLearnNewRows(db, vehicles->vehicles());
        return finished(ImportOutcome::Added, vehicles->vehicles());
    } catch (const Cancelled&) {
        return finished(ImportOutcome::Cancelled);
    } catch (const StoreError& e) {
        return failedWith(e);
    } catch (const DatabaseFault& e) {
        ImportResult result =
            finished(ImportOutcome::DatabaseFailed, 0, QString::fromUtf8(e.what()));
        result.fault = e.fault;
        return result;
    } catch (const std::exception& e) {
        return finished(ImportOutcome::Failed, 0, QString::fromUtf8(e.what()));
    }
}

ImportResult importSurvey(const QString& databasePath, const ImportInputs& in,
                          QByteArrayView download, const AfterVehicles& afterVehicles,
                          const Progress& progress) {
    if (const ImportOutcome check = checkOperatorFields(in); check != ImportOutcome::Added) {
        return finished(check);
    }
    try {
        Database db = Database::open(databasePath);
        return importSurvey(db, in, download, afterVehicles, progress);
    } catch (const StoreError& e) {
        ImportResult result = failedWith(e);
        if (result.outcome == ImportOutcome::Failed) {
            // The file was not read yet: whatever stopped the open is the database's.
            result.outcome = ImportOutcome::DatabaseFailed;
            result.fault = StoreFault::Other;
        }
        return result;
    }
}

QString importMessage(const ImportResult& result) {
    switch (result.outcome) {
        case ImportOutcome::Added:
            return QString::number(result.vehicles) + QStringLiteral(" records added");
        case ImportOutcome::NoLocation:
            return QStringLiteral("You must input a valid location!");
        case ImportOutcome::NoDirection:
            return QStringLiteral("You must select the direction of traffic in the survey!");
        case ImportOutcome::NoZone:
            return QStringLiteral("You must select the survey zone!");
        case ImportOutcome::NoPostedSpeed:
            return QStringLiteral("You must input the posted speed limit of the survey!");
        case ImportOutcome::DuplicateBatch:
            return QStringLiteral(
                "Duplicate Batch Number found. Select a higher letter for the Batch Number and "
                "try again.");
        case ImportOutcome::NonDate:
            return QStringLiteral("The survey data has a NON-date element");
        case ImportOutcome::NoSurveyHeader:
            return QStringLiteral(
                "This data file has no survey header: it is empty or is not a download from the "
                "sign - download another data file to process");
        case ImportOutcome::DatabaseFailed:
            return QStringLiteral(
                       "The survey was not stored: the survey database %1. The "
                       "download is kept: %2.")
                .arg(faultWords(result.fault), whatToDo(result.fault));
        case ImportOutcome::Cancelled:
            return QStringLiteral("Import cancelled: nothing was stored.");
        case ImportOutcome::Failed:
            break;
    }
    return QStringLiteral(
        "This data file has errors and cannot be processed - download another data file to "
        "process");
}

}  // namespace vimbel
