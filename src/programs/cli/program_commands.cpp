/*
 * Answers two questions from the database: how one site's surveys developed, and what a period's
 * surveys add up to. runHistory and runProgram follow the same path: they check the line, compute
 * the figures, build one tidy table and hand it on in the form asked for. JSON, CSV and text are
 * made here from that table, while PDF and workbook go through deliverPdf and deliverWorkbook,
 * which know both a file name and standard output. Wrong lines are told before the database is
 * read, and refusals met while computing become one line with a status.
 */
#include "cli/program_commands.h"

#include "pages/page_builder.h"
#include "pages/page_renderer.h"
#include "reports/report_program_summary.h"
#include "reports/report_site_history.h"
#include "sites/site_figures.h"
#include "sites/site_tables.h"
#include "stats/spot_tables.h"
#include "stats/tidy_output.h"
#include "workbook/site_workbooks.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace vimbel {

namespace {

// The value name is what makes the parser take a word after the option. An option made by
// flagOption has none, so it can just be set or not.
QCommandLineOption valueOption(const QString& name, const QString& text, const QString& value) {
    return QCommandLineOption(name, text, value);
}

QCommandLineOption flagOption(const QString& name, const QString& text) {
    return QCommandLineOption(name, text);
}

// Both commands share this list. The parser would accept several of these together; outputOf is
// what holds the line to one of them.
QList<QCommandLineOption> outputOptions() {
    return {flagOption(QStringLiteral("json"), QStringLiteral("JSON: numbers as numbers, ISO dates.")),
            flagOption(QStringLiteral("csv"), QStringLiteral("CSV: one row per survey.")),
            flagOption(QStringLiteral("bom"),
                       QStringLiteral("With --csv: a UTF-8 byte-order mark first, for spreadsheets "
                                      "that want one.")),
            valueOption(QStringLiteral("pdf"),
                        QStringLiteral("The PDF file to write; - writes it to standard output."),
                        QStringLiteral("OUT.pdf")),
            valueOption(QStringLiteral("xlsx"),
                        QStringLiteral("The Excel workbook to write; - writes it to standard "
                                       "output."),
                        QStringLiteral("OUT.xlsx"))};
}

// The message follows "history: " or "program: ", so its first letter is lowered; this lets the
// sentences carried by exceptions be used as they are. The empty test guards the access to why[0].
// Callers pass Usage when the line itself is wrong and leave the default when a value on it is
// refused.
int refusedLine(CommandContext& context, const QString& command, QString why,
                int status = exit_status::Refused) {
    if (!why.isEmpty()) {
        why[0] = why[0].toLower();
    }
    return complain(context, status, command + QStringLiteral(": ") + why);
}

// The one output asked for: text when none; nothing (after its line) for
// two of them or a file option without its name.
enum class Output { Text, Json, Csv, Pdf, Xlsx };
// An empty result means the complaint has already been printed and status holds what the command
// must return; status is left alone otherwise. A caller must therefore return at once and not
// complain again.
std::optional<Output> outputOf(const QCommandLineParser& p, CommandContext& context,
                               const QString& command, int& status) {
    std::vector<Output> asked;
    if (p.isSet(QStringLiteral("json"))) {
        asked.push_back(Output::Json);
    }
    if (p.isSet(QStringLiteral("csv"))) {
        asked.push_back(Output::Csv);
    }
    for (const auto& [name, kind] : {std::pair{QStringLiteral("pdf"), Output::Pdf},
                                     std::pair{QStringLiteral("xlsx"), Output::Xlsx}}) {
        if (p.isSet(name)) {
            // This is met before the count below, so --json --pdf "" is told as a missing file
            // name, not as two outputs.
            if (p.value(name).isEmpty()) {
                status = refusedLine(context, command,
                                     QStringLiteral("name the file with --%1").arg(name));
                return std::nullopt;
            }
            asked.push_back(kind);
        }
    }
    if (asked.size() > 1) {
        status = refusedLine(context, command,
                             QStringLiteral("give one of --json, --csv, --pdf and --xlsx"),
                             exit_status::Usage);
        return std::nullopt;
    }
    return asked.empty() ? Output::Text : asked.front();
}

std::optional<QDate> isoDate(const QString& text) {
    const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate);
    // Qt's ISO reading of a date lets text follow the day, so the length is tested too: 2024-06-30
    // passes, 2024-06-30T08:00 does not. Blanks around the date are trimmed and do no harm.
    if (!date.isValid() || text.trimmed().size() != 10) {
        return std::nullopt;
    }
    return date;
}

// A figure that is missing becomes null, so a reader can tell it from a measured 0 and still finds
// the key.
QJsonValue optionalJson(const std::optional<double>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonArray rowsJson(const TidyTable& table) {
    QJsonArray rows;
    for (const std::vector<TidyCell>& cells : table.rows) {
        QJsonObject row;
        // Cells are matched to column names by position, and the loop stops at the shorter of the
        // two, so a cell without a heading is left out. QJsonObject sorts its keys, so the table's
        // column order does not show in the JSON; the order of the rows does.
        for (size_t i = 0; i < cells.size() && i < size_t(table.header.size()); ++i) {
            row.insert(table.header[qsizetype(i)], tidyCellJson(cells[i]));
        }
        rows.append(row);
    }
    return rows;
}

// Text output needs each cell as a string, while JSON keeps numbers as numbers; this is where the
// two forms of the same table part. Rows and columns stay in their order.
CsvTable textTable(const TidyTable& table) {
    CsvTable out;
    out.header = table.header;
    for (const std::vector<TidyCell>& cells : table.rows) {
        QStringList row;
        for (const TidyCell& cell : cells) {
            row << QString::fromUtf8(tidyCellText(cell));
        }
        out.rows.push_back(row);
    }
    return out;
}

QJsonObject siteJson(const Site& site) {
    QJsonObject o;
    o.insert(QStringLiteral("name"), site.name);
    o.insert(QStringLiteral("street"), site.street);
    o.insert(QStringLiteral("cross_street"), site.crossStreet);
    o.insert(QStringLiteral("direction"), site.direction);
    o.insert(QStringLiteral("latitude"), optionalJson(site.latitude));
    o.insert(QStringLiteral("longitude"), optionalJson(site.longitude));
    o.insert(QStringLiteral("posted_limit"), site.postedLimit ? QJsonValue(double(*site.postedLimit))
                                                              : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("note"), site.note);
    return o;
}

QJsonValue testJson(const std::optional<SignificanceTest>& test) {
    // Null says that no test was made, which is something else than a test whose result is not
    // significant.
    if (!test) {
        return QJsonValue::Null;
    }
    return QJsonObject{{QStringLiteral("statistic"), test->statistic},
                       {QStringLiteral("p_value"), test->pValue},
                       {QStringLiteral("significant"), test->significant}};
}

// A comparison as the history's JSON holds it.
QJsonObject comparisonJson(const SpotComparison& c, const QString& kind,
                           const std::optional<QDate>& treatment) {
    QJsonObject o;
    o.insert(QStringLiteral("kind"), kind);
    // The date is null for a comparison of first and latest, since runHistory reads a treatment
    // date just for the other kind.
    o.insert(QStringLiteral("treatment_date"), treatment ? QJsonValue(treatment->toString(Qt::ISODate))
                                                         : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("limit"), double(c.limit));
    o.insert(QStringLiteral("limit_given"), c.limitGiven);
    o.insert(QStringLiteral("limit_text"), comparisonLimitText(c));
    o.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(c.warnings));
    QJsonArray studies;
    for (size_t i = 0; i < c.studies.size(); ++i) {
        const SpotSpeedStudy& s = c.studies[i];
        // A study without overall figures still gets its entry: 0 vehicles, and null for mean and
        // 85th percentile rather than a speed of 0.
        QJsonObject study{{QStringLiteral("batch"), s.batchNumber},
                          {QStringLiteral("unit"), s.unit},
                          {QStringLiteral("vehicles"), double(s.all ? s.all->count : 0)}};
        study.insert(QStringLiteral("mean_speed"),
                     s.all ? QJsonValue(s.all->mean) : QJsonValue(QJsonValue::Null));
        study.insert(QStringLiteral("p85_speed"),
                     s.all ? QJsonValue(s.all->p85) : QJsonValue(QJsonValue::Null));
        // The over-limit counts stand in a list of their own, matched to the studies by index. A
        // study past that list's end goes without the two keys, so here a reader must expect them
        // to be absent, not null.
        if (i < c.overLimit.size()) {
            study.insert(QStringLiteral("over_limit"), double(c.overLimit[i].count));
            study.insert(QStringLiteral("over_limit_percent"), c.overLimit[i].percent);
        }
        studies.append(study);
    }
    o.insert(QStringLiteral("studies"), studies);
    QJsonArray changes;
    for (const StudyChange& change : c.changes) {
        QJsonObject ch{{QStringLiteral("batch"), change.batchNumber},
                       {QStringLiteral("mean_change"), change.meanChange},
                       {QStringLiteral("p85_change"), change.p85Change},
                       {QStringLiteral("over_limit_change"), change.overLimitChange},
                       {QStringLiteral("mean_test"), testJson(change.meanTest)},
                       {QStringLiteral("over_limit_test"), testJson(change.overLimitTest)}};
        // The 85th percentile's test sits inside a further optional value, so that one is opened
        // before testJson is called on what it holds.
        ch.insert(QStringLiteral("p85_test"), change.p85Test ? testJson(change.p85Test->test)
                                                             : QJsonValue(QJsonValue::Null));
        changes.append(ch);
    }
    o.insert(QStringLiteral("changes"), changes);
    return o;
}

QByteArray jsonBytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray csvBytes(const TidyTable& table, bool bom) {
    QByteArray bytes;
    // The writer hands over its output in pieces. They are gathered in memory, where the callback
    // has no failed write to report and returns true, and the caller then sends the whole with one
    // writeWhole.
    writeTidyCsv(table,
                 [&bytes](QByteArrayView piece) {
                     bytes.append(piece);
                     return true;
                 },
                 bom);
    return bytes;
}

// The pages as a PDF, made whole before it takes the name (or goes to
// standard output for "-"), and a line saying so.
int deliverPdf(CommandContext& context, const PageBuilder& vp, const QString& pdf,
               const QString& command) {
    // A failed layout or an empty document ends here, before the target name is touched, so an
    // older PDF of that name stays.
    if (vp.documentFailed() || vp.pageCount() == 0) {
        return complain(context, exit_status::Failed,
                        command + QStringLiteral(": the pages could not be laid out"));
    }
    const Document& document = vp.document();
    if (isStandardStream(pdf)) {
        // For standard output the PDF is made as a file in a temporary folder and then copied out.
        // The folder is removed when this object goes, so the bytes must be read before the
        // return. The file object is declared after it and is therefore destroyed, and closed,
        // first; an open file could keep the folder from being removed on Windows.
        QTemporaryDir folder;
        const QString made = folder.filePath(QStringLiteral("pages.pdf"));
        // A folder that could not be made is put into the same kind of result as a failed PDF, so
        // the one test below tells both, as well as a file that will not open.
        Outcome written = folder.isValid() ? writePdf(document, made, std::nullopt)
                                           : Outcome::refused(folder.errorString());
        QFile file(made);
        if (written.ok && !file.open(QIODevice::ReadOnly)) {
            written = Outcome::refused(file.errorString());
        }
        if (!written.ok) {
            return complain(context, exit_status::Failed,
                            command + QStringLiteral(": the PDF could not be made for standard "
                                                     "output: ") +
                                written.why);
        }
        // The page count is not printed in this branch, as it would be mixed into the PDF's bytes.
        return writeWhole(context, file.readAll());
    }
    if (const Outcome written = writePdf(document, pdf, std::nullopt); !written.ok) {
        return complain(context, exit_status::Failed,
                        command + QStringLiteral(": the PDF could not be written to %1: %2; a "
                                                 "file of that name that was there before is "
                                                 "left as it was")
                                      .arg(QDir::toNativeSeparators(pdf), written.why));
    }
    // Name and count go into one arg call, so a percent sign with a digit in the file name is not
    // taken for a place to fill.
    return writeWhole(context,
                      QStringLiteral("%1: %2 page(s)\n")
                          .arg(QDir::toNativeSeparators(pdf), QString::number(document.pageCount()))
                          .toUtf8());
}

// The writer is called with two different types, a ByteSink for standard output and a QString for
// a file. A template lets the callers pass one generic lambda that picks the matching overload; a
// std::function would fix a single parameter type. The number called rows is used for the closing
// line alone.
template <typename Writer>
int deliverWorkbook(CommandContext& context, const QString& xlsx, const QString& command,
                    const Writer& write, qint64 rows) {
    if (isStandardStream(xlsx)) {
        // Fewer bytes taken than offered counts as a failed write, so a closed pipe ends in the
        // complaint below and not in a success.
        const Outcome written = write(ByteSink([&context](QByteArrayView bytes) {
            return context.out.write(bytes.data(), bytes.size()) == bytes.size();
        }));
        if (!written.ok) {
            return complain(context, exit_status::Failed,
                            command + QStringLiteral(": the workbook could not be made for "
                                                     "standard output: ") +
                                written.why);
        }
        // Standard output holds the workbook itself, so success is told by the status alone.
        return exit_status::Ok;
    }
    if (const Outcome written = write(xlsx); !written.ok) {
        return complain(context, exit_status::Failed,
                        command + QStringLiteral(": the workbook could not be written to %1: %2; "
                                                 "a file of that name that was there before is "
                                                 "left as it was")
                                      .arg(QDir::toNativeSeparators(xlsx), written.why));
    }
    return writeWhole(context, QStringLiteral("%1: %2 survey(s)\n")
                                   .arg(QDir::toNativeSeparators(xlsx), QString::number(rows))
                                   .toUtf8());
}

QString comparisonText(const SpotComparison& c, const QString& title) {
    QString text = u'\n' + title + u'\n';
    QStringList batches;
    for (const SpotSpeedStudy& s : c.studies) {
        batches << s.batchNumber;
    }
    // The first study is the one the others are measured against: studies A, B and C give "B, C
    // against A". Both mid and value accept a list that is too short and give back something empty
    // instead of failing.
    text += QStringLiteral("%1 against %2\n").arg(batches.mid(1).join(QStringLiteral(", ")),
                                                  batches.value(0));
    text += comparisonLimitText(c) + u'\n';
    for (const QString& warning : c.warnings) {
        text += QStringLiteral("Warning: ") + warning + u'\n';
    }
    return text + u'\n' + textTableOf(comparisonTable(c));
}

}  // namespace

// The parser takes any word after --compare and --treatment; runHistory checks the fixed word and
// the date.
QList<QCommandLineOption> historyOptions() {
    return outputOptions() +
           QList<QCommandLineOption>{
               valueOption(QStringLiteral("compare"),
                           QStringLiteral("first-latest: the first survey against the latest."),
                           QStringLiteral("first-latest")),
               valueOption(QStringLiteral("treatment"),
                           QStringLiteral("The latest survey over before DATE (YYYY-MM-DD) "
                                          "against the first from it on."),
                           QStringLiteral("DATE"))};
}

// The parser does not demand --from and --to, though the command cannot do without them;
// runProgram tells when one is missing. The option --site may come several times, so it is read
// with values and not with value.
QList<QCommandLineOption> programOptions() {
    return QList<QCommandLineOption>{
               valueOption(QStringLiteral("from"),
                           QStringLiteral("The period's first day (YYYY-MM-DD)."),
                           QStringLiteral("DATE")),
               valueOption(QStringLiteral("to"),
                           QStringLiteral("The period's last day (YYYY-MM-DD)."),
                           QStringLiteral("DATE")),
               valueOption(QStringLiteral("site"),
                           QStringLiteral("Only the surveys at this site; may be given again. "
                                          "Every survey when none is given."),
                           QStringLiteral("NAME"))} +
           outputOptions() +
           QList<QCommandLineOption>{flagOption(
               QStringLiteral("site-pages"),
               QStringLiteral("With --pdf: each site's history on pages of its own after the "
                              "summary."))};
}

int runHistory(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const QString command = QStringLiteral("history");
    const QStringList words = p.positionalArguments();
    // A site name with spaces that was not quoted arrives as several words, which is why the
    // message for more than one speaks of quotes.
    if (words.size() != 1) {
        return refusedLine(context, command,
                           words.isEmpty() ? QStringLiteral("name the site")
                                           : QStringLiteral("name one site (quote a name with "
                                                            "spaces)"),
                           exit_status::Usage);
    }
    int status = exit_status::Ok;
    const std::optional<Output> output = outputOf(p, context, command, status);
    if (!output) {
        return status;
    }
    const bool first = p.isSet(QStringLiteral("compare"));
    const bool treated = p.isSet(QStringLiteral("treatment"));
    if (first && p.value(QStringLiteral("compare")) != QLatin1String("first-latest")) {
        return refusedLine(context, command, QStringLiteral("--compare takes first-latest"),
                           exit_status::Usage);
    }
    if (first && treated) {
        return refusedLine(context, command,
                           QStringLiteral("give --compare first-latest or --treatment, not both"),
                           exit_status::Usage);
    }
    // The CSV and workbook branches below pass on the history alone. Without this refusal a
    // comparison asked for would be computed and then dropped without a word.
    if ((first || treated) && (*output == Output::Csv || *output == Output::Xlsx)) {
        return refusedLine(context, command,
                           QStringLiteral("a comparison is shown as text, --json or --pdf"),
                           exit_status::Usage);
    }
    std::optional<QDate> treatment;
    if (treated) {
        // A treatment that is not a date stops here, so from this point an empty treatment means
        // the option was not given.
        treatment = isoDate(p.value(QStringLiteral("treatment")));
        if (!treatment) {
            return refusedLine(context, command,
                               QStringLiteral("--treatment must be a date as 2024-06-30"));
        }
    }
    SiteHistory history;
    std::optional<SpotComparison> comparison;
    QString title;
    try {
        // The history comes first because both comparisons are made from it. A site that is
        // refused and a comparison that is refused throw different types, and both end as one line
        // with the status of a refusal. With neither option, comparison stays empty and so does
        // the title.
        history = computeSiteHistory(db, words.front());
        if (first) {
            title = QStringLiteral("Compare First and Latest");
            comparison = compareFirstAndLatest(db, history);
        } else if (treatment) {
            title = QStringLiteral("Compare Before and After");
            comparison = compareBeforeAndAfter(db, history, *treatment);
        }
    } catch (const SiteRefused& e) {
        return refusedLine(context, command, e.message());
    } catch (const StudyRefused& e) {
        return refusedLine(context, command, e.message());
    }
    // JSON, CSV and text all draw on this one table, so a column added to it appears in the three
    // of them.
    const TidyTable table = siteHistoryTable(history);
    switch (*output) {
    case Output::Json: {
        QJsonObject o;
        o.insert(QStringLiteral("site"), siteJson(history.site));
        o.insert(QStringLiteral("surveys"), rowsJson(table));
        if (comparison) {
            // The two options exclude each other by now, so a comparison that was not first-latest
            // must be before-after.
            o.insert(QStringLiteral("comparison"),
                     comparisonJson(*comparison,
                                    first ? QStringLiteral("first-latest")
                                          : QStringLiteral("before-after"),
                                    treatment));
        }
        return writeWhole(context, jsonBytes(o));
    }
    case Output::Csv:
        return writeWhole(context, csvBytes(table, p.isSet(QStringLiteral("bom"))));
    case Output::Pdf: {
        PageBuilder vp;
        // The document gets a pointer into the local comparison, or null when none was asked for,
        // so the comparison has to outlive this call.
        writeSiteHistoryDocument(vp, history,
                                 {title, comparison ? &*comparison : nullptr},
                                 QDate::currentDate());
        return deliverPdf(context, vp, p.value(QStringLiteral("pdf")), command);
    }
    case Output::Xlsx:
        return deliverWorkbook(
            context, p.value(QStringLiteral("xlsx")), command,
            [&history](const auto& target) { return writeSiteHistoryWorkbook(history, target); },
            qint64(history.surveys.size()));
    // Text is the one case that leaves the switch; the others return from inside it, so what
    // follows serves text alone.
    case Output::Text:
        break;
    }
    QString text = QStringLiteral("Site: %1\n%2 survey(s)\n\n")
                       .arg(history.site.name)
                       .arg(history.surveys.size());
    // A site without surveys shows its name and "0 survey(s)" and no table heading above nothing.
    if (!history.surveys.empty()) {
        text += textTableOf(textTable(table));
    }
    if (comparison) {
        text += comparisonText(*comparison, title);
    }
    return writeWhole(context, text.toUtf8());
}

int runProgram(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const QString command = QStringLiteral("program");
    if (!p.positionalArguments().isEmpty()) {
        return refusedLine(context, command, QStringLiteral("takes no arguments"),
                           exit_status::Usage);
    }
    ProgramRequest request;
    // Each option name is paired with the address of the field it fills, so the checks are written
    // once and the date goes straight into the request. With both missing or both wrong, --from is
    // met first and one line is printed.
    for (const auto& [name, date] : {std::pair{QStringLiteral("from"), &request.from},
                                     std::pair{QStringLiteral("to"), &request.to}}) {
        if (!p.isSet(name)) {
            return refusedLine(context, command,
                               QStringLiteral("give the period with --from DATE --to DATE"),
                               exit_status::Usage);
        }
        const std::optional<QDate> read = isoDate(p.value(name));
        if (!read) {
            return refusedLine(context, command,
                               QStringLiteral("--%1 must be a date as 2024-06-30").arg(name));
        }
        *date = *read;
    }
    // Equal dates pass and give a period of one day. From 2024-07-01 to 2024-06-30 is refused;
    // both dates can be read, so the status is a refusal and not a wrong line.
    if (request.from > request.to) {
        return refusedLine(context, command,
                           QStringLiteral("--from %1 is after --to %2")
                               .arg(request.from.toString(Qt::ISODate),
                                    request.to.toString(Qt::ISODate)));
    }
    // Without --site this list is empty, which the option's help describes as every survey.
    request.sites = p.values(QStringLiteral("site"));
    int status = exit_status::Ok;
    const std::optional<Output> output = outputOf(p, context, command, status);
    if (!output) {
        return status;
    }
    // This has to wait for outputOf, since the check needs to know that the output is a PDF.
    if (p.isSet(QStringLiteral("site-pages")) && *output != Output::Pdf) {
        return refusedLine(context, command, QStringLiteral("--site-pages goes with --pdf"),
                           exit_status::Usage);
    }
    ProgramSummary summary;
    std::vector<SiteHistory> sitePages;
    try {
        summary = computeProgramSummary(db, request);
        if (p.isSet(QStringLiteral("site-pages"))) {
            QStringList sites;
            // The sites come from the surveys in the summary and not from the --site list, so a
            // site asked for that has no survey there gets no pages. Surveys without a site are
            // passed over, and each name is taken once: Oak, Elm, none, Oak gives Elm, Oak after
            // the sort.
            for (const SurveyFigures& f : summary.surveys) {
                if (!f.site.isEmpty() && !sites.contains(f.site)) {
                    sites << f.site;
                }
            }
            sites.sort(Qt::CaseInsensitive);
            for (const QString& site : sites) {
                // This call is given the site but not the period, so it is not the place where
                // --from and --to could narrow a site's pages.
                sitePages.push_back(computeSiteHistory(db, site));
            }
        }
    } catch (const SiteRefused& e) {
        return refusedLine(context, command, e.message());
    }
    const TidyTable table = programSummaryTable(summary);
    switch (*output) {
    case Output::Json: {
        QJsonObject o;
        o.insert(QStringLiteral("from"), request.from.toString(Qt::ISODate));
        o.insert(QStringLiteral("to"), request.to.toString(Qt::ISODate));
        o.insert(QStringLiteral("sites_asked"), QJsonArray::fromStringList(request.sites));
        // The totals are written as one object, not as a list: rowsJson makes an array and first
        // takes its row out.
        o.insert(QStringLiteral("totals"), rowsJson(programTotalsTable(summary)).first());
        o.insert(QStringLiteral("surveys"), rowsJson(table));
        return writeWhole(context, jsonBytes(o));
    }
    case Output::Csv:
        return writeWhole(context, csvBytes(table, p.isSet(QStringLiteral("bom"))));
    case Output::Pdf: {
        PageBuilder vp;
        // The list of histories is empty unless --site-pages was given, so the same call serves
        // the summary with and without them.
        writeProgramSummaryDocument(vp, summary, sitePages, QDate::currentDate());
        return deliverPdf(context, vp, p.value(QStringLiteral("pdf")), command);
    }
    case Output::Xlsx:
        return deliverWorkbook(
            context, p.value(QStringLiteral("xlsx")), command,
            [&summary](const auto& target) { return writeProgramWorkbook(summary, target); },
            qint64(summary.surveys.size()));
    case Output::Text:
        break;
    }
    QString text = QStringLiteral("Program Summary, %1 to %2\n")
                       .arg(request.from.toString(Qt::ISODate), request.to.toString(Qt::ISODate));
    // The share is an optional figure, and its absence is put into words instead of being shown as
    // 0. The inner arg belongs to the literal beside it, not to the joined string: 12.34 percent
    // and 30 vehicles give "12.3 % (30 vehicles)". That text is filled in last, so its own percent
    // sign meets no later arg.
    text += QStringLiteral("Sites: %1\nSurveys: %2\nVehicles: %3\nShare over the limit: %4\n\n")
                .arg(summary.siteCount)
                .arg(summary.surveys.size())
                .arg(summary.vehicles)
                .arg(summary.overLimitPercent
                         ? QString::number(*summary.overLimitPercent, 'f', 1) +
                               QStringLiteral(" % (%1 vehicles)").arg(summary.overLimit)
                         : QStringLiteral("no vehicle counted"));
    // A period without surveys still prints its dates and counts, and leaves the table out.
    if (!summary.surveys.empty()) {
        text += textTableOf(textTable(table));
    }
    return writeWhole(context, text.toUtf8());
}

}  // namespace vimbel
