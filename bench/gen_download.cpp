// vimbel_gen_download: writes a synthetic sign download to a file, for
// benchmarks and for seeding the fuzzer.
#include "download_generator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>
#include <exception>
#include <optional>

namespace {

// A whole number from an option, or nothing when it is not one.
std::optional<qint64> number(const QCommandLineParser& parser, const QString& name) {
    // Text that is not a number gives nothing, and so does an option left out that has no default,
    // since its value is empty. A plain 0 still counts as a number; its range is checked later.
    bool ok = false;
    const qint64 n = parser.value(name).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

}  // namespace

// Exit status 2 means bad arguments or settings, 1 means the file could not be written.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a synthetic sign download."));
    parser.addHelpOption();
    // Vehicles and out have no default, which makes them required; the others fall back to 1 day,
    // 0 hours and seed 1.
    parser.addOptions({
        {QStringLiteral("vehicles"), QStringLiteral("Number of vehicles."), QStringLiteral("N")},
        {QStringLiteral("days"), QStringLiteral("Survey length in days (1 to 30)."),
         QStringLiteral("D"), QStringLiteral("1")},
        {QStringLiteral("hours"),
         QStringLiteral("Survey length in hours, when shorter than a day (0: whole days)."),
         QStringLiteral("H"), QStringLiteral("0")},
        {QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("S"),
         QStringLiteral("1")},
        {QStringLiteral("out"), QStringLiteral("File to write."), QStringLiteral("FILE")},
    });
    // Handles --help and unknown options itself by ending the program, so the checks below see
    // only options that parsed.
    parser.process(app);

    const auto vehicles = number(parser, QStringLiteral("vehicles"));
    const auto days = number(parser, QStringLiteral("days"));
    const auto hours = number(parser, QStringLiteral("hours"));
    const auto seed = number(parser, QStringLiteral("seed"));
    const QString out = parser.value(QStringLiteral("out"));
    if (!vehicles || !days || !hours || !seed || out.isEmpty()) {
        err << "usage: vimbel_gen_download --vehicles N --days D --out FILE [--hours H] [--seed "
               "S]\n";
        return 2;
    }

    vimbel::bench::GeneratorSettings settings;
    settings.vehicles = *vehicles;
    settings.days = int(*days);
    settings.hours = int(*hours);
    settings.seed = quint32(*seed);
    try {
        // Generated before the file is opened, so settings it rejects, such as 3 vehicles or 31
        // days, throw without touching the output path.
        const auto download = vimbel::bench::generateDownload(settings);
        QSaveFile file(out);
        // QSaveFile writes to a temporary file and replaces the target on commit. The conditions
        // run in order, so a failed open or a short write never gets as far as the commit, and an
        // existing file keeps its content.
        if (!file.open(QIODevice::WriteOnly) || file.write(download.text) != download.text.size() ||
            !file.commit()) {
            err << "cannot write " << out << ": " << file.errorString() << "\n";
            return 1;
        }
        err << out << ": " << download.vehicles << " vehicles, " << download.readableRecords
            << " readable records, " << download.text.size() << " bytes\n";
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return 2;
    }
    return 0;
}
