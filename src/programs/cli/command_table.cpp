/*
 * Builds the list of the batch program's commands as data: for each one its name, help section,
 * usage and help texts, the rule for its plain arguments, its options and the handler to run.
 * Small functions each make the rows of one group, and commandTable joins them once and hands out
 * the same list from then on. Commands on stored surveys have their function wrapped by
 * onSurveyDatabase and the maintenance ones by onDatabaseFiles, while the sign and setting-up
 * commands put theirs in bare. Making the rows runs no command and opens no survey database; that
 * waits until a row's handler is called.
 */
#include "cli/command_table.h"

#include "cli/download_commands.h"
#include "cli/export_commands.h"
#include "cli/maintenance_commands.h"
#include "cli/program_commands.h"
#include "cli/report_commands.h"
#include "cli/setup_commands.h"
#include "cli/site_commands.h"
#include "cli/survey_commands.h"

namespace vimbel {

namespace {

// The value name is what makes Qt expect a value after the option; an empty one would turn it into
// a flag. It is also only a label for the help: "15|60" does not limit what the parser accepts, so
// the command has to check the value itself. No default is set, so value() gives an empty text
// when the option is absent, and isSet() tells the two cases apart.
QCommandLineOption valueOption(const QString& name, const QString& text, const QString& value) {
    return QCommandLineOption(name, text, value);
}

// Without a value name the option is either present or not, and isSet() is the question to ask of
// it.
QCommandLineOption flagOption(const QString& name, const QString& text) {
    return QCommandLineOption(name, text);
}

QList<CommandRow> surveyCommands() {
    // Shared by flow and vehicles, so that both describe it in the same words. That it belongs
    // with --csv is said in its text alone: a QCommandLineOption cannot state that it needs
    // another option, so the parser accepts --bom by itself.
    const QCommandLineOption bom = flagOption(
        QStringLiteral("bom"),
        QStringLiteral("With --csv: a UTF-8 byte-order mark first, for spreadsheets that want "
                       "one."));
    // The rows are filled by position, so a text put one place off still compiles and shows up in
    // the wrong part of the help. The trailer is made without valueOption because it carries a
    // default: when --trailer is absent, value() gives "A" while isSet() stays false. --limit and
    // --mode have none, so that a missing one can be told from a given one and the header's limit
    // or the last mode used instead. onSurveyDatabase only wraps the function here; the database
    // is opened when the handler is called, after the line has been parsed.
    return {
        {QStringLiteral("import"),
         CommandSection::Surveys,
         QStringLiteral("Stores each raw download with its statistics, one after another, as "
                        "the import tab does."),
         QStringLiteral("FILE.svy... --location TEXT --direction TEXT --zone TEXT [--trailer A] "
                        "[--limit TEXT] [--mode MPH|KPH] [--site NAME]"),
         std::nullopt,
         CommandArguments::Files,
         {dbOption(),
          valueOption(QStringLiteral("location"), QStringLiteral("Survey Location."),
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
                      QStringLiteral("MPH|KPH")),
          importSiteOption()},
         QString(),
         onSurveyDatabase(runImport)},
        {QStringLiteral("list"),
         CommandSection::Surveys,
         QStringLiteral("Lists the stored batch numbers, one a line."),
         QStringLiteral("[--json]"),
         std::nullopt,
         CommandArguments::None,
         {dbOption(),
          flagOption(QStringLiteral("json"),
                     QStringLiteral("Writes JSON: an array of the surveys, each with its batch "
                                    "number, location, direction, zone, start and end (ISO "
                                    "8601), vehicles, posted limit and unit."))},
         QString(),
         onSurveyDatabase(runList)},
        {QStringLiteral("show"),
         CommandSection::Surveys,
         QStringLiteral("Shows the survey's Header and Summary fields by name."),
         QStringLiteral("BATCH [--json]"),
         std::nullopt,
         CommandArguments::OneBatch,
         {dbOption(),
          flagOption(QStringLiteral("json"),
                     QStringLiteral("Writes JSON: each field's stored text by name, and under "
                                    "\"typed\" the same as numbers and ISO 8601 dates and "
                                    "times (null where a text cannot be read so)."))},
         QString(),
         onSurveyDatabase(runShow)},
        {QStringLiteral("flow"),
         CommandSection::Surveys,
         QStringLiteral("Builds and writes the survey's traffic-flow table in 15-minute or "
                        "hour bins."),
         QStringLiteral("BATCH --bins 15|60 [--csv [--grid] [--bom] | --json]"),
         std::nullopt,
         CommandArguments::OneBatch,
         {dbOption(),
          valueOption(QStringLiteral("bins"), QStringLiteral("Minutes per bin: 15 or 60."),
                      QStringLiteral("15|60")),
          flagOption(QStringLiteral("csv"),
                     QStringLiteral("Writes comma-separated values, one row a bin: batch, "
                                    "bin_start (ISO 8601), bin_minutes, approaching, receding, "
                                    "unknown, total, mean_speed, p85_speed, over_limit, unit.")),
          flagOption(QStringLiteral("grid"),
                     QStringLiteral("With --csv: the rows as the grid prints them, with the "
                                    "hour or day subtotals and the grand total.")),
          bom,
          flagOption(QStringLiteral("json"),
                     QStringLiteral("Writes JSON: an array of the bins, each with the fields "
                                    "of --csv (null where a bin has no speed)."))},
         QString(),
         onSurveyDatabase(runFlow)},
        {QStringLiteral("vehicles"),
         CommandSection::Surveys,
         QStringLiteral("Writes the survey's vehicles: offset, direction, speed, time, date."),
         QStringLiteral("BATCH [--csv [--bom] | --json]"),
         std::nullopt,
         CommandArguments::OneBatch,
         {dbOption(),
          flagOption(QStringLiteral("csv"),
                     QStringLiteral("Writes comma-separated values, one row a vehicle: batch, "
                                    "date_time (ISO 8601, to the second), offset_s, direction, "
                                    "speed, unit.")),
          bom,
          flagOption(QStringLiteral("json"),
                     QStringLiteral("Writes JSON Lines: one object a vehicle, with the fields "
                                    "of --csv."))},
         QString(),
         onSurveyDatabase(runVehicles)},
    };
}

// The commands that study or file whole surveys. Their argument rules differ and go with the
// synopsis: report and stats take one batch number, compare takes a first one and at least one
// more, and export takes one or more. A changed synopsis therefore needs a look at the rule beside
// it, since neither is derived from the other.
QList<CommandRow> reportCommands() {
    // The kinds of report in the usage line come from batchReportNames, joined by '|': two names a
    // and b would give "--kind a|b". The line thus follows that list without an edit here. The
    // option lists name their type before the brace because a bare braced list cannot stand on the
    // left of +. The lists added to dbOption() must not hold a second "db", as Qt's parser refuses
    // an option whose name it already has.
    return {
        {QStringLiteral("report"),
         CommandSection::Surveys,
         QStringLiteral("Files the survey's report as a PDF, the same pages the print preview "
                        "shows."),
         QStringLiteral("BATCH --kind %1 --pdf OUT.pdf [--bw] [--paper a4]")
             .arg(batchReportNames().join(u'|')),
         std::nullopt,
         CommandArguments::OneBatch,
         {dbOption(),
          valueOption(QStringLiteral("kind"), batchKindChoice() + u'.', QStringLiteral("KIND")),
          valueOption(QStringLiteral("pdf"),
                      QStringLiteral("The PDF file to write; - writes it to standard output."),
                      QStringLiteral("OUT.pdf")),
          flagOption(QStringLiteral("bw"), QStringLiteral("Laser (B&W) colours for the chart.")),
          valueOption(QStringLiteral("paper"),
                      QStringLiteral("letter (the default) or a4: on A4 the Letter pages are "
                                     "scaled to fit."),
                      QStringLiteral("PAPER"))},
         QString(),
         onSurveyDatabase(runReport)},
        {QStringLiteral("stats"), CommandSection::Surveys,
         QStringLiteral("Writes the survey's spot speed study: measured percentiles, pace, "
                        "shares over the limit, speed bins, hours and dates, traffic volume and "
                        "peak hours, the hours of the week."),
         QStringLiteral("BATCH [FILTERS] [--min-headway S] [--angle DEG] [--zone-limit N "
                        "--zone-hours HOURS | --no-zone] [--bins 1|2|5|10] [--json | --csv "
                        "[--table figures|bins|hours|dates|directions|volume|peaks|weekhours|all] "
                        "[--bom]]"),
         std::nullopt,
         CommandArguments::OneBatch, QList<QCommandLineOption>{dbOption()} + statsOptions(),
         QString(), onSurveyDatabase(runStats)},
        {QStringLiteral("compare"), CommandSection::Surveys,
         QStringLiteral("Compares spot speed studies, each later survey against the first, "
                        "with tests for the change."),
         QStringLiteral("BATCH BATCH... [FILTERS] [--limit N] [--json | --pdf OUT.pdf]"),
         std::nullopt,
         CommandArguments::SeveralBatches, QList<QCommandLineOption>{dbOption()} + compareOptions(),
         QString(), onSurveyDatabase(runCompare)},
        {QStringLiteral("export"), CommandSection::Surveys,
         QStringLiteral("Writes surveys into one Excel workbook: their fields, spot speed "
                        "studies, flow bins and vehicles."),
         QStringLiteral("BATCH... --xlsx FILE.xlsx"),
         QStringLiteral("Writes the surveys into one Excel workbook, a set of sheets for each "
                        "under its batch number: the survey's Header and Summary fields, the "
                        "spot speed study's figures, bins, hours and dates, the traffic-flow "
                        "bins of 15 and 60 minutes and the vehicles (over further sheets past a "
                        "sheet's 1,048,576 rows). Numbers are numbers and dates are dates."),
         CommandArguments::Batches, QList<QCommandLineOption>{dbOption()} + exportOptions(),
         QString(), onSurveyDatabase(runExport)},
    };
}

// The commands on the agency's sites. The two names differ by one letter but are separate
// commands: site keeps the records, and sites writes them out for a map.
QList<CommandRow> siteCommands() {
    // The arguments of site are left unchecked because its first word is an action, and what may
    // follow depends on it; runSite has to judge them itself. Its help also ends with a text of
    // its own from siteHelpAfter. sites takes no plain words, so everything it is told comes
    // through options.
    return {
        {QStringLiteral("site"), CommandSection::Surveys,
         QStringLiteral("Keeps the agency's sites: add, edit, remove, list, show; links a "
                        "survey to its site."),
         QStringLiteral("add|edit|remove|list|show|link|unlink ..."),
         QStringLiteral("Keeps the agency's sites (a name, the street and cross street, the "
                        "direction of travel, latitude and longitude, the posted limit, the "
                        "sign angle and school zone its surveys are studied with, a note) and "
                        "links each survey to the site it was taken at."),
         CommandArguments::Unchecked, QList<QCommandLineOption>{dbOption()} + siteOptions(),
         siteHelpAfter(), onSurveyDatabase(runSite)},
        {QStringLiteral("sites"), CommandSection::Surveys,
         QStringLiteral("Writes the sites for a GIS as GeoJSON or KML, each with its latest "
                        "survey's figures."),
         QStringLiteral("--geojson | --kml [--out FILE]"),
         QStringLiteral("Writes every site with coordinates as a point for a GIS, as GeoJSON "
                        "(RFC 7946) or KML 2.2, with its fields, its number of surveys and its "
                        "latest survey's spot speed figures (first and last day, vehicles, "
                        "average daily volume, mean, 85th percentile, shares over the limit and "
                        "over the limit + 10) as properties. Sites without coordinates are left "
                        "out, and counted on standard error."),
         CommandArguments::None, QList<QCommandLineOption>{dbOption()} + siteMapOptions(),
         QString(), onSurveyDatabase(runSiteMaps)},
    };
}

// The commands that look across surveys: history along one site, program over a period. Both leave
// their plain arguments unchecked, so a missing SITE or a stray word is for runHistory and
// runProgram to deal with.
QList<CommandRow> programCommands() {
    // In the program row --from and --to are dates, while the copy command uses the same names for
    // databases. passwordRefusal tells them apart by the command's name, so renaming copy here
    // without changing it there would leave its two addresses with the password check alone.
    return {
        {QStringLiteral("history"), CommandSection::Surveys,
         QStringLiteral("Writes a site's history: every survey at it by date, with a comparison "
                        "of two of them when asked."),
         QStringLiteral("SITE [--compare first-latest | --treatment DATE] [--json | --csv "
                        "[--bom] | --pdf OUT.pdf | --xlsx OUT.xlsx]"),
         QStringLiteral("Writes every survey at the site, the earliest first: its dates, days, "
                        "vehicles, average daily volume, mean, 85th percentile and maximum "
                        "speed, shares over the limit and over the limit + 10, and the top "
                        "enforcement hour, each as the survey's spot speed study gives it. "
                        "--compare first-latest sets the first survey against the latest, "
                        "--treatment DATE the latest survey over before the date against the "
                        "first from it on, counted against the site's posted limit; the "
                        "comparison follows the table (in --json under \"comparison\"). The "
                        "PDF adds a trend chart of the 85th percentile and the share over the "
                        "limit."),
         CommandArguments::Unchecked, QList<QCommandLineOption>{dbOption()} + historyOptions(),
         QString(), onSurveyDatabase(runHistory)},
        {QStringLiteral("program"), CommandSection::Surveys,
         QStringLiteral("Writes the program summary of a period: its surveys ranked by the "
                        "share over the limit, with totals."),
         QStringLiteral("--from DATE --to DATE [--site NAME]... [--json | --csv [--bom] | --pdf "
                        "OUT.pdf [--site-pages] | --xlsx OUT.xlsx]"),
         QStringLiteral("Writes one row for each survey with a day from --from to --to (both "
                        "included), of the sites named with --site or of every survey: its "
                        "site, dates, days, average daily volume, mean, 85th percentile, shares "
                        "over the limit and over the limit + 10, maximum and top enforcement "
                        "hour, ranked by the share over the limit, the highest first; then the "
                        "number of sites and surveys, the vehicles and the share of them over "
                        "the limit."),
         CommandArguments::Unchecked, QList<QCommandLineOption>{dbOption()} + programOptions(),
         QString(), onSurveyDatabase(runProgram)},
    };
}

// The commands that work on the database file itself. They go through onDatabaseFiles and not
// onSurveyDatabase, which would open the database before the command ran. For the same reason they
// take dbFileOption, whose help speaks of a file and offers no server address.
QList<CommandRow> maintenanceCommands() {
    const QString synopsis = QStringLiteral("[--db PATH]");
    // Fills in what the four rows have in common, so a new maintenance command needs only a name,
    // a help text and a function. The name goes both into the row and to onDatabaseFiles, and so
    // cannot differ between the two. synopsis is captured by reference, which holds because the
    // lambda is used only inside this function.
    const auto row = [&synopsis](const QString& name, const QString& help, FileHandler run) {
        return CommandRow{name,
                          CommandSection::Maintenance,
                          help,
                          synopsis,
                          std::nullopt,
                          CommandArguments::None,
                          {dbFileOption()},
                          maintenanceHelpAfter(),
                          onDatabaseFiles(name, run)};
    };
    // The status 1 named in the help of check is plain text, not taken from exit_status, so it has
    // to be kept in step with what runCheck returns. The quoted names, such as "Repair Database",
    // are text as well and follow nothing by themselves.
    return {
        row(QStringLiteral("check"),
            QStringLiteral("Checks the survey database for damage and changes nothing (status 1 "
                           "when damaged)."),
            runCheck),
        row(QStringLiteral("backup"),
            QStringLiteral("Backs the survey database up beside it and compacts it, as \"Backup "
                           "Database\" does; refuses a damaged database."),
            runBackup),
        row(QStringLiteral("repair"),
            QStringLiteral("Repairs the survey database, as \"Repair Database\" does, and tells "
                           "what it rebuilt and what it could not."),
            runRepair),
        row(QStringLiteral("restore"),
            QStringLiteral("Puts the last backup in place of the survey database, as \"Restore "
                           "Backup Database\" does."),
            runRestore),
    };
}

// The commands for the sign and its serial line. Their functions stand in the rows without a
// wrapper, so these rows open no survey database, and nothing added here turns an exception into a
// message, as onSurveyDatabase does for the survey commands.
QList<CommandRow> downloadCommands() {
    // The defaults of --quiet-seconds and --timeout are told in words only. Unlike the trailer of
    // import, the options carry no default value, so runDownload gets an empty text when they are
    // absent and has to supply the 5 seconds, or no limit, itself; a change to one needs the other
    // changed too. The exit statuses at the end of the help are likewise written out by hand.
    // ports has no options at all, not even --db.
    return {
        {QStringLiteral("download"),
         CommandSection::Sign,
         QStringLiteral("Takes a download from the sign over a serial port (9600 8N1) into a raw "
                        "file, written as it arrives."),
         QStringLiteral("--port DEVICE --out FILE.svy [--quiet-seconds N] [--timeout S]"),
         QStringLiteral(
             "Takes a download from the sign into FILE.svy, writing the bytes as they arrive, "
             "and ends once the line has been quiet for the quiet time after a download the "
             "import can read (with the sign's end mark or without it), when the timeout runs "
             "out, or on Ctrl-C; what came is kept in every case. Then: vimbel-cli import "
             "FILE.svy ..."),
         CommandArguments::None,
         {valueOption(QStringLiteral("port"),
                      QStringLiteral("The serial device (/dev/ttyUSB0, COM5)."),
                      QStringLiteral("DEVICE")),
          valueOption(QStringLiteral("out"),
                      QStringLiteral("The raw file to write; must not exist. - writes the "
                                     "download to standard output."),
                      QStringLiteral("FILE.svy")),
          valueOption(
              QStringLiteral("quiet-seconds"),
              QStringLiteral("Quiet seconds that end a download the import can read (default 5)."),
              QStringLiteral("N")),
          valueOption(QStringLiteral("timeout"),
                      QStringLiteral("Stop after S seconds in any case (default: no limit)."),
                      QStringLiteral("S"))},
         QStringLiteral("Exit status: 0 complete, 1 refused, 2 the port failed or the download "
                        "is not complete.\n"),
         runDownload},
        {QStringLiteral("ports"),
         CommandSection::Sign,
         QStringLiteral("Lists the machine's serial ports."),
         QString(),
         std::nullopt,
         CommandArguments::None,
         {},
         QString(),
         runPorts},
    };
}

// The commands used before or beside the daily work. None is wrapped by onSurveyDatabase: init is
// there to make a database and not to open one, copy names two of them, and where and --version
// only print. where and init take dbOption, with its server address, because init can also make
// its tables on a server.
QList<CommandRow> setupCommands() {
    // where, init and --version have an empty QString in the place where most rows have
    // std::nullopt or a longer text. An optional that holds an empty text still has a value, so
    // the two are not interchangeable. The summary of init contains a line break, which whatever
    // lays out the list has to allow for. --from and --to of copy are also named in
    // passwordRefusal; a new option that takes a database has to be added there, or its value is
    // checked only for a password. The last name keeps its dashes because it is listed as a
    // command in its own right.
    return {
        {QStringLiteral("where"),
         CommandSection::SettingUp,
         QStringLiteral("Prints the data folder: where vimbel.mdb, its backups and the raw "
                        "downloads are."),
         QStringLiteral("[--db PATH]"),
         QString(),
         CommandArguments::None,
         {dbOption()},
         QString(),
         runWhere},
        {QStringLiteral("init"),
         CommandSection::SettingUp,
         QStringLiteral("Makes a new empty survey database at --db PATH; never overwrites a "
                        "file.\n"
                        "At --db postgresql://... makes the survey tables in the server's "
                        "empty database."),
         QStringLiteral("[--db PATH]"),
         QString(),
         CommandArguments::None,
         {dbOption()},
         QString(),
         runInit},
        {QStringLiteral("copy"),
         CommandSection::SettingUp,
         QStringLiteral("Copies the surveys of --from DB into --to DB (files or servers)."),
         QStringLiteral("--from DB --to DB"),
         QStringLiteral("Copies every survey from one survey database into another (a file or "
                        "the agency's server), skipping batch numbers the destination holds."),
         CommandArguments::Unchecked,
         {valueOption(QStringLiteral("from"), QStringLiteral("The database the surveys come from."),
                      QStringLiteral("DB")),
          valueOption(QStringLiteral("to"),
                      QStringLiteral("The database they go to; a file that does not exist yet "
                                     "is made."),
                      QStringLiteral("DB"))},
         QString(),
         runCopy},
        {QStringLiteral("--version"),
         CommandSection::SettingUp,
         QStringLiteral("Prints the program's version."),
         QString(),
         QString(),
         CommandArguments::None,
         {},
         QString(),
         runVersion},
    };
}

}  // namespace

// Gives the same list on each call, so a reference or a pointer to a row stays good until the
// program ends. Callers can only read it.
const QList<CommandRow>& commandTable() {
    // Built at the first call and not at program start, so that constants of other source files,
    // such as kProgram, are ready when it is first asked for from main onwards. The order of the
    // sum is the order of the rows: the four groups of the Surveys section come first, then
    // Maintenance, Sign and SettingUp, which keeps each section in one run. A new group has to be
    // added to this sum to be known at all, and beside its own section to keep that order. Nothing
    // here checks that names are unique.
    static const QList<CommandRow> table = surveyCommands() + reportCommands() + siteCommands() +
                                           programCommands() +
                                           maintenanceCommands() + downloadCommands() +
                                           setupCommands();
    return table;
}

}  // namespace vimbel
