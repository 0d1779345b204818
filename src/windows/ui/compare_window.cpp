/*
 * Reads two or more stored surveys, sets their speed studies side by side and shows the outcome as
 * notes, a table and a cumulative chart that can be printed or saved as PDF. Data goes from list_
 * and limit_ through compare() to a background worker, where studyEach shares the reading among
 * several threads; the window's thread then fills the widgets and writes the pages into vp_. The
 * worker gets copies of the picks, the options and the address, so it touches no widget. Printing
 * and saving run compare() first and use vp_ only when it returns true, so the pages follow the
 * present picks and limit.
 */
#include "ui/compare_window.h"

#include "graphs/spot_charts.h"
#include "pages/page_renderer.h"
#include "preview/page_printer.h"
#include "reports/report_spot_speed.h"
#include "stats/spot_tables.h"
#include "stats/stored_survey.h"
#include "store/maintenance_steps.h"
#include "ui/background_step.h"
#include "ui/spot_study_window.h"
#include "window_base/keyboard.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace vimbel {

namespace {

// Both the label's minimum size and the size the chart is painted at, so the picture fits the
// label without being cut.
constexpr QSize kChartSize(760, 360);

// Gives an empty string when the user cancels, which saveWithDialog takes as "do not save".
QString askPdfFileName(QWidget* parent, const QString& caption, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, caption, suggested,
                                        QStringLiteral("PDF files (*.pdf)"));
}

// One picked survey as stored, and its study.
struct OneSurvey {
    ShownSurvey survey;
    SpotSpeedStudy study;
};

// Throws StudyRefused when the batch is not stored or its study is empty, so a returned OneSurvey
// has a study with something in it.
OneSurvey studyOf(const Database& db, const QString& batch) {
    std::optional<ShownSurvey> survey = readShownSurvey(db, batch);
    if (!survey) {
        throw StudyRefused(QStringLiteral("No survey is stored as %1.").arg(batch));
    }
    SpotSpeedStudy study = computeSpotSpeedStudy(db, batch);
    if (study.empty()) {
        throw StudyRefused(batch + QStringLiteral(": ") + noVehiclePassesMessage());
    }
    return {std::move(*survey), std::move(study)};
}

// The picked surveys read and studied side by side, each further worker on
// a handle of its own to address (both engines read on several handles at
// once), db's thread taking its share. A failure is the first one in the
// order picked, as reading them one after another would have told.
std::vector<OneSurvey> studyEach(const Database& db, const QString& address,
                                 const QStringList& batches) {
    const size_t count = size_t(batches.size());
    // One slot for each survey, sized before any thread starts. A slot is written only by the
    // thread that drew its index, so the two vectors need no lock, and they must not grow while
    // the threads run.
    std::vector<std::optional<OneSurvey>> made(count);
    std::vector<std::exception_ptr> failed(count);
    std::atomic<size_t> next{0};
    const auto work = [&](const Database& handle) {
        // The atomic counter hands out each index once. With 3 surveys and 2 workers, the draws 0,
        // 1 and 2 are studied, and the draws 3 and 4 end the two loops. A quick worker simply
        // draws more often.
        for (size_t i = next++; i < count; i = next++) {
            try {
                made[i] = studyOf(handle, batches[qsizetype(i)]);
            } catch (...) {
                // An exception leaving a std::thread's function would end the program, so it is
                // kept in the survey's slot and the worker goes on to the next index.
                failed[i] = std::current_exception();
            }
        }
    };
    // No more threads than surveys or processor cores, and at least one core assumed. Five surveys
    // on four cores give 4 workers: three helpers and the calling thread.
    const size_t workers = std::min(count, size_t(std::max(1, QThread::idealThreadCount())));
    std::vector<std::thread> helpers;
    // Counts from 1 because the calling thread is the first worker.
    for (size_t h = 1; h < workers; ++h) {
        helpers.emplace_back([&] {
            try {
                work(Database::open(address));
            } catch (...) {
                // No handle of its own: the others take its share.
            }
        });
    }
    // This thread draws until no index is left, so every survey is dealt with even if no helper
    // could open a handle.
    work(db);
    // The helpers use this function's locals by reference, so all must have ended before the slots
    // are read or the function returns.
    for (std::thread& helper : helpers) {
        helper.join();
    }
    std::vector<OneSurvey> each;
    // Looks through the slots in list order, not in order of time: if the second and fourth
    // surveys failed, the second's error is thrown even when the fourth failed earlier.
    for (size_t i = 0; i < count; ++i) {
        if (failed[i]) {
            std::rethrow_exception(failed[i]);
        }
        // An index without a failure has its value, since each index was drawn and ends in one
        // slot or the other.
        each.push_back(std::move(*made[i]));
    }
    return each;
}

}  // namespace

CompareWindow::CompareWindow(WindowContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window),
      context_(context),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      chooseFile_(askPdfFileName) {
    setObjectName(QStringLiteral("CompareSurveys"));
    setWindowTitle(QStringLiteral("Compare Surveys"));
    auto* grid = new QGridLayout(this);

    auto* hint = new QLabel(
        QStringLiteral("Pick two or more surveys; the first is the one the others are compared "
                       "against."),
        this);
    hint->setWordWrap(true);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("CompareList"));
    list_->setAccessibleName(QStringLiteral("Surveys to Compare"));
    list_->setAccessibleDescription(hint->text());
    // Each click switches one survey on or off, with no need to hold Ctrl.
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    list_->setMaximumWidth(200);

    limit_ = new QLineEdit(this);
    limit_->setObjectName(QStringLiteral("CompareLimit"));
    limit_->setPlaceholderText(QStringLiteral("first survey's"));
    // Three characters keep the limit at 999 or below, so turning the digits into a number cannot
    // overflow.
    limit_->setMaxLength(3);
    limit_->setMaximumWidth(200);
    limit_->setToolTip(QStringLiteral("Every \"over the limit\" figure is counted against this "
                                      "speed; empty takes the first survey's posted limit."));
    auto* limitLabel = new QLabel(QStringLiteral("Li&mit for the comparison:"), this);
    limitLabel->setBuddy(limit_);
    limit_->setAccessibleName(QStringLiteral("Limit for the comparison"));

    auto* compare = new QPushButton(QStringLiteral("&Compare"), this);
    compare->setObjectName(QStringLiteral("CompareShow"));
    // The button's local name hides the method's, hence this->compare().
    connect(compare, &QPushButton::clicked, this, [this] { this->compare(); });
    auto* print = new QPushButton(QStringLiteral("&Print..."), this);
    print->setObjectName(QStringLiteral("ComparePrint"));
    pressOnKeys(print, QKeySequence::Print);
    connect(print, &QPushButton::clicked, this, &CompareWindow::printWithDialog);
    auto* pdf = new QPushButton(QStringLiteral("&Save as PDF..."), this);
    pdf->setObjectName(QStringLiteral("ComparePdf"));
    connect(pdf, &QPushButton::clicked, this, &CompareWindow::saveWithDialog);
    auto* close = new QPushButton(QStringLiteral("C&lose"), this);
    close->setObjectName(QStringLiteral("CompareClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    notes_ = new QLabel(this);
    notes_->setObjectName(QStringLiteral("CompareNotes"));
    notes_->setWordWrap(true);
    warnings_ = new QLabel(this);
    warnings_->setObjectName(QStringLiteral("CompareWarnings"));
    warnings_->setWordWrap(true);
    QFont bold = warnings_->font();
    bold.setBold(true);
    warnings_->setFont(bold);
    warnings_->hide();
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("CompareTable"));
    table_->setAccessibleName(QStringLiteral("Comparison"));
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrows go from cell to cell; Tab goes on to the next control.
    table_->setTabKeyNavigation(false);
    chart_ = new QLabel(this);
    chart_->setObjectName(QStringLiteral("CompareChart"));
    chart_->setMinimumSize(kChartSize);
    chart_->setAlignment(Qt::AlignCenter);

    auto* notesColumn = new QVBoxLayout;
    notesColumn->addWidget(notes_);
    notesColumn->addWidget(warnings_);
    grid->addWidget(hint, 0, 0);
    // The list spans rows 1 and 2, and the chart below the table spans rows 2 to 8, beside the
    // limit and the buttons.
    grid->addWidget(list_, 1, 0, 2, 1);
    grid->addWidget(limitLabel, 3, 0);
    grid->addWidget(limit_, 4, 0);
    grid->addWidget(compare, 5, 0);
    grid->addWidget(print, 6, 0);
    grid->addWidget(pdf, 7, 0);
    grid->addWidget(close, 8, 0);
    grid->addLayout(notesColumn, 0, 1);
    grid->addWidget(table_, 1, 1);
    grid->addWidget(chart_, 2, 1, 7, 1);
    resize(1000, 800);
    // Down the column of the list, the limit and the buttons, then the table.
    setTabChain({list_, limit_, compare, print, pdf, close, table_});
    closeOnKeys(this, [this] { this->close(); });
}

// Deleting printer_ needs the whole QPrinter type, which is included here.
CompareWindow::~CompareWindow() = default;

// Fills the list anew from the database and keeps the picks by batch number; a picked survey that
// is no longer stored drops out, and a new one comes in unpicked.
void CompareWindow::listSurveys() {
    // Taken as texts before the list is cleared, because clear() deletes the items.
    QStringList picked;
    for (const QListWidgetItem* item : list_->selectedItems()) {
        picked << item->text();
    }
    QStringList batches;
    try {
        // Read before the list is touched, so a failure leaves the old list and its picks
        // standing.
        batches = storedBatchNumbers(Database::open(context_.shared.databasePath));
    } catch (const StoreError& e) {
        context_.messenger.inform(
            QStringLiteral("The survey database could not be opened.\n%1").arg(e.message()));
        return;
    }
    list_->clear();
    list_->addItems(batches);
    for (int i = 0; i < list_->count(); ++i) {
        list_->item(i)->setSelected(picked.contains(list_->item(i)->text()));
    }
}

// True when vp_ holds pages for the present picks and limit. False when the input was refused, the
// reading failed, the user cancelled or no page came out; refusals and store errors are told here,
// so callers just stop.
bool CompareWindow::compare() {
    const bool wasCompared = compared_;
    // Cleared first, so that every early return leaves it false except the cancelled one, which
    // puts the old value back.
    compared_ = false;
    QStringList batches;
    // Gathered by row, so the order is the list's and not that of the clicks: picking the fourth
    // row and then the first hands on the first row's survey first.
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->isSelected()) {
            batches << list_->item(i)->text();
        }
    }
    if (batches.size() < 2) {
        context_.messenger.inform(QStringLiteral("Pick two or more surveys to compare."));
        return false;
    }
    ComparisonOptions options;
    const QString limitText = limit_->text().trimmed();
    if (!limitText.isEmpty()) {
        // Only the digits 0 to 9 pass. toLongLong alone would also take a sign, so "-5" or "+55"
        // is refused here, while " 55 " has been trimmed and gives 55.
        bool ok = std::all_of(limitText.begin(), limitText.end(),
                              [](QChar c) { return c >= u'0' && c <= u'9'; });
        const qint64 limit = ok ? limitText.toLongLong(&ok) : 0;
        if (!ok) {
            context_.messenger.inform(
                QStringLiteral("The limit for the comparison must be a whole speed, or empty "
                               "for the first survey's posted limit."));
            return false;
        }
        options.limit = limit;
    }
    // Read and compared off the window's thread, so that the window keeps
    // answering; "Cancel" leaves the window as it was.
    struct Compared {
        SpotComparison comparison;
        std::vector<ShownSurvey> surveys;
    };
    // Declared outside the try block because the widgets and pages below are filled from it.
    Compared made;
    try {
        BackgroundResult<Compared> run = runInBackground<Compared>(
            this, QStringLiteral("Comparing the surveys..."), context_.shared.databasePath,
            [batches, options, address = context_.shared.databasePath](Database& db) mutable {
                // Runs on the worker, whose own handle db serves as the first of the reading
                // threads.
                std::vector<OneSurvey> each = studyEach(db, address, batches);
                Compared read;
                std::vector<SpotSpeedStudy> studies;
                for (OneSurvey& one : each) {
                    // The header is copied before the survey is moved from on the next line.
                    // Headers, surveys and studies are appended together, so the same index means
                    // the same survey in all three.
                    options.headers.push_back(one.survey.header);
                    read.surveys.push_back(std::move(one.survey));
                    studies.push_back(std::move(one.study));
                }
                read.comparison = compareStudies(std::move(studies), options);
                return read;
            });
        // Must be asked before take(), as a cancelled run holds no value. The table, the chart and
        // vp_ have not been touched yet, so the earlier state of compared_ still holds.
        if (run.cancelled()) {
            compared_ = wasCompared;
            return false;
        }
        // Throws again here whatever the worker threw, including a failure studyEach carried over
        // from a helper thread, so the catch below sees it on the window's thread.
        made = run.take();
    } catch (const StoreError& e) {
        context_.messenger.inform(
            QStringLiteral("The surveys could not be compared.\n%1").arg(e.message()));
        return false;
    }
    const SpotComparison& comparison = made.comparison;
    const std::vector<ShownSurvey>& surveys = made.surveys;
    QStringList notes;
    for (const SpotSpeedStudy& study : comparison.studies) {
        // The first note of each study; value(0) gives an empty line if a study has none, where an
        // index would run past the end.
        notes << studyNotes(study).value(0);
    }
    notes << comparisonLimitText(comparison) + u'.';
    notes_->setText(notes.join(u'\n'));
    QStringList warnings;
    for (const QString& warning : comparison.warnings) {
        warnings << QStringLiteral("Warning: ") + warning;
    }
    warnings_->setText(warnings.join(u'\n'));
    // Hidden again when this comparison has no warnings, as an earlier one may have shown some.
    warnings_->setVisible(!warnings.isEmpty());
    showTable(table_, comparisonTable(comparison));
    const CumulativeChart curves = cumulativeChartOf(comparison);
    chart_->setPixmap(QPixmap::fromImage(renderPicture(
        kChartSize,
        [&curves](QPainter& p, const QRectF& area) { paintCumulativeChart(p, area, curves); },
        96)));
    // Only the agency is taken from this survey; the compared ones are passed on separately.
    const ShownSurvey shown = context_.shownSurvey();
    writeComparisonDocument(vp_, comparison, surveys, shown.agency, QDate::currentDate());
    compared_ = vp_.pageCount() > 0;
    return compared_;
}

// Writes whatever vp_ holds without comparing anew, so compare() must have returned true before. A
// failed write is told to the user and gives false.
bool CompareWindow::saveAsPdf(const QString& path) {
    const Outcome written = writePdf(vp_.document(), path);
    if (written.ok) {
        return true;
    }
    context_.messenger.inform(QStringLiteral("The comparison could not be saved as %1:\n%2.")
                                  .arg(QDir::toNativeSeparators(path), written.why));
    return false;
}

void CompareWindow::printWithDialog() {
    // Compares anew on each print, so picks or a limit changed since "Compare" was last pressed
    // are on the pages; a refused or cancelled comparison opens no print dialog.
    if (!compare()) {
        return;
    }
    printer_->setDocName(vp_.document().title);
    // The dialog works on the printer_ member, so the choices made in it are still there for the
    // next print.
    QPrintDialog dialog(printer_.get(), this);
    if (dialog.exec() == QDialog::Accepted) {
        printDocument(vp_.document(), *printer_);
    }
}

void CompareWindow::saveWithDialog() {
    // Done before a file name is asked for, so nobody picks a name for a comparison that cannot be
    // made.
    if (!compare()) {
        return;
    }
    const QString path =
        chooseFile_(this, QStringLiteral("Save Comparison as PDF"),
                    QDir(context_.appFolder).filePath(QStringLiteral("comparison.pdf")));
    if (!path.isEmpty()) {
        saveAsPdf(path);
    }
}

}  // namespace vimbel
