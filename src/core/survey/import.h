// The import of one sign download into the survey database: the operator's
// fields are checked, the batch number must be new, then Header, Radar and
// one Veh_Data row per vehicle are stored in one transaction.
#pragma once

#include "base/progress.h"
#include "store/database.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace vimbel {

// The finish panel's values, as shown there.
struct ImportInputs {
    QString batchNumber;   // "mmddyy-A"
    QString locationCode;  // five characters of the header
    QString location;      // typed by the operator
    QString batchDate;     // start date "mm/dd/yyyy"
    QString startTime;     // "hh:mm", 24-hour
    QString postedSpeed;   // such as "035"
    QString cutoff;
    QString alarm;
    QString radarMode;  // "MPH" or "KPH"
    QString direction;
    QString zone;
};

enum class ImportOutcome {
    Added,
    NoLocation,
    NoDirection,
    NoZone,
    NoPostedSpeed,
    DuplicateBatch,
    NonDate,
    NoSurveyHeader,  // the file holds no header mark: empty, or no download
    Failed,          // the file's data cannot be read
    DatabaseFailed,  // the database failed; the file was not at fault
    Cancelled,       // the operator stopped it; nothing was stored
};

struct ImportResult {
    ImportOutcome outcome = ImportOutcome::Failed;
    qint64 vehicles = 0;                  // rows stored, when Added
    QString reason;                       // what failed, when Failed (not shown to the operator)
    StoreFault fault = StoreFault::None;  // how the database failed, when DatabaseFailed
};

// What the import saw of the vehicles as it stored them, so that the
// statistics need not read them back: a count per speed, the directions and
// the last offset.
class VehicleTally {
  public:
    void add(int speed, QByteArrayView direction, qint64 offset);

    // Each speed seen, ascending, with its count of vehicles.
    std::vector<std::pair<qint64, qint64>> speeds() const;
    qint64 vehicles() const { return vehicles_; }
    qint64 approaching() const { return approaching_; }  // direction "+"
    qint64 receding() const { return receding_; }        // "-"
    qint64 unknown() const { return unknown_; }          // "?"
    // The largest offset, 0 without vehicles.
    qint64 lastOffset() const { return vehicles_ > 0 ? lastOffset_ : 0; }

    // False when Veh_Data held rows under the survey's batch number before
    // the import (a repaired database can): the tally is then not the whole
    // survey, and the statistics read the rows instead.
    bool wholeSurvey = true;

  private:
    // Speeds below this are counted in place, any other in the map.
    static constexpr int kCommonSpeeds = 1024;
    std::vector<qint64> common_ = std::vector<qint64>(kCommonSpeeds, 0);
    std::map<qint64, qint64> rare_;
    qint64 vehicles_ = 0;
    qint64 approaching_ = 0;
    qint64 receding_ = 0;
    qint64 unknown_ = 0;
    qint64 lastOffset_ = 0;
};

// Runs inside the import's transaction after the vehicles are stored (the
// statistics), told what the import saw of them; a throw undoes the whole
// survey.
using AfterVehicles = std::function<void(Database&, const VehicleTally&)>;

// The first of the operator's fields that is empty, or Added when all are
// filled. A text of blanks counts as filled.
ImportOutcome checkOperatorFields(const ImportInputs& inputs);

// True when the text holds the header mark "*" that ends a sign's header.
// An empty file, one of blanks or one cut short before the mark has none.
bool hasSurveyHeader(QByteArrayView download);

// What the import would make of a download's vehicle records (after the
// end-mark filter) without storing anything: the number it would store, or
// why it would refuse the file. The operator's fields and the start date are
// not looked at; they are not the download's.
struct RecordCheck {
    qint64 vehicles = 0;
    QString problem;  // empty when the records can be read
};
RecordCheck checkVehicleRecords(QByteArrayView download);

// Imports the download. Anything but Added leaves the database as it was:
// no row of the batch in any table and the Radar row unchanged. The
// progress is told how much of the download's records are stored, every few
// thousand vehicles; its cancel (here or in afterVehicles) ends in Cancelled.
ImportResult importSurvey(Database& db, const ImportInputs& inputs, QByteArrayView download,
                          const AfterVehicles& afterVehicles = {}, const Progress& progress = {});
// The same on the database file at the path; a file that cannot be opened is
// a failure like any other.
ImportResult importSurvey(const QString& databasePath, const ImportInputs& inputs,
                          QByteArrayView download, const AfterVehicles& afterVehicles = {},
                          const Progress& progress = {});

// What the operator is told: the message for each outcome, and for Added
// the count followed by " records added". A failure of the database names
// how it failed and that the download is kept, so it can be processed again.
QString importMessage(const ImportResult& result);

}  // namespace vimbel
