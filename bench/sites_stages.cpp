// The agency's program at scale: 1,000 generated surveys of 1,000 vehicles
// over two days each, at 100 sites (ten surveys each) for the program
// summary and at 1,000 sites (one survey each) for the GIS file; timed in
// this process, best of the runs. The databases are built once into the
// data folder and kept there.
// Usage: bench_sites DATA_FOLDER [--runs N] [--server ADDRESS]
#include "bench_result.h"
#include "download_generator.h"
#include "site_inputs.h"
#include "sites/site_figures.h"
#include "sites/site_maps.h"
#include "sites/sites.h"
#include "stats/survey_import.h"
#include "store/schema.h"
#include "store/survey_copy.h"
#include "survey/download_format.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using namespace vimbel;

namespace {

constexpr int kSurveys = 1000;
constexpr qint64 kVehicles = 1000;

// Every survey, each starting a day after the one before, so that each has
// a batch number of its own.
QString buildSurveys(const QDir& data) {
    const QString path = data.filePath(QStringLiteral("sites_surveys.mdb"));
    if (QFile::exists(path)) {
        return path;
    }
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    createEmptyDatabase(part);
    for (int i = 0; i < kSurveys; ++i) {
        bench::GeneratorSettings settings;
        settings.vehicles = kVehicles;
        settings.days = 2;
        settings.seed = quint32(i + 1);
        settings.start = QDateTime(QDate(2020, 1, 1).addDays(i), QTime(0, 5));
        settings.postedLimit = 25 + 5 * (i % 3);
        QByteArray text = bench::generateDownload(settings).text;
        endMarkFilter(text);
        const ImportResult result =
            importWithStatistics(part, bench::siteInputs(readSignHeader(text)), text);
        if (result.outcome != ImportOutcome::Added) {
            throw bench::Failure("a generated survey was not imported: " +
                                 result.reason.toStdString());
        }
    }
    if (!QFile::rename(part, path)) {
        throw bench::Failure("the surveys' database could not be kept");
    }
    return path;
}

// The surveys with `sites` sites, survey i at site i % sites.
QString withSites(const QDir& data, const QString& surveys, int sites) {
    const QString path = data.filePath(QStringLiteral("sites_%1.mdb").arg(sites));
    if (QFile::exists(path)) {
        return path;
    }
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(surveys, part)) {
        throw bench::Failure("the surveys' database could not be copied");
    }
    {
    // Each site and link in a transaction of its own, as the operator adds them.
    Database db = Database::open(part);
    for (int s = 0; s < sites; ++s) {
        Site site;
        site.name = QStringLiteral("Site %1").arg(s + 1, 4, 10, QLatin1Char('0'));
        site.street = QStringLiteral("Street %1").arg(s + 1);
        site.latitude = 40.0 + double(s) / 1000.0;
        site.longitude = -105.0 - double(s) / 1000.0;
        site.postedLimit = 25 + 5 * (s % 3);
        addSite(db, site);
    }
    Statement q(db, QStringLiteral("SELECT Batch_Number FROM Header ORDER BY rowid"));
    QStringList batches;
    while (q.step()) {
        batches << q.text(0);
    }
    for (int i = 0; i < int(batches.size()); ++i) {
        linkSurvey(db, batches[i], QStringLiteral("Site %1").arg(i % sites + 1, 4, 10, QLatin1Char('0')));
    }
    }
    if (!QFile::rename(part, path)) {
        throw bench::Failure("the sites' database could not be kept");
    }
    return path;
}

qint64 summaryOf(const QString& address) {
    const Database db = Database::open(address);
    const ProgramSummary summary =
        computeProgramSummary(db, {QDate(2019, 1, 1), QDate(2030, 12, 31), {}});
    if (summary.surveys.size() != size_t(kSurveys)) {
        throw bench::Failure("the program summary did not hold every survey");
    }
    return qint64(summary.surveys.size());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: bench_sites DATA_FOLDER [--runs N] [--server ADDRESS]\n";
        return 2;
    }
    const QDir data(args.takeFirst());
    const bench::StageOptions o = bench::readStageOptions(args);
    try {
        if (!QDir().mkpath(data.path())) {
            throw bench::Failure("no data folder");
        }
        const QString surveys = buildSurveys(data);
        const QString hundred = withSites(data, surveys, 100);
        const QString thousand = withSites(data, surveys, 1000);
        if (!o.server.isEmpty()) {
            // The same surveys and sites on the agency's server, copied once.
            copySurveys(hundred, o.server);
            bench::printResult("server program summary", kSurveys,
                               bench::bestMilliseconds(o.runs, [&] { summaryOf(o.server); }));
            return 0;
        }
        bench::printResult("program summary", kSurveys,
                           bench::bestMilliseconds(o.runs, [&] { summaryOf(hundred); }));
        qint64 bytes = 0;
        bench::printResult("sites GeoJSON", 1000, bench::bestMilliseconds(o.runs, [&] {
                               bytes = sitesGeoJson(Database::open(thousand)).size();
                           }));
        if (bytes == 0) {
            throw bench::Failure("no GeoJSON");
        }
    } catch (const StoreError& e) {
        QTextStream(stderr) << "bench_sites: " << e.message() << '\n';
        return 1;
    } catch (const std::exception& e) {
        QTextStream(stderr) << "bench_sites: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
