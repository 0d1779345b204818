// Times one stage of a survey's life over one synthetic download, each in a
// process of its own so that its peak memory is its own:
//   bench_survey STAGE FILE [--expect RECORDS] [--runs N] [--server ADDRESS]
// STAGE is one of
//   import      end-mark filter, header, and the import with its statistics
//               into a fresh copy of the empty database
//   baseline    the same Veh_Data rows stored by plain SQLite: one prepared
//               statement in one transaction, into a fresh copy
//   statistics  the survey's statistics computed and written
//   quarter     the 15-minute traffic-flow table
//   hour        the hour traffic-flow table
//   speedgraph  the speed distribution graph's chart
//   volumegraph the traffic volume graph's chart
//   speedpaint  the speed graph's chart computed and painted, as on a page
//   volumepaint the volume graph's chart computed and painted
//   exportcsv   the survey's vehicles into a CSV file, as the windows'
//               "Export Survey (CSV)..." writes it
//   report15    the 15-minute report laid out and written as PDF
//   spotspeed   the spot speed study: figures, bins, hour and date tables
// The stages after baseline work on a survey imported once, untimed.
// With --server (the address of a server's maintenance database, such as
// postgresql:///postgres?host=/tmp/sock&user=vimbel) each fresh copy is a new
// database on that server instead of a file.
#include "bench_result.h"
#include "cli/survey_report.h"
#include "graphs/chart_painter.h"
#include "graphs/speed_graph.h"
#include "graphs/volume_graph.h"
#include "pages/page_builder.h"
#include "pages/page_renderer.h"
#include "reports/report_registry.h"
#include "site_inputs.h"
#include "stats/breakdown.h"
#include "stats/csv.h"
#include "stats/spot_speed.h"
#include "stats/stored_survey.h"
#include "stats/survey_import.h"
#include "store/schema.h"
#include "survey/download_format.h"

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <functional>
#include <string>

using namespace vimbel;

namespace {

struct Options : bench::StageOptions {
    QString stage;
    QString file;
};

// Fresh copies of the empty database, each under its own name: files, or
// databases on the server.
class Workspace {
  public:
    explicit Workspace(QString server = {}) : server_(std::move(server)) {
        if (server_.isEmpty()) {
            empty_ = dir_.filePath(QStringLiteral("vimbel.emp"));
            createEmptyDatabase(empty_);
        }
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    ~Workspace() {
        for (const QString& name : made_) {
            try {
                Database admin = Database::open(server_);
                admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            } catch (const StoreError&) {
            }
        }
    }
    QString freshCopy() {
        ++copies_;
        if (!server_.isEmpty()) {
            const QString name =
                QStringLiteral("bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(copies_);
            Database admin = Database::open(server_);
            admin.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
            made_ << name;
            QUrl address(server_);
            address.setPath(u'/' + name);
            const QString path = address.toString();
            createEmptyDatabase(path);
            return path;
        }
        const QString path = dir_.filePath(QStringLiteral("survey%1.mdb").arg(copies_));
        if (!QFile::copy(empty_, path)) {
            throw bench::Failure("cannot copy the empty database");
        }
        return path;
    }
    // Drops a finished copy (and its write-ahead log) so the disk stays
    // clear between runs; a server's copy goes when the workspace does.
    void remove(const QString& path) const {
        if (!server_.isEmpty()) {
            return;
        }
        for (const char* suffix : {"", "-wal", "-shm"}) {
            QFile::remove(path + QLatin1String(suffix));
        }
    }

  private:
    QTemporaryDir dir_;
    QString server_;
    QString empty_;
    QStringList made_;
    int copies_ = 0;
};

struct Imported {
    QString path;
    ImportInputs inputs;
    qint64 vehicles = 0;
};

Imported importOnce(Workspace& space, const QString& file) {
    QByteArray download = bench::readDownload(file);
    endMarkFilter(download);
    Imported done{space.freshCopy(), bench::siteInputs(readSignHeader(download)), 0};
    const ImportResult result = importWithStatistics(done.path, done.inputs, download);
    if (result.outcome != ImportOutcome::Added) {
        throw bench::Failure(
            ("the import failed: " + importMessage(result) + " " + result.reason).toStdString());
    }
    done.vehicles = result.vehicles;
    return done;
}

void checkCount(qint64 got, qint64 expected) {
    if (expected >= 0 && got != expected) {
        throw bench::Failure("handled " + std::to_string(got) + " vehicles, expected " +
                             std::to_string(expected));
    }
}

void stageImport(const Options& o) {
    Workspace space(o.server);
    qint64 vehicles = 0;
    QByteArray download;
    QString path;
    // The download is read before the clock starts, as it lies in memory
    // once loaded or received.
    double best = -1;
    for (int i = 0; i < o.runs; ++i) {
        download = bench::readDownload(o.file);
        path = space.freshCopy();
        best = std::min(best < 0 ? 1e300 : best, bench::bestMilliseconds(1, [&] {
                            endMarkFilter(download);
                            const ImportInputs in = bench::siteInputs(readSignHeader(download));
                            const ImportResult result = importWithStatistics(path, in, download);
                            if (result.outcome != ImportOutcome::Added) {
                                throw bench::Failure(result.reason.toStdString());
                            }
                            vehicles = result.vehicles;
                        }));
        download = QByteArray();
        space.remove(path);
    }
    checkCount(vehicles, o.expected);
    bench::printResult("import", vehicles, best);
}

// The rows exactly as the import stored them.
struct VehicleRow {
    std::string batch;
    qint64 offset = 0;
    std::string direction;
    qint64 speed = 0;
    std::string time;
    std::string date;
};

std::vector<VehicleRow> storedRows(const QString& path) {
    const Database db = Database::open(path);
    Statement q(db, QStringLiteral("SELECT Batch_Number, Offset, Veh_Direction, Speed, Time, "
                                   "Date FROM Veh_Data ORDER BY rowid"));
    std::vector<VehicleRow> rows;
    while (q.step()) {
        rows.push_back({q.text(0).toStdString(), q.integer(1), q.text(2).toStdString(),
                        q.integer(3), q.text(4).toStdString(), q.text(5).toStdString()});
    }
    return rows;
}

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        throw bench::Failure(sqlite3_errmsg(db));
    }
}

void bindText(sqlite3* db, sqlite3_stmt* insert, int position, const std::string& text) {
    check(db, sqlite3_bind_text(insert, position, text.data(), int(text.size()), SQLITE_STATIC));
}

// Plain SQLite at its quickest: values already formed, bound in place.
void insertRows(const QString& path, const std::vector<VehicleRow>& rows) {
    Database store = Database::open(path);
    sqlite3* db = store.handle();
    check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
    sqlite3_stmt* insert = nullptr;
    check(db, sqlite3_prepare_v2(db,
                                 "INSERT INTO Veh_Data (Batch_Number, Offset, Veh_Direction, "
                                 "Speed, Time, Date) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                                 -1, &insert, nullptr));
    for (const VehicleRow& row : rows) {
        bindText(db, insert, 1, row.batch);
        check(db, sqlite3_bind_int64(insert, 2, row.offset));
        bindText(db, insert, 3, row.direction);
        check(db, sqlite3_bind_int64(insert, 4, row.speed));
        bindText(db, insert, 5, row.time);
        bindText(db, insert, 6, row.date);
        check(db, sqlite3_step(insert));
        check(db, sqlite3_reset(insert));
    }
    sqlite3_finalize(insert);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
}

void stageBaseline(const Options& o) {
    if (!o.server.isEmpty()) {
        throw bench::Failure(
            "the baseline is plain SQLite; a server's is its own COPY (bench/run)");
    }
    Workspace space(o.server);
    const Imported survey = importOnce(space, o.file);
    const std::vector<VehicleRow> rows = storedRows(survey.path);
    checkCount(qint64(rows.size()), o.expected);
    double best = -1;
    for (int i = 0; i < o.runs; ++i) {
        const QString path = space.freshCopy();
        const double ms = bench::bestMilliseconds(1, [&] { insertRows(path, rows); });
        best = best < 0 ? ms : std::min(best, ms);
        space.remove(path);
    }
    bench::printResult("baseline", qint64(rows.size()), best);
}

// Times work on a survey imported once; the work returns how many units
// (vehicles or bins) it handled.
void onImported(const Options& o, const char* name, bool perVehicle,
                const std::function<qint64(Database&, const Imported&)>& work) {
    Workspace space(o.server);
    const Imported survey = importOnce(space, o.file);
    checkCount(survey.vehicles, o.expected);
    Database db = Database::open(survey.path);
    qint64 units = 0;
    const double ms = bench::bestMilliseconds(o.runs, [&] { units = work(db, survey); });
    if (perVehicle) {
        checkCount(units, survey.vehicles);
    }
    bench::printResult(name, units, ms);
}

ShownSurvey shownSurvey(const Database& db, const Imported& survey) {
    const std::optional<ShownSurvey> shown = readShownSurvey(db, survey.inputs.batchNumber);
    if (!shown) {
        throw bench::Failure("the imported survey cannot be read back");
    }
    return *shown;
}

qint64 histogramTotal(const ChartModel& model) {
    qint64 total = 0;
    for (const ChartPoint& point : model.points) {
        total += qint64(point.value);
    }
    return total;
}

// Runs a stage; throws when it failed or measured the wrong thing.
void runStage(const Options& o) {
    const QString& s = o.stage;
    if (s == QLatin1String("import")) {
        stageImport(o);
    } else if (s == QLatin1String("baseline")) {
        stageBaseline(o);
    } else if (s == QLatin1String("statistics")) {
        onImported(o, "statistics", true, [](Database& db, const Imported& survey) {
            // As in the import: inside its transaction, here left undone so
            // every run finds the same Summary table.
            Transaction transaction(db);
            const SummaryRow row = computeSummary(db, summaryInputsOf(survey.inputs));
            writeSummary(db, row);
            return row.totalVehicles.toLongLong();
        });
    } else if (s == QLatin1String("quarter") || s == QLatin1String("hour")) {
        const bool quarter = s == QLatin1String("quarter");
        onImported(o, quarter ? "15-minute table" : "hour table", false,
                   [quarter](Database& db, const Imported& survey) {
                       const FlowSpan span = flowSpanOf(shownSurvey(db, survey));
                       const std::vector<BreakdownRow> rows =
                           quarter ? buildQuarterHourTable(db, span) : buildHourTable(db, span);
                       if (rows.back().cHourTotal.toLongLong() != survey.vehicles) {
                           throw bench::Failure("the flow table lost vehicles");
                       }
                       return qint64(rows.size());
                   });
    } else if (s == QLatin1String("speedgraph")) {
        onImported(o, "speed graph", false, [](Database& db, const Imported& survey) {
            const ShownSurvey shown = shownSurvey(db, survey);
            const SpeedGraphInputs in{survey.inputs.batchNumber,  survey.inputs.radarMode,
                                      shown.summary.paceLow,      shown.summary.paceHigh,
                                      shown.summary.percentile85, PrinterMode::Colour};
            const std::optional<ChartModel> model = buildSpeedGraph(db, in);
            return model ? survey.vehicles : 0;
        });
    } else if (s == QLatin1String("volumegraph")) {
        onImported(o, "volume graph", true, [](Database& db, const Imported& survey) {
            const VolumeGraphInputs in{survey.inputs.batchNumber, survey.inputs.postedSpeed,
                                       PrinterMode::Colour};
            const std::optional<ChartModel> model = buildVolumeGraph(db, in);
            return model ? histogramTotal(*model) : 0;
        });
    } else if (s == QLatin1String("speedpaint") || s == QLatin1String("volumepaint")) {
        const bool speed = s == QLatin1String("speedpaint");
        onImported(
            o, speed ? "speed graph painted" : "volume graph painted", false,
            [speed](Database& db, const Imported& survey) {
                std::optional<ChartModel> model;
                if (speed) {
                    const ShownSurvey shown = shownSurvey(db, survey);
                    model = buildSpeedGraph(db, {survey.inputs.batchNumber, survey.inputs.radarMode,
                                                 shown.summary.paceLow, shown.summary.paceHigh,
                                                 shown.summary.percentile85, PrinterMode::Colour});
                } else {
                    model = buildVolumeGraph(db, {survey.inputs.batchNumber,
                                                  survey.inputs.postedSpeed, PrinterMode::Colour});
                }
                // The picture a report page places: 6.8 by 4.3 inches.
                if (!model || renderChartImage(*model, QSize(2040, 1290)).isNull()) {
                    throw bench::Failure("the chart was not painted");
                }
                return survey.vehicles;
            });
    } else if (s == QLatin1String("exportcsv")) {
        QTemporaryDir out;
        const QString csv = out.filePath(QStringLiteral("vehicles.csv"));
        onImported(o, "survey CSV export", true, [&](Database& db, const Imported& survey) {
            if (!writeCsvFile(csv, vehicleRows(db, survey.inputs.batchNumber)).isEmpty()) {
                throw bench::Failure("the CSV was not written");
            }
            return survey.vehicles;
        });
    } else if (s == QLatin1String("report15")) {
        ReportRegistry registry;
        installReports(registry);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("flow.pdf"));
        onImported(o, "15-minute report", false, [&](Database& db, const Imported& survey) {
            PageBuilder vp;
            const ReportBuild built = buildSurveyReport(vp, registry, db, shownSurvey(db, survey),
                                                        ReportKind::Report15min,
                                                        PrinterMode::Colour, QDate::currentDate());
            if (built != ReportBuild::Built || !renderToPdf(vp.document(), pdf)) {
                throw bench::Failure("the report was not written");
            }
            // Units are the table's rows: the bins and their subtotals.
            return qint64(readBreakdown(db).size());
        });
    } else if (s == QLatin1String("spotspeed")) {
        onImported(o, "spot speed study", true, [](Database& db, const Imported& survey) {
            const SpotSpeedStudy study = computeSpotSpeedStudy(db, survey.inputs.batchNumber);
            return study.empty() ? 0 : study.all->count;
        });
    } else {
        throw bench::Failure("no such stage: " + s.toStdString());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: bench_survey STAGE FILE [--expect RECORDS] [--runs N]\n";
        return 2;
    }
    Options o;
    o.stage = args.takeFirst();
    o.file = args.takeFirst();
    static_cast<bench::StageOptions&>(o) = bench::readStageOptions(args);
    try {
        runStage(o);
    } catch (const StoreError& e) {
        err << "bench_survey " << o.stage << ": " << e.message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "bench_survey " << o.stage << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
