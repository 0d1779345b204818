/*
 * Runs one command line from its words to an exit status. runCommand first refuses words that
 * carry a password, wraps the output so that a lost write is noticed, and hands the line to
 * runLine, which picks the handler by the command word: setup commands first, then the commands on
 * an opened database, file maintenance, and the download commands. Handlers write results to
 * context.out and refusals through complain to context.err, and return 0 for done, 1 for refused
 * or 2 for failed. StoreError from the store functions is turned into a message and a status by
 * the function that runs the handler, or by the setup command itself.
 */
#include "commands.h"

#include "data_folder.h"
#include "database_address.h"
#include "db_maintenance.h"
#include "download_commands.h"
#include "download_format.h"
#include "page_renderer.h"
#include "schema.h"
#include "spot_commands.h"
#include "stored_survey.h"
#include "survey_copy.h"
#include "survey_import.h"
#include "survey_repair.h"
#include "survey_report.h"
#include "text_limits.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <optional>

namespace vimbel {

namespace {

// Starts each complaint and usage line, and is also put before the words given to
// QCommandLineParser, whose parse takes the first element as the program's name and skips it.
const QString kProgram = QStringLiteral("vimbel-cli");

// The result of the device's write is not looked at here. For context.out that is enough, because
// runCommand passes a WatchedOutput that remembers the first failed write and reports it after the
// command.
void write(QIODevice& device, const QString& text) {
    device.write(text.toUtf8());
}

// A refusal or failure: one line, whatever the message held.
int complain(CommandContext& context, int status, QString message) {
    // CR LF pairs go first so that each becomes one blank: "a\r\nb" gives "a b". Replacing the
    // line feeds first would leave the carriage returns in the message.
    message.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    message.replace(u'\n', u' ');
    write(context.err, kProgram + QStringLiteral(": ") + message + u'\n');
    return status;
}

// "summary, percentile, comparison, flow15 or flowhour".
QString batchKindChoice() {
    // Takes the last name off so that it can follow "or" while commas join the others. The list
    // must hold at least two names for the sentence to read properly, and takeLast needs at least
    // one.
    QStringList names = batchReportNames();
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// A database as a message names it: a file in the system's own form, a
// server by its address without any password.
QString shownDatabase(const QString& path) {
    return isServerAddress(path) ? shownAddress(path) : QDir::toNativeSeparators(path);
}

// The folder of the database the windows use, where no --db names another.
QString dataFolderOf(const CommandContext& context) {
    // findDataFolder is a callable that may be unset, and then the application folder serves. The
    // lookup runs anew on each call and its exceptions pass through, so callers keep this call
    // inside their try blocks.
    return context.findDataFolder ? context.findDataFolder() : context.appFolder;
}

// How many characters a field takes on the terminal, counted as the
// columns were always counted, in UTF-16 units.
qsizetype shownWidth(QByteArrayView field) {
    // A field of ASCII bytes alone has as many characters as bytes, so it is measured without
    // decoding. The first byte of 0x80 or more sends the whole field through UTF-8 decoding: "é"
    // is two bytes but counts as one column.
    for (const char c : field) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return QString::fromUtf8(field).size();
        }
    }
    return field.size();
}

// The rows under their captions in columns two blanks apart, for reading on
// a terminal; --csv gives the same rows for a spreadsheet. The rows are read
// twice: once to measure the columns, once to write them.
bool writeTextTable(const RowSource& table, const ByteSink& sink) {
    std::vector<QByteArray> captions;
    for (const QString& caption : table.captions) {
        captions.push_back(caption.toUtf8());
    }
    // These views point into the captions' byte arrays, so captions must stay unchanged and alive
    // until the header line has been written below.
    const std::vector<QByteArrayView> header(captions.begin(), captions.end());
    std::vector<qsizetype> widths(header.size(), 0);
    // Widens each column to its longest field. Fields beyond the number of captions are ignored
    // here and in the line writer alike, so a row never gets a column without a heading. Returning
    // true asks for the next row.
    auto measure = [&widths](RowFields row) {
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], shownWidth(row[i]));
        }
        return true;
    };
    // The captions are measured too, so a column is never narrower than its heading, even in a
    // table without rows.
    measure(header);
    table.rows(measure);

    QByteArray piece;
    auto line = [&widths, &piece](RowFields row) {
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            piece.append(row[i]);
            if (i + 1 < row.size()) {
                // Pads to the column's width plus the two blanks between columns. Under the
                // caption "Speed", if no field is wider, the field "35" gets 5 + 2 - 2 = 5 blanks.
                // The row's last field is not padded.
                const qsizetype pad = widths[i] + 2 - shownWidth(row[i]);
                if (pad > 0) {
                    piece.append(pad, ' ');
                }
            }
        }
        // Empty fields at the end of a row leave the padding of those before them, which is cut
        // here. Earlier lines still waiting in piece are untouched, since each of them ends in a
        // line feed and the loop stops there.
        while (piece.endsWith(' ')) {
            piece.chop(1);
        }
        piece.append('\n');
    };
    line(header);
    const bool whole = table.rows([&](RowFields row) {
        line(row);
        // Lines are gathered until 64 KiB are waiting, so the sink is called once per block and
        // not once per row. A sink that returns false makes this visitor return false, which ends
        // the reading.
        if (piece.size() < 64 * 1024) {
            return true;
        }
        const bool taken = sink(piece);
        piece.clear();
        return taken;
    });
    // The remainder under 64 KiB goes out here, but only when all rows were visited. After a
    // refused block nothing more is offered to the sink.
    return whole && (piece.isEmpty() || sink(piece));
}

// A table held whole (the spot speed figures) as a streamed one reads it.
RowSource rowsOf(const CsvTable& table) {
    // The visitor keeps a reference to the table, so the table must outlive the returned source.
    // The header is copied into the source and does not depend on it.
    return {table.header, [&table](const RowVisitor& visit) {
                std::vector<QByteArray> fields;
                std::vector<QByteArrayView> views;
                for (const QStringList& row : table.rows) {
                    fields.clear();
                    views.clear();
                    for (const QString& field : row) {
                        fields.push_back(field.toUtf8());
                    }
                    // Made only after all the row's fields are in place, since the views point
                    // into them. Both vectors are reused for the next row, so a visitor must not
                    // keep a view after it returns.
                    views.assign(fields.begin(), fields.end());
                    if (!visit(views)) {
                        return false;
                    }
                }
                return true;
            }};
}

// The same columns of a table held whole, as text.
QString textTable(const CsvTable& table) {
    QByteArray text;
    // The sink takes everything and returns true, so the table cannot stop halfway and the result
    // needs no check.
    writeTextTable(rowsOf(table), [&text](QByteArrayView bytes) {
        text.append(bytes);
        return true;
    });
    return QString::fromUtf8(text);
}

// A command's batchArguments when it takes two or more batch numbers.
constexpr int kSeveralBatches = 2;

// One row of the table behind the help, the option parsing and the dispatch. runNamed reads
// batchArguments to check how many words were given, then calls run with the parsed line and the
// opened database; what run returns is the exit status.
struct Command {
    QString name;
    QString synopsis;
    QString description;
    int batchArguments;  // 1: exactly one BATCH; 0: none; -1: any number of files;
                         // kSeveralBatches: two or more BATCH
    QList<QCommandLineOption> options;
    std::function<int(const QCommandLineParser&, Database&, CommandContext&)> run;
};

QCommandLineOption helpOption() {
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Shows this help."));
}

QCommandLineOption dbOption() {
    return QCommandLineOption(QStringLiteral("db"),
                              QStringLiteral("The survey database (default: vimbel.mdb in the "
                                             "data folder, as \"where\" names it), or the "
                                             "agency's server as postgresql://HOST/DATABASE "
                                             "(its password in ~/.pgpass or PGPASSWORD, never "
                                             "in the address)."),
                              QStringLiteral("PATH"));
}

QCommandLineOption valueOption(const QString& name, const QString& text, const QString& value) {
    return QCommandLineOption(name, text, value);
}

QCommandLineOption flagOption(const QString& name, const QString& text) {
    return QCommandLineOption(name, text);
}

// Bytes held whole, written out. A table that did not all get there is
// told once, after the command, as every output that failed is.
int writeBytes(const QByteArray& bytes, CommandContext& context) {
    // A device may take fewer bytes than offered, so the rest is offered again from where it
    // stopped. A result of 0 counts as failure like a negative one; otherwise a device that takes
    // nothing would keep the loop going forever. Empty input succeeds without a write.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = context.out.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            return exit_status::Failed;
        }
        done += written;
    }
    return exit_status::Ok;
}

// A streamed table, as writeBytes writes bytes held whole: the rows go out
// as they are read, never all held at once, and stop at the first that
// does not get there.
int writeTable(const RowSource& table, bool csv, CommandContext& context) {
    const ByteSink out = [&context](QByteArrayView bytes) {
        for (qint64 done = 0; done < bytes.size();) {
            const qint64 written = context.out.write(bytes.data() + done, bytes.size() - done);
            if (written <= 0) {
                return false;
            }
            done += written;
        }
        return true;
    };
    // Either writer returns false once the sink has refused a block. The status goes back without
    // a message, because runCommand words the loss from what its WatchedOutput noted.
    const bool whole = csv ? writeCsv(table, out) : writeTextTable(table, out);
    return whole ? exit_status::Ok : exit_status::Failed;
}

std::optional<ShownSurvey> surveyOf(const Database& db, const QString& batch) {
    return readShownSurvey(db, batch);
}

int unknownBatch(CommandContext& context, const QString& batch) {
    return complain(context, exit_status::Refused,
                    QStringLiteral("no survey is stored under the batch number \"%1\"").arg(batch));
}

// The mode the finish panel's box offers: the Radar row's, when it is one
// the box lists.
QString storedRadarMode(const Database& db) {
    // Only the first row counts. A missing row, an empty text or anything other than exactly "KPH"
    // gives "MPH".
    Statement q(db, QStringLiteral("SELECT Radar_Mode FROM Radar ORDER BY rowid LIMIT 1"));
    const QString mode = q.step() ? q.text(0) : QString();
    return mode == QLatin1String("KPH") ? mode : QStringLiteral("MPH");
}

// Accepts one capital letter: "A" passes, while "a", "AB" and an empty value do not. The letter
// becomes part of the batch number in inputsFor.
bool isTrailerLetter(const QString& letter) {
    return letter.size() == 1 && letter[0] >= u'A' && letter[0] <= u'Z';
}

// The finish panel as it stands after the download is loaded and the
// operator has filled it in.
ImportInputs inputsFor(const SignHeader& header, const QCommandLineParser& p,
                       const QString& radarMode) {
    ImportInputs in;
    // The batch number is formed from the header's date and the trailer letter, so importing
    // several files in one command gives them all the same letter and leaves the date to tell them
    // apart.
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

// Sorts outcomes into the exit statuses. Those named under Failed concern unusable data or a
// failing database; any outcome not listed falls to Refused, so a new outcome that means failure
// has to be added to the list.
int importStatus(ImportOutcome outcome) {
    switch (outcome) {
        case ImportOutcome::Added:
            return exit_status::Ok;
        case ImportOutcome::NonDate:
        case ImportOutcome::NoSurveyHeader:
        case ImportOutcome::Failed:
        case ImportOutcome::DatabaseFailed:
            return exit_status::Failed;
        default:
            return exit_status::Refused;
    }
}

// Imports one file and tells its own result, so that runImport can go on to the next whatever
// happened. Complaints carry the file's name each time; the success line carries it only when
// named is true, that is, when several files were given.
int importFile(const QString& path, bool named, const QCommandLineParser& p, Database& db,
               CommandContext& context) {
    const QString prefix = QDir::toNativeSeparators(path) + QStringLiteral(": ");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return complain(context, exit_status::Failed,
                        prefix + QStringLiteral("cannot be read: ") + file.errorString());
    }
    QByteArray download = file.readAll();
    // Tested on the bytes as read, before the end is trimmed and marked, and before
    // readSignHeader, so the header is read only from a download that has one.
    if (!hasSurveyHeader(download)) {
        // Before the operator's fields, which a file without a header cannot fill.
        ImportResult noHeader;
        noHeader.outcome = ImportOutcome::NoSurveyHeader;
        return complain(context, exit_status::Failed, prefix + importMessage(noHeader));
    }
    // As a loaded file: without the CR LF its save added, marked, and a file
    // too short to mark is left to the import to refuse.
    if (download.endsWith("\r\n")) {
        // Takes off one CR LF at most; a download that ends in two keeps the first. This has to
        // come before endMarkFilter, which works on the end of the text.
        download.chop(2);
    }
    endMarkFilter(download);
    // An explicit --mode wins. Without it the stored mode is read again for each file, not once
    // for the whole command.
    const QString mode =
        p.isSet(QStringLiteral("mode")) ? p.value(QStringLiteral("mode")) : storedRadarMode(db);
    const ImportInputs in = inputsFor(readSignHeader(download), p, mode);
    ImportResult result;
    // checkOperatorFields answers Added when the fields are acceptable, so Added means "go on"
    // here and not yet "stored". Any other outcome skips the import and is worded and given its
    // status by the same code as an import that did not succeed.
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
    write(context.out, (named ? prefix : QString()) + importMessage(result) + u'\n');
    return exit_status::Ok;
}

// Checks everything typed on the line before the first file is opened, so a wrong option stores
// nothing. After that the files are independent of each other: one that fails does not undo or
// stop the others.
int runImport(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const QStringList files = p.positionalArguments();
    if (files.isEmpty()) {
        return complain(context, exit_status::Refused,
                        QStringLiteral("import: name at least one .svy file"));
    }
    // The option defaults to "A", so this refuses only a letter that was typed wrongly or left
    // empty.
    if (!isTrailerLetter(p.value(QStringLiteral("trailer")))) {
        return complain(context, exit_status::Refused,
                        QStringLiteral("import: the trailer letter must be one of A to Z"));
    }
    const QString mode = p.value(QStringLiteral("mode"));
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
    for (const auto& [option, limit] : typed) {
        if (!fitsLimit(p.value(QLatin1String(option)), *limit)) {
            return complain(context, exit_status::Refused,
                            QStringLiteral("import: %1 (--%2) can hold at most %3 characters; "
                                           "nothing was imported")
                                .arg(limit->field, QLatin1String(option))
                                .arg(limit->length));
        }
    }
    int worst = exit_status::Ok;
    for (const QString& file : files) {
        // Keeps the highest status, which relies on the order done, refused, failed. Three files
        // ending in 0, 2 and 1 make the command return 2, although the first file is stored.
        worst = std::max(worst, importFile(file, files.size() > 1, p, db, context));
    }
    return worst;
}

int runList(const QCommandLineParser&, Database& db, CommandContext& context) {
    for (const QString& batch : storedBatchNumbers(db)) {
        write(context.out, batch + u'\n');
    }
    return exit_status::Ok;
}

// Writes both rows of the survey by walking the column tables, which pair a name with a member
// pointer. A column added to those tables therefore appears in the text and in the JSON without a
// change here.
int runShow(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const QString batch = p.positionalArguments().first();
    const std::optional<ShownSurvey> survey = surveyOf(db, batch);
    if (!survey) {
        return unknownBatch(context, batch);
    }
    if (p.isSet(QStringLiteral("json"))) {
        QJsonObject header;
        for (const RowColumn<HeaderRow>& column : headerColumns()) {
            // QJsonObject keeps its keys sorted by name, so the JSON lists the fields
            // alphabetically, while the text form below follows the order of the column table.
            header.insert(QLatin1String(column.name), survey->header.*column.member);
        }
        QJsonObject summary;
        for (const RowColumn<SummaryRow>& column : summaryColumns()) {
            summary.insert(QLatin1String(column.name), survey->summary.*column.member);
        }
        const QJsonObject all{{QStringLiteral("Header"), header},
                              {QStringLiteral("Summary"), summary}};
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

int runFlow(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const QString batch = p.positionalArguments().first();
    const QString bins = p.value(QStringLiteral("bins"));
    // There is no default: without --bins the value is empty and is refused here, before the
    // survey is looked up or any table is rebuilt.
    if (bins != QLatin1String("15") && bins != QLatin1String("60")) {
        return complain(context, exit_status::Refused,
                        QStringLiteral("flow: --bins must be 15 or 60"));
    }
    const std::optional<ShownSurvey> survey = surveyOf(db, batch);
    if (!survey) {
        return unknownBatch(context, batch);
    }
    // Breakdown is rebuilt as the grid rebuilds it, then read back.
    if (bins == QLatin1String("15")) {
        buildQuarterHourTable(db, flowSpanOf(*survey));
    } else {
        buildHourTable(db, flowSpanOf(*survey));
    }
    // flowRows takes no batch number and reads what the Breakdown table holds, so it must follow
    // the rebuild above. It also means that this command writes to the database although it only
    // prints a table.
    return writeTable(flowRows(db), p.isSet(QStringLiteral("csv")), context);
}

int runVehicles(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const QString batch = p.positionalArguments().first();
    // The survey itself is not used; the lookup is there so that an unknown batch number is
    // refused with a message and not answered with a table.
    if (!surveyOf(db, batch)) {
        return unknownBatch(context, batch);
    }
    return writeTable(vehicleRows(db, batch), p.isSet(QStringLiteral("csv")), context);
}

// The sheets of a report's PDF: the pages' own (Letter) unless A4 is asked
// for; nothing for a name that is neither.
std::optional<std::optional<QPageSize>> paperNamed(const QString& name) {
    if (name.isEmpty() || name.compare(QLatin1String("letter"), Qt::CaseInsensitive) == 0) {
        // The two levels of optional mean different things. An outer value with nothing inside
        // says "a known name, keep the pages' own size"; returning nullopt here would instead be
        // read by runReport as an unknown paper name.
        return std::optional<QPageSize>();
    }
    if (name.compare(QLatin1String("a4"), Qt::CaseInsensitive) == 0) {
        return std::optional<QPageSize>(QPageSize(QPageSize::A4));
    }
    return std::nullopt;
}

// Checks kind, file name and paper before looking for the survey, and builds all pages in memory
// before the PDF is written. A refusal or a report that cannot be built therefore never touches
// the output file.
int runReport(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const QString batch = p.positionalArguments().first();
    const std::optional<ReportKind> chosen = reportKindNamed(p.value(QStringLiteral("kind")));
    if (!chosen) {
        return complain(context, exit_status::Refused,
                        QStringLiteral("report: --kind must be ") + batchKindChoice());
    }
    const ReportKind kind = *chosen;
    const QString pdf = p.value(QStringLiteral("pdf"));
    if (pdf.isEmpty()) {
        return complain(context, exit_status::Refused,
                        QStringLiteral("report: name the PDF file with --pdf"));
    }
    const std::optional<std::optional<QPageSize>> paper =
        paperNamed(p.value(QStringLiteral("paper")));
    if (!paper) {
        return complain(context, exit_status::Refused,
                        QStringLiteral("report: --paper must be letter or a4"));
    }
    const std::optional<ShownSurvey> survey = surveyOf(db, batch);
    if (!survey) {
        return unknownBatch(context, batch);
    }
    const PrinterMode mode =
        p.isSet(QStringLiteral("bw")) ? PrinterMode::BlackAndWhite : PrinterMode::Colour;
    PageBuilder vp;
    // The outcome tells apart a report this program does not have and one that produced no page.
    // Both are failures and not refusals, since the line itself was acceptable.
    const ReportBuild built =
        buildSurveyReport(vp, context.reports, db, *survey, kind, mode, QDate::currentDate());
    if (built == ReportBuild::NotInstalled) {
        return complain(
            context, exit_status::Failed,
            QStringLiteral("the %1 is not available in this program").arg(reportTitle(kind)));
    }
    if (built == ReportBuild::NothingBuilt) {
        return complain(context, exit_status::Failed,
                        QStringLiteral("the %1 built no page").arg(reportTitle(kind)));
    }
    // writePdf returns a value when it failed, holding the reason, and nothing when it succeeded,
    // so entering this branch means failure.
    if (const std::optional<QString> failed = writePdf(vp.document(), pdf, *paper)) {
        return complain(context, exit_status::Failed,
                        QStringLiteral("the report could not be written to %1: %2; a file of "
                                       "that name that was there before is left as it was")
                            .arg(QDir::toNativeSeparators(pdf), *failed));
    }
    // One arg call: a name holding "%1" is printed as it stands.
    write(context.out,
          QStringLiteral("%1: %2 page(s)\n")
              .arg(QDir::toNativeSeparators(pdf), QString::number(vp.document().pageCount())));
    return exit_status::Ok;
}

// Builds the table anew on each call; overview lists it in this order and runLine searches it by
// name. The names "copy", "where" and "init" are taken by runSetupCommand before this table is
// searched, so a row under one of them would not be reached.
QList<Command> commands() {
    const QString batchText = QStringLiteral("The survey's batch number, such as 062103-A.");
    const QCommandLineOption csv =
        flagOption(QStringLiteral("csv"), QStringLiteral("Writes comma-separated values."));
    return {
        {QStringLiteral("import"),
         QStringLiteral("FILE.svy... --location TEXT --direction TEXT --zone TEXT [--trailer A] "
                        "[--limit TEXT] [--mode MPH|KPH]"),
         QStringLiteral("Stores each raw download with its statistics, one after another, as "
                        "the import tab does."),
         -1,
         {valueOption(QStringLiteral("location"), QStringLiteral("Survey Location."),
                      QStringLiteral("TEXT")),
          valueOption(QStringLiteral("direction"), QStringLiteral("Direction of Travel."),
                      QStringLiteral("TEXT")),
          valueOption(QStringLiteral("zone"), QStringLiteral("Zone."), QStringLiteral("TEXT")),
          QCommandLineOption(QStringLiteral("trailer"),
                             QStringLiteral("Trailer ID, A to Z (default A)."), QStringLiteral("A"),
                             QStringLiteral("A")),
          valueOption(QStringLiteral("limit"),
                      QStringLiteral("Posted Speed Limit, in place of the header's."),
                      QStringLiteral("TEXT")),
          valueOption(QStringLiteral("mode"),
                      QStringLiteral("Radar Mode Setting (default: the mode last imported)."),
                      QStringLiteral("MPH|KPH"))},
         runImport},
        {QStringLiteral("list"),
         QString(),
         QStringLiteral("Lists the stored batch numbers, one a line."),
         0,
         {},
         runList},
        {QStringLiteral("show"),
         QStringLiteral("BATCH [--json]"),
         QStringLiteral("Shows the survey's Header and Summary fields by name."),
         1,
         {flagOption(QStringLiteral("json"), QStringLiteral("Writes JSON."))},
         runShow},
        {QStringLiteral("flow"),
         QStringLiteral("BATCH --bins 15|60 [--csv]"),
         QStringLiteral("Builds and writes the survey's traffic-flow table in 15-minute or "
                        "hour bins."),
         1,
         {valueOption(QStringLiteral("bins"), QStringLiteral("Minutes per bin: 15 or 60."),
                      QStringLiteral("15|60")),
          csv},
         runFlow},
        {QStringLiteral("vehicles"),
         QStringLiteral("BATCH [--csv]"),
         QStringLiteral("Writes the survey's vehicles: offset, direction, speed, time, date."),
         1,
         {csv},
         runVehicles},
        {QStringLiteral("report"),
         QStringLiteral("BATCH --kind %1 --pdf OUT.pdf [--bw] [--paper a4]")
             .arg(batchReportNames().join(u'|')),
         QStringLiteral("Files the survey's report as a PDF, the same pages the print preview "
                        "shows."),
         1,
         {valueOption(QStringLiteral("kind"), batchKindChoice() + u'.', QStringLiteral("KIND")),
          valueOption(QStringLiteral("pdf"), QStringLiteral("The PDF file to write."),
                      QStringLiteral("OUT.pdf")),
          flagOption(QStringLiteral("bw"), QStringLiteral("Laser (B&W) colours for the chart.")),
          valueOption(QStringLiteral("paper"),
                      QStringLiteral("letter (the default) or a4: on A4 the Letter pages are "
                                     "scaled to fit."),
                      QStringLiteral("PAPER"))},
         runReport},
        {QStringLiteral("stats"),
         QStringLiteral("BATCH [FILTERS] [--bins 1|2|5|10] [--json | --csv]"),
         QStringLiteral("Writes the survey's spot speed study: measured percentiles, pace, "
                        "shares over the limit, speed bins, hours and dates."),
         1, statsOptions(), runStats},
        {QStringLiteral("compare"),
         QStringLiteral("BATCH BATCH... [FILTERS] [--json | --pdf OUT.pdf]"),
         QStringLiteral("Compares spot speed studies, each later survey against the first, "
                        "with tests for the change."),
         kSeveralBatches, compareOptions(), runCompare},
    };
}

// ---------------------------------------------------------------- maintenance

// The commands of the database management dialog. They work on the file
// itself, so the runner does not open it for them.
struct FileCommand {
    QString name;
    QString description;
    std::function<int(const MaintainedFiles&, CommandContext&)> run;
};

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A refusal or failure of maintenance: one line, its status.
int maintenanceFailed(CommandContext& context, const StoreError& error) {
    // The pointer form of dynamic_cast gives null for any other StoreError and does not throw. A
    // refusal such as a damaged or busy file thus returns 1, and an operation that broke returns
    // 2.
    const auto* refused = dynamic_cast<const MaintenanceRefused*>(&error);
    return complain(context, refused ? exit_status::Refused : exit_status::Failed, error.message());
}

int runCheck(const MaintainedFiles& files, CommandContext& context) {
    const Inspection found = checkDatabase(files);
    // Damage is reported through complain, on the error output and with status 1, although the
    // check itself worked. A script can so tell a damaged database (1) from one that could not be
    // checked (2).
    if (!found.sound()) {
        return complain(
            context, exit_status::Refused,
            QStringLiteral("%1 is damaged: %2. \"%3 repair\" rebuilds what can be "
                           "rebuilt.")
                .arg(shown(files.database), found.damage.join(QLatin1String("; ")), kProgram));
    }
    write(context.out, QStringLiteral("%1: no damage found (%2)\n")
                           .arg(shown(files.database), describeRows(found.rows)));
    return exit_status::Ok;
}

int runBackup(const MaintainedFiles& files, CommandContext& context) {
    // A failure leaves by exception and is worded in runFileCommand, so reaching the next line
    // means the backup is complete. runRepair and runRestore work the same way.
    backupDatabase(files);
    write(context.out,
          QStringLiteral("Backup and compacting are complete. (%1)\n").arg(shown(files.backup)));
    return exit_status::Ok;
}

int runRepair(const MaintainedFiles& files, CommandContext& context) {
    QString report = repairReport(repairSurveys(files));
    // The report's CR LF line ends become plain line feeds for the terminal. Unlike complain, this
    // keeps the separate lines.
    report.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    write(context.out, report + u'\n');
    return exit_status::Ok;
}

int runRestore(const MaintainedFiles& files, CommandContext& context) {
    restoreBackup(files);
    write(context.out, QStringLiteral("%1 now holds the backup %2.\n")
                           .arg(shown(files.database), shown(files.backup)));
    return exit_status::Ok;
}

QList<FileCommand> fileCommands() {
    return {
        {QStringLiteral("check"),
         QStringLiteral("Checks the survey database for damage and changes nothing (status 1 "
                        "when damaged)."),
         runCheck},
        {QStringLiteral("backup"),
         QStringLiteral("Backs the survey database up beside it and compacts it, as \"Backup "
                        "Database\" does; refuses a damaged database."),
         runBackup},
        {QStringLiteral("repair"),
         QStringLiteral("Repairs the survey database, as \"Repair Database\" does, and tells "
                        "what it rebuilt and what it could not."),
         runRepair},
        {QStringLiteral("restore"),
         QStringLiteral("Puts the last backup in place of the survey database, as \"Restore "
                        "Backup Database\" does."),
         runRestore},
    };
}

// Checking, backup, repair and restore work on a survey database file; on
// the agency's server they are the server's own tools' work, as the Database
// Management dialog says there. A copy into a file is what a desk can make.
QString serverKeepsItsBackups(const QString& address) {
    // The address goes in only in its shown form, without a password. The place marker %1 stands
    // twice in the text and one arg call fills both.
    return QStringLiteral(
               "the surveys are kept on the database server %1. Its backups are kept by the "
               "server's own tools (pg_dump, the administrator's schedule), not by this program; "
               "%2 copy --from \"%1\" --to FILE.mdb copies every survey into a survey "
               "database file.")
        .arg(shownAddress(address), kProgram);
}

QString fileCommandHelp(const FileCommand& command, const QCommandLineParser& p) {
    return QStringLiteral("Usage: %1 %2 [--db PATH]\n").arg(kProgram, command.name) +
           p.helpText().section(u'\n', 1) +
           QStringLiteral(
               "\nWithout --db: vimbel.mdb, vimbel.bak and vimbel.emp in the data folder.\n"
               "With --db PATH: the backup is beside PATH under its name ending in .bak\n"
               "(/data/county.mdb: /data/county.bak).\n"
               "On the agency's server (--db postgresql://...) its own tools keep the backups;\n"
               "copy --from postgresql://... --to FILE.mdb copies its surveys into a file.\n"
               "Exit status: 0 done, 1 refused (damaged, in use, no backup, a server), 2 "
               "failed.\n");
}

// Parses the words after the command for check, backup, repair and restore. It answers --help
// before it looks at the other words, refuses server addresses before any file is named, and then
// gives the command the set of files to work on.
int runFileCommand(const FileCommand& command, const QStringList& rest, CommandContext& context) {
    QCommandLineParser p;
    p.setApplicationDescription(command.description);
    p.addOption(helpOption());
    p.addOption(QCommandLineOption(QStringLiteral("db"),
                                   QStringLiteral("The survey database (default: vimbel.mdb "
                                                  "in the data folder)."),
                                   QStringLiteral("PATH")));
    // parse, unlike process, returns false on an error and neither prints nor ends the program, so
    // the wording and the status stay with complain.
    if (!p.parse(QStringList{kProgram} + rest)) {
        return complain(context, exit_status::Refused,
                        command.name + QStringLiteral(": ") + p.errorText());
    }
    if (p.isSet(QStringLiteral("help"))) {
        write(context.out, fileCommandHelp(command, p));
        return exit_status::Ok;
    }
    if (!p.positionalArguments().isEmpty()) {
        return complain(context, exit_status::Refused,
                        command.name + QStringLiteral(": takes no arguments"));
    }
    if (isServerAddress(p.value(QStringLiteral("db")))) {
        return complain(context, exit_status::Refused,
                        command.name + QStringLiteral(": ") +
                            serverKeepsItsBackups(p.value(QStringLiteral("db"))));
    }
    try {
        // The files are worked out inside the try because finding the data folder can itself
        // throw, and such an error should end in the same one-line message.
        const MaintainedFiles files = p.isSet(QStringLiteral("db"))
                                          ? filesBeside(p.value(QStringLiteral("db")))
                                          : filesInFolder(dataFolderOf(context));
        return command.run(files, context);
    } catch (const StoreError& e) {
        return maintenanceFailed(context, e);
    } catch (const std::exception& e) {
        return complain(context, exit_status::Failed, QString::fromUtf8(e.what()));
    }
}

QString usageLine(const Command& command) {
    return QStringLiteral("Usage: %1 %2 %3")
        .arg(kProgram, command.name, command.synopsis)
        .trimmed();
}

QString overview() {
    QString text =
        QStringLiteral(
            "Usage: %1 [--db PATH] COMMAND ...\n\n"
            "Works on vimbel.mdb in the data folder (%1 where names it), or on --db PATH.\n\n"
            "Commands:\n")
            .arg(kProgram);
    for (const Command& command : commands()) {
        text +=
            QStringLiteral("  %1  %2\n").arg(command.name.leftJustified(9), command.description);
    }
    text += QStringLiteral("\nDatabase maintenance (as the Database Management buttons):\n");
    for (const FileCommand& command : fileCommands()) {
        text +=
            QStringLiteral("  %1  %2\n").arg(command.name.leftJustified(9), command.description);
    }
    text += downloadCommandsOverview();
    text += QStringLiteral(
        "\nSetting up:\n"
        "  where      Prints the data folder: where vimbel.mdb, its backups and the "
        "raw downloads are.\n"
        "  init       Makes a new empty survey database at --db PATH; never overwrites "
        "a file.\n"
        "             At --db postgresql://... makes the survey tables in the server's "
        "empty database.\n"
        "  copy       Copies the surveys of --from DB into --to DB (files or servers).\n"
        "  --version  Prints the program's version.\n");
    text += QStringLiteral(
                "\n%1 COMMAND --help tells more.\n"
                "Exit status: 0 done, 1 refused, 2 the data or the database failed.\n")
                .arg(kProgram);
    return text;
}

// Locked, full, read-only, damaged or a disk error, when it was one of those.
QString howItFailed(const StoreError& e, const QString& otherwise) {
    // Faults the operator can act on get their own words; any other gives the caller's phrase,
    // such as "could not be opened" or "failed". The result is put between the database's name and
    // the store's message.
    switch (e.fault()) {
        case StoreFault::Busy:
        case StoreFault::Full:
        case StoreFault::ReadOnly:
        case StoreFault::Damaged:
        case StoreFault::InputOutput:
        case StoreFault::ConnectionLost:
            return faultWords(e.fault());
        default:
            return otherwise;
    }
}

// Parses and checks the line completely before the database is opened. A wrong option, a wrong
// number of batch numbers or a request for help therefore needs no database, and "show --help"
// works without a batch number.
int runNamed(const Command& command, const QStringList& rest, CommandContext& context) {
    QCommandLineParser p;
    p.setApplicationDescription(command.description);
    p.addOption(helpOption());
    p.addOption(dbOption());
    for (const QCommandLineOption& option : command.options) {
        p.addOption(option);
    }
    if (command.batchArguments == 1) {
        p.addPositionalArgument(QStringLiteral("BATCH"), QStringLiteral("The survey's batch "
                                                                        "number, such as "
                                                                        "062103-A."));
    } else if (command.batchArguments == kSeveralBatches) {
        p.addPositionalArgument(QStringLiteral("BATCH"),
                                QStringLiteral("Two or more batch numbers, the first compared "
                                               "against."),
                                QStringLiteral("BATCH BATCH..."));
    } else if (command.batchArguments < 0) {
        p.addPositionalArgument(QStringLiteral("FILE.svy"), QStringLiteral("Raw downloads."),
                                QStringLiteral("FILE.svy..."));
    }
    if (!p.parse(QStringList{kProgram} + rest)) {
        return complain(context, exit_status::Refused,
                        command.name + QStringLiteral(": ") + p.errorText());
    }
    if (p.isSet(QStringLiteral("help"))) {
        // The parser's own first line names no command; ours does.
        write(context.out, usageLine(command) + u'\n' + p.helpText().section(u'\n', 1));
        return exit_status::Ok;
    }
    const qsizetype given = p.positionalArguments().size();
    // Here the value 2 means "two or more", not "exactly two", so it has to be tested before the
    // exact comparison. A negative value passes unchecked; runImport itself refuses a line without
    // files.
    if (command.batchArguments == kSeveralBatches) {
        if (given < 2) {
            return complain(context, exit_status::Refused,
                            command.name + QStringLiteral(": name two or more batch numbers"));
        }
    } else if (command.batchArguments >= 0 && given != command.batchArguments) {
        return complain(context, exit_status::Refused,
                        command.batchArguments == 0
                            ? command.name + QStringLiteral(": takes no arguments")
                            : command.name + QStringLiteral(": name one batch number"));
    }
    // Both are declared outside the try blocks: path so that the handlers can name the database,
    // db so that the connection made in the first block is still open for the command in the
    // second. It closes when this function returns.
    QString path;
    std::optional<Database> db;
    try {
        path = p.isSet(QStringLiteral("db")) ? p.value(QStringLiteral("db"))
                                             : databasePathIn(dataFolderOf(context));
        db.emplace(Database::open(path));
    } catch (const StoreError& e) {
        return complain(
            context, exit_status::Failed,
            QStringLiteral("the survey database %1 %2: %3")
                .arg(shownDatabase(path), howItFailed(e, QStringLiteral("could not be opened")),
                     e.message()));
    }
    try {
        // Apart from the opening so that a failure here reads "failed" and not "could not be
        // opened" when the fault has no words of its own.
        return command.run(p, *db, context);
    } catch (const StoreError& e) {
        return complain(
            context, exit_status::Failed,
            QStringLiteral("the survey database %1 %2: %3")
                .arg(shownDatabase(path), howItFailed(e, QStringLiteral("failed")), e.message()));
    } catch (const std::exception& e) {
        return complain(context, exit_status::Failed,
                        QStringLiteral("the survey database %1 failed: %2")
                            .arg(shownDatabase(path), QString::fromUtf8(e.what())));
    }
}

}  // namespace

QStringList batchReportNames() {
    // The help has always named the summary first, the others after it in
    // the table's order.
    QStringList names;
    for (const ReportKindRow& row : reportKinds()) {
        if (row.batchName != nullptr) {
            // The summary goes to position 0 and each other name to the end. Rows for percentile,
            // summary and comparison, in that order, give summary, percentile, comparison. Rows
            // without a batch name are left out, so --kind is not offered for them.
            names.insert(row.kind == ReportKind::ReportSummary ? 0 : names.size(),
                         QString::fromLatin1(row.batchName));
        }
    }
    return names;
}

// This and the next two functions give other source files access to helpers that the unnamed
// namespace keeps private to this one, so their output and messages take the same form.
int complainLine(CommandContext& context, int status, const QString& message) {
    return complain(context, status, message);
}

int writeWhole(CommandContext& context, const QByteArray& bytes) {
    return writeBytes(bytes, context);
}

QString textTableOf(const CsvTable& table) {
    return textTable(table);
}

namespace {

// Finds the first word that is neither an option nor the value of --db. For "--db a.mdb show
// 062103-A" it steps over words 0 and 1 and returns 2; "--db=a.mdb" is a single word and is
// skipped as an option. No other option is known here to take a value, so such options belong
// after the command. Returns -1 when there is no command.
qsizetype commandIndex(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--db")) {
            ++i;
        } else if (!argument.startsWith(u'-')) {
            return i;
        }
    }
    return -1;
}

}  // namespace

QString commandOf(const QStringList& arguments) {
    const qsizetype at = commandIndex(arguments);
    return at < 0 ? QString() : arguments[at];
}

namespace {

// "where": the folder of the database in use, the data folder or the one
// holding --db PATH.
int runWhere(const QCommandLineParser& p, CommandContext& context) {
    try {
        const QString db = p.value(QStringLiteral("db"));
        if (isServerAddress(db)) {
            // A server's surveys are in no folder of ours.
            write(context.out, shownAddress(db) + u'\n');
            return exit_status::Ok;
        }
        const QString folder =
            p.isSet(QStringLiteral("db")) ? QFileInfo(db).absolutePath() : dataFolderOf(context);
        write(context.out, QDir::toNativeSeparators(folder) + u'\n');
        return exit_status::Ok;
    } catch (const StoreError& e) {
        return complain(context, exit_status::Failed, e.message());
    }
}

// "init --db PATH": a new empty database for another office or a test run.
int runInit(const QCommandLineParser& p, CommandContext& context) {
    if (!p.isSet(QStringLiteral("db"))) {
        return complain(context, exit_status::Refused,
                        QStringLiteral("init: name the new database with --db PATH"));
    }
    const QString path = p.value(QStringLiteral("db"));
    if (isServerAddress(path)) {
        // The server's database itself is made by its administrator.
        try {
            createEmptyDatabase(path);
        } catch (const StoreError& e) {
            return complain(context, exit_status::Failed, QStringLiteral("init: ") + e.message());
        }
        write(context.out,
              QStringLiteral("Made the survey tables in %1\n").arg(shownAddress(path)));
        return exit_status::Ok;
    }
    // exists follows a symbolic link and says no when its target is missing. The second test
    // catches such a link, so the new database is not written through it to some other place.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        return complain(context, exit_status::Refused,
                        QStringLiteral("init: %1 exists already; it is left as it is")
                            .arg(QDir::toNativeSeparators(path)));
    }
    try {
        makeEmptySurveyDatabase(path, standardDataPlaces(context.appFolder).emptyCopies);
    } catch (const StoreError& e) {
        return complain(context, exit_status::Failed, QStringLiteral("init: ") + e.message());
    }
    write(
        context.out,
        QStringLiteral("Made the empty survey database %1\n").arg(QDir::toNativeSeparators(path)));
    return exit_status::Ok;
}

// "copy --from DB --to DB": the surveys of one database into another, either
// a file or a server; a destination file is made when missing.
int runCopy(const QStringList& rest, CommandContext& context) {
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Copies every survey from one survey database into another (a file or "
                       "the agency's server), skipping batch numbers the destination holds."));
    p.addOption(helpOption());
    p.addOption(QCommandLineOption(QStringLiteral("from"),
                                   QStringLiteral("The database the surveys come from."),
                                   QStringLiteral("DB")));
    p.addOption(QCommandLineOption(QStringLiteral("to"),
                                   QStringLiteral("The database they go to; a file that does "
                                                  "not exist yet is made."),
                                   QStringLiteral("DB")));
    if (!p.parse(QStringList{kProgram} + rest)) {
        return complain(context, exit_status::Refused, QStringLiteral("copy: ") + p.errorText());
    }
    if (p.isSet(QStringLiteral("help"))) {
        write(context.out, QStringLiteral("Usage: %1 copy --from DB --to DB\n").arg(kProgram) +
                               p.helpText().section(u'\n', 1));
        return exit_status::Ok;
    }
    // Both options are required and loose words are refused, so a database named without its
    // option is never taken for the source or the destination.
    if (!p.isSet(QStringLiteral("from")) || !p.isSet(QStringLiteral("to")) ||
        !p.positionalArguments().isEmpty()) {
        return complain(context, exit_status::Refused,
                        QStringLiteral("copy: name both databases, --from DB --to DB"));
    }
    const QString from = p.value(QStringLiteral("from"));
    const QString to = p.value(QStringLiteral("to"));
    SurveyCopyResult copied;
    try {
        // copySurveys receives both names as typed and does the opening itself, so an error on
        // either side arrives at the one handler below, which names both databases.
        copied = copySurveys(from, to);
    } catch (const StoreError& e) {
        return complain(context, exit_status::Failed,
                        QStringLiteral("copy from %1 to %2 %3: %4")
                            .arg(shownDatabase(from), shownDatabase(to),
                                 howItFailed(e, QStringLiteral("failed")), e.message()));
    }
    QString text = QStringLiteral("%1 survey(s) copied, %2 vehicle(s)\n")
                       .arg(copied.copied.size())
                       .arg(copied.vehicles);
    // Skipped batch numbers are listed one a line but do not change the status: copying the same
    // surveys a second time reports them all as skipped and still returns 0.
    for (const QString& batch : copied.skipped) {
        text += QStringLiteral("%1 skipped: already in %2\n").arg(batch, shownDatabase(to));
    }
    write(context.out, text);
    return exit_status::Ok;
}

// The commands that set a database up rather than work on one; nothing is
// opened before they run.
std::optional<int> runSetupCommand(const QString& name, const QStringList& rest,
                                   CommandContext& context) {
    if (name == QLatin1String("copy")) {
        return runCopy(rest, context);
    }
    // Gives a null pointer for a name that is not a setup command. The function then returns
    // nullopt, which tells runLine to go on searching, whereas any number it returns is final, a
    // refusal included.
    const auto run = name == QLatin1String("where")  ? runWhere
                     : name == QLatin1String("init") ? runInit
                                                     : nullptr;
    if (run == nullptr) {
        return std::nullopt;
    }
    QCommandLineParser p;
    p.addOption(helpOption());
    p.addOption(dbOption());
    if (!p.parse(QStringList{kProgram} + rest)) {
        return complain(context, exit_status::Refused, name + QStringLiteral(": ") + p.errorText());
    }
    if (p.isSet(QStringLiteral("help"))) {
        write(context.out, QStringLiteral("Usage: %1 %2 [--db PATH]\n").arg(kProgram, name) +
                               p.helpText().section(u'\n', 1));
        return exit_status::Ok;
    }
    if (!p.positionalArguments().isEmpty()) {
        return complain(context, exit_status::Refused,
                        name + QStringLiteral(": takes no arguments"));
    }
    return run(p, context);
}

// The line's own command: what runCommand runs once the line is known to
// name no database it cannot take.
int runLine(const QStringList& arguments, CommandContext& context) {
    // Compares the whole list, so --version counts only when it is the sole word of the line.
    if (arguments == QStringList{QStringLiteral("--version")}) {
        write(context.out, kProgram + QStringLiteral(" " VIMBEL_VERSION "\n"));
        return exit_status::Ok;
    }
    const QString name = commandOf(arguments);
    if (!name.isEmpty()) {
        QStringList rest = arguments;
        // Only the command word is removed. With "--db a.mdb list" the words "--db a.mdb" remain
        // and reach the command's own parser, so --db may stand before or after the command. The
        // index cannot be -1 here, because a name was found.
        rest.removeAt(commandIndex(arguments));
        if (const std::optional<int> status = runSetupCommand(name, rest, context)) {
            return *status;
        }
    }
    if (name.isEmpty()) {
        // Reached only without a command word; after one, --help stays among the remaining words
        // and the command's own parser answers it.
        if (arguments.contains(QStringLiteral("--help")) ||
            arguments.contains(QStringLiteral("-h"))) {
            write(context.out, overview());
            return exit_status::Ok;
        }
        return complain(context, exit_status::Refused,
                        QStringLiteral("name a command; %1 --help lists them").arg(kProgram));
    }
    for (const Command& command : commands()) {
        if (command.name == name) {
            QStringList rest = arguments;
            rest.removeAt(commandIndex(arguments));
            return runNamed(command, rest, context);
        }
    }
    for (const FileCommand& command : fileCommands()) {
        if (command.name == name) {
            QStringList rest = arguments;
            rest.removeAt(commandIndex(arguments));
            return runFileCommand(command, rest, context);
        }
    }
    // Asked last, so a setup, database or maintenance command of the same name comes first. These
    // commands get the unparsed words and no opened database.
    if (isDownloadCommand(name)) {
        QStringList rest = arguments;
        rest.removeAt(commandIndex(arguments));
        return runDownloadCommand(name, rest, context);
    }
    return complain(
        context, exit_status::Refused,
        QStringLiteral("unknown command \"%1\"; %2 --help lists them").arg(name, kProgram));
}

// Why a line is refused before anything is opened or written: a database it
// names (--db; for copy, --from and --to) that is not a file or a server
// address without a password, or any other word of it carrying a password.
// No message further on can then repeat a password.
std::optional<QString> refusedWords(const QStringList& arguments) {
    // Only the options that name a database get the full address test. For other words it is
    // enough that they carry no password, since a location or a batch number is not an address.
    QStringList databaseOptions{QStringLiteral("--db")};
    if (commandOf(arguments) == QLatin1String("copy")) {
        databaseOptions << QStringLiteral("--from") << QStringLiteral("--to");
    }
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        // --db=ADDRESS, or another option's value written the same way.
        const bool joined = word.startsWith(u'-') && word.contains(u'=');
        const QString value = joined ? word.section(u'=', 1) : word;
        std::optional<QString> why;
        if (databaseOptions.contains(word) && i + 1 < arguments.size()) {
            // Moves on to the option's value and past it, so that the value is not judged a second
            // time as a loose word. A --db that ends the line has no value to test and is left to
            // the parser to complain about.
            why = addressRefusal(arguments[++i]);
        } else if (joined && databaseOptions.contains(word.section(u'=', 0, 0))) {
            why = addressRefusal(value);
        } else if (addressHoldsPassword(value)) {
            why = passwordInAddressMessage(value);
        }
        if (why) {
            return why;
        }
    }
    return std::nullopt;
}

// Standard output as every command writes to it: passed on as it comes, and
// the first write that did not get there (a full disk, a reader gone) kept,
// so that one rule after the command tells it, whichever command it was.
class WatchedOutput final : public QIODevice {
  public:
    explicit WatchedOutput(QIODevice& target) : target_(target) {
        // Unbuffered, so that each write reaches writeData at once and its result is known; the
        // device would otherwise hold text back. The target is kept by reference and must outlive
        // this object.
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

    // Why not everything written got there, the last of it the C library
    // still held included; nothing when all of it did.
    std::optional<QString> failure() {
        // Only a file device has a buffer to flush, so for any other target the cast gives null
        // and the writes alone decide. After an earlier failure no flush is tried, which keeps the
        // first reason.
        auto* file = qobject_cast<QFileDevice*>(&target_);
        if (!failed_ && file != nullptr && !file->flush()) {
            fail(file->errorString());
        }
        // A returned value means failure even when its text is empty, because a device may give no
        // reason. That is why failed_ is kept apart from problem_.
        return failed_ ? std::optional<QString>(problem_) : std::nullopt;
    }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Offers the bytes until the target has them all. After the first failure, here or in an
    // earlier call, it returns -1 without touching the target again, so nothing is written after a
    // gap.
    qint64 writeData(const char* data, qint64 size) override {
        for (qint64 done = 0; !failed_ && done < size;) {
            const qint64 written = target_.write(data + done, size - done);
            if (written <= 0) {
                fail(target_.errorString());
            }
            // A failed write may have returned -1, which must not move the position back. The loop
            // then ends through failed_.
            done += std::max<qint64>(written, 0);
        }
        return failed_ ? -1 : size;
    }

  private:
    void fail(const QString& why) {
        failed_ = true;
        problem_ = why;
    }

    QIODevice& target_;
    bool failed_ = false;
    QString problem_;
};

// The command a message about its output names: the command word, or the
// program's own --version or --help.
QString whatRan(const QStringList& arguments) {
    const QString name = commandOf(arguments);
    if (!name.isEmpty()) {
        return name;
    }
    // Without a command only --version and the general help write to the output, so whatever is
    // not --version, including the short -h, is named --help.
    return arguments.contains(QStringLiteral("--version")) ? QStringLiteral("--version")
                                                           : QStringLiteral("--help");
}

}  // namespace

// One rule for every command: what it wrote is flushed and checked once it
// has run, and output that did not all get there (standard output to a full
// disk, say) is a failure, told in one line.
int runCommand(const QStringList& arguments, CommandContext& context) {
    // Comes before the output is wrapped and the line is run, so a refused line opens and writes
    // nothing apart from its complaint.
    if (const std::optional<QString> why = refusedWords(arguments)) {
        return complain(context, exit_status::Refused, *why);
    }
    WatchedOutput out(context.out);
    // The command gets the same context with only the output exchanged. Complaints still go
    // straight to context.err and can be read when standard output is lost.
    CommandContext watched{context.appFolder, out, context.err, context.reports,
                           context.findDataFolder};
    const int status = runLine(arguments, watched);
    // Has to follow runLine, since it flushes what the command left in the buffer; an error such
    // as a full disk may show only then.
    const std::optional<QString> lost = out.failure();
    if (!lost) {
        return status;
    }
    QString message = QStringLiteral("%1: the output could not be written whole to standard output")
                          .arg(whatRan(arguments));
    if (!lost->isEmpty()) {
        message += QStringLiteral(": ") + *lost;
    }
    // Replaces whatever status the command returned, so even a command that did its work ends as
    // failed when its output was cut short. The work itself, such as a stored import, is not
    // undone.
    return complain(context, exit_status::Failed, message);
}

}  // namespace vimbel
