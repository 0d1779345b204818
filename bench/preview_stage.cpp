// Times how soon the print preview shows the first page of the 15-minute
// report once the survey's flow table is built, through the preview window
// itself and the event loop (offscreen):
//   bench_preview FILE [--expect RECORDS] [--runs N]
// The survey is imported once and its flow table built by a first
// activation, untimed; each timed run is one more activation of the
// preview, which reads the built table and lays the report out afresh.
// "preview first page" runs from the activation to the end of the preview's
// first paint after the pages are laid out; "preview paint" from the pages
// laid out to that paint. The units are the report's pages.
#include "bench_result.h"
#include "preview/print_preview_window.h"
#include "site_inputs.h"
#include "stats/stored_survey.h"
#include "stats/survey_import.h"
#include "store/database.h"
#include "store/maintenance_steps.h"
#include "store/schema.h"
#include "survey/download_format.h"
#include "window_base/messenger.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <stdexcept>
#include <string>

using namespace vimbel;

namespace {

// The imported survey as tab 2 shows it once picked.
class StoredSurvey : public CurrentSurvey {
  public:
    explicit StoredSurvey(ShownSurvey survey) : survey_(std::move(survey)) {}
    ShownSurvey shownSurvey() const override { return survey_; }

  private:
    ShownSurvey survey_;
};

ShownSurvey importInto(const QString& databasePath, const QString& file, qint64 expected) {
    createEmptyDatabase(databasePath);
    QByteArray download = bench::readDownload(file);
    endMarkFilter(download);
    const ImportInputs in = bench::siteInputs(readSignHeader(download));
    const ImportResult result = importWithStatistics(databasePath, in, download);
    if (result.outcome != ImportOutcome::Added) {
        throw bench::Failure(("the import failed: " + result.reason).toStdString());
    }
    if (expected >= 0 && result.vehicles != expected) {
        throw bench::Failure("imported " + std::to_string(result.vehicles) +
                             " vehicles, expected " + std::to_string(expected));
    }
    const std::optional<ShownSurvey> shown =
        readShownSurvey(Database::open(databasePath), in.batchNumber);
    if (!shown) {
        throw bench::Failure("the imported survey cannot be read back");
    }
    return *shown;
}

// Notes when the preview's pages are painted: the paint event is handled
// inside the filter, so the time taken is the time the paint has finished.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(QWidget* viewport) : viewport_(viewport) {
        viewport_->installEventFilter(this);
    }
    void start() {
        clock_.start();
        painted_ = -1;
    }
    // Milliseconds from start() to the end of the first paint after it; -1
    // while none has come.
    double painted() const { return painted_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != viewport_ || event->type() != QEvent::Paint || inside_ ||
            !clock_.isValid() || painted_ >= 0) {
            return false;
        }
        inside_ = true;
        QCoreApplication::sendEvent(viewport_, event);
        inside_ = false;
        painted_ = double(clock_.nsecsElapsed()) / 1e6;
        return true;
    }

  private:
    QWidget* viewport_;
    QElapsedTimer clock_;
    double painted_ = -1;
    bool inside_ = false;
};

// Runs the event loop until the first paint has come, or a minute passed.
void waitForPaint(const FirstPaint& paint) {
    QElapsedTimer waited;
    waited.start();
    while (paint.painted() < 0 && waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (paint.painted() < 0) {
        throw bench::Failure("the preview showed no page");
    }
}

struct Timings {
    double firstPage = -1;  // best from the activation to the first page shown
    double paint = -1;      // best from the pages laid out to the first page shown
    int pages = 0;
};

Timings bestFirstPage(const QString& file, qint64 expected, int runs) {
    QTemporaryDir folder;
    const ShownSurvey shown = importInto(databasePathIn(folder.path()), file, expected);
    // The main window's data sources keep the database open while it runs,
    // and with them the flow table built on it: without a handle held here
    // each activation would count the bins afresh.
    const Database mainWindowHandle = Database::open(databasePathIn(folder.path()));
    StoredSurvey survey(shown);
    SharedValues shared;
    shared.reportKind = ReportKind::Report15min;
    RecordingMessenger messenger;
    PrintPreviewWindow print(shared, messenger, folder.path());
    print.setCurrentSurvey(&survey);
    auto* view = print.findChild<QGraphicsView*>();
    if (view == nullptr) {
        throw bench::Failure("the preview has no page view");
    }
    FirstPaint paint(view->viewport());
    QElapsedTimer activated;
    double layout = 0;
    QObject::connect(&print, &PrintPreviewWindow::reportLaidOut, &print, [&] {
        layout = double(activated.nsecsElapsed()) / 1e6;
        paint.start();
    });
    // Showing the window activates it, which builds the flow table and the
    // first report; that one is not counted.
    activated.start();
    print.show();
    waitForPaint(paint);
    Timings best;
    for (int i = 0; i < runs; ++i) {
        activated.start();
        print.activate();
        waitForPaint(paint);
        const double firstPage = layout + paint.painted();
        best.firstPage = i == 0 ? firstPage : std::min(best.firstPage, firstPage);
        best.paint = i == 0 ? paint.painted() : std::min(best.paint, paint.painted());
    }
    best.pages = print.document().pageCount();
    if (!messenger.messages().isEmpty()) {
        throw bench::Failure("the preview said: " + messenger.lastText().toStdString());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.isEmpty()) {
        err << "usage: bench_preview FILE [--expect RECORDS] [--runs N]\n";
        return 2;
    }
    const QString file = args.takeFirst();
    const bench::StageOptions options = bench::readStageOptions(args);
    const qint64 expected = options.expected;
    const int runs = options.runs;
    try {
        const Timings best = bestFirstPage(file, expected, runs);
        bench::printResult("preview first page", best.pages, best.firstPage);
        bench::printResult("preview paint", best.pages, best.paint);
    } catch (const StoreError& e) {
        err << "bench_preview: " << e.message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "bench_preview: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
