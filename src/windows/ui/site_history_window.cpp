/*
 * Shows one site's surveys as a grid and a trend chart, compares two of them, and sends the result
 * to CSV, a workbook, a printer or a PDF. listSites fills the site box, showHistory reads the
 * chosen site into history_, and the comparisons and outputs work from that copy. Each of them
 * first goes through historyOfChosenSite, which reads again when the box names another site.
 * history_ and comparison_ belong together: replacing or dropping the history drops the comparison
 * too. The long reads run in the background, and their results reach the widgets only after they
 * have ended without being cancelled.
 */
#include "ui/site_history_window.h"

#include "reports/report_site_history.h"
#include "stats/spot_tables.h"
#include "ui/background_step.h"
#include "ui/document_output.h"
#include "ui/scrolled_window.h"
#include "ui/spot_study_window.h"
#include "ui/trend_chart.h"
#include "window_base/keyboard.h"
#include "workbook/site_workbooks.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vimbel {

namespace {

// A missing figure becomes a dash, so that it can't be taken for a measured zero.
QString shownFigure(const std::optional<double>& value) {
    return value ? decimalText(*value, 1) : QStringLiteral("-");
}

QString dateText(const QDate& date) {
    return date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("-");
}

// Both grids of the window are made here, read-only and without row numbers. The spoken name is
// for screen readers, the object name for finding the widget in code.
QTableWidget* grid(const QString& name, const QString& spoken, QWidget* parent) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(name);
    table->setAccessibleName(spoken);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrows go from cell to cell; Tab goes on to the next control.
    table->setTabKeyNavigation(false);
    return table;
}

// The text can be marked with the mouse and copied, which a plain label doesn't allow.
QLabel* wrappedLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Joins only the facts that are filled in, such as "Main at Oak, North, Posted limit 30". A cross
// street without a street is left out, and a site with none of them gives an empty text, which
// showHistory checks for.
QString siteFactsText(const Site& site) {
    QStringList facts;
    if (!site.street.isEmpty()) {
        facts << (site.crossStreet.isEmpty()
                      ? site.street
                      : QStringLiteral("%1 at %2").arg(site.street, site.crossStreet));
    }
    if (!site.direction.isEmpty()) {
        facts << site.direction;
    }
    if (site.postedLimit) {
        facts << QStringLiteral("Posted limit %1").arg(*site.postedLimit);
    }
    return facts.join(QStringLiteral(", "));
}

// The surveys as the window's grid shows them, "-" where a survey has no
// such figure.
CsvTable siteHistoryGrid(const SiteHistory& history) {
    CsvTable table;
    // The headings pair with the cells below by position, so a column must be added or moved in
    // both lists. The grid on screen and the CSV file both come from this table and change
    // together.
    table.header = {QStringLiteral("Batch"),
                    QStringLiteral("First day"),
                    QStringLiteral("Last day"),
                    QStringLiteral("Days"),
                    QStringLiteral("Average daily volume"),
                    QStringLiteral("Mean"),
                    QStringLiteral("85th percentile"),
                    QStringLiteral("Over the limit (%)"),
                    QStringLiteral("Over the limit + 10 (%)")};
    for (const SurveyFigures& s : history.surveys) {
        table.rows.push_back({s.batchNumber, dateText(s.firstDay), dateText(s.lastDay),
                              QString::number(s.days), shownFigure(s.averageDailyVolume),
                              shownFigure(s.mean), shownFigure(s.p85),
                              shownFigure(s.overLimitPercent),
                              shownFigure(s.overLimitPlus10Percent)});
    }
    return table;
}

}  // namespace

// Builds the controls but reads nothing: the site box stays empty until listSites is called, and
// the grid until showHistory. The context is held by the window for its later reads and messages,
// so it must outlive the window.
SiteHistoryWindow::SiteHistoryWindow(WindowContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window),
      context_(context),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      choosePdf_(askPdfFile),
      chooseWorkbook_(askXlsxFile) {
    setObjectName(QStringLiteral("SiteHistoryWindow"));
    setWindowTitle(QStringLiteral("Site History"));
    QWidget* content = scrolledContent(this, scroll_);
    scroll_->setObjectName(QStringLiteral("HistoryScroll"));
    buildControls(content);
    resizeWithinScreen(this, QSize(980, 820));
    closeOnKeys(this, [this] { close(); });
}

// Defined here, where QPrinter is a complete type, as the unique_ptr needs to delete it.
SiteHistoryWindow::~SiteHistoryWindow() = default;

// Lays out the site row, the outputs, the history and the comparison box from top to bottom. The
// underlined letters S, O, E, X, P, D, F, T, B and L are each used once, so a new caption needs a
// letter that is still free. A new control also needs its place in the tab chain at the end.
void SiteHistoryWindow::buildControls(QWidget* content) {
    auto* column = new QVBoxLayout(content);

    // The site and its surveys.
    auto* top = new QHBoxLayout;
    auto* siteCaption = new QLabel(QStringLiteral("&Site:"), content);
    site_ = new QComboBox(content);
    site_->setObjectName(QStringLiteral("HistorySite"));
    site_->setMinimumContentsLength(24);
    // The box is sized for 24 characters rather than for its longest entry, so a long site name
    // can't force the window wider.
    site_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    nameByCaption(siteCaption, site_);
    // A site the operator chooses shows at once.
    connect(site_, &QComboBox::activated, this, [this] { showHistory(); });
    auto* show = new QPushButton(QStringLiteral("Sh&ow"), content);
    show->setObjectName(QStringLiteral("HistoryShow"));
    // Unlike the outputs, this button always reads the database again, even when the chosen site
    // is already on show. It is the way to bring in surveys stored since.
    connect(show, &QPushButton::clicked, this, [this] { showHistory(); });
    auto* csv = new QPushButton(QStringLiteral("&Export CSV..."), content);
    csv->setObjectName(QStringLiteral("HistoryExportCsv"));
    connect(csv, &QPushButton::clicked, this, &SiteHistoryWindow::exportCsv);
    auto* print = new QPushButton(QStringLiteral("&Print..."), content);
    print->setObjectName(QStringLiteral("HistoryPrint"));
    pressOnKeys(print, QKeySequence::Print);
    connect(print, &QPushButton::clicked, this, &SiteHistoryWindow::printWithDialog);
    auto* pdf = new QPushButton(QStringLiteral("Save as P&DF..."), content);
    pdf->setObjectName(QStringLiteral("HistoryPdf"));
    connect(pdf, &QPushButton::clicked, this, [this] { savePdf(); });
    auto* excel = new QPushButton(QStringLiteral("Export to E&xcel..."), content);
    excel->setObjectName(QStringLiteral("HistoryExcel"));
    connect(excel, &QPushButton::clicked, this, [this] { exportWorkbook(); });
    top->addWidget(siteCaption);
    top->addWidget(site_, 1);
    top->addWidget(show);
    auto* outputs = new QHBoxLayout;
    outputs->addStretch(1);
    outputs->addWidget(csv);
    outputs->addWidget(excel);
    outputs->addWidget(print);
    outputs->addWidget(pdf);
    column->addLayout(top);
    column->addLayout(outputs);
    siteFacts_ = wrappedLabel(QStringLiteral("HistorySiteFacts"), content);
    siteFacts_->setAccessibleName(QStringLiteral("About the site"));
    column->addWidget(siteFacts_);

    table_ = grid(QStringLiteral("HistoryTable"), QStringLiteral("Surveys at the site"), content);
    table_->setMinimumHeight(140);
    column->addWidget(table_);
    chart_ = new TrendChart(content);
    chart_->setObjectName(QStringLiteral("HistoryTrend"));
    column->addWidget(chart_);

    // The comparisons.
    auto* compareBox = new QGroupBox(QStringLiteral("Comparison"), content);
    auto* compareGrid = new QGridLayout(compareBox);
    auto* firstLatest = new QPushButton(QStringLiteral("Compare &First and Latest"), compareBox);
    firstLatest->setObjectName(QStringLiteral("HistoryFirstLatest"));
    connect(firstLatest, &QPushButton::clicked, this, [this] { compareFirstAndLatest(); });
    auto* treatmentCaption = new QLabel(QStringLiteral("&Treatment date:"), compareBox);
    treatment_ = new QDateEdit(QDate::currentDate(), compareBox);
    treatment_->setObjectName(QStringLiteral("HistoryTreatment"));
    treatment_->setCalendarPopup(true);
    treatment_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    treatment_->setToolTip(
        QStringLiteral("The day the change was made at the site (new signs, speed humps): the "
                       "last survey before it is compared with the first from it on."));
    nameByCaption(treatmentCaption, treatment_);
    auto* beforeAfter = new QPushButton(QStringLiteral("Compare &Before and After"), compareBox);
    beforeAfter->setObjectName(QStringLiteral("HistoryBeforeAfter"));
    connect(beforeAfter, &QPushButton::clicked, this, [this] { compareBeforeAndAfter(); });
    compareGrid->addWidget(firstLatest, 0, 0);
    compareGrid->addWidget(treatmentCaption, 0, 2);
    compareGrid->addWidget(treatment_, 0, 3);
    compareGrid->addWidget(beforeAfter, 0, 4);
    // The empty column 1 takes the spare width and pushes the treatment date and its button to the
    // right.
    compareGrid->setColumnStretch(1, 1);
    comparedNotes_ = wrappedLabel(QStringLiteral("HistoryComparisonNotes"), compareBox);
    comparedNotes_->setAccessibleName(QStringLiteral("Surveys compared"));
    warnings_ = wrappedLabel(QStringLiteral("HistoryWarnings"), compareBox);
    warnings_->setAccessibleName(QStringLiteral("Warnings"));
    // Starts from the label's own font, so only the weight differs from the other texts.
    QFont bold = warnings_->font();
    bold.setBold(true);
    warnings_->setFont(bold);
    // Stays hidden until showComparison has a warning to put in it, so no empty row is left in the
    // box.
    warnings_->hide();
    comparisonGrid_ =
        grid(QStringLiteral("HistoryComparison"), QStringLiteral("Comparison"), compareBox);
    comparisonGrid_->setMinimumHeight(160);
    compareGrid->addWidget(comparedNotes_, 1, 0, 1, 5);
    compareGrid->addWidget(warnings_, 2, 0, 1, 5);
    compareGrid->addWidget(comparisonGrid_, 3, 0, 1, 5);
    column->addWidget(compareBox);

    auto* bottom = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("C&lose"), content);
    close->setObjectName(QStringLiteral("HistoryClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    bottom->addStretch(1);
    bottom->addWidget(close);
    column->addLayout(bottom);

    // Along the top, down the history, then the comparisons; "Close" last.
    setTabChain({site_, show, csv, excel, print, pdf, table_, firstLatest, treatment_,
                 beforeAfter, comparisonGrid_, close});
}

// Refills the site box and returns whether it holds any site. A name given in `first` goes to the
// top and is selected: A, B, C with first C becomes C, A, B. With an empty `first`, the current
// choice is kept if it still exists. No history is read here; that is left to showHistory.
bool SiteHistoryWindow::listSites(const QString& first) {
    // Taken before the box is cleared below, which would lose the current choice.
    const QString chosen = first.isEmpty() ? site_->currentText() : first;
    std::vector<Site> sites;
    try {
        sites = readSites(Database::open(context_.shared.databasePath));
    } catch (const StoreError& e) {
        context_.messenger.inform(
            QStringLiteral("The survey database could not be opened.\n%1").arg(e.message()));
        // Returns before the box is touched, so the old list stays usable after a failed read.
        return false;
    }
    QStringList names;
    for (const Site& site : sites) {
        if (site.name == first) {
            names.prepend(site.name);
        } else {
            names << site.name;
        }
    }
    site_->clear();
    site_->addItems(names);
    const int index = site_->findText(chosen, Qt::MatchExactly);
    // A chosen site that is no longer stored gives -1, and the first entry is selected instead.
    // Setting the index by code doesn't emit activated, so this starts no read.
    site_->setCurrentIndex(index >= 0 ? index : 0);
    return site_->count() > 0;
}

// Reads the chosen site's history and redraws grid, chart and facts from it. Returns true only
// when the new history is on show; an empty choice, a cancelled read and a failed one all return
// false, and callers must then not use history_ as the chosen site's.
bool SiteHistoryWindow::showHistory() {
    // What the window shows goes only once the new history is read, or
    // failed: "Cancel" leaves it as it was.
    const auto clearHistory = [this] {
        history_.reset();
        // The comparison was worked out from the history being dropped, so it can't stay on show
        // or be printed with the next one.
        clearComparison();
        table_->setRowCount(0);
        chart_->setPoints({}, {});
        siteFacts_->clear();
    };
    const QString name = site_->currentText();
    if (name.isEmpty()) {
        clearHistory();
        context_.messenger.inform(
            QStringLiteral("Pick a site; sites are kept in the Sites window of the "
                           "Administration tab."));
        return false;
    }
    SiteHistory read;
    try {
        // Read off the window's thread, so that the window keeps answering.
        BackgroundResult<SiteHistory> run = runInBackground<SiteHistory>(
            this, QStringLiteral("Reading the site's history..."), context_.shared.databasePath,
            [name](const Database& db, const Progress& progress) {
                // Runs away from the window's thread, so it works on its own copy of the name and
                // on the database handed to it, and touches no widget.
                return computeSiteHistory(db, name, progress);
            });
        // Asked before take(), since a cancelled run has no result to show.
        if (run.cancelled()) {
            return false;
        }
        read = run.take();
    } catch (const StoreError& e) {
        // After a failure the old history goes as well, so that it isn't shown under the name of
        // the site just chosen.
        clearHistory();
        context_.messenger.inform(
            QStringLiteral("The site's history could not be read.\n%1").arg(e.message()));
        return false;
    }
    // Must come before the assignment: clearHistory resets history_ and would throw away what was
    // just read.
    clearHistory();
    history_ = std::move(read);
    showTable(table_, siteHistoryGrid(*history_));
    std::vector<TrendPoint> points;
    QString unit;
    for (const SurveyFigures& s : history_->surveys) {
        // A survey of several days is placed at its first day.
        points.push_back({s.firstDay, s.p85, s.overLimitPercent});
        // The chart takes one unit for all its points, that of the first survey that names one.
        if (unit.isEmpty()) {
            unit = s.unit;
        }
    }
    chart_->setPoints(std::move(points), unit);
    QString facts = siteFactsText(history_->site);
    const QString count = QStringLiteral("%1 survey(s)").arg(history_->surveys.size());
    // Gives "Main at Oak, North; 3 survey(s)", or just "3 survey(s)" when nothing else is known of
    // the site.
    siteFacts_->setText(facts.isEmpty() ? count : facts + QStringLiteral("; ") + count);
    return true;
}

bool SiteHistoryWindow::compareFirstAndLatest() {
    return compareWith(false);
}

bool SiteHistoryWindow::compareBeforeAndAfter() {
    return compareWith(true);
}

// Does the work of both comparison buttons. Returns true only when a new comparison is on show; a
// cancelled one leaves the earlier one standing, while a failed one clears it.
bool SiteHistoryWindow::compareWith(bool beforeAndAfter) {
    // The history of the site chosen now, not of one chosen before.
    if (!historyOfChosenSite()) {
        return false;
    }
    SpotComparison compared;
    try {
        // Compared off the window's thread; "Cancel" leaves the comparison
        // shown before.
        BackgroundResult<SpotComparison> run = runInBackground<SpotComparison>(
            this, QStringLiteral("Comparing the surveys..."), context_.shared.databasePath,
            [beforeAndAfter, history = *history_, treatment = treatment_->date()](
                const Database& db) {
                // The vimbel:: is needed, as the members of the same names would otherwise hide
                // these functions. The history and the treatment date were copied into the lambda
                // when it was made, so the background run reads neither the window's fields nor
                // its widgets.
                return beforeAndAfter ? vimbel::compareBeforeAndAfter(db, history, treatment)
                                      : vimbel::compareFirstAndLatest(db, history);
            });
        if (run.cancelled()) {
            return false;
        }
        compared = run.take();
    } catch (const StoreError& e) {
        // Without this, an earlier comparison would still stand there and look like the answer to
        // the one that failed.
        clearComparison();
        // A refusal (no two such surveys, a site gone) is told as it is.
        const bool refused = dynamic_cast<const StudyRefused*>(&e) != nullptr ||
                             dynamic_cast<const SiteRefused*>(&e) != nullptr;
        context_.messenger.inform(
            refused ? e.message()
                    : QStringLiteral("The surveys could not be compared.\n%1").arg(e.message()));
        return false;
    }
    // Clears comparisonTitle_ as well, so the title has to be set after it, not before.
    clearComparison();
    comparison_ = std::move(compared);
    comparisonTitle_ = beforeAndAfter ? QStringLiteral("Compare Before and After")
                                      : QStringLiteral("Compare First and Latest");
    showComparison();
    return true;
}

// Returns the comparison box to its empty state, fields and widgets alike. It does no harm when
// there is no comparison.
void SiteHistoryWindow::clearComparison() {
    comparison_.reset();
    comparisonTitle_.clear();
    comparedNotes_->clear();
    warnings_->clear();
    warnings_->hide();
    comparisonGrid_->clear();
    // clear() takes away the cells and headings but keeps the table's size, so rows and columns
    // are set to zero separately.
    comparisonGrid_->setRowCount(0);
    comparisonGrid_->setColumnCount(0);
}

// Needs comparison_ to be set, as compareWith does just before the call. It only fills the widgets
// and changes neither the history nor the comparison.
void SiteHistoryWindow::showComparison() {
    QStringList notes;
    for (const SpotSpeedStudy& study : comparison_->studies) {
        // Only the first note of each study is shown; value(0) gives an empty line for a study
        // without notes, where at(0) would fail.
        notes << studyNotes(study).value(0);
    }
    notes << comparisonLimitText(*comparison_) + u'.';
    comparedNotes_->setText(notes.join(u'\n'));
    QStringList warnings;
    for (const QString& warning : comparison_->warnings) {
        warnings << QStringLiteral("Warning: ") + warning;
    }
    warnings_->setText(warnings.join(u'\n'));
    // Hides the label again when this comparison has no warnings, whatever the last one had.
    warnings_->setVisible(!warnings.isEmpty());
    showTable(comparisonGrid_, comparisonTable(*comparison_));
}

// Makes sure that history_ is that of the site in the box, and must succeed before history_ is
// used. If A was read and the box now says B, B is read; if the names match, nothing is read, even
// when the database has changed since. False means there is no history to work with.
bool SiteHistoryWindow::historyOfChosenSite() {
    return (history_ && history_->site.name == site_->currentText()) || showHistory();
}

void SiteHistoryWindow::exportCsv() {
    if (!historyOfChosenSite()) {
        return;
    }
    const QString path = chooseFile_(
        this, QStringLiteral("Export Site History (CSV)"),
        QDir(context_.appFolder)
            .filePath(fileNameOf(history_->site.name) + QStringLiteral(" history.csv")));
    // An empty path means that no file was chosen, and nothing is written.
    if (!path.isEmpty()) {
        saveCsvTable(context_, path, siteHistoryGrid(*history_));
    }
}

// Writes the document into vp_ afresh for each print or PDF, dated today, with the comparison
// included if one is on show. Returns false when there is no history or no page came out, and the
// callers then do nothing more.
bool SiteHistoryWindow::layOutPages() {
    if (!historyOfChosenSite()) {
        return false;
    }
    HistoryComparison shown;
    if (comparison_) {
        shown.title = comparisonTitle_;
        // Points into comparison_ without copying it, so the comparison must not be cleared before
        // the document is written.
        shown.comparison = &*comparison_;
    }
    writeSiteHistoryDocument(vp_, *history_, shown, QDate::currentDate());
    return vp_.pageCount() > 0;
}

void SiteHistoryWindow::printWithDialog() {
    if (layOutPages()) {
        printThroughDialog(this, *printer_, vp_.document());
    }
}

bool SiteHistoryWindow::savePdf() {
    // The order matters: layOutPages may have to read the history first, and the file name on the
    // right uses history_, which is certain to be set only once it has returned true.
    return layOutPages() &&
           savePdfAs(context_, this, choosePdf_, vp_.document(),
                     fileNameOf(history_->site.name) + QStringLiteral(" history"));
}

bool SiteHistoryWindow::exportWorkbook() {
    if (!historyOfChosenSite()) {
        return false;
    }
    // A reference, not a copy: the writer below uses it while saving, so history_ must not be
    // replaced until saveWorkbookAs has returned. The workbook gets the history alone, without the
    // comparison on show.
    const SiteHistory& history = *history_;
    return saveWorkbookAs(context_, this, chooseWorkbook_,
                          fileNameOf(history.site.name) + QStringLiteral(" history"),
                          [&history](const QString& path) {
                              return writeSiteHistoryWorkbook(history, path);
                          });
}

}  // namespace vimbel
