/*
 * Carries out the steps of the "site" command, writes the site maps of "sites", and gives an
 * import its site. runSite looks the step up in one table and checks its word count and options
 * before handing over to the step's function. The steps that add or change a site build a Site in
 * memory, lay the line's options over it through setFields, and only then pass it to the store. A
 * refusal found on the line comes back as a Wrong, while one from the store arrives as a
 * SiteRefused exception that runSite turns into the same kind of message. importSiteOf and
 * linkImported are a pair around an import: the first settles the site's name beforehand, the
 * second links each batch afterwards.
 */
#include "cli/site_commands.h"

#include "cli/survey_json.h"
#include "files/durable_file.h"
#include "sites/site_maps.h"
#include "sites/sites.h"
#include "stats/spot_speed.h"
#include "stats/stored_survey.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>

namespace vimbel {

namespace {

// The texts go through QLatin1String, so they must stay within Latin-1; a character outside it in
// a help text would come out as several wrong ones.
QCommandLineOption valueOption(const char* name, const char* text, const char* value) {
    return QCommandLineOption(QLatin1String(name), QLatin1String(text), QLatin1String(value));
}

// The options that set a site's fields, as add and edit take them.
const QStringList& fieldOptions() {
    // These names have to agree with the options siteOptions declares and with the ones setFields
    // reads. A field missing here is refused by runSite for both add and edit, even though the
    // parser knows it.
    static const QStringList names{QStringLiteral("street"),     QStringLiteral("cross"),
                                   QStringLiteral("direction"),  QStringLiteral("lat"),
                                   QStringLiteral("lon"),        QStringLiteral("limit"),
                                   QStringLiteral("angle"),      QStringLiteral("zone-limit"),
                                   QStringLiteral("zone-hours"), QStringLiteral("note")};
    return names;
}

// What a step on the line cannot take, and the status it ends with.
struct Wrong {
    // Usage stands for a value whose form can't be read; Refused is set where the form is good but
    // the value isn't one the field can hold.
    int status = exit_status::Usage;
    QString why;
};

// Takes the digits 0 to 9 only, so a sign, a point, a space or a digit of another script fails.
// The empty text is tested apart because all_of is true for an empty range.
bool isWhole(const QString& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A number of degrees: none for "", which clears it.
std::optional<Wrong> readDegrees(const QString& option, const QString& text,
                                 std::optional<double>& into, const char* example) {
    // The empty text has to be caught before the number test, which would otherwise turn a request
    // to clear the field into an error.
    if (text.isEmpty()) {
        into.reset();
        return std::nullopt;
    }
    bool ok = isNumberForm(text);
    const double value = ok ? text.toDouble(&ok) : 0;
    if (!ok) {
        return Wrong{
            exit_status::Usage,
            QStringLiteral("--%1 must be degrees, such as %2").arg(option, QLatin1String(example))};
    }
    // Written only once the text has been read, so a refused value leaves the field as it was.
    into = value;
    return std::nullopt;
}

// The fields the line sets, over the site's own; an option given as ""
// clears its field (an angle back to 0, a school zone away).
std::optional<Wrong> setFields(const QCommandLineParser& p, Site& site) {
    // The fields are set one after another and the first bad value ends the work, so on a refusal
    // the site may hold some of the new values already. Both callers then return without storing
    // it, and a new caller must do the same.
    const auto isSet = [&p](const char* name) { return p.isSet(QLatin1String(name)); };
    const auto value = [&p](const char* name) { return p.value(QLatin1String(name)); };
    // isSet, not an empty value, decides whether a field is touched. Without it an edit that gives
    // only --note would wipe the street, since value() is empty for an option that wasn't given.
    if (isSet("street")) {
        site.street = value("street");
    }
    if (isSet("cross")) {
        site.crossStreet = value("cross");
    }
    if (isSet("direction")) {
        site.direction = value("direction");
    }
    if (isSet("note")) {
        site.note = value("note");
    }
    if (isSet("lat")) {
        if (auto wrong =
                readDegrees(QStringLiteral("lat"), value("lat"), site.latitude, "40.0150")) {
            return wrong;
        }
    }
    if (isSet("lon")) {
        if (auto wrong =
                readDegrees(QStringLiteral("lon"), value("lon"), site.longitude, "-105.2705")) {
            return wrong;
        }
    }
    // Three outcomes besides a good number: "" clears the limit, text that isn't a number at all
    // ends with Usage, and a number that isn't whole, such as 25.5, ends with Refused.
    if (isSet("limit")) {
        const QString text = value("limit");
        if (text.isEmpty()) {
            site.postedLimit.reset();
        } else if (!isNumberForm(text)) {
            return Wrong{exit_status::Usage,
                         QStringLiteral("--limit must be a whole speed, such as 25")};
        } else {
            // The sign is taken off for the digit test only; the conversion below reads the text
            // with its sign. "+25" is tested as "25" and gives 25.
            const QString digits =
                text.startsWith(u'+') || text.startsWith(u'-') ? text.mid(1) : text;
            bool ok = isWhole(digits);
            // Digits alone don't make a number that fits: a run of them beyond 64 bits turns ok
            // false here and is refused like a fraction.
            const qint64 limit = ok ? text.toLongLong(&ok) : 0;
            if (!ok) {
                return Wrong{exit_status::Refused,
                             QStringLiteral("--limit %1: a posted limit is a whole speed of 0 or "
                                            "more")
                                 .arg(text)};
            }
            site.postedLimit = limit;
        }
    }
    if (isSet("angle")) {
        // The site's angle is a plain double with no unset state, so the value is read into an
        // optional first. "" leaves that empty and value_or makes it 0, while "12.5" gives 12.5.
        std::optional<double> angle;
        if (auto wrong =
                readDegrees(QStringLiteral("angle"), value("angle"), angle, "30 or 12.5")) {
            return wrong;
        }
        site.corrections.angle = angle.value_or(0);
    }
    const bool limitSet = isSet("zone-limit");
    const bool hoursSet = isSet("zone-hours");
    // Either option given as "" takes the whole zone away, even when the other one carries a
    // value: --zone-limit "" with good --zone-hours still ends with no zone, and the hours aren't
    // read.
    if ((limitSet && value("zone-limit").isEmpty()) ||
        (hoursSet && value("zone-hours").isEmpty())) {
        site.corrections.zone.reset();
    } else if (limitSet || hoursSet) {
        // One option alone is enough only when the site has a zone to supply the other half. With
        // no zone, a limit without hours or hours without a limit would leave a half-filled zone.
        if (!site.corrections.zone && limitSet != hoursSet) {
            return Wrong{exit_status::Usage,
                         QStringLiteral("--zone-limit and --zone-hours go together: the school "
                                        "zone's limit and when it is in force")};
        }
        // Works on a copy that starts from the present zone, so the half not given is kept: a zone
        // of 20 with its hours, edited with --zone-limit 15, becomes 15 with the same hours. A
        // refusal below leaves the site's own zone untouched.
        SchoolZone zone = site.corrections.zone.value_or(SchoolZone{});
        if (limitSet) {
            const QString text = value("zone-limit");
            bool ok = isWhole(text);
            const qint64 limit = ok ? text.toLongLong(&ok) : 0;
            // The order matters: when the text isn't whole or overflows, limit is no real reading
            // and ok settles it first. "0" converts well but is refused for being under 1.
            if (!ok || limit < 1 || limit > kHighestMeasuredSpeed) {
                // The status depends on the text, not the range: 0 and 25.5 are numbers and end
                // with Refused, while "fast" isn't one and ends with Usage.
                return Wrong{isNumberForm(text) ? exit_status::Refused : exit_status::Usage,
                             QStringLiteral("--zone-limit must be a whole speed from 1 to %1")
                                 .arg(kHighestMeasuredSpeed)};
            }
            zone.limit = limit;
        }
        if (hoursSet) {
            std::vector<ZonePeriod> periods;
            if (const Outcome read = parseZoneHours(value("zone-hours"), periods); !read.ok) {
                return Wrong{exit_status::Refused, QStringLiteral("--zone-hours: ") + read.why};
            }
            zone.periods = std::move(periods);
        }
        site.corrections.zone = std::move(zone);
    }
    return std::nullopt;
}

// Keeps "not set" apart from a real 0, which is a good latitude or longitude.
QJsonValue orNull(const std::optional<double>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// A text field has no separate unset state, so an empty one counts as not set and is written as
// null.
QJsonValue textOrNull(const QString& v) {
    return v.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(v);
}

// Shared by list and show, which each add their own "surveys" entry. QJsonObject keeps its keys
// sorted, so the order written here isn't the order in the output. A default QJsonValue is null,
// which is what a site without a zone gets for both zone fields.
QJsonObject siteJson(const Site& site) {
    const SpotCorrections& c = site.corrections;
    return {
        {QStringLiteral("name"), site.name},
        {QStringLiteral("street"), textOrNull(site.street)},
        {QStringLiteral("crossStreet"), textOrNull(site.crossStreet)},
        {QStringLiteral("direction"), textOrNull(site.direction)},
        {QStringLiteral("latitude"), orNull(site.latitude)},
        {QStringLiteral("longitude"), orNull(site.longitude)},
        {QStringLiteral("postedLimit"),
         site.postedLimit ? QJsonValue(*site.postedLimit) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("angle"), c.angle},
        {QStringLiteral("zoneLimit"), c.zone ? QJsonValue(c.zone->limit) : QJsonValue()},
        {QStringLiteral("zoneHours"),
         c.zone ? QJsonValue(zoneHoursText(c.zone->periods)) : QJsonValue()},
        {QStringLiteral("note"), textOrNull(site.note)},
    };
}

// The shortest text that reads back as the same double, so 40.015 shows as 40.015 and not with a
// tail of rounding digits. Empty when not set.
QString degreesText(const std::optional<double>& v) {
    return v ? QString::number(*v, 'g', QLocale::FloatingPointShortest) : QString();
}

// The site's fields under their captions, one a line.
QString siteText(const Site& site) {
    const SpotCorrections& c = site.corrections;
    // The captions are written for empty fields too, so the text has the same lines for every
    // site, a line such as "Street: " standing for a field not set.
    const std::pair<const char*, QString> lines[] = {
        {"Site", site.name},
        {"Street", site.street},
        {"Cross street", site.crossStreet},
        {"Direction of travel", site.direction},
        {"Latitude", degreesText(site.latitude)},
        {"Longitude", degreesText(site.longitude)},
        {"Posted limit", site.postedLimit ? QString::number(*site.postedLimit) : QString()},
        {"Sign angle (degrees)", QString::number(c.angle, 'g', QLocale::FloatingPointShortest)},
        {"School zone limit", c.zone ? QString::number(c.zone->limit) : QString()},
        {"Zone hours", c.zone ? zoneHoursText(c.zone->periods) : QString()},
        {"Note", site.note},
    };
    QString text;
    for (const auto& [caption, value] : lines) {
        text += QLatin1String(caption) + QStringLiteral(": ") + value + u'\n';
    }
    return text;
}

// Whether a site is on the map: both coordinates, on the globe.
bool mapped(const Site& site) {
    // checkSite looks at the site as a whole, and whatever it refuses makes the site count as
    // unmapped.
    return site.latitude && site.longitude && checkSite(site).ok;
}

// A refusal of the store as one line after the step's name: "site add: a
// site named ..."
int refusedStep(CommandContext& context, const QString& step, const QString& why, int status) {
    QString line = why;
    // Indexing the first character of an empty string isn't allowed, so an empty reason is passed
    // on as it is. A reason starting with an option, such as "--limit", isn't changed by the
    // lowering.
    if (!line.isEmpty()) {
        line[0] = line[0].toLower();
    }
    return complain(context, status, step + QStringLiteral(": ") + line);
}

// The words after the step's name each step takes, and the options beyond
// --db it takes.
struct Step {
    const char* name;
    int words;  // after the step's name
    const char* usage;
    QStringList options;
};

// runSite finds the step here, then checks the line against its words and options. A new step
// needs a row here and a branch in runSite, and its options must be declared in siteOptions, or
// the parser won't know them. The table is built once, so pointers and iterators into it stay
// good.
const std::vector<Step>& steps() {
    static const std::vector<Step> table = {
        {"add", 1, "site add NAME [FIELDS]", fieldOptions()},
        {"edit", 1, "site edit NAME [FIELDS] [--name NEW]",
         fieldOptions() + QStringList{QStringLiteral("name")}},
        {"remove", 1, "site remove NAME", {}},
        {"list", 0, "site list [--json]", {QStringLiteral("json")}},
        {"show", 1, "site show NAME [--json]", {QStringLiteral("json")}},
        {"link", 2, "site link NAME BATCH", {}},
        {"unlink", 1, "site unlink BATCH", {}},
    };
    return table;
}

// Starts from a blank Site, so a school zone needs both its options here. A name the store won't
// take comes out of addSite as SiteRefused and is reported by runSite. The message trims the name
// because the local copy still holds it as typed.
int addStep(const QCommandLineParser& p, const QString& name, Database& db,
            CommandContext& context) {
    Site site;
    site.name = name;
    if (const std::optional<Wrong> wrong = setFields(p, site)) {
        return refusedStep(context, QStringLiteral("site add"), wrong->why, wrong->status);
    }
    addSite(db, site);
    write(context.out, QStringLiteral("Site \"%1\" added\n").arg(site.name.trimmed()));
    return exit_status::Ok;
}

// Reads the whole site, changes the given fields and writes the whole of it back, which is how the
// fields not named on the line survive.
int editStep(const QCommandLineParser& p, const QString& name, Database& db,
             CommandContext& context) {
    std::optional<Site> site = readSite(db, name);
    if (!site) {
        return refusedStep(context, QStringLiteral("site edit"),
                           QStringLiteral("there is no site named \"%1\"").arg(name.trimmed()),
                           exit_status::Refused);
    }
    // The name as stored, kept before --name overwrites it: editSite needs it to find the site
    // being renamed, and the message needs it to tell a rename from a plain save.
    const QString was = site->name;
    if (p.isSet(QStringLiteral("name"))) {
        site->name = p.value(QStringLiteral("name"));
    }
    if (const std::optional<Wrong> wrong = setFields(p, *site)) {
        return refusedStep(context, QStringLiteral("site edit"), wrong->why, wrong->status);
    }
    editSite(db, was, *site);
    const QString now = site->name.trimmed();
    write(context.out, now == was ? QStringLiteral("Site \"%1\" saved\n").arg(now)
                                  : QStringLiteral("Site \"%1\" saved as \"%2\"\n").arg(was, now));
    return exit_status::Ok;
}

int removeStep(const QString& name, Database& db, CommandContext& context) {
    const std::optional<Site> site = readSite(db, name);
    if (!site) {
        return refusedStep(context, QStringLiteral("site remove"),
                           QStringLiteral("there is no site named \"%1\"").arg(name.trimmed()),
                           exit_status::Refused);
    }
    // Counted before the removal, because afterwards no survey is linked to the site and the
    // message would have nothing to report.
    const qsizetype surveys = surveysAtSite(db, site->name).size();
    removeSite(db, site->name);
    QString line = QStringLiteral("Site \"%1\" removed").arg(site->name);
    if (surveys > 0) {
        line += QStringLiteral("; %1 survey(s) no longer linked to a site; the surveys stay")
                    .arg(surveys);
    }
    write(context.out, line + u'\n');
    return exit_status::Ok;
}

// Asks the store for the surveys of each site in turn, so the work grows with the number of sites.
// In JSON "surveys" is a number here, whereas show writes a list under the same key.
int listStep(const QCommandLineParser& p, const Database& db, CommandContext& context) {
    const std::vector<Site> sites = readSites(db);
    if (p.isSet(QStringLiteral("json"))) {
        QJsonArray all;
        for (const Site& site : sites) {
            QJsonObject entry = siteJson(site);
            entry.insert(QStringLiteral("surveys"), qint64(surveysAtSite(db, site.name).size()));
            all.append(entry);
        }
        return writeWhole(context, QJsonDocument(all).toJson(QJsonDocument::Indented));
    }
    CsvTable table;
    table.header =
        QStringList{QStringLiteral("Site"),         QStringLiteral("Street"),
                    QStringLiteral("Cross street"), QStringLiteral("Direction of travel"),
                    QStringLiteral("Latitude"),     QStringLiteral("Longitude"),
                    QStringLiteral("Posted limit"), QStringLiteral("Surveys")};
    for (const Site& site : sites) {
        table.rows.push_back({site.name, site.street, site.crossStreet, site.direction,
                              degreesText(site.latitude), degreesText(site.longitude),
                              site.postedLimit ? QString::number(*site.postedLimit) : QString(),
                              QString::number(surveysAtSite(db, site.name).size())});
    }
    return writeWhole(context, textTableOf(table).toUtf8());
}

int showStep(const QCommandLineParser& p, const QString& name, const Database& db,
             CommandContext& context) {
    const std::optional<Site> site = readSite(db, name);
    if (!site) {
        return refusedStep(context, QStringLiteral("site show"),
                           QStringLiteral("there is no site named \"%1\"").arg(name.trimmed()),
                           exit_status::Refused);
    }
    const QStringList batches = surveysAtSite(db, site->name);
    if (p.isSet(QStringLiteral("json"))) {
        QJsonArray surveys;
        for (const QString& batch : batches) {
            // A batch whose survey can't be read back is left out of the JSON list instead of
            // ending the step; the text form below prints the batch names without reading the
            // surveys.
            if (const std::optional<ShownSurvey> survey = readShownSurvey(db, batch)) {
                surveys.append(surveyListEntry(*survey));
            }
        }
        QJsonObject entry = siteJson(*site);
        entry.insert(QStringLiteral("surveys"), surveys);
        return writeWhole(context, QJsonDocument(entry).toJson(QJsonDocument::Indented));
    }
    QString text = siteText(*site) + QStringLiteral("\n[Surveys]\n");
    for (const QString& batch : batches) {
        text += batch + u'\n';
    }
    return writeWhole(context, text.toUtf8());
}

// Makes no check of its own: a refusal by linkSurvey is thrown past this function to runSite, so
// the success line is written only after the link is made.
int linkStep(const QString& name, const QString& batch, Database& db, CommandContext& context) {
    linkSurvey(db, batch, name);
    // The site's name is read back from the store, so the message shows it as kept there; the
    // typed name serves only if nothing comes back.
    write(context.out, QStringLiteral("%1: linked to the site \"%2\"\n")
                           .arg(batch, siteOfSurvey(db, batch).value_or(name)));
    return exit_status::Ok;
}

int unlinkStep(const QString& batch, Database& db, CommandContext& context) {
    // Tells an unknown batch apart from a survey that has no site; without this test both would be
    // answered with "was linked to no site".
    if (!readShownSurvey(db, batch)) {
        return unknownBatch(context, batch);
    }
    // Has to be read before unlinkSurvey, which removes the link that the message names.
    const std::optional<QString> was = siteOfSurvey(db, batch);
    unlinkSurvey(db, batch);
    write(context.out,
          was ? QStringLiteral("%1: no longer linked to the site \"%2\"\n").arg(batch, *was)
              : QStringLiteral("%1: was linked to no site\n").arg(batch));
    return exit_status::Ok;
}

}  // namespace

// One set of options serves all the steps, since the parser runs before the step is known. Which
// step may take which option is settled later, in runSite, from the table in steps().
QList<QCommandLineOption> siteOptions() {
    return {
        valueOption("street", "Street.", "TEXT"),
        valueOption("cross", "Cross street.", "TEXT"),
        valueOption("direction", "Direction of travel, as written (Northbound).", "TEXT"),
        valueOption("lat", "Latitude, WGS 84 degrees (-90 to 90); with --lon.", "DEG"),
        valueOption("lon", "Longitude, WGS 84 degrees (-180 to 180); with --lat.", "DEG"),
        valueOption("limit", "Posted limit, a whole speed.", "N"),
        valueOption("angle",
                    "Sign angle (degrees), 0 to 45: every survey at the site is studied with "
                    "it unless the survey keeps its own.",
                    "DEG"),
        valueOption("zone-limit", "School zone limit; with --zone-hours.", "N"),
        valueOption("zone-hours",
                    "Zone hours: when the school zone's limit is in force, such as \"Mon-Fri "
                    "07:00-09:00,14:00-16:00\".",
                    "HOURS"),
        valueOption("note", "Note.", "TEXT"),
        valueOption("name", "With edit: the site's new name; its surveys stay linked.", "NEW"),
        QCommandLineOption(QStringLiteral("json"),
                           QStringLiteral("With list or show: writes JSON, numbers as numbers "
                                          "(null for a field not set); show lists the site's "
                                          "surveys as list --json does.")),
    };
}

QString siteHelpAfter() {
    return QStringLiteral(
        "\nSteps:\n"
        "  add NAME [FIELDS]     keeps a new site, under a name no other site has\n"
        "                        (letter case aside)\n"
        "  edit NAME [FIELDS] [--name NEW]\n"
        "                        changes the fields given; an option given as \"\"\n"
        "                        clears its field\n"
        "  remove NAME           removes the site; its surveys stay, linked to no site\n"
        "  list [--json]         every site, with its number of surveys\n"
        "  show NAME [--json]    the site's fields and its surveys, the earliest first\n"
        "  link NAME BATCH       links the survey to the site (in place of another)\n"
        "  unlink BATCH          links the survey to no site\n"
        "FIELDS: --street --cross --direction --lat --lon --limit --angle --zone-limit\n"
        "--zone-hours --note. Linking never changes the survey's own fields.\n");
}

QList<QCommandLineOption> siteMapOptions() {
    return {
        QCommandLineOption(QStringLiteral("geojson"),
                           QStringLiteral("Writes GeoJSON (RFC 7946): a FeatureCollection of "
                                          "Points, longitude before latitude.")),
        QCommandLineOption(QStringLiteral("kml"),
                           QStringLiteral("Writes KML 2.2: a Placemark for each site.")),
        valueOption("out", "The file to write (default and -: standard output).", "FILE"),
    };
}

QCommandLineOption importSiteOption() {
    return valueOption("site",
                       "Links each survey imported to this kept site (the survey's own fields "
                       "stay as given).",
                       "NAME");
}

// Takes the step's name off the front of the words, so what remains can be counted against the
// table. A wrong step, count or option ends with Usage before the database is touched.
int runSite(const QCommandLineParser& p, Database& db, CommandContext& context) {
    QStringList words = p.positionalArguments();
    if (words.isEmpty()) {
        return complain(context, exit_status::Usage,
                        QStringLiteral("site: name a step: add, edit, remove, list, show, link or "
                                       "unlink"));
    }
    const QString name = words.takeFirst();
    const auto step = std::find_if(steps().begin(), steps().end(), [&name](const Step& s) {
        return name == QLatin1String(s.name);
    });
    if (step == steps().end()) {
        return complain(context, exit_status::Usage,
                        QStringLiteral("site: unknown step \"%1\"; %2 site --help lists them")
                            .arg(name, kProgram));
    }
    const QString command = QStringLiteral("site ") + name;
    // This exact count is what makes words[0] and words[1] below good to index: link has 2 in the
    // table and gets 2, list has 0 and reads none.
    if (words.size() != step->words) {
        return complain(
            context, exit_status::Usage,
            QStringLiteral("%1: usage: %2 %3").arg(command, kProgram, QLatin1String(step->usage)));
    }
    // Refuses an option that the parser accepts but this step has no use for, so that "site list
    // --lat 40" is reported and not silently ignored. --db is let through for every step.
    for (const QString& option : p.optionNames()) {
        if (option != QLatin1String("db") && !step->options.contains(option)) {
            return complain(context, exit_status::Usage,
                            QStringLiteral("%1 does not take --%2").arg(command, option));
        }
    }
    try {
        if (name == QLatin1String("add")) {
            return addStep(p, words[0], db, context);
        }
        if (name == QLatin1String("edit")) {
            return editStep(p, words[0], db, context);
        }
        if (name == QLatin1String("remove")) {
            return removeStep(words[0], db, context);
        }
        if (name == QLatin1String("list")) {
            return listStep(p, db, context);
        }
        if (name == QLatin1String("show")) {
            return showStep(p, words[0], db, context);
        }
        if (name == QLatin1String("link")) {
            return linkStep(words[0], words[1], db, context);
        }
        // The last step has no test of its own: whatever passed the table and matched no branch
        // above runs as unlink. A new row in steps() without its branch here would therefore
        // unlink a survey.
        return unlinkStep(words[0], db, context);
    } catch (const SiteRefused& e) {
        // Only SiteRefused is turned into a message here; any other exception goes on to the
        // caller.
        return refusedStep(context, command, e.message(), exit_status::Refused);
    }
}

int runSiteMaps(const QCommandLineParser& p, Database& db, CommandContext& context) {
    const bool geojson = p.isSet(QStringLiteral("geojson"));
    const bool kml = p.isSet(QStringLiteral("kml"));
    // Equal means neither was given or both were, and either way there is no single format to
    // write.
    if (geojson == kml) {
        return complain(context, exit_status::Usage,
                        QStringLiteral("sites: give --geojson or --kml (one of them)"));
    }
    const QString out = p.value(QStringLiteral("out"));
    // An empty out further down stands for standard output, so --out "" has to be stopped here;
    // otherwise a script with an unset file name would pour the map onto its output.
    if (p.isSet(QStringLiteral("out")) && out.isEmpty()) {
        return complain(context, exit_status::Refused,
                        QStringLiteral("sites: --out \"\" names no file; leave --out out for "
                                       "standard output"));
    }
    const std::vector<Site> sites = readSites(db);
    // The count comes from mapped and not from the map's bytes, so mapped must pick the same sites
    // as the GeoJSON and KML writers for both messages to be true. With 5 sites and 3 mapped, 2
    // are reported as left out.
    const auto shown = std::count_if(sites.begin(), sites.end(), mapped);
    const QByteArray bytes = geojson ? sitesGeoJson(db) : sitesKml(db);
    if (const qsizetype left = qsizetype(sites.size()) - shown; left > 0) {
        // Goes to the error stream, because standard output may be carrying the map itself and a
        // line of text would spoil it.
        write(context.err, kProgram + QStringLiteral(": sites: %1 site(s) without coordinates "
                                                     "left out\n")
                                          .arg(left));
    }
    if (out.isEmpty() || isStandardStream(out)) {
        return writeWhole(context, bytes);
    }
    if (const Outcome written = writeFileDurably(out, bytes); !written.ok) {
        return complain(context, exit_status::Failed,
                        QStringLiteral("sites: the file could not be written to %1: %2; a file "
                                       "of that name that was there before is left as it was")
                            .arg(QDir::toNativeSeparators(out), written.why));
    }
    // One arg call: a name holding "%1" is printed as it stands.
    return writeWhole(context, QStringLiteral("%1: %2 site(s)\n")
                                   .arg(QDir::toNativeSeparators(out), QString::number(shown))
                                   .toUtf8());
}

// Must be called before the import begins, as its refusal says that nothing was imported. It has
// three results: no value means stop and end with status, an empty string means no site was asked
// for, and anything else is the site to link to. status is written only in the first case.
std::optional<QString> importSiteOf(const QCommandLineParser& p, const Database& db,
                                    CommandContext& context, int& status) {
    if (!p.isSet(QStringLiteral("site"))) {
        return QString();
    }
    const QString name = p.value(QStringLiteral("site"));
    const std::optional<Site> site = readSite(db, name);
    if (!site) {
        status = complain(context, exit_status::Refused,
                          QStringLiteral("import: there is no site named \"%1\"; nothing was "
                                         "imported")
                              .arg(name.trimmed()));
        return std::nullopt;
    }
    // Hands back the name as stored, not as typed, for linkImported to use with each batch.
    return site->name;
}

int linkImported(const QString& batch, const QString& site, Database& db, CommandContext& context) {
    // The empty name is importSiteOf's sign that --site wasn't given, so an import without it
    // passes through here with nothing to do.
    if (site.isEmpty()) {
        return exit_status::Ok;
    }
    try {
        linkSurvey(db, batch, site);
    } catch (const SiteRefused& e) {
        // Caught here because an import doesn't run under runSite's handler. The survey is in the
        // database by now and stays there, so the message says both what was done and what wasn't.
        return complain(context, exit_status::Refused,
                        QStringLiteral("import: %1 was imported but not linked to the site "
                                       "\"%2\": %3")
                            .arg(batch, site, e.message()));
    }
    return exit_status::Ok;
}

}  // namespace vimbel
