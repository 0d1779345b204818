/*
 * Turns the results of a spot speed study, a comparison of studies and the study's corrections
 * into captions and formatted texts. The builders read figures computed elsewhere and do almost no
 * arithmetic beyond rounding, so a number is looked up here only for its format. Decimal numbers
 * pass through decimalText, which rounds with roundedTo, so a value looks the same in tables and
 * notes. Header and cells are built by separate functions and matched by position alone: a column
 * added to one must be added to the other at the same place. Nothing is kept between calls.
 */
#include "stats/spot_tables.h"

#include <QLocale>
#include <cmath>
#include <functional>

namespace vimbel {

namespace {

// Stands for a figure that does not exist, which keeps it apart from a real 0 and keeps a row at
// its full width.
const QString kNone = QStringLiteral("-");

QString count(qint64 value) {
    return QString::number(value);
}

QString speed(double value) {
    return decimalText(value, 1);
}

QString percent(double value) {
    return decimalText(value, 1) + QStringLiteral(" %");
}

QString yesNo(bool yes) {
    return yes ? QStringLiteral("yes") : QStringLiteral("no");
}

// The number of vehicles needed, then whether the group reached it, for example "96 (met)"; the
// verdict is read from the sample and not worked out again here.
QString sampleText(const std::optional<SampleSize>& sample) {
    if (!sample) {
        return kNone;
    }
    return count(sample->needed) +
           (sample->met ? QStringLiteral(" (met)") : QStringLiteral(" (not met)"));
}

// A bin or pace one unit wide shows a single number: 30 and 34 give "30-34", 30 and 30 give "30".
QString range(qint64 low, qint64 high) {
    return low == high ? count(low) : count(low) + u'-' + count(high);
}

using Figure = std::function<QString(const SpeedFigures&)>;

QString daysText(StudyDays days) {
    switch (days) {
        case StudyDays::Weekdays:
            return QStringLiteral("weekdays");
        case StudyDays::Weekend:
            return QStringLiteral("weekend days");
        default:
            return QStringLiteral("all days");
    }
}

// Compares the exact one-character codes; whatever else comes in, the empty string included, reads
// as no filter on direction.
QString directionText(const QString& direction) {
    if (direction == QLatin1String("+")) {
        return QStringLiteral("approaching (+)");
    }
    if (direction == QLatin1String("-")) {
        return QStringLiteral("receding (-)");
    }
    if (direction == QLatin1String("?")) {
        return QStringLiteral("unknown (?)");
    }
    return QStringLiteral("all directions");
}

// A speed the sign read whole: whole as read, to one decimal once
// corrected for the sign's angle.
QString readSpeed(double value, bool angled) {
    return angled ? decimalText(value, 1) : count(qint64(std::llround(value)));
}

// An exact test against 0, the same one signAngleStatement makes, so speeds gain their decimal in
// just those studies whose notes carry the angle line.
bool angledStudy(const SpotSpeedStudy& study) {
    return study.corrections.angle != 0;
}

// Five cells in the order of periodCaptions. The early return for a volume of 0 also guards the
// dereferences below it: a period with vehicles must have its mean, 85th percentile, maximum and
// over-limit share set.
QStringList periodCells(const PeriodFigures& f, bool angled) {
    if (f.volume == 0) {
        return {count(0), kNone, kNone, kNone, kNone};
    }
    return {count(f.volume), speed(*f.mean), speed(*f.p85), readSpeed(*f.maximum, angled),
            percent(*f.overLimitPercent)};
}

// Vehicles, whole for a day, to one decimal for an average of days.
// A day's vehicles are whole; an average over days has a decimal, whatever
// it comes to.
QString vehicles(double value, bool average) {
    return average ? decimalText(value, 1) : count(qint64(std::llround(value)));
}

QString optionalText(const std::optional<double>& value, int decimals) {
    return value ? decimalText(*value, decimals) : kNone;
}

// Each share is rounded by itself, so the two can miss 100 by a tenth: 61.25 and 38.75 show as
// "61.3 / 38.8".
QString splitText(const std::optional<DirectionalSplit>& split) {
    if (!split) {
        return kNone;
    }
    return decimalText(split->approachingPercent, 1) + QStringLiteral(" / ") +
           decimalText(split->recedingPercent, 1);
}

// Gives five cells whether or not there is a peak, one for each caption of peakCaptions; fewer
// would shift the afternoon cells and the day's split to the left under the wrong captions.
QStringList peakCells(const std::optional<PeakHour>& peak, bool average) {
    if (!peak) {
        return {kNone, kNone, kNone, kNone, kNone};
    }
    return {peak->start.toString(QStringLiteral("HH:mm")), vehicles(peak->volume, average),
            decimalText(peak->peakHourFactor, 2), decimalText(peak->kFactor, 3),
            splitText(peak->split)};
}

QStringList peakCaptions(const QString& half) {
    return {half + QStringLiteral(" peak start"), half + QStringLiteral(" peak volume"),
            half + QStringLiteral(" peak hour factor"), half + QStringLiteral(" K factor"),
            half + QStringLiteral(" approaching / receding %")};
}

// The C locale keeps the names in English whatever the user's system is set to. Days follow Qt's
// numbering, 1 for Monday to 7 for Sunday.
QString weekdayText(int weekday) {
    return QLocale::c().dayName(weekday, QLocale::ShortFormat);
}

// Pads to two digits in base 10, so 7 becomes "07:00" and the hours also sort correctly as text.
QString hourText(int hour) {
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

// Shared by the hours of the week and the enforcement hours, which puts a rank in front; the order
// must stay that of weekHourCells.
QStringList weekHourCaptions() {
    return {QStringLiteral("Weekday"),
            QStringLiteral("Hour"),
            QStringLiteral("Occurrences"),
            QStringLiteral("Vehicles"),
            QStringLiteral("Vehicles per week"),
            QStringLiteral("Mean"),
            QStringLiteral("85th percentile"),
            QStringLiteral("Over the limit"),
            QStringLiteral("Over the limit + 10"),
            QStringLiteral("Over the limit + 10 per week")};
}

// Each optional figure is tested on its own, unlike in periodCells, so a row can show its counts
// beside "-" for an average or a speed that is missing.
QStringList weekHourCells(const WeekHour& cell) {
    return {weekdayText(cell.weekday),
            hourText(cell.hour),
            count(cell.occurrences),
            count(cell.vehicles),
            optionalText(cell.vehiclesPerWeek, 1),
            optionalText(cell.mean, 1),
            optionalText(cell.p85, 1),
            cell.overLimitPercent ? percent(*cell.overLimitPercent) : kNone,
            count(cell.overLimitPlus10),
            optionalText(cell.overLimitPlus10PerWeek, 1)};
}

QStringList periodCaptions() {
    return {QStringLiteral("Volume"), QStringLiteral("Mean"), QStringLiteral("85th percentile"),
            QStringLiteral("Maximum"), QStringLiteral("Over the limit")};
}

}  // namespace

// Scales, rounds to a whole number and scales back: 0.25 to one decimal goes 2.5, 3, 0.3. A small
// negative such as -0.04 rounds to -0.0, which compares equal to 0.0, so the last line swaps in a
// plain zero and no text reads "-0.0".
double roundedTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    return rounded == 0.0 ? 0.0 : rounded;
}

// Rounding comes first so that roundedTo settles the halves and the sign of zero; the 'f' format
// then only writes the digits and pads them, 41 becoming "41.0".
QString decimalText(double value, int decimals) {
    return QString::number(roundedTo(value, decimals), 'f', decimals);
}

// Seconds are cut off, not rounded: 07:59:58 gives 07:59.
QString isoMinute(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
}

// One list pairs each caption with the function that makes its text, so a row is added, moved or
// removed in a single place and the four groups follow.
CsvTable studyFiguresTable(const SpotSpeedStudy& study) {
    const bool angled = angledStudy(study);
    // Row order is list order. The over-limit entries rely on the array's order: index 0 is the
    // limit itself, then 1, 2 and 3 are 5, 10 and 15 above it.
    const std::vector<std::pair<QString, Figure>> figures = {
        {QStringLiteral("Vehicles"), [](const SpeedFigures& f) { return count(f.count); }},
        {QStringLiteral("Mean speed"), [](const SpeedFigures& f) { return speed(f.mean); }},
        {QStringLiteral("Standard deviation"),
         [](const SpeedFigures& f) {
             return f.standardDeviation ? decimalText(*f.standardDeviation, 2) : kNone;
         }},
        {QStringLiteral("Minimum speed"),
         [angled](const SpeedFigures& f) { return readSpeed(f.minimum, angled); }},
        {QStringLiteral("Maximum speed"),
         [angled](const SpeedFigures& f) { return readSpeed(f.maximum, angled); }},
        {QStringLiteral("15th percentile"), [](const SpeedFigures& f) { return speed(f.p15); }},
        {QStringLiteral("50th percentile"), [](const SpeedFigures& f) { return speed(f.p50); }},
        {QStringLiteral("85th percentile"), [](const SpeedFigures& f) { return speed(f.p85); }},
        {QStringLiteral("95th percentile"), [](const SpeedFigures& f) { return speed(f.p95); }},
        {QStringLiteral("98th percentile"), [](const SpeedFigures& f) { return speed(f.p98); }},
        {QStringLiteral("Pace"),
         [](const SpeedFigures& f) { return range(f.pace.low, f.pace.high); }},
        {QStringLiteral("Vehicles in pace"),
         [](const SpeedFigures& f) { return count(f.pace.count); }},
        {QStringLiteral("In pace"), [](const SpeedFigures& f) { return percent(f.pace.percent); }},
        {QStringLiteral("Below pace"),
         [](const SpeedFigures& f) { return percent(f.pace.belowPercent); }},
        {QStringLiteral("Above pace"),
         [](const SpeedFigures& f) { return percent(f.pace.abovePercent); }},
        {QStringLiteral("At or under the limit"),
         [](const SpeedFigures& f) { return count(f.atOrUnderLimit); }},
        {QStringLiteral("Over the limit"),
         [](const SpeedFigures& f) { return percent(f.overLimit[0].percent); }},
        {QStringLiteral("Over the limit + 5"),
         [](const SpeedFigures& f) { return percent(f.overLimit[1].percent); }},
        {QStringLiteral("Over the limit + 10"),
         [](const SpeedFigures& f) { return percent(f.overLimit[2].percent); }},
        {QStringLiteral("Over the limit + 15"),
         [](const SpeedFigures& f) { return percent(f.overLimit[3].percent); }},
        {QStringLiteral("Sample needed for the mean"),
         [](const SpeedFigures& f) { return sampleText(f.sampleForMean); }},
        {QStringLiteral("Sample needed for the 85th percentile"),
         [](const SpeedFigures& f) { return sampleText(f.sampleFor85); }},
    };
    // Pointers avoid copying the groups, bins included. Their order must be that of the header's
    // columns after the caption.
    const std::optional<SpeedFigures>* groups[] = {&study.all, &study.approaching, &study.receding,
                                                   &study.unknown};
    CsvTable table;
    table.header = {QStringLiteral("Figure (%1)").arg(study.unit), QStringLiteral("All"),
                    QStringLiteral("Approaching"), QStringLiteral("Receding"),
                    QStringLiteral("Unknown")};
    for (const auto& [caption, text] : figures) {
        QStringList row{caption};
        for (const std::optional<SpeedFigures>* group : groups) {
            // The functions in the list take a SpeedFigures and never see an empty group: the test
            // here fills that group's whole column with "-".
            row << (group->has_value() ? text(**group) : kNone);
        }
        table.rows.push_back(row);
    }
    return table;
}

CsvTable studyBinsTable(const SpeedFigures& figures) {
    CsvTable table;
    table.header = {QStringLiteral("Speed"), QStringLiteral("Vehicles"), QStringLiteral("Percent"),
                    QStringLiteral("Cumulative percent")};
    // Bins come out in the order they are stored; the cumulative percent is taken as given and
    // makes sense only if that order is from slow to fast.
    for (const SpeedBin& bin : figures.bins) {
        table.rows.push_back({range(bin.low, bin.high), count(bin.count), percent(bin.percent),
                              percent(bin.cumulativePercent)});
    }
    return table;
}

CsvTable studyHoursTable(const SpotSpeedStudy& study) {
    CsvTable table;
    table.header = QStringList{QStringLiteral("Hour")} + periodCaptions();
    // All 24 hours get a row, those without vehicles too, as 0 and dashes, so the table keeps its
    // length; the study must hold an entry for each hour.
    for (int h = 0; h < 24; ++h) {
        table.rows.push_back(QStringList{QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'))} +
                             periodCells(study.hours[size_t(h)], angledStudy(study)));
    }
    return table;
}

CsvTable studyDaysTable(const SpotSpeedStudy& study) {
    CsvTable table;
    // Two leading captions here against one in the hours table; the five after them are the same,
    // so both tables can use periodCells.
    table.header = QStringList{QStringLiteral("Date"), QStringLiteral("Day")} + periodCaptions();
    for (const DayFigures& day : study.days) {
        table.rows.push_back(
            QStringList{day.date.toString(Qt::ISODate),
                        QLocale::c().dayName(day.date.dayOfWeek(), QLocale::ShortFormat)} +
            periodCells(day.figures, angledStudy(study)));
    }
    return table;
}

CsvTable studyVolumeTable(const SpotSpeedStudy& study) {
    const TrafficVolume& v = study.volume;
    CsvTable table;
    table.header = {QStringLiteral("Average"), QStringLiteral("Vehicles per day"),
                    QStringLiteral("Whole days")};
    // The daily average rests on both kinds of day, so its day count is their sum: 5 weekdays and
    // 2 weekend days give 7, 5 and 2 down the column. With no whole day of a kind the count still
    // shows, beside "-" for an absent average.
    table.rows.push_back({QStringLiteral("Average daily traffic"), optionalText(v.averageDaily, 1),
                          count(v.weekdays + v.weekendDays)});
    table.rows.push_back({QStringLiteral("Average weekday traffic"),
                          optionalText(v.averageWeekday, 1), count(v.weekdays)});
    table.rows.push_back({QStringLiteral("Average weekend day traffic"),
                          optionalText(v.averageWeekendDay, 1), count(v.weekendDays)});
    return table;
}

CsvTable studyPeaksTable(const SpotSpeedStudy& study) {
    CsvTable table;
    // Fourteen columns: three for the day, five for each half of it and one for the day's split.
    // rowOf below has to add its cells in this order.
    table.header =
        QStringList{QStringLiteral("Date"), QStringLiteral("Day"), QStringLiteral("Volume")} +
        peakCaptions(QStringLiteral("AM")) + peakCaptions(QStringLiteral("PM")) +
        QStringList{QStringLiteral("Day approaching / receding %")};
    auto rowOf = [](const QString& date, const QString& day, const DayVolume& v) {
        // An invalid date marks the average weekday, as it stands for no single date. The flag
        // gives its volumes one decimal, so 1234 reads "1234.0" there and "1234" for a real day.
        const bool average = !v.date.isValid();
        return QStringList{date, day, vehicles(v.volume, average)} +
               peakCells(v.morningPeak, average) + peakCells(v.afternoonPeak, average) +
               QStringList{splitText(v.split)};
    };
    for (const DayVolume& day : study.volume.days) {
        table.rows.push_back(
            rowOf(day.date.toString(Qt::ISODate), weekdayText(day.date.dayOfWeek()), day));
    }
    // The average follows the dated days as the last row and is left out altogether when the study
    // has none.
    if (study.volume.averageWeekdayVolume) {
        table.rows.push_back(rowOf(QStringLiteral("Average weekday"), QStringLiteral("Mon-Fri"),
                                   *study.volume.averageWeekdayVolume));
    }
    return table;
}

CsvTable studyWeekHoursTable(const SpotSpeedStudy& study) {
    CsvTable table;
    table.header = weekHourCaptions();
    // Keeps the stored order of the cells, which is also what the enforcement hours' indexes refer
    // to.
    for (const WeekHour& cell : study.weekHours.cells) {
        table.rows.push_back(weekHourCells(cell));
    }
    return table;
}

CsvTable studyEnforcementHoursTable(const SpotSpeedStudy& study) {
    CsvTable table;
    table.header = QStringList{QStringLiteral("Rank")} + weekHourCaptions();
    int rank = 0;
    // The list holds positions in weekHours.cells, not hours of the day, and each must lie inside
    // that vector. It is taken as already sorted: the rank is just the place in the list, from 1,
    // so two equal hours still get different ranks.
    for (int index : study.weekHours.enforcementHours) {
        table.rows.push_back(QStringList{count(++rank)} +
                             weekHourCells(study.weekHours.cells[size_t(index)]));
    }
    return table;
}

QString signAngleStatement(const SpotCorrections& corrections) {
    if (corrections.angle == 0) {
        return {};
    }
    // Number without a format drops trailing zeros, so 30 stays "30" and 22.5 stays "22.5", where
    // decimalText would write "30.00".
    const QString angle = QString::number(roundedTo(corrections.angle, 2));
    // The speed factor is what a reading is multiplied by, so its inverse is the cosine: at 30
    // degrees the factor is about 1.1547 and the text shows 0.866. The angle fills both places
    // marked %1.
    return QStringLiteral(
               "Sign at %1\u00b0 to the traffic: each reading divided by cos %1\u00b0 (%2)")
        .arg(angle, decimalText(1.0 / corrections.speedFactor(), 3));
}

// The unit is passed in because the corrections do not carry one; without a zone the text is
// empty, which studyNotes takes as no line to add.
QString schoolZoneStatement(const SpotCorrections& corrections, const QString& unit) {
    if (!corrections.zone) {
        return {};
    }
    return QStringLiteral(
               "School zone: %1 %2 %3; over-limit figures count each vehicle against "
               "the limit in force at its time")
        .arg(count(corrections.zone->limit), unit, zoneHoursText(corrections.zone->periods));
}

QStringList studyNotes(const SpotSpeedStudy& study) {
    QStringList lines;
    // The values go in through one call of arg, which replaces the places in a single pass; with
    // chained calls a survey number containing "%2" would itself be filled in.
    lines << QStringLiteral("Survey %1, speeds in %2, posted limit %3")
                 .arg(study.batchNumber, study.unit, count(study.postedLimit));
    const SpotFilters& f = study.filters;
    QStringList filters;
    if (f.from) {
        filters << QStringLiteral("from %1").arg(isoMinute(*f.from));
    }
    if (f.to) {
        filters << QStringLiteral("before %1").arg(isoMinute(*f.to));
    }
    // Direction and days are added even when they filter nothing, so the list is never empty and
    // the line always has something after its colon.
    filters << directionText(f.direction) << daysText(f.days);
    if (f.minSpeed) {
        filters << QStringLiteral("at least %1").arg(count(*f.minSpeed));
    }
    if (f.maxSpeed) {
        filters << QStringLiteral("at most %1").arg(count(*f.maxSpeed));
    }
    // An unset headway and one of 0 both mean no headway filter. The value is used again below for
    // the vehicles that followed too closely.
    const qint64 headway = f.minHeadway.value_or(0);
    if (headway > 0) {
        filters << QStringLiteral("free-flowing only, headway at least %1 s").arg(count(headway));
    }
    lines << QStringLiteral("Vehicles counted: ") + filters.join(QStringLiteral(", "));
    const LeftOut& out = study.leftOut;
    const std::pair<qint64, const char*> reasons[] = {
        {out.noSpeed, "no readable speed"},
        {out.noDateTime, "no readable date or time"},
        {out.outsideWindow, "outside the time window"},
        {out.otherDirection, "another direction"},
        {out.otherDays, "other days"},
        {out.belowMinimum, "below the minimum speed"},
        {out.aboveMaximum, "above the maximum speed"},
    };
    QStringList why;
    // Reasons that left out no vehicle are skipped, so the brackets name just those that count.
    for (const auto& [vehicles, reason] : reasons) {
        if (vehicles > 0) {
            why << QStringLiteral("%1 %2").arg(count(vehicles), QLatin1String(reason));
        }
    }
    // Kept out of the list of reasons because its text needs the headway in seconds as well as the
    // count.
    if (out.closeFollowing > 0) {
        why << QStringLiteral("%1 following closer than %2 s")
                   .arg(count(out.closeFollowing), count(headway));
    }
    // Kept is worked out as stored less left out, so the three numbers always agree: 500 stored
    // with 20 left out gives 480. The brackets appear only when there is a reason to put in them.
    lines << QStringLiteral("Vehicles stored: %1, kept: %2, left out: %3%4")
                 .arg(count(study.stored), count(study.stored - out.total()), count(out.total()),
                      why.isEmpty() ? QString()
                                    : QStringLiteral(" (") + why.join(QStringLiteral(", ")) + u')');
    const QString angle = signAngleStatement(study.corrections);
    const QString zone = schoolZoneStatement(study.corrections, study.unit);
    // Written once and called on both ways out, so the correction lines come last whether or not
    // the study has vehicles.
    auto corrections = [&] {
        if (!angle.isEmpty()) {
            lines << angle;
        }
        if (!zone.isEmpty()) {
            lines << zone;
        }
    };
    // Must return before the busiest hour is read: that optional is dereferenced without a test,
    // so a study that is not empty has to have it set.
    if (study.empty()) {
        lines << noVehiclePassesMessage();
        corrections();
        return lines;
    }
    lines << QStringLiteral("Busiest hour: %1, %2 vehicles")
                 .arg(isoMinute(*study.busiestHour), count(study.busiestHourVolume));
    // A survey can have vehicles and yet no whole day, for example one from noon to noon; it then
    // says so in words instead of showing an average of 0.
    lines << (study.averageDailyVolume
                  ? QStringLiteral("Average daily volume: %1 over %2 whole day(s)")
                        .arg(decimalText(*study.averageDailyVolume, 1),
                             count(qint64(study.wholeDays.size())))
                  : QStringLiteral("Average daily volume: no whole day"));
    corrections();
    return lines;
}

QString measuredFiguresNote(const SpotSpeedStudy& study, const SummaryRow& summary) {
    // The Summary's figures are texts, so one made only of spaces counts as missing; without an
    // 85th percentile the pace is not mentioned either.
    const QString p85 = summary.percentile85.trimmed();
    if (p85.isEmpty()) {
        return QStringLiteral(
            "The 85th percentile and pace here are measured from every vehicle counted.");
    }
    QString gives = QStringLiteral("an 85th percentile of %1 %2").arg(p85, study.unit);
    const QString low = summary.paceLow.trimmed();
    const QString high = summary.paceHigh.trimmed();
    // A pace needs both its ends; with one of them blank just the 85th percentile is named.
    if (!low.isEmpty() && !high.isEmpty()) {
        gives += QStringLiteral(" and a pace of %1-%2 %3").arg(low, high, study.unit);
    }
    return QStringLiteral(
               "The survey's Summary gives %1, estimated from the average speed; the "
               "85th percentile and pace here are measured from every vehicle counted.")
        .arg(gives);
}

// The first study is the base: it gives the unit for the captions, and its column holds "-" in the
// change rows. There must be at least one study, and each must have figures for all its vehicles,
// since both are read without a test.
CsvTable comparisonTable(const SpotComparison& comparison) {
    CsvTable table;
    table.header << QStringLiteral("Figure (%1)").arg(comparison.studies.front().unit);
    for (const SpotSpeedStudy& study : comparison.studies) {
        table.header << study.batchNumber;
    }
    auto figureRow = [&](const QString& caption, const Figure& text) {
        QStringList row{caption};
        for (const SpotSpeedStudy& study : comparison.studies) {
            row << text(*study.all);
        }
        table.rows.push_back(row);
    };
    figureRow(QStringLiteral("Vehicles"), [](const SpeedFigures& f) { return count(f.count); });
    {
        // The posted limit belongs to the study and not to its SpeedFigures, so figureRow cannot
        // make this row.
        QStringList row{QStringLiteral("Posted limit")};
        for (const SpotSpeedStudy& study : comparison.studies) {
            row << count(study.postedLimit);
        }
        table.rows.push_back(row);
    }
    figureRow(QStringLiteral("Mean speed"), [](const SpeedFigures& f) { return speed(f.mean); });
    figureRow(QStringLiteral("Standard deviation"), [](const SpeedFigures& f) {
        return f.standardDeviation ? decimalText(*f.standardDeviation, 2) : kNone;
    });
    figureRow(QStringLiteral("85th percentile"),
              [](const SpeedFigures& f) { return speed(f.p85); });
    {
        // Every survey against the one limit of the comparison.
        QStringList row{QStringLiteral("Over the limit (%1 %2)")
                            .arg(count(comparison.limit), comparison.studies.front().unit)};
        // Filled by position: the comparison has to hold one entry per study, in the order of the
        // studies.
        for (const OverLimit& over : comparison.overLimit) {
            row << percent(over.percent);
        }
        table.rows.push_back(row);
    }

    using Change = std::function<QString(const StudyChange&)>;
    auto changeRow = [&](const QString& caption, const Change& text) {
        // The dash takes the first study's column, as it is not compared with itself. With three
        // studies a row is the caption, "-" and two changes, which fits the header's four columns.
        QStringList row{caption, kNone};
        for (const StudyChange& change : comparison.changes) {
            row << text(change);
        }
        table.rows.push_back(row);
    };
    auto signedText = [](double value, int decimals) {
        const QString text = decimalText(value, decimals);
        // The sign is decided on the rounded value, so 0.04 to one decimal reads "0.0" and not
        // "+0.0", while 1.26 reads "+1.3". A negative value brings its own minus.
        return roundedTo(value, decimals) > 0 ? u'+' + text : text;
    };
    // Adds three rows for one test: statistic, p and verdict. The pointer to member picks which
    // optional test of StudyChange is read, so the mean and the over-limit share use the same
    // code.
    auto testRows = [&](const QString& what, const QString& statistic,
                        std::optional<SignificanceTest> StudyChange::*test) {
        changeRow(statistic, [=](const StudyChange& c) {
            return (c.*test) ? decimalText((c.*test)->statistic, 3) : kNone;
        });
        // Four decimals, so a p below 0.00005 shows as "0.0000"; the verdict row comes from the
        // test's own flag and not from this rounded text.
        changeRow(QStringLiteral("p (%1)").arg(what), [=](const StudyChange& c) {
            return (c.*test) ? decimalText((c.*test)->pValue, 4) : kNone;
        });
        changeRow(QStringLiteral("%1: significant at 95 %").arg(what), [=](const StudyChange& c) {
            return (c.*test) ? yesNo((c.*test)->significant) : kNone;
        });
    };
    changeRow(QStringLiteral("Change in mean"),
              [&](const StudyChange& c) { return signedText(c.meanChange, 1); });
    testRows(QStringLiteral("mean"), QStringLiteral("Welch t"), &StudyChange::meanTest);
    // Both ends carry a sign, which shows at a glance whether the interval spans zero, as "-0.4 to
    // +2.1" does.
    auto intervalText = [&](const std::optional<ConfidenceInterval>& interval) {
        return interval ? signedText(interval->low, 1) + QStringLiteral(" to ") +
                              signedText(interval->high, 1)
                        : kNone;
    };
    changeRow(QStringLiteral("Mean: 95 % interval"),
              [&](const StudyChange& c) { return intervalText(c.meanInterval); });
    changeRow(QStringLiteral("Change in 85th percentile"),
              [&](const StudyChange& c) { return signedText(c.p85Change, 1); });
    // The 85th percentile's test is a different type, which wraps the plain test together with a
    // standard error and an interval, so testRows cannot take it and its rows are written out one
    // by one.
    changeRow(QStringLiteral("Standard error (85th percentile)"), [](const StudyChange& c) {
        return c.p85Test ? decimalText(c.p85Test->standardError, 2) : kNone;
    });
    changeRow(QStringLiteral("z (85th percentile)"), [](const StudyChange& c) {
        return c.p85Test ? decimalText(c.p85Test->test.statistic, 3) : kNone;
    });
    changeRow(QStringLiteral("p (85th percentile)"), [](const StudyChange& c) {
        return c.p85Test ? decimalText(c.p85Test->test.pValue, 4) : kNone;
    });
    changeRow(QStringLiteral("85th percentile: significant at 95 %"), [](const StudyChange& c) {
        return c.p85Test ? yesNo(c.p85Test->test.significant) : kNone;
    });
    // The interval sits inside the optional test and is not optional itself; wrapping it lets
    // intervalText give the "-" when there was no test.
    changeRow(QStringLiteral("85th percentile: 95 % interval"), [&](const StudyChange& c) {
        return intervalText(c.p85Test ? std::optional<ConfidenceInterval>(c.p85Test->interval)
                                      : std::nullopt);
    });
    // The change is shown even where no test could be made; then only the three rows after it hold
    // "-".
    changeRow(QStringLiteral("Change over the limit (points)"),
              [&](const StudyChange& c) { return signedText(c.overLimitChange, 1); });
    testRows(QStringLiteral("over the limit"), QStringLiteral("z"), &StudyChange::overLimitTest);
    return table;
}

}  // namespace vimbel
