// The statements each operation sends to the agency's server, beside its
// time: the round trips that a slow network multiplies.
//   bench_statements FILE --server ADDRESS [--runs N]
// ADDRESS is a server's maintenance database, such as
// postgresql:///postgres?host=/tmp/sock&user=vimbel; the survey is imported
// into a new database of its own there, dropped at the end. Prints one line
// per operation: its name, the statements it sent (the same on every run),
// the best of N runs in milliseconds. Run it on a one-day and a month-long
// download: the statements stay the same where they do not grow with the
// survey.
#include "bench_result.h"
#include "site_inputs.h"
#include "stats/breakdown.h"
#include "stats/spot_speed.h"
#include "stats/stored_survey.h"
#include "stats/survey_import.h"
#include "stats/tidy_tables.h"
#include "store/schema.h"
#include "survey/download_format.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QUrl>
#include <functional>

using namespace vimbel;

namespace {

void report(const char* name, qint64 statements, double milliseconds) {
    QTextStream(stdout) << name << '\t' << statements << '\t'
                        << QString::number(milliseconds, 'f', 2) << '\n';
}

// Runs the step the given times on the handle's connection; the statements
// are those of its last run, when everything it prepares once is prepared.
void measure(const char* name, const Database& db, int runs, const std::function<void()>& step) {
    qint64 statements = 0;
    const double ms = bench::bestMilliseconds(runs, [&] {
        const qint64 before = db.statementsSent();
        step();
        statements = db.statementsSent() - before;
    });
    report(name, statements, ms);
}

void run(const QString& file, const bench::StageOptions& o) {
    const QString name =
        QStringLiteral("bench_statements_%1").arg(QCoreApplication::applicationPid());
    Database admin = Database::open(o.server);
    admin.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    struct Drop {
        Database& admin;
        QString name;
        ~Drop() {
            try {
                admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            } catch (const StoreError&) {
            }
        }
    } drop{admin, name};
    QUrl address(o.server);
    address.setPath(u'/' + name);
    const QString path = address.toString();
    createEmptyDatabase(path);

    // Held open so that the import's own handles share its connection and
    // their statements are counted on it.
    Database db = Database::open(path);
    QByteArray download = bench::readDownload(file);
    endMarkFilter(download);
    const ImportInputs in = bench::siteInputs(readSignHeader(download));
    const qint64 beforeImport = db.statementsSent();
    QElapsedTimer timer;
    timer.start();
    const ImportResult imported = importWithStatistics(path, in, download);
    if (imported.outcome != ImportOutcome::Added) {
        throw bench::Failure(("the import failed: " + imported.reason).toStdString());
    }
    report("import", db.statementsSent() - beforeImport, double(timer.nsecsElapsed()) / 1e6);

    const std::optional<ShownSurvey> shown = readShownSurvey(db, in.batchNumber);
    const std::optional<TidySurvey> tidy = readTidySurvey(db, in.batchNumber);
    if (!shown || !tidy) {
        throw bench::Failure("the imported survey cannot be read back");
    }
    const FlowSpan span = flowSpanOf(*shown);
    const qint64 vehicles = imported.vehicles;
    const auto expect = [vehicles](qint64 got) {
        if (got != vehicles) {
            throw bench::Failure("counted " + std::to_string(got) + " vehicles, expected " +
                                 std::to_string(vehicles));
        }
    };
    measure("15-minute table", db, o.runs, [&] {
        expect(buildQuarterHourTable(db, span).back().cHourTotal.toLongLong());
    });
    measure("hour table", db, o.runs,
            [&] { expect(buildHourTable(db, span).back().cHourTotal.toLongLong()); });
    for (const int minutes : {15, 60}) {
        measure(minutes == 15 ? "tidy 15-minute bins" : "tidy hour bins", db, o.runs, [&] {
            qint64 counted = 0;
            for (const TidyFlowBin& bin : tidyFlowBins(db, *tidy, minutes)) {
                counted += bin.approaching + bin.receding + bin.unknown;
            }
            expect(counted);
        });
    }
    measure("vehicles", db, o.runs, [&] {
        qint64 walked = 0;
        walkTidyVehicles(db, *tidy, [&walked](const TidyVehicle&) {
            ++walked;
            return true;
        });
        expect(walked);
    });
    measure("spot speed study", db, o.runs, [&] {
        const SpotSpeedStudy study = computeSpotSpeedStudy(db, in.batchNumber);
        expect(study.empty() ? 0 : study.all->count);
    });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.isEmpty()) {
        err << "usage: bench_statements FILE --server ADDRESS [--runs N]\n";
        return 2;
    }
    const QString file = args.takeFirst();
    const bench::StageOptions o = bench::readStageOptions(args);
    if (o.server.isEmpty()) {
        err << "bench_statements: --server ADDRESS is needed\n";
        return 2;
    }
    try {
        run(file, o);
    } catch (const StoreError& e) {
        err << "bench_statements: " << e.message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "bench_statements: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
