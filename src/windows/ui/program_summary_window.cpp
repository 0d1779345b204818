/*
 * Makes a ranked table of the surveys in a period, shows it with totals, and sends it to CSV, an
 * Excel workbook, the printer or a PDF. Each way out starts with showSummary(), which reads the
 * inputs and computes afresh, so the output follows the present inputs and not an older table on
 * screen. Its result is kept in summary_, which the later steps dereference without a test and so
 * may run only after it returned true. The grid and the CSV file share programSummaryGrid(); print
 * and PDF share layOutPages(), which fills vp_.
 */
#include "ui/program_summary_window.h"

#include "reports/report_program_summary.h"
#include "sites/site_tables.h"
#include "stats/spot_tables.h"
#include "ui/background_step.h"
#include "ui/document_output.h"
#include "ui/scrolled_window.h"
#include "ui/spot_study_window.h"
#include "window_base/keyboard.h"
#include "workbook/site_workbooks.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vimbel {

namespace {

// A missing figure becomes "-", which keeps it apart from a real zero, shown with its one decimal.
QString shownFigure(const std::optional<double>& value) {
    return value ? decimalText(*value, 1) : QStringLiteral("-");
}

// An invalid date, such as a default QDate, gives "-"; others are written year first, as in
// 2024-03-31.
QString dateText(const QDate& date) {
    return date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("-");
}

// The hour as the batch program and the printed summary write it.
QString hourText(const std::optional<WeekHour>& hour) {
    return hour ? weekHourText(*hour) : QStringLiteral("-");
}

// The C locale keeps the digits the same whatever the regional settings of the computer.
QString countText(qint64 n) {
    return QLocale::c().toString(n);
}

// The surveys as the window's grid shows them, "-" where a survey has no
// such figure.
CsvTable programSummaryGrid(const ProgramSummary& summary) {
    // The thirteen headings and the thirteen cells of a row are matched by position alone, so a
    // new column must go into both lists at the same place.
    CsvTable table;
    table.header = {QStringLiteral("Rank"),
                    QStringLiteral("Site"),
                    QStringLiteral("Batch"),
                    QStringLiteral("First day"),
                    QStringLiteral("Last day"),
                    QStringLiteral("Days"),
                    QStringLiteral("Average daily volume"),
                    QStringLiteral("Mean"),
                    QStringLiteral("85th percentile"),
                    QStringLiteral("Over the limit (%)"),
                    QStringLiteral("Over the limit + 10 (%)"),
                    QStringLiteral("Maximum"),
                    QStringLiteral("Top enforcement hour")};
    // The rank is just the place in summary.surveys, counted from 1: the order must already be
    // right there, and two surveys with equal figures still get different ranks.
    int rank = 0;
    for (const SurveyFigures& s : summary.surveys) {
        table.rows.push_back({QString::number(++rank), s.site.isEmpty() ? QStringLiteral("-") : s.site,
                              s.batchNumber, dateText(s.firstDay), dateText(s.lastDay),
                              QString::number(s.days), shownFigure(s.averageDailyVolume),
                              shownFigure(s.mean), shownFigure(s.p85),
                              shownFigure(s.overLimitPercent),
                              shownFigure(s.overLimitPlus10Percent), shownFigure(s.maximum),
                              hourText(s.topEnforcementHour)});
    }
    return table;
}

// "1 site(s), 2 survey(s), 21 vehicles, 15 over the limit (71.4 %)".
QString programTotalsText(const ProgramSummary& summary) {
    // Without a percentage the whole bracket is left out, so the text ends at "over the limit".
    // The text goes in below through one arg() call with all five values, which replaces the
    // markers in a single pass; the percent sign inside this text is therefore not taken for a
    // marker.
    const QString share = summary.overLimitPercent
                              ? QStringLiteral(" (%1 %)").arg(decimalText(*summary.overLimitPercent, 1))
                              : QString();
    return QStringLiteral("%1 site(s), %2 survey(s), %3 vehicles, %4 over the limit%5")
        .arg(countText(summary.siteCount), countText(qint64(summary.surveys.size())),
             countText(summary.vehicles), countText(summary.overLimit), share);
}

}  // namespace

// The file choosers are held as members and passed to the save helpers, so they can be exchanged
// without touching the export code. The one printer_ serves every print made from this window.
ProgramSummaryWindow::ProgramSummaryWindow(WindowContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window),
      context_(context),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      choosePdf_(askPdfFile),
      chooseWorkbook_(askXlsxFile) {
    setObjectName(QStringLiteral("ProgramSummaryWindow"));
    setWindowTitle(QStringLiteral("Program Summary"));
    // This call also sets scroll_, so it must come before the next line uses it.
    QWidget* content = scrolledContent(this, scroll_);
    scroll_->setObjectName(QStringLiteral("ProgramScroll"));
    buildControls(content);
    resizeWithinScreen(this, QSize(1100, 760));
    closeOnKeys(this, [this] { close(); });
}

// Defined here because deleting printer_ needs the complete QPrinter type.
ProgramSummaryWindow::~ProgramSummaryWindow() = default;

void ProgramSummaryWindow::buildControls(QWidget* content) {
    auto* grid = new QGridLayout(content);

    // The period, this year so far to begin with.
    const QDate today = QDate::currentDate();
    auto* fromCaption = new QLabel(QStringLiteral("&From:"), content);
    from_ = new QDateEdit(QDate(today.year(), 1, 1), content);
    from_->setObjectName(QStringLiteral("ProgramFrom"));
    auto* toCaption = new QLabel(QStringLiteral("&To:"), content);
    to_ = new QDateEdit(today, content);
    to_->setObjectName(QStringLiteral("ProgramTo"));
    for (QDateEdit* box : {from_, to_}) {
        box->setCalendarPopup(true);
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    nameByCaption(fromCaption, from_);
    nameByCaption(toCaption, to_);
    from_->setToolTip(QStringLiteral("The surveys with a day from this date to the To date"));
    to_->setToolTip(from_->toolTip());

    auto* sitesCaption = new QLabel(QStringLiteral("Sites to &include:"), content);
    sites_ = new QListWidget(content);
    sites_->setObjectName(QStringLiteral("ProgramSites"));
    nameByCaption(sitesCaption, sites_);
    sites_->setAccessibleDescription(
        QStringLiteral("None checked: every survey of the period, linked to a site or not"));
    sites_->setToolTip(sites_->accessibleDescription());
    sites_->setMaximumWidth(240);
    auto* hint = new QLabel(QStringLiteral("None checked: every survey."), content);
    hint->setWordWrap(true);

    auto* show = new QPushButton(QStringLiteral("Sh&ow"), content);
    show->setObjectName(QStringLiteral("ProgramShow"));
    // The button has no use for the result: showSummary() has itself reported a failure by then.
    connect(show, &QPushButton::clicked, this, [this] { showSummary(); });
    auto* csv = new QPushButton(QStringLiteral("&Export CSV..."), content);
    csv->setObjectName(QStringLiteral("ProgramExportCsv"));
    connect(csv, &QPushButton::clicked, this, &ProgramSummaryWindow::exportCsv);
    auto* excel = new QPushButton(QStringLiteral("Export to E&xcel..."), content);
    excel->setObjectName(QStringLiteral("ProgramExcel"));
    connect(excel, &QPushButton::clicked, this, [this] { exportWorkbook(); });
    sitePages_ = new QCheckBox(QStringLiteral("Each &site's history on pages of its own"), content);
    sitePages_->setObjectName(QStringLiteral("ProgramSitePages"));
    auto* print = new QPushButton(QStringLiteral("&Print..."), content);
    print->setObjectName(QStringLiteral("ProgramPrint"));
    pressOnKeys(print, QKeySequence::Print);
    connect(print, &QPushButton::clicked, this, &ProgramSummaryWindow::printWithDialog);
    auto* pdf = new QPushButton(QStringLiteral("Save as P&DF..."), content);
    pdf->setObjectName(QStringLiteral("ProgramPdf"));
    connect(pdf, &QPushButton::clicked, this, [this] { savePdf(); });
    auto* close = new QPushButton(QStringLiteral("C&lose"), content);
    close->setObjectName(QStringLiteral("ProgramClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    table_ = new QTableWidget(content);
    table_->setObjectName(QStringLiteral("ProgramTable"));
    table_->setAccessibleName(QStringLiteral("Surveys ranked by share over the limit"));
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then leaves the table for the next control instead of walking through its cells.
    table_->setTabKeyNavigation(false);
    table_->setMinimumHeight(240);
    totals_ = new QLabel(content);
    totals_->setObjectName(QStringLiteral("ProgramTotals"));
    totals_->setAccessibleName(QStringLiteral("Totals"));
    totals_->setWordWrap(true);
    // Lets the operator mark the totals with the mouse and copy them.
    totals_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = totals_->font();
    bold.setBold(true);
    totals_->setFont(bold);

    auto* left = new QVBoxLayout;
    left->addWidget(fromCaption);
    left->addWidget(from_);
    left->addWidget(toCaption);
    left->addWidget(to_);
    left->addWidget(sitesCaption);
    left->addWidget(sites_, 1);
    left->addWidget(hint);
    left->addWidget(show);
    left->addWidget(csv);
    left->addWidget(excel);
    left->addWidget(sitePages_);
    left->addWidget(print);
    left->addWidget(pdf);
    left->addStretch(0);
    left->addWidget(close);
    // The column of inputs spans both rows, beside the table and the totals under it.
    grid->addLayout(left, 0, 0, 2, 1);
    grid->addWidget(table_, 0, 1);
    grid->addWidget(totals_, 1, 1);
    grid->setColumnStretch(1, 1);

    // Down the column of inputs and buttons, then the table; "Close" last.
    setTabChain({from_, to_, sites_, show, csv, excel, sitePages_, print, pdf, table_, close});
}

// Reloads the list from the database and puts the check marks back by site name. A site that was
// renamed or removed loses its mark, and if it was the only one checked the request then covers
// every survey.
void ProgramSummaryWindow::listSites() {
    QStringList checked;
    for (int i = 0; i < sites_->count(); ++i) {
        if (sites_->item(i)->checkState() == Qt::Checked) {
            checked << sites_->item(i)->text();
        }
    }
    std::vector<Site> sites;
    try {
        // Read into a local vector before the list is touched, so a database that cannot be opened
        // leaves the old entries and their marks in place.
        sites = readSites(Database::open(context_.shared.databasePath));
    } catch (const StoreError& e) {
        context_.messenger.inform(
            QStringLiteral("The survey database could not be opened.\n%1").arg(e.message()));
        return;
    }
    sites_->clear();
    for (const Site& site : sites) {
        // Giving the item its list as parent also appends it there, so no separate add is needed.
        auto* item = new QListWidgetItem(site.name, sites_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(site.name) ? Qt::Checked : Qt::Unchecked);
    }
}

// With no site checked, request.sites stays empty, which stands for no restriction by site, not
// for no surveys.
ProgramRequest ProgramSummaryWindow::request() const {
    ProgramRequest request;
    request.from = from_->date();
    request.to = to_->date();
    for (int i = 0; i < sites_->count(); ++i) {
        if (sites_->item(i)->checkState() == Qt::Checked) {
            request.sites << sites_->item(i)->text();
        }
    }
    return request;
}

// Returns true only with a new summary in summary_ and on screen. A reversed period or a store
// error clears the window and gives a message; a cancelled run returns false silently and leaves
// the earlier summary, so callers must go by the result and not by whether summary_ is set.
bool ProgramSummaryWindow::showSummary() {
    // What the window shows goes only once the new summary is made, or
    // failed: "Cancel" leaves it as it was.
    const auto clearSummary = [this] {
        summary_.reset();
        table_->setRowCount(0);
        totals_->clear();
    };
    // Taken once, on the window's thread, and captured by value below: the background work must
    // not read the widgets, and later changes to them do not affect a run under way.
    const ProgramRequest asked = request();
    // Equal dates pass, so a period of one day is allowed: 2024-05-01 to 2024-05-01 goes on, while
    // a To date of 2024-04-30 is refused before the database is used.
    if (asked.to < asked.from) {
        clearSummary();
        context_.messenger.inform(
            QStringLiteral("The period ends before it starts: the To date must be on or after "
                           "the From date."));
        return false;
    }
    ProgramSummary made;
    try {
        // Made off the window's thread, so that the window keeps answering.
        BackgroundResult<ProgramSummary> run = runInBackground<ProgramSummary>(
            this, QStringLiteral("Making the program summary..."), context_.shared.databasePath,
            [asked](const Database& db, const Progress& progress) {
                return computeProgramSummary(db, asked, progress);
            });
        // Asked before take(), as a cancelled run has no summary to hand over.
        if (run.cancelled()) {
            return false;
        }
        made = run.take();
    } catch (const StoreError& e) {
        clearSummary();
        // The message of a SiteRefused is shown by itself; other store errors get a line saying
        // what failed in front of the reason. The catch by reference keeps the real type for this
        // test.
        const bool refused = dynamic_cast<const SiteRefused*>(&e) != nullptr;
        context_.messenger.inform(
            refused ? e.message()
                    : QStringLiteral("The program summary could not be made.\n%1").arg(e.message()));
        return false;
    }
    clearSummary();
    summary_ = std::move(made);
    showTable(table_, programSummaryGrid(*summary_));
    totals_->setText(QStringLiteral("Totals: ") + programTotalsText(*summary_));
    return true;
}

// The summary is made again before the file is asked for, so pressing this without "Show" works
// too. Leaving the file choice gives an empty path: nothing is written, and the new summary stays
// on screen.
void ProgramSummaryWindow::exportCsv() {
    if (!showSummary()) {
        return;
    }
    const QString suggested = fileName() + QStringLiteral(".csv");
    const QString path = chooseFile_(this, QStringLiteral("Export Program Summary (CSV)"),
                                     QDir(context_.appFolder).filePath(suggested));
    if (path.isEmpty()) {
        return;
    }
    saveCsvTable(context_, path, programSummaryGrid(*summary_));
}

// Needs summary_ to be set. The dates come from the request the summary was made for, not from the
// date boxes, so the name fits the contents: "program 2024-01-01 to 2024-03-31". There is no
// extension; exportCsv() appends its own.
QString ProgramSummaryWindow::fileName() const {
    return QStringLiteral("program %1 to %2")
        .arg(summary_->request.from.toString(Qt::ISODate),
             summary_->request.to.toString(Qt::ISODate));
}

// Fills vp_ for print and PDF alike and returns whether there are pages to put out. If the
// histories are cancelled or fail, it returns false before writing the document, but the summary
// just made stays on screen.
bool ProgramSummaryWindow::layOutPages() {
    if (!showSummary()) {
        return false;
    }
    // Stays empty when the box is unchecked, and the document is then written without site
    // histories.
    std::vector<SiteHistory> sitePages;
    if (sitePages_->isChecked()) {
        QStringList sites;
        // The sites are taken from the surveys found, not from the check marks, so a checked site
        // without a survey in the period gets no pages. Surveys linked to no site are passed over
        // and repeats dropped: surveys at B, A, B and none give B and A.
        for (const SurveyFigures& survey : summary_->surveys) {
            if (!survey.site.isEmpty() && !sites.contains(survey.site)) {
                sites << survey.site;
            }
        }
        // The histories follow in alphabetical order, not in the order of the ranking.
        sites.sort(Qt::CaseInsensitive);
        try {
            BackgroundResult<std::vector<SiteHistory>> run =
                runInBackground<std::vector<SiteHistory>>(
                    this, QStringLiteral("Reading the sites' histories..."),
                    context_.shared.databasePath,
                    [sites](const Database& db, const Progress& progress) {
                        std::vector<SiteHistory> read;
                        for (qsizetype i = 0; i < sites.size(); ++i) {
                            // Each site gets an equal slice of the progress: of four sites the
                            // second runs from one quarter to one half of kWhole. Each slice
                            // starts where the one before ended and the last ends exactly on
                            // kWhole, so the progress does not jump back between sites. With no
                            // sites the loop does not run, so nothing is divided by zero.
                            read.push_back(computeSiteHistory(
                                db, sites[i], progress.share(Progress::kWhole * i / sites.size(),
                                                             Progress::kWhole * (i + 1) /
                                                                 sites.size())));
                        }
                        return read;
                    });
            if (run.cancelled()) {
                return false;
            }
            sitePages = run.take();
        } catch (const StoreError& e) {
            context_.messenger.inform(
                QStringLiteral("The sites' histories could not be read.\n%1").arg(e.message()));
            return false;
        }
    }
    writeProgramSummaryDocument(vp_, *summary_, sitePages, QDate::currentDate());
    return vp_.pageCount() > 0;
}

void ProgramSummaryWindow::printWithDialog() {
    if (layOutPages()) {
        printThroughDialog(this, *printer_, vp_.document());
    }
}

bool ProgramSummaryWindow::savePdf() {
    // The order matters: fileName() reads summary_, and the short circuit keeps it from being
    // called unless layOutPages() has succeeded.
    return layOutPages() && savePdfAs(context_, this, choosePdf_, vp_.document(), fileName());
}

bool ProgramSummaryWindow::exportWorkbook() {
    if (!showSummary()) {
        return false;
    }
    const ProgramSummary& summary = *summary_;
    // The writer holds a reference into summary_, so summary_ must not be reset or replaced until
    // it has run.
    return saveWorkbookAs(context_, this, chooseWorkbook_, fileName(),
                          [&summary](const QString& path) {
                              return writeProgramWorkbook(summary, path);
                          });
}

}  // namespace vimbel
