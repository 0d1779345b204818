/*
 * Lets the operator pick a stored survey, shows its header and summary figures, and passes it on
 * to the reports, graphs, exports and site windows. The widgets are built once, in the
 * constructor; the panels that need a survey stay hidden until chooseSurvey has moved the header
 * and summary cursors to the picked batch, and their bound labels then show what those cursors
 * stand on. selected_ and the text of batchChoice_ hold the pick, and the site link and
 * shownSurvey go by both. Graphs and previews leave as signals, with the report kind stored in
 * context_.shared before a preview is asked for.
 */
#include "ui/reports_tab.h"

#include "reports/report_kinds.h"
#include "sites/sites.h"
#include "stats/stored_survey.h"
#include "store/maintenance_steps.h"
#include "store/table_cursor.h"
#include "ui/binding.h"
#include "ui/compare_window.h"
#include "ui/flow_table.h"
#include "ui/info_windows.h"
#include "ui/program_summary_window.h"
#include "ui/site_history_window.h"
#include "ui/spot_study_window.h"
#include "ui/text_limit_guard.h"
#include "ui/workbook_export.h"
#include "ui/wrap_button.h"
#include "window_base/busy_pointer.h"
#include "window_base/keyboard.h"
#include "window_base/twips.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <variant>

namespace vimbel {

namespace {

// Entry i of either list captions the count at position i in buildStatisticsFrame's bands, so both
// need six entries in that order: the third reads 11-15 in MPH and 21-30 in KPH, over the same
// Over_15 value.
const QStringList kMphBands = {"1-5", "6-10", "11-15", "16-20", "21-25", "26+"};
const QStringList kKphBands = {"1-10", "11-20", "21-30", "31-40", "41-50", "51+"};

// Leaves the cursor on no row, so its bound labels show nothing rather than
// another survey's values.
void standOnNoRow(TableCursor* cursor) {
    // Going to the last row and then one further puts the cursor past the end, where there is no
    // current row to read.
    cursor->moveLast();
    cursor->moveNext();
}

// The refresh comes before the search, so the batch is looked for among the rows as they are now.
// A batch that is not found is no error: the cursor ends on no row and the labels go blank. A
// StoreError passes through to chooseSurvey, which reports it.
void findSurvey(TableCursor* cursor, const QString& batchColumn, const QString& batch) {
    cursor->refresh();
    if (!cursor->findFirst(batchColumn, batch)) {
        standOnNoRow(cursor);
    }
}

QStringList storedBatchNumbers(const QString& databasePath) {
    // The vimbel:: prefix selects the function declared directly in that namespace, which takes an
    // open database. This one has the same name but takes a path and opens the database for the
    // length of the call.
    return vimbel::storedBatchNumbers(Database::open(databasePath));
}

// The name becomes the label's object name and the column says what it shows; the two may differ,
// as with Posted_Speed, which shows the violationAlert column. The height is fixed at 285 twips,
// so lines placed 300 apart do not touch.
QLabel* addBoundLabel(QWidget* frame, const QString& name, TableCursor* source,
                      const QString& column, int left, int top, int width) {
    auto* label = new QLabel(frame);
    label->setObjectName(name);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    placeTwips(label, left, top, width, 285);
    bindLabel(label, source, column);
    return label;
}

// The Summary's 85th percentile and pace are worked out from the average
// speed alone; the spot speed study measures its own from every vehicle.
QString summaryEstimateTip(const QString& field) {
    // The match is on the label's object name, as given in buildStatisticsFrame's lists, not on
    // the column; renaming the label there would lose its tip. For an average speed of 40 the
    // estimate is 40 x 1.175 = 47.
    if (field == QLatin1String("Percent_85")) {
        return QStringLiteral(
            "The Summary's 85th percentile, estimated from the average speed: the average speed "
            "times 1.175, to the whole speed. The Spot Speed Study measures its 85th percentile "
            "from every vehicle counted.");
    }
    // The prefix catches the four pace lines: low, high, total and percent. With an average of 40
    // MPH the pace runs from 35 to 45.
    if (field.startsWith(QLatin1String("Pace_"))) {
        return QStringLiteral(
            "The Summary's pace, estimated from the average speed: from 5 MPH (10 KPH) below the "
            "average speed to as far above it. The Spot Speed Study measures its pace from every "
            "vehicle counted.");
    }
    // Other fields get an empty string, which addLines takes to mean that no tip is set.
    return {};
}

QFont boldFont(int pointSize) {
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    font.setBold(true);
    return font;
}

}  // namespace

// The build calls must come before setTabChain, which is handed the widgets they make, and before
// the connection to showRadarMode, which writes to the band captions.
ReportsTab::ReportsTab(WindowContext& context, const DataSources& data, QWidget* parent)
    : TabPage(QStringLiteral("Frame2"), QColor(220, 210, 190), parent),
      context_(context),
      data_(data) {
    addTitle(QStringLiteral("Label21"), QStringLiteral("Vimbel Data Reporter"), 12,
             QColor(128, 64, 0));
    // The texts beside these widgets are separate labels, so accessible names are given by hand or
    // through nameByCaption wherever a widget has no caption of its own.
    selectButton_ = new QPushButton(QStringLiteral("&Select Survey"), panel());
    selectButton_->setObjectName(QStringLiteral("SelectSurvey"));
    placeTwips(selectButton_, 240, 600, 1575, 375);
    connect(selectButton_, &QPushButton::clicked, this, &ReportsTab::selectSurvey);

    batchList_ = new QListWidget(panel());
    batchList_->setObjectName(QStringLiteral("Batch_List"));
    batchList_->setAccessibleName(QStringLiteral("Stored Surveys"));
    placeTwips(batchList_, 240, 1080, 1575, 2340);
    batchList_->hide();
    connect(batchList_, &QListWidget::itemClicked, this, &ReportsTab::chooseSurvey);

    // The hint takes up the room of the survey's panels until the first pick; chooseSurvey hides
    // it as it shows them.
    hint_ = new QLabel(QStringLiteral("You must first select a survey to begin reports."), panel());
    hint_->setObjectName(QStringLiteral("SelectHint"));
    hint_->setFont(boldFont(24));
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignCenter);
    placeTwips(hint_, 2160, 2400, 8160, 1800);

    buildSurveyFrame();
    buildStatisticsFrame();
    buildReportChoice();
    // Made last, so that it comes last in the window it is shown in.
    QPushButton* close = addCloseButton(QStringLiteral("Command4"));
    // The survey column on the left top to bottom, then the survey's panels
    // on the right, each top to bottom and left to right; "Close" last.
    setTabChain({selectButton_, batchList_, historyButton_, programButton_, compareButton_, excelButton_, exportButton_,
                 batchChoice_, agency_, officer_, paceButton_, percentButton_, linkButton_, printChoice_,
                 printButton_, close});
    connect(data_.surveyHeader, &TableCursor::currentChanged, this, &ReportsTab::showRadarMode);
}

// The label is returned so that a caller can tie it to an input, give it a tip or change its text
// later.
QLabel* ReportsTab::addCaption(QWidget* frame, const QString& text, int left, int top, int width,
                               int height) {
    auto* label = new QLabel(text, frame);
    placeTwips(label, left, top, width, height);
    return label;
}

// The type of the member pointer decides the source: a HeaderRow field reads the header cursor, a
// SummaryRow field the summary cursor. A field therefore cannot be bound to the wrong table, and
// its column name comes from columnName rather than from a string typed here.
QLabel* ReportsTab::addValue(QWidget* frame, const QString& name, QString HeaderRow::*field,
                             int left, int top, int width) {
    return addBoundLabel(frame, name, data_.surveyHeader, columnName(field), left, top, width);
}

// The SummaryRow counterpart; addLines relies on these two overloads when it visits its variant.
QLabel* ReportsTab::addValue(QWidget* frame, const QString& name, QString SummaryRow::*field,
                             int left, int top, int width) {
    return addBoundLabel(frame, name, data_.surveySummary, columnName(field), left, top, width);
}

// The batch appears twice in this frame: Batch_Number is read from the header cursor, while
// batchChoice_ holds the text that was picked in the list. When the picked batch is not found, the
// first is blank and the second still names it.
void ReportsTab::buildSurveyFrame() {
    surveyFrame_ = new QGroupBox(QStringLiteral("Survey "), panel());
    surveyFrame_->setObjectName(QStringLiteral("SurveyFrame"));
    placeTwips(surveyFrame_, 1995, 360, 8580, 2100);
    surveyFrame_->hide();
    QGroupBox* f = surveyFrame_;
    using H = HeaderRow;
    using S = SummaryRow;

    // Two caption lines beside the one value, each a line high.
    addCaption(f, QStringLiteral("Batch #"), 120, 210, 1035, 240);
    addCaption(f, QStringLiteral("Current"), 120, 450, 1035, 240);
    addValue(f, QStringLiteral("Batch_Number"), &H::batchNumber, 1200, 300);
    QLabel* choiceCaption = addCaption(f, QStringLiteral("Choice"), 2400, 300, 1035);
    // This box is disabled, so the operator cannot type in it; chooseSurvey fills it. The site
    // lookup, the link dialog and shownSurvey take the batch number from its text. Before a pick
    // it reads "Choice", which is no batch, so they must run only once selected_ is true.
    batchChoice_ = new QLineEdit(QStringLiteral("Choice"), f);
    batchChoice_->setObjectName(QStringLiteral("BatchChoice"));
    nameByCaption(choiceCaption, batchChoice_, QStringLiteral("Batch Choice"));
    batchChoice_->setAlignment(Qt::AlignCenter);
    batchChoice_->setEnabled(false);
    placeTwips(batchChoice_, 3480, 300, 1095, 285);
    addCaption(f, QStringLiteral("Zone"), 4680, 300, 1035);
    addValue(f, QStringLiteral("Zone"), &H::zone, 5760, 300, 2700);

    addCaption(f, QStringLiteral("Date Start"), 120, 720, 1035);
    addValue(f, QStringLiteral("Start_Date"), &S::startDate, 1200, 720);
    addCaption(f, QStringLiteral("Date End"), 2400, 720, 1035);
    addValue(f, QStringLiteral("Stop_Date"), &S::stopDate, 3480, 720);
    addCaption(f, QStringLiteral("Location"), 4680, 720, 1035);
    addValue(f, QStringLiteral("Location"), &H::location, 5760, 720, 2700);

    addCaption(f, QStringLiteral("Start Time"), 120, 1080, 1035);
    addValue(f, QStringLiteral("Start_Time"), &S::startTime, 1200, 1080);
    addCaption(f, QStringLiteral("Stop Time"), 2400, 1080, 1035);
    addValue(f, QStringLiteral("Stop_Time"), &S::stopTime, 3480, 1080);
    addCaption(f, QStringLiteral("Total Time"), 4680, 1080, 1035);
    addValue(f, QStringLiteral("Total_Time"), &S::totalTime, 5760, 1080, 2700);

    QLabel* agencyCaption = addCaption(f, QStringLiteral("Report Prepared For:"), 120, 1560, 1800);
    agency_ = new QLineEdit(f);
    agency_->setObjectName(QStringLiteral("Text2"));
    nameByCaption(agencyCaption, agency_);
    placeTwips(agency_, 1920, 1530, 2520, 315);
    // Agency and officer are bound to cursors of their own, not to the survey's, and chooseSurvey
    // does not refresh those. The names therefore stay as they are when another survey is picked.
    bindLineEdit(agency_, data_.agencies, QStringLiteral("Admin_Agency"), context_.messenger);
    guardLength(agency_, kAgencyLimit, context_.messenger);
    QLabel* officerCaption = addCaption(f, QStringLiteral("Report Prepared By:"), 4560, 1560, 1740);
    officer_ = new QLineEdit(f);
    officer_->setObjectName(QStringLiteral("Text3"));
    nameByCaption(officerCaption, officer_);
    placeTwips(officer_, 6300, 1530, 2160, 315);
    bindLineEdit(officer_, data_.officers, QStringLiteral("Admin_Officer"), context_.messenger);
    guardLength(officer_, kOfficerLimit, context_.messenger);
}

void ReportsTab::buildStatisticsFrame() {
    statsFrame_ = new QGroupBox(QStringLiteral("Speed Statistics"), panel());
    statsFrame_->setObjectName(QStringLiteral("StatsFrame"));
    placeTwips(statsFrame_, 1995, 2520, 8580, 4080);
    statsFrame_->hide();
    QGroupBox* f = statsFrame_;
    using H = HeaderRow;
    using S = SummaryRow;

    // The variant lets header and summary fields stand in one list in the order they are shown;
    // the type it holds later picks the matching addValue overload.
    struct Line {
        const char* caption;
        const char* name;
        std::variant<QString H::*, QString S::*> field;
    };
    // The ten lines run from 300 to 300 + 9 x 300 = 3000, and the last value ends at 3285. An
    // eleventh would end at 3585 and run into the Site line, which starts at 3480.
    const Line left[] = {
        {"Speed Limit", "Posted_Speed", &H::violationAlert},
        {"# at/under Limit", "Number_Under", &S::numberUnder},
        {"# Over Limit", "Number_Over", &S::numberOver},
        {"Min Speed", "Min_Speed", &S::minSpeed},
        {"Max Speed", "Max_Speed", &S::maxSpeed},
        {"Average Speed", "Average_Speed", &S::averageSpeed},
        {"Total Surveyed", "Total_Vehicles", &S::totalVehicles},
        {"Approaching", "Total_Approach", &S::totalApproach},
        {"Receeding", "Total_Receeding", &S::totalReceeding},
        {"Unknown", "Total_Unknown", &S::totalUnknown},
    };
    // Eight lines end at 2400 + 285 = 2685, just above the System Settings box at 2760, so a ninth
    // needs that box moved down.
    const Line right[] = {
        {"Pace Low Speed", "Pace_Low", &S::paceLow},
        {"Pace High Speed", "Pace_High", &S::paceHigh},
        {"Pace Total Veh", "Pace_Total", &S::paceTotal},
        {"% Veh in Pace", "Pace_Percent", &S::pacePercent},
        {"85th  Percentile", "Percent_85", &S::percentile85},
        {"Direction of travel", "Direction", &H::direction},
        {"High Speed Alarm", "Alarm_Speed", &H::alarmSpeed},
        {"High Speed Cut Off", "Blank_Speed", &H::blankSpeed},
    };
    auto addLines = [&](const auto& lines, int captionLeft, int valueLeft) {
        int top = 300;
        for (const Line& line : lines) {
            QLabel* caption =
                addCaption(f, QString::fromUtf8(line.caption), captionLeft, top, 1455);
            const bool fromHeader = std::holds_alternative<QString H::*>(line.field);
            // Header fields in the right column, such as Direction, get 1000 twips and the rest
            // 800. From 5680 the wider ones end at 6680, just short of the band captions at 6700.
            // In the left column even the header's speed limit keeps 800, which ends at 2400,
            // clear of the Avg Speed caption's left edge at 2480.
            const int width = fromHeader && captionLeft > 120 ? 1000 : 800;
            const QString name = QString::fromUtf8(line.name);
            // The generic lambda is compiled once for each pointer type in the variant, so a field
            // of a third row type would need its own addValue overload to build.
            QLabel* value = std::visit(
                [&](auto field) { return addValue(f, name, field, valueLeft, top, width); },
                line.field);
            const QString tip = summaryEstimateTip(name);
            if (!tip.isEmpty()) {
                caption->setToolTip(tip);
                value->setToolTip(tip);
            }
            top += 300;
        }
    };
    addLines(left, 120, 1600);
    addLines(right, 4200, 5680);
    // A top of 900 is the third line of the left column, 300 + 2 x 300, which sets this pair
    // beside "# Over Limit".
    addCaption(f, QStringLiteral("Avg Speed"), 2480, 900, 900);
    addValue(f, QStringLiteral("Averge_Over"), &S::avergeOver, 3400, 900, 700);

    auto* settings = new QGroupBox(QStringLiteral("System Settings"), f);
    placeTwips(settings, 4200, 2760, 2400, 960);
    // The two radar settings are fixed texts bound to no cursor, so they read the same whichever
    // survey is picked.
    addCaption(settings, QStringLiteral("Minimum Radar Set"), 120, 300, 1500);
    addCaption(settings, QStringLiteral("5"), 1680, 300, 600)->setObjectName("MinRadarSet");
    addCaption(settings, QStringLiteral("Maximum Radar Set"), 120, 600, 1500);
    addCaption(settings, QStringLiteral("200"), 1680, 600, 600)->setObjectName("MaxRadarSet");

    bandHeading_ = addCaption(f, QStringLiteral("MPH Over Speed Limit "), 6700, 300, 1800);
    bandHeading_->setObjectName(QStringLiteral("BandHeading"));
    const struct {
        const char* name;
        QString S::*field;
    } bands[] = {{"Over_5", &S::over5},   {"Over_10", &S::over10}, {"Over_15", &S::over15},
                 {"Over_20", &S::over20}, {"Over_25", &S::over25}, {"Over_26", &S::over26}};
    // Name, field and caption are matched by the index alone. The captions are kept in
    // bandCaptions_ in the same order, since showRadarMode rewords them by position; they start
    // out in MPH.
    for (int i = 0; i < int(std::size(bands)); ++i) {
        const int top = 600 + 300 * i;
        QLabel* caption = addCaption(f, kMphBands[i], 6700, top, 800);
        caption->setObjectName(QStringLiteral("Band%1").arg(i + 1));
        bandCaptions_ << caption;
        addValue(f, QString::fromLatin1(bands[i].name), bands[i].field, 7560, top, 800);
    }

    // Not shown: the radar mode drives the band captions; the setup field
    // is kept bound so the survey view reads every Header field.
    addValue(f, QStringLiteral("radar_mode"), &H::radarMode, 0, 0)->hide();
    addValue(f, QStringLiteral("Field_Setup"), &H::fieldSetup, 0, 0)->hide();

    paceButton_ = new QPushButton(QStringLiteral("P&ace"), f);
    paceButton_->setObjectName(QStringLiteral("PaceButton"));
    placeTwips(paceButton_, 6700, 2760, 1700, 375);
    connect(paceButton_, &QPushButton::clicked, this,
            [this] { showWindow(paceWindow_, makePaceWindow); });
    percentButton_ = new QPushButton(QStringLiteral("&85th Percentile"), f);
    percentButton_->setObjectName(QStringLiteral("PercentButton"));
    placeTwips(percentButton_, 6700, 3200, 1700, 375);
    connect(percentButton_, &QPushButton::clicked, this,
            [this] { showWindow(percentWindow_, makePercentWindow); });

    // Beneath the counts: the site the survey was taken at, and the way to
    // link it to another or to none.
    QLabel* siteCaption = addCaption(f, QStringLiteral("Site"), 120, 3480, 860);
    // This label is not bound to a cursor. showSurveySite fills it after a pick and after a change
    // of link, so any new way of changing the link has to call that as well.
    surveySite_ = new QLabel(f);
    surveySite_->setObjectName(QStringLiteral("Survey_Site"));
    surveySite_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    placeTwips(surveySite_, 1000, 3480, 1700, 285);
    surveySite_->setAccessibleName(siteCaption->text());
    linkButton_ = new WrapButton(QStringLiteral("&Link to Site..."), f);
    linkButton_->setObjectName(QStringLiteral("LinkToSite"));
    placeTwips(linkButton_, 2760, 3420, 1380, 420);
    connect(linkButton_, &QPushButton::clicked, this, [this] { chooseSurveySite(); });
}

// Two kinds of control are made here: the report choice and the two export buttons, hidden until a
// survey is picked, and the three buttons that need none and show from the start.
void ReportsTab::buildReportChoice() {
    choiceBackdrop_ = new QFrame(panel());
    choiceBackdrop_->setObjectName(QStringLiteral("ReportChoice"));
    choiceBackdrop_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    placeTwips(choiceBackdrop_, 1995, 6720, 5400, 600);
    choiceBackdrop_->hide();

    printChoice_ = new QComboBox(choiceBackdrop_);
    printChoice_->setObjectName(QStringLiteral("Print_choice"));
    printChoice_->setAccessibleName(QStringLiteral("Report Choice"));
    // Since the box can be edited, its text need not be one of the titles. NoInsert keeps typed
    // text out of the list, and printSelectedReport does nothing for text that names no report.
    printChoice_->setEditable(true);
    printChoice_->setInsertPolicy(QComboBox::NoInsert);
    printChoice_->setCompleter(nullptr);  // what is typed stays as typed
    printChoice_->addItems(reportChoiceTitles());
    printChoice_->setCurrentIndex(0);
    placeTwips(printChoice_, 120, 135, 2800, 330);
    // Typing the 85th percentile report's name draws its graph at once.
    connect(printChoice_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited comes from typing, not from text set by the program, so picking the title
        // from the list does not draw the graph. It comes at each change, so only the complete
        // title matches.
        if (text == reportTitle(ReportKind::Percent85Graph)) {
            emit drawSpeedGraph();
        }
    });

    printButton_ = new QPushButton(QStringLiteral("&Print Selected Report"), choiceBackdrop_);
    printButton_->setObjectName(QStringLiteral("PrintReport"));
    // Ctrl+P, the desktop's key for printing, once a survey is picked and
    // the choice shows.
    pressOnKeys(printButton_, QKeySequence::Print);
    placeTwips(printButton_, 3000, 90, 2280, 420);
    connect(printButton_, &QPushButton::clicked, this, &ReportsTab::printSelectedReport);

    // Left of the report choice, in the survey list's column and as high as
    // the choice's backdrop, shown with it once a survey is picked; well
    // away from "Close" at the lower right, which ends the program at once.
    // The caption takes a second line where the font is too wide for one.
    exportButton_ = new WrapButton(QStringLiteral("&Export Survey (CSV)..."), panel());
    exportButton_->setObjectName(QStringLiteral("ExportSurveyCsv"));
    placeTwips(exportButton_, 240, 6720, 1575, 600);
    exportButton_->hide();
    connect(exportButton_, &QPushButton::clicked, this, &ReportsTab::exportSurvey);

    // Above it, shown with it: the survey as an Excel workbook.
    excelButton_ = new WrapButton(QStringLiteral("E&xport to Excel..."), panel());
    excelButton_->setObjectName(QStringLiteral("ExportSurveyExcel"));
    placeTwips(excelButton_, 240, 5940, 1575, 600);
    excelButton_->hide();
    connect(excelButton_, &QPushButton::clicked, this, &ReportsTab::exportWorkbook);

    // In the same column, in the room between the survey list and the
    // export buttons; it needs no survey picked, so it shows from the start.
    compareButton_ = new WrapButton(QStringLiteral("&Compare Surveys"), panel());
    compareButton_->setObjectName(QStringLiteral("CompareSurveysButton"));
    // The buttons in this column stand 780 twips apart, at 3600, 4380, 5160, 5940 and 6720. Each
    // is 600 high, which leaves 180 between them, and the survey list above ends at 1080 + 2340 =
    // 3420.
    placeTwips(compareButton_, 240, 5160, 1575, 600);
    connect(compareButton_, &QPushButton::clicked, this, &ReportsTab::showCompareSurveys);

    // Above it, neither needing a survey picked: the agency's sites and its
    // program through the years.
    historyButton_ = new WrapButton(QStringLiteral("Site &History..."), panel());
    historyButton_->setObjectName(QStringLiteral("SiteHistoryButton"));
    placeTwips(historyButton_, 240, 3600, 1575, 600);
    connect(historyButton_, &QPushButton::clicked, this, &ReportsTab::showSiteHistory);
    programButton_ = new WrapButton(QStringLiteral("Program S&ummary..."), panel());
    programButton_->setObjectName(QStringLiteral("ProgramSummaryButton"));
    placeTwips(programButton_, 240, 4380, 1575, 600);
    connect(programButton_, &QPushButton::clicked, this, &ReportsTab::showProgramSummary);
}

// The numbers are read before the list is touched, so when the database fails the list stays as it
// was. Pressing the button again reads them afresh, and the clear keeps batches from being listed
// twice.
void ReportsTab::selectSurvey() {
    QStringList batches;
    try {
        batches = storedBatchNumbers(context_.shared.databasePath);
    } catch (const StoreError& e) {
        context_.messenger.inform(
            QStringLiteral("The survey database could not be opened.\n%1").arg(e.message()));
        return;
    }
    batchList_->show();
    batchList_->clear();
    batchList_->addItems(batches);
}

// Header and summary are separate tables with a cursor each, so both have to be moved to the same
// batch for the panels to describe one survey.
void ReportsTab::chooseSurvey(QListWidgetItem* item) {
    const QString batch = item->text();
    try {
        findSurvey(data_.surveyHeader, columnName(&HeaderRow::batchNumber), batch);
        findSurvey(data_.surveySummary, columnName(&SummaryRow::batchNumber), batch);
        data_.flowTable->refresh();
    } catch (const StoreError& e) {
        context_.messenger.inform(e.message());
        return;
    }
    // The pick is recorded only after the cursors and the flow table have been read without an
    // error; after a failure the method has already returned with the message given.
    batchChoice_->setText(batch);
    // From here on shownSurvey fills in the survey's fields and the site can be linked. No method
    // here sets this back to false, so later picks only change the batch.
    selected_ = true;
    // The list stays shown, with the keyboard on it, so the next survey can
    // be picked from it too. Hiding it would hand the keyboard on to the next
    // box in the tab order, the agency name, with its whole text selected:
    // the next key typed would replace the name every report prints.
    hint_->hide();
    surveyFrame_->show();
    statsFrame_->show();
    choiceBackdrop_->show();
    exportButton_->show();
    excelButton_->show();
    showSurveySite();
}

// The site is left empty both for a survey linked to none and for a failed read. The text is set
// in either case, so the site of the survey picked before does not stay on show.
void ReportsTab::showSurveySite() {
    QString site;
    try {
        site = siteOfSurvey(Database::open(context_.shared.databasePath), batchChoice_->text())
                   .value_or(QString());
    } catch (const StoreError&) {
        // The survey's own fields were read; its site is left unshown.
    }
    surveySite_->setText(site);
    // The label is only 1700 twips wide, so the tip gives a long site name in full.
    surveySite_->setToolTip(site);
}

// Returns the open dialog, or null when no survey is picked or the sites cannot be read. open()
// does not wait for an answer, so the link is made later, in the accepted handler. The dialog is
// deleted when it closes, and a caller must not keep the pointer beyond that.
QDialog* ReportsTab::chooseSurveySite() {
    if (!selected_) {
        return nullptr;
    }
    // The batch is copied now and captured by value, so the link goes to the survey the dialog was
    // opened for, whatever batchChoice_ says by the time it is answered.
    const QString batch = batchChoice_->text();
    std::vector<Site> sites;
    try {
        sites = readSites(Database::open(context_.shared.databasePath));
    } catch (const StoreError& e) {
        context_.messenger.inform(
            QStringLiteral("The sites could not be read.\n%1").arg(e.message()));
        return nullptr;
    }
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("LinkSiteDialog"));
    dialog->setWindowTitle(QStringLiteral("Link to Site"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout;
    auto* caption = new QLabel(QStringLiteral("&Site"), dialog);
    auto* choice = new QComboBox(dialog);
    choice->setObjectName(QStringLiteral("LinkSiteChoice"));
    // The first entry links the survey to no site.
    choice->addItem(QStringLiteral("(none)"), QString());
    for (const Site& site : sites) {
        choice->addItem(site.name, site.name);
    }
    // findData gives -1 when the shown site is not among the entries; max turns that into 0, the
    // "(none)" entry, so the box starts with a valid choice.
    choice->setCurrentIndex(std::max(0, choice->findData(surveySite_->text())));
    choice->setMinimumContentsLength(30);
    nameByCaption(caption, choice);
    form->addRow(caption, choice);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("LinkSiteOk"));
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, choice, batch] {
        // The entry's data is passed on, not its text: "(none)" carries an empty string, which
        // linkSurveyTo takes as the order to unlink. The choice is read before accept(), which
        // closes the dialog and so sets off its deletion.
        linkSurveyTo(batch, choice->currentData().toString());
        dialog->accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* column = new QVBoxLayout(dialog);
    column->addLayout(form);
    column->addWidget(buttons);
    dialog->open();
    return dialog;
}

void ReportsTab::linkSurveyTo(const QString& batch, const QString& site) {
    // Only the link changes: the survey's Header stays as it was stored.
    try {
        Database db = Database::open(context_.shared.databasePath);
        if (site.isEmpty()) {
            unlinkSurvey(db, batch);
        } else {
            linkSurvey(db, batch, site);
        }
    } catch (const StoreError& e) {
        context_.messenger.inform(
            QStringLiteral("The survey could not be linked to the site.\n%1").arg(e.message()));
    }
    // Runs after a failure too: the label is read back from the database, so it shows the link
    // that is stored and not the one that was asked for.
    showSurveySite();
}

// Runs whenever the header cursor's current row changes, and rewords only the captions; the six
// counts stay bound to the same columns.
void ReportsTab::showRadarMode() {
    const QString mode = boundText(data_.surveyHeader, columnName(&HeaderRow::radarMode));
    // Moving between surveys of the same mode leaves the captions alone.
    if (mode == shownMode_) {
        return;
    }
    shownMode_ = mode;
    // Only the exact text "KPH" selects the KPH bands. Anything else, including the empty text
    // when the cursor is on no row, gives the MPH ones.
    const bool kph = mode == QLatin1String("KPH");
    bandHeading_->setText(kph ? QStringLiteral("KPH Over Speed Limit")
                              : QStringLiteral("MPH Over Speed Limit"));
    const QStringList& captions = kph ? kKphBands : kMphBands;
    for (int i = 0; i < bandCaptions_.size(); ++i) {
        bandCaptions_[i]->setText(captions[i]);
    }
}

// The steps follow a fixed order: the kind is stored, a graph is asked for if the report has one,
// the flow table is rebuilt if it has bins, and the preview comes last, when what it shows is
// ready.
void ReportsTab::printSelectedReport() {
    const std::optional<ReportKind> kind = reportChoiceTitled(printChoice_->currentText());
    if (!kind) {
        return;
    }
    // This branch leaves before reportKind is set. The kind is stored only when the study's window
    // asks for its preview, so opening the window does not change the report chosen before.
    if (*kind == ReportKind::SpotSpeedStudy) {
        // The study is asked for in its own window, which previews it.
        showSpotStudy();
        return;
    }
    // Set before any signal below goes out, so a slot that reads the shared kind finds the new
    // report and not the last one.
    context_.shared.reportKind = kind;
    const ReportKindRow& report = reportKindRow(*kind);
    if (report.graph == SurveyGraph::SpeedDistribution) {
        emit drawSpeedGraph();
    } else if (report.graph == SurveyGraph::TrafficVolume) {
        emit drawVolumeGraph();
    }
    if (report.bins) {
        emit hideChartRequested();
        // A table that failed to build is not previewed as if it were there.
        if (!rebuildFlowTable(context_, context_.shownSurvey(), *report.bins, data_.flowTable)) {
            return;
        }
    }
    emit previewRequested(false);
}

// The text goes into the box itself, because shownSurvey reads the agency from there.
void ReportsTab::setAgencyText(const QString& agency) {
    agency_->setText(agency);
}

void ReportsTab::setOfficerText(const QString& officer) {
    officer_->setText(officer);
}

void ReportsTab::exportSurvey() {
    const ShownSurvey survey = context_.shownSurvey();
    if (!survey.selected) {
        return;
    }
    const QString batch = survey.batchChoice;
    // The suggested file is named after the batch, in the application's folder: batch 12 gives
    // 12.csv. The filter comes back with the path because it decides which of the two layouts is
    // written.
    const ChosenFile chosen =
        chooseExport_(this, QStringLiteral("Export Survey (CSV)"),
                      QDir(context_.appFolder).filePath(batch + QStringLiteral(".csv")),
                      {surveyCsvFilter(), tidyCsvFilter()});
    const QString& path = chosen.path;
    // An empty path means that no file was chosen, so the export ends without a message.
    if (path.isEmpty()) {
        return;
    }
    // The rows go from the database to the file as they are read.
    try {
        // Made after the file has been chosen and destroyed on leaving the try block, so it is
        // already gone when the catch below shows its message.
        BusyPointer busy;
        const Database db = Database::open(context_.shared.databasePath);
        if (chosen.filter == tidyCsvFilter()) {
            if (const std::optional<TidySurvey> survey = readTidySurvey(db, batch)) {
                saveTidyVehicles(context_, path, db, *survey);
            }
            return;
        }
        // The rows are still being read while the file is written, so db has to stay open until
        // this call returns.
        saveCsvTable(context_, path, vehicleRows(db, batch));
    } catch (const StoreError& e) {
        context_.messenger.inform(
            QStringLiteral("The survey could not be read.\n%1").arg(e.message()));
    }
}

void ReportsTab::exportWorkbook() {
    const ShownSurvey survey = context_.shownSurvey();
    if (!survey.selected) {
        return;
    }
    // The workbook is asked for with a list of batches; from this tab the list holds just the one
    // picked. The site inputs are taken from context_.shownSurvey(), as this tab's own shownSurvey
    // does not fill fieldSetup.
    WorkbookRequest request;
    request.batches = {survey.batchChoice};
    request.siteInputs = survey.fieldSetup;
    exportSurveyWorkbook(context_, this, chooseWorkbook_, request);
}

// The window is made on first use and kept. The connection belongs inside the null check: made on
// each call, it would ask for one more preview every time the study had been opened.
SpotStudyWindow* ReportsTab::showSpotStudy() {
    if (studyWindow_ == nullptr) {
        studyWindow_ = new SpotStudyWindow(context_, this);
        connect(studyWindow_, &SpotStudyWindow::previewRequested, this, [this] {
            // The kind must be stored before the signal, as in printSelectedReport, which leaves
            // this to the window for the study.
            context_.shared.reportKind = ReportKind::SpotSpeedStudy;
            emit previewRequested(false);
        });
    }
    studyWindow_->show();
    studyWindow_->raise();
    studyWindow_->showStudy();
    return studyWindow_;
}

CompareWindow* ReportsTab::showCompareSurveys() {
    if (compareWindow_ == nullptr) {
        compareWindow_ = new CompareWindow(context_, this);
    }
    // The surveys are listed again on every call, because the window is kept between uses and
    // surveys may have been stored since.
    compareWindow_->listSurveys();
    compareWindow_->show();
    compareWindow_->raise();
    return compareWindow_;
}

SiteHistoryWindow* ReportsTab::showSiteHistory() {
    if (historyWindow_ == nullptr) {
        historyWindow_ = new SiteHistoryWindow(context_, this);
    }
    // The site of the survey picked, when it is linked to one.
    QString site;
    // Without a pick batchChoice_ holds no batch number, so the lookup is skipped and the site
    // stays empty, as it does for a survey linked to none.
    if (selected_) {
        try {
            site = siteOfSurvey(Database::open(context_.shared.databasePath),
                                batchChoice_->text())
                       .value_or(QString());
        } catch (const StoreError&) {
            // The list of sites tells the operator when the database fails.
        }
    }
    const bool listed = historyWindow_->listSites(site);
    historyWindow_->show();
    historyWindow_->raise();
    // The history is drawn only when listSites reports success; otherwise the window still opens,
    // without one.
    if (listed) {
        historyWindow_->showHistory();
    }
    return historyWindow_;
}

ProgramSummaryWindow* ReportsTab::showProgramSummary() {
    if (programWindow_ == nullptr) {
        programWindow_ = new ProgramSummaryWindow(context_, this);
    }
    // Only the sites are listed again here, and those already checked stay checked; the summary
    // itself is not made by this call.
    programWindow_->listSites();
    programWindow_->show();
    programWindow_->raise();
    return programWindow_;
}

// The window is passed as a reference to the member pointer, so the one made on the first press is
// stored in paceWindow_ or percentWindow_ and the next press brings the same one back.
void ReportsTab::showWindow(InfoWindow*& window, InfoWindow* (*make)(QWidget*)) {
    if (window == nullptr) {
        window = make(this);
    }
    window->show();
    window->raise();
}

// Gathers what the reports print from the widgets and cursors as they stand at the call. Agency
// and officer are filled in even before a pick; selected tells the caller whether the batch,
// header and summary are filled as well.
ShownSurvey ReportsTab::shownSurvey() const {
    ShownSurvey survey;
    survey.agency = agency_->text();
    survey.officer = officer_->text();
    // The options exist only once the study's window has been opened; until then spotStudy keeps
    // its default value.
    if (studyWindow_ != nullptr) {
        survey.spotStudy = studyWindow_->options();
    }
    // Before a survey is picked its panels are hidden: the reports print
    // nothing after their labels rather than whatever row the view stands on.
    if (!selected_) {
        return survey;
    }
    survey.selected = true;
    survey.batchChoice = batchChoice_->text();
    // Each listed column pairs a name with a member pointer, so a column added to headerColumns()
    // is copied here without a change to this loop. The summary loop below works the same way.
    for (const RowColumn<HeaderRow>& column : headerColumns()) {
        survey.header.*column.member =
            boundText(data_.surveyHeader, QString::fromLatin1(column.name));
    }
    for (const RowColumn<SummaryRow>& column : summaryColumns()) {
        survey.summary.*column.member =
            boundText(data_.surveySummary, QString::fromLatin1(column.name));
    }
    return survey;
}

}  // namespace vimbel
