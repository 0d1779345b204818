/*
 * Runs the steps that import surveys and those that list, show and tabulate the stored ones; each
 * takes the parsed line, the database and the context, and returns an exit status. An import
 * checks the whole line first, then takes each file through reading, trimming, marking, the
 * operator's fields and storing, and last links the new batch to its site. The other steps start
 * from batch numbers, read the survey back and write it as text, JSON or CSV. Flow's grid form
 * goes through the shared Breakdown table, which has to be rebuilt for the asked survey before its
 * rows are read.
 */
#include "cli/survey_commands.h"

#include "cli/site_commands.h"
#include "cli/survey_json.h"
#include "stats/breakdown.h"
#include "stats/stored_survey.h"
#include "stats/survey_import.h"
#include "stats/text_limits.h"
#include "stats/tidy_output.h"
#include "store/maintenance_steps.h"
#include "survey/download_format.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vimbel {

namespace {

// The mode the finish panel's box offers: the Radar row's, when it is one
// the box lists.
QString storedRadarMode(const Database& db) {
    // The row with the lowest rowid counts, so further rows change nothing. No row, an empty text
    // or anything but the exact capitals KPH gives MPH: a stored "kph" is taken as MPH.
    Statement q(db, QStringLiteral("SELECT Radar_Mode FROM Radar ORDER BY rowid LIMIT 1"));
    const QString mode = q.step() ? q.text(0) : QString();
    return mode == QLatin1String("KPH") ? mode : QStringLiteral("MPH");
}

// The size is tested first, so letter[0] is not read from an empty text. "B" passes; "b", "AB" and
// an empty value do not.
bool isTrailerLetter(const QString& letter) {
    return letter.size() == 1 && letter[0] >= u'A' && letter[0] <= u'Z';
}

// The finish panel as it stands after the download is loaded and the
// operator has filled it in.
ImportInputs inputsFor(const SignHeader& header, const QCommandLineParser& p,
                       const QString& radarMode) {
    ImportInputs in;
    // The number is derived from the header's batchDate() and the trailer letter, while the date
    // filled in below is its startDate(); the two calls are not interchangeable.
    in.batchNumber = batchNumber(header.batchDate(), p.value(QStringLiteral("trailer")));
    in.locationCode = header.locationCode;
    in.location = p.value(QStringLiteral("location"));
    in.batchDate = header.startDate();
    in.startTime = header.startTime();
    // A posted speed given on the line corrects the header's, as the header
    // correction does: an empty one leaves it as it was.
    const QString limit = p.value(QStringLiteral("limit"));
    in.postedSpeed = limit.isEmpty() ? header.postedSpeed : limit;
    in.cutoff = header.cutoff;
    in.alarm = header.alarm;
    in.radarMode = radarMode;
    in.direction = p.value(QStringLiteral("direction"));
    in.zone = p.value(QStringLiteral("zone"));
    return in;
}

// Sorts the outcomes into two kinds of trouble: a file or database that could not be worked with
// is Failed, and the rest are Refused.
int importStatus(ImportOutcome outcome) {
    switch (outcome) {
        case ImportOutcome::Added:
            return exit_status::Ok;
        case ImportOutcome::NonDate:
        case ImportOutcome::NoSurveyHeader:
        case ImportOutcome::Failed:
        case ImportOutcome::DatabaseFailed:
            return exit_status::Failed;
        // An outcome newly added to the enum lands here as Refused without a compiler warning, so
        // one that means a failure needs its own case above.
        default:
            return exit_status::Refused;
    }
}

// The whole download in a named file, or on standard input for "-"; or why
// it cannot be read.
std::optional<QByteArray> readDownload(const QString& path, CommandContext& context, QString& why) {
    if (isStandardStream(path)) {
        // The stream pointer may be null, so it is tested before anything is called on it.
        if (context.in == nullptr || !context.in->isReadable()) {
            why = QStringLiteral("it is not open");
            return std::nullopt;
        }
        QByteArray bytes = context.in->readAll();
        // readAll has no failure value of its own, so the device is asked for its error
        // afterwards. A stream that is not a file device, such as a memory buffer, makes the cast
        // null and has no such error to ask for.
        auto* file = qobject_cast<QFileDevice*>(context.in);
        if (file != nullptr && file->error() != QFileDevice::NoError) {
            why = file->errorString();
            return std::nullopt;
        }
        return bytes;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // A read that breaks off midway still returns the bytes it got; without this test a partial
    // download would go on as a whole one.
    if (file.error() != QFileDevice::NoError) {
        why = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

// Imports one file and returns its status. The flag named puts the file's name before the success
// line; a failure carries the name either way.
int importFile(const QString& path, bool named, const QString& site, const QCommandLineParser& p,
               Database& db, CommandContext& context) {
    const QString prefix = (isStandardStream(path) ? QStringLiteral("standard input")
                                                   : QDir::toNativeSeparators(path)) +
                           QStringLiteral(": ");
    QString why;
    std::optional<QByteArray> read = readDownload(path, context, why);
    if (!read) {
        return complain(context, exit_status::Failed,
                        prefix + QStringLiteral("cannot be read: ") + why);
    }
    QByteArray download = std::move(*read);
    if (!hasSurveyHeader(download)) {
        // Before the operator's fields, which a file without a header cannot fill.
        ImportResult noHeader;
        noHeader.outcome = ImportOutcome::NoSurveyHeader;
        return complain(context, exit_status::Failed, prefix + importMessage(noHeader));
    }
    // As a loaded file: without the CR LF its save added, marked, and a file
    // too short to mark is left to the import to refuse.
    if (download.endsWith("\r\n")) {
        // One CR LF pair goes, no more: a file ending in two pairs keeps the first. The trim comes
        // before the marking, which changes the same bytes in place, so the header reading and the
        // import below both work on the trimmed and marked download.
        download.chop(2);
    }
    endMarkFilter(download);
    const QString mode =
        p.isSet(QStringLiteral("mode")) ? p.value(QStringLiteral("mode")) : storedRadarMode(db);
    const ImportInputs in = inputsFor(readSignHeader(download), p, mode);
    ImportResult result;
    // Added here means just that the fields are in order; nothing is stored yet. The import runs
    // on that answer alone and then puts its own outcome in place of this one, so the message
    // below tells of whichever step stopped.
    result.outcome = checkOperatorFields(in);
    if (result.outcome == ImportOutcome::Added) {
        result = importWithStatistics(db, in, download);
    }
    const int status = importStatus(result.outcome);
    if (status != exit_status::Ok) {
        QString message = prefix + importMessage(result);
        if (!result.reason.isEmpty()) {
            message += QStringLiteral(" (%1)").arg(result.reason);
        }
        return complain(context, status, message);
    }
    // The success line is written before the linking, because the survey is stored by then. If the
    // link fails, the operator sees both lines and the status is the link's.
    write(context.out, (named ? prefix : QString()) + importMessage(result) + u'\n');
    return linkImported(in.batchNumber, site, db, context);
}

}  // namespace

// Settles everything that can be judged from the line before opening a file, so a wrong option
// leaves no part of the list imported. After that the files are taken in the order given, and one
// that fails does not stop those behind it.
int runImport(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const QStringList files = p.positionalArguments();
    if (files.isEmpty()) {
        return complain(context, exit_status::Usage,
                        QStringLiteral("import: name at least one .svy file (- reads standard "
                                       "input)"));
    }
    // The first reading takes the stream to its end, so a second "-" would find nothing left.
    if (files.count(QStringLiteral("-")) > 1) {
        return complain(context, exit_status::Usage,
                        QStringLiteral("import: standard input (-) can be read once only"));
    }
    // The one letter serves for all files on the line, as do the other options.
    if (!isTrailerLetter(p.value(QStringLiteral("trailer")))) {
        return complain(context, exit_status::Refused,
                        QStringLiteral("import: the trailer letter must be one of A to Z"));
    }
    const QString mode = p.value(QStringLiteral("mode"));
    // Without --mode the check is passed over, and importFile falls back on the stored mode for
    // each file.
    if (p.isSet(QStringLiteral("mode")) && mode != QLatin1String("MPH") &&
        mode != QLatin1String("KPH")) {
        return complain(context, exit_status::Refused,
                        QStringLiteral("import: the radar mode must be MPH or KPH"));
    }
    // The typed texts as the finish panel holds them: one longer than the
    // reports print is refused before any file is read.
    const std::pair<const char*, const TextLimit*> typed[] = {
        {"location", &kLocationLimit},
        {"direction", &kDirectionLimit},
        {"zone", &kZoneLimit},
        {"limit", &kPostedSpeedLimit},
    };
    // The two-text arg fills %1 and %2 in one pass, which leaves %3 for the length; the order of
    // the arg calls matters.
    for (const auto& [option, limit] : typed) {
        if (!fitsLimit(p.value(QLatin1String(option)), *limit)) {
            return complain(context, exit_status::Refused,
                            QStringLiteral("import: %1 (--%2) can hold at most %3 characters; "
                                           "nothing was imported")
                                .arg(limit->field, QLatin1String(option))
                                .arg(limit->length));
        }
    }
    // A site that is not kept is refused before any file is read.
    int refused = exit_status::Ok;
    const std::optional<QString> site = importSiteOf(p, db, context, refused);
    // This tests for a missing answer, not for an empty name. A line without --site gives an empty
    // name and goes on; a site that is not kept gives no answer, with its status in refused.
    if (!site) {
        return refused;
    }
    int worst = exit_status::Ok;
    for (const QString& file : files) {
        // Taking the larger value relies on the exit statuses rising with gravity from Ok. With a
        // first file that fails and a second that is added, the line still ends as failed, and the
        // second stays imported.
        worst = std::max(worst, importFile(file, files.size() > 1, *site, p, db, context));
    }
    return worst;
}

// The plain form prints the numbers without reading the surveys; the JSON form reads each one.
// With no batches the plain form prints nothing and the JSON form an empty array.
int runList(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const QStringList batches = storedBatchNumbers(db);
    if (!p.isSet(QStringLiteral("json"))) {
        for (const QString& batch : batches) {
            write(context.out, batch + u'\n');
        }
        return exit_status::Ok;
    }
    QJsonArray surveys;
    for (const QString& batch : batches) {
        // A batch that does not read back as a survey is left out, so the array can be shorter
        // than the plain list.
        if (const std::optional<ShownSurvey> survey = readShownSurvey(db, batch)) {
            surveys.append(surveyListEntry(*survey));
        }
    }
    return writeWhole(context, QJsonDocument(surveys).toJson(QJsonDocument::Indented));
}

// Expects the batch as the first positional argument: first() must not be called on an empty list,
// so the caller has to have made sure of one.
int runShow(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const QString batch = p.positionalArguments().first();
    const std::optional<ShownSurvey> survey = readShownSurvey(db, batch);
    if (!survey) {
        return unknownBatch(context, batch);
    }
    if (p.isSet(QStringLiteral("json"))) {
        QJsonObject header;
        // Each column pairs a name with a pointer to a member of the row, so a column added to the
        // table appears in both forms with no change here. QJsonObject keeps its keys sorted by
        // name; the text form below keeps the table's order.
        for (const RowColumn<HeaderRow>& column : headerColumns()) {
            header.insert(QLatin1String(column.name), survey->header.*column.member);
        }
        QJsonObject summary;
        for (const RowColumn<SummaryRow>& column : summaryColumns()) {
            summary.insert(QLatin1String(column.name), survey->summary.*column.member);
        }
        // The stored texts as they stand, and what they stand for beside them.
        const QJsonObject typed{{QStringLiteral("Header"), typedHeader(*survey)},
                                {QStringLiteral("Summary"), typedSummary(*survey)}};
        const QJsonObject all{{QStringLiteral("Header"), header},
                              {QStringLiteral("Summary"), summary},
                              {QStringLiteral("typed"), typed}};
        context.out.write(QJsonDocument(all).toJson(QJsonDocument::Indented));
        return exit_status::Ok;
    }
    QString text = QStringLiteral("[Header]\n");
    for (const RowColumn<HeaderRow>& column : headerColumns()) {
        text += QLatin1String(column.name) + QStringLiteral(": ") + survey->header.*column.member +
                u'\n';
    }
    text += QStringLiteral("\n[Summary]\n");
    for (const RowColumn<SummaryRow>& column : summaryColumns()) {
        text += QLatin1String(column.name) + QStringLiteral(": ") + survey->summary.*column.member +
                u'\n';
    }
    write(context.out, text);
    return exit_status::Ok;
}

namespace {

// The output a table command's line asks for, or why the line is wrong.
struct TableForm {
    // With csv and json both false the command writes its plain text table.
    bool csv = false;
    bool json = false;
    bool bom = false;
    bool grid = false;
};

// Writes status on a refusal and leaves it alone otherwise, so callers look at the returned form
// first and use status when there is none.
std::optional<TableForm> tableFormOf(const QCommandLineParser& p, const QString& command,
                                     CommandContext& context, int& status) {
    TableForm form;
    form.csv = p.isSet(QStringLiteral("csv"));
    form.json = p.isSet(QStringLiteral("json"));
    form.bom = p.isSet(QStringLiteral("bom"));
    // isSet warns about an option the parser was not given, and not every command need define
    // --grid. optionNames lists what was found on the line, so asking it works for each of them.
    form.grid = p.optionNames().contains(QStringLiteral("grid"));
    QString why;
    // The first rule that is broken gives the message: --json --csv --bom is told about the pair,
    // not about --bom.
    if (form.csv && form.json) {
        why = QStringLiteral("give --json or --csv, not both");
    } else if (form.bom && !form.csv) {
        why = QStringLiteral("--bom goes with --csv");
    } else if (form.grid && !form.csv) {
        why = QStringLiteral("--grid goes with --csv");
    }
    if (!why.isEmpty()) {
        status = complain(context, exit_status::Usage, command + QStringLiteral(": ") + why);
        return std::nullopt;
    }
    return form;
}

}  // namespace

int runFlow(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const QString batch = p.positionalArguments().first();
    const QString bins = p.value(QStringLiteral("bins"));
    // So "--bins 30" is Refused, as a number that is not offered, while "--bins" with a word, or
    // no --bins at all, is a Usage error.
    if (bins != QLatin1String("15") && bins != QLatin1String("60")) {
        // Without the option, or without a number in it, the line is wrong.
        const bool lineWrong = !p.isSet(QStringLiteral("bins")) || !isNumberForm(bins);
        return complain(context, lineWrong ? exit_status::Usage : exit_status::Refused,
                        QStringLiteral("flow: --bins must be 15 or 60"));
    }
    int status = exit_status::Ok;
    const std::optional<TableForm> form = tableFormOf(p, QStringLiteral("flow"), context, status);
    if (!form) {
        return status;
    }
    const std::optional<ShownSurvey> survey = readShownSurvey(db, batch);
    if (!survey) {
        return unknownBatch(context, batch);
    }
    // Four ways through: --json and plain --csv take the tidy table, --csv --grid and the plain
    // text form take Breakdown.
    if (form->json || (form->csv && !form->grid)) {
        // One row a bin, counted as the grid counts; Breakdown is left alone.
        const TidySurvey tidy = *readTidySurvey(db, batch);
        // toInt needs no check of its own, as bins is known to be "15" or "60" by now.
        const TidyTable table = tidyFlowTable(tidy, tidyFlowBins(db, tidy, bins.toInt()));
        if (form->json) {
            return writeWhole(context, tidyJson(table));
        }
        return writeTidyCsv(table, outputSink(context), form->bom) ? exit_status::Ok
                                                                    : exit_status::Failed;
    }
    // Breakdown is rebuilt as the grid rebuilds it, then read back.
    if (bins == QLatin1String("15")) {
        // The build must come before flowRows, which is given no batch and returns what Breakdown
        // holds at that moment.
        buildQuarterHourTable(db, flowSpanOf(*survey));
    } else {
        buildHourTable(db, flowSpanOf(*survey));
    }
    return writeTable(flowRows(db), form->csv, context);
}

int runVehicles(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const QString batch = p.positionalArguments().first();
    int status = exit_status::Ok;
    const std::optional<TableForm> form =
        tableFormOf(p, QStringLiteral("vehicles"), context, status);
    if (!form) {
        return status;
    }
    // The text form below needs just the batch number, but the survey is looked up for all three
    // forms so that an unknown batch is reported rather than shown as an empty table.
    const std::optional<TidySurvey> survey = readTidySurvey(db, batch);
    if (!survey) {
        return unknownBatch(context, batch);
    }
    if (form->csv) {
        return writeTidyVehiclesCsv(db, *survey, outputSink(context), form->bom)
                   ? exit_status::Ok
                   : exit_status::Failed;
    }
    // Here the JSON is one object a line, written to the sink, not a single document as flow
    // gives.
    if (form->json) {
        return writeTidyVehiclesJsonLines(db, *survey, outputSink(context)) ? exit_status::Ok
                                                                            : exit_status::Failed;
    }
    // The false is the CSV flag: a line with --csv has already returned above.
    return writeTable(vehicleRows(db, batch), false, context);
}

}  // namespace vimbel
