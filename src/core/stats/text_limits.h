// How long the texts the operator types may be. Each limit is what the
// reports (or, for the field setup panel, the site setup sheet) print whole
// and in their own room on one page; a longer entry is refused with a
// message that names the field and its limit, never cut short in silence.
//
//   typed where                       field                  characters
//   finish panel, vimbel-cli import   Survey Location        48
//                                     Direction of Travel    32
//                                     Zone                   48
//                                     Posted Speed Limit     3
//   header correction                 Start Date             10 ("mm/dd/yyyy")
//                                     Start Time             5 ("hh:mm")
//                                     Batch Number           8 ("mmddyy-A")
//                                     Location Code          5
//                                     Posted Speed           3 ("035")
//                                     High Speed Cutoff      3
//                                     High Speed Alarm       3
//   name lists (tabs 2 and 4)         Agency                 100
//                                     Officer                100
//   field setup panel                 see the kSetup... limits below
#pragma once

#include "survey/import.h"

#include <QString>
#include <utility>

namespace vimbel {

struct TextLimit {
    QString field;     // the field as the operator knows it
    qsizetype length;  // the most characters it may hold
};

inline const TextLimit kLocationLimit{QStringLiteral("Survey Location"), 48};
inline const TextLimit kDirectionLimit{QStringLiteral("Direction of Travel"), 32};
inline const TextLimit kZoneLimit{QStringLiteral("Zone"), 48};
inline const TextLimit kPostedSpeedLimit{QStringLiteral("Posted Speed Limit"), 3};

inline const TextLimit kStartDateLimit{QStringLiteral("Start Date"), 10};
inline const TextLimit kStartTimeLimit{QStringLiteral("Start Time"), 5};
inline const TextLimit kBatchNumberLimit{QStringLiteral("Batch Number"), 8};
inline const TextLimit kLocationCodeLimit{QStringLiteral("Location Code"), 5};
inline const TextLimit kCorrectedSpeedLimit{QStringLiteral("Posted Speed"), 3};
inline const TextLimit kCutoffLimit{QStringLiteral("High Speed Cutoff"), 3};
inline const TextLimit kAlarmLimit{QStringLiteral("High Speed Alarm"), 3};

inline const TextLimit kAgencyLimit{QStringLiteral("Agency"), 100};
inline const TextLimit kOfficerLimit{QStringLiteral("Officer"), 100};

// The field setup panel's texts go onto the site setup sheet only: each
// must stay on its line or in its box there.
inline const TextLimit kSetupDateLimit{QStringLiteral("Survey Start Date"), 10};
inline const TextLimit kSetupTimeLimit{QStringLiteral("Survey Start Time"), 8};
inline const TextLimit kSetupTrailerLimit{QStringLiteral("Trailer ID"), 1};
inline const TextLimit kSetupBatchLimit{QStringLiteral("Batch Number"), 8};
inline const TextLimit kSetupLocationLimit{QStringLiteral("Survey Location"), 36};
inline const TextLimit kSetupDirectionLimit{QStringLiteral("Direction of Travel"), 20};
inline const TextLimit kSetupZoneLimit{QStringLiteral("Zone"), 20};
inline const TextLimit kSetupLimitLimit{QStringLiteral("Posted Speed Limit"), 3};
inline const TextLimit kSetupMinimumLimit{QStringLiteral("Minimum Radar Set"), 3};
inline const TextLimit kSetupMaximumLimit{QStringLiteral("Maximum Radar Set"), 3};
inline const TextLimit kSetupCutoffLimit{QStringLiteral("High Speed Cut Off"), 3};
inline const TextLimit kSetupAlarmLimit{QStringLiteral("High Speed Alarm"), 3};
inline const TextLimit kSetupNameLimit{QStringLiteral("Survey Performed By"), 48};

inline bool fitsLimit(const QString& text, const TextLimit& limit) {
    return text.size() <= limit.length;
}

// "Survey Location can hold at most 48 characters ..."
inline QString tooLongMessage(const TextLimit& limit) {
    return QStringLiteral(
               "%1 can hold at most %2 characters, so that the reports print it whole. The "
               "longer entry was not taken: shorten it and try again.")
        .arg(limit.field)
        .arg(limit.length);
}

// The first of an import's texts that is longer than its limit, or nothing.
inline const TextLimit* firstTooLong(const ImportInputs& in) {
    const std::pair<const QString*, const TextLimit*> checks[] = {
        {&in.location, &kLocationLimit},
        {&in.direction, &kDirectionLimit},
        {&in.zone, &kZoneLimit},
        {&in.postedSpeed, &kPostedSpeedLimit},
        {&in.batchDate, &kStartDateLimit},
        {&in.startTime, &kStartTimeLimit},
        {&in.batchNumber, &kBatchNumberLimit},
        {&in.locationCode, &kLocationCodeLimit},
        {&in.cutoff, &kCutoffLimit},
        {&in.alarm, &kAlarmLimit},
    };
    for (const auto& [text, limit] : checks) {
        if (!fitsLimit(*text, *limit)) {
            return limit;
        }
    }
    return nullptr;
}

}  // namespace vimbel
