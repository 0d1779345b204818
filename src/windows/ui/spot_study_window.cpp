#include "ui/spot_study_window.h"

#include "base/no_survey_message.h"
#include "graphs/chart_painter.h"
#include "graphs/spot_charts.h"
#include "stats/spot_tables.h"
#include "ui/workbook_export.h"
#include "window_base/busy_pointer.h"
#include "window_base/keyboard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vimbel {

namespace {

constexpr QSize kChartSize(900, 380);
constexpr int kNoSpeed = -1;

QDateTime asMinute(const QDateTime& shown) {
    return QDateTime(shown.date(), QTime(shown.time().hour(), shown.time().minute()), Qt::UTC);
}

QSpinBox* speedBox(const QString& name, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(kNoSpeed, 999);
    box->setSpecialValueText(QStringLiteral("none"));
    box->setValue(kNoSpeed);
    return box;
}

QLabel* chartLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setMinimumSize(kChartSize);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The study's own 85th percentile and pace say, on their captions, that
// they are measured and not the Summary's estimates.
void markMeasured(QTableWidget* figures) {
    for (int r = 0; r < figures->rowCount(); ++r) {
        QTableWidgetItem* caption = figures->item(r, 0);
        if (caption != nullptr && (caption->text() == QLatin1String("85th percentile") ||
                                   caption->text() == QLatin1String("Pace"))) {
            caption->setToolTip(QStringLiteral("Measured from every vehicle counted"));
        }
    }
}

QPixmap chartPixmap(const std::function<void(QPainter&, const QRectF&)>& paint) {
    return QPixmap::fromImage(renderPicture(kChartSize, paint, 96));
}

}  // namespace

void showTable(QTableWidget* grid, const CsvTable& table) {
    grid->clear();
    grid->setColumnCount(int(table.header.size()));
    grid->setHorizontalHeaderLabels(table.header);
    grid->setRowCount(int(table.rows.size()));
    for (int r = 0; r < int(table.rows.size()); ++r) {
        for (int c = 0; c < int(table.rows[size_t(r)].size()); ++c) {
            auto* item = new QTableWidgetItem(table.rows[size_t(r)][c]);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            if (c > 0) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            grid->setItem(r, c, item);
        }
    }
    grid->resizeColumnsToContents();
}

SpotStudyWindow::SpotStudyWindow(WindowContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(context) {
    setObjectName(QStringLiteral("SpotStudyWindow"));
    setWindowTitle(QStringLiteral("Spot Speed Study"));
    new QVBoxLayout(this);
    buildFilters();
    buildResults();
    resize(1000, 760);
    closeOnKeys(this, [this] { close(); });
}

void SpotStudyWindow::buildFilters() {
    auto* box = new QGroupBox(QStringLiteral("Vehicles counted"), this);
    auto* grid = new QGridLayout(box);
    useFrom_ = new QCheckBox(QStringLiteral("&From"), box);
    useFrom_->setObjectName(QStringLiteral("StudyUseFrom"));
    from_ = new QDateTimeEdit(box);
    from_->setObjectName(QStringLiteral("StudyFrom"));
    from_->setAccessibleName(QStringLiteral("From Date and Time"));
    useTo_ = new QCheckBox(QStringLiteral("&Before"), box);
    useTo_->setObjectName(QStringLiteral("StudyUseTo"));
    to_ = new QDateTimeEdit(box);
    to_->setObjectName(QStringLiteral("StudyTo"));
    to_->setAccessibleName(QStringLiteral("Before Date and Time"));
    for (QDateTimeEdit* edit : {from_, to_}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        edit->setCalendarPopup(true);
        edit->setTimeSpec(Qt::UTC);
    }
    direction_ = new QComboBox(box);
    direction_->setObjectName(QStringLiteral("StudyDirection"));
    direction_->addItem(QStringLiteral("All directions"), QString());
    direction_->addItem(QStringLiteral("Approaching (+)"), QStringLiteral("+"));
    direction_->addItem(QStringLiteral("Receding (-)"), QStringLiteral("-"));
    direction_->addItem(QStringLiteral("Unknown (?)"), QStringLiteral("?"));
    days_ = new QComboBox(box);
    days_->setObjectName(QStringLiteral("StudyDays"));
    days_->addItem(QStringLiteral("All days"), int(StudyDays::All));
    days_->addItem(QStringLiteral("Weekdays"), int(StudyDays::Weekdays));
    days_->addItem(QStringLiteral("Weekend"), int(StudyDays::Weekend));
    minSpeed_ = speedBox(QStringLiteral("StudyMinSpeed"), box);
    maxSpeed_ = speedBox(QStringLiteral("StudyMaxSpeed"), box);
    useHeadway_ = new QCheckBox(QStringLiteral("Free-flo&wing only, headway at least"), box);
    useHeadway_->setObjectName(QStringLiteral("StudyUseHeadway"));
    headway_ = new QSpinBox(box);
    headway_->setObjectName(QStringLiteral("StudyHeadway"));
    headway_->setAccessibleName(QStringLiteral("Minimum Headway in Seconds"));
    headway_->setRange(1, int(kLongestMinHeadway));
    headway_->setSuffix(QStringLiteral(" s"));
    headway_->setValue(4);
    binWidth_ = new QComboBox(box);
    binWidth_->setObjectName(QStringLiteral("StudyBinWidth"));
    for (int width : {1, 2, 5, 10}) {
        binWidth_->addItem(QString::number(width), width);
    }
    binWidth_->setCurrentIndex(2);

    grid->addWidget(useFrom_, 0, 0);
    grid->addWidget(from_, 0, 1);
    grid->addWidget(useTo_, 0, 2);
    grid->addWidget(to_, 0, 3);
    // Each caption names the box beside it.
    auto captioned = [box, grid](const QString& caption, QWidget* control, int row, int column) {
        auto* label = new QLabel(caption, box);
        nameByCaption(label, control);
        grid->addWidget(label, row, column);
        grid->addWidget(control, row, column + 1);
    };
    captioned(QStringLiteral("Direction"), direction_, 0, 4);
    captioned(QStringLiteral("Days"), days_, 0, 6);
    captioned(QStringLiteral("Minimum speed"), minSpeed_, 1, 0);
    captioned(QStringLiteral("Maximum speed"), maxSpeed_, 1, 2);
    captioned(QStringLiteral("Bin width"), binWidth_, 1, 4);
    auto* headway = new QHBoxLayout;
    headway->addWidget(useHeadway_);
    headway->addWidget(headway_);
    headway->addStretch();
    grid->addLayout(headway, 1, 6, 1, 4);

    auto* show = new QPushButton(QStringLiteral("&Show Study"), box);
    show->setObjectName(QStringLiteral("StudyShow"));
    connect(show, &QPushButton::clicked, this, [this] { showStudy(); });
    auto* preview = new QPushButton(QStringLiteral("&Preview / Print..."), box);
    preview->setObjectName(QStringLiteral("StudyPreview"));
    pressOnKeys(preview, QKeySequence::Print);
    connect(preview, &QPushButton::clicked, this, &SpotStudyWindow::previewStudy);
    auto* excel = new QPushButton(QStringLiteral("E&xport to Excel..."), box);
    excel->setObjectName(QStringLiteral("StudyExportExcel"));
    connect(excel, &QPushButton::clicked, this, &SpotStudyWindow::exportWorkbook);
    auto* close = new QPushButton(QStringLiteral("&Close"), box);
    close->setObjectName(QStringLiteral("StudyClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    grid->addWidget(show, 2, 6);
    grid->addWidget(preview, 2, 7);
    grid->addWidget(excel, 2, 8);
    grid->addWidget(close, 2, 9);
    layout()->addWidget(box);
    // Row by row, left to right as the grid shows them.
    setTabChain({useFrom_, from_, useTo_, to_, direction_, days_, minSpeed_, maxSpeed_, binWidth_,
                 useHeadway_, headway_, show, preview, excel, close});
}

void SpotStudyWindow::buildResults() {
    notes_ = new QLabel(this);
    notes_->setObjectName(QStringLiteral("StudyNotes"));
    notes_->setWordWrap(true);
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout()->addWidget(notes_);
    measured_ = new QLabel(this);
    measured_->setObjectName(QStringLiteral("StudyMeasured"));
    measured_->setWordWrap(true);
    measured_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout()->addWidget(measured_);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("StudyPages"));
    figures_ = new QTableWidget(tabs);
    figures_->setObjectName(QStringLiteral("StudyFigures"));
    figures_->setAccessibleName(QStringLiteral("Study Figures"));
    bins_ = new QTableWidget(tabs);
    bins_->setObjectName(QStringLiteral("StudyBins"));
    bins_->setAccessibleName(QStringLiteral("Study Speed Bins"));
    for (QTableWidget* grid : {figures_, bins_}) {
        grid->verticalHeader()->hide();
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The arrows go from cell to cell; Tab goes on to the next control.
        grid->setTabKeyNavigation(false);
    }
    tabs->addTab(figures_, QStringLiteral("Figures"));
    tabs->addTab(bins_, QStringLiteral("Speed Bins"));

    auto* charts = new QWidget;
    auto* column = new QVBoxLayout(charts);
    curve_ = chartLabel(QStringLiteral("StudyCurve"), charts);
    histogram_ = chartLabel(QStringLiteral("StudyHistogram"), charts);
    hours_ = chartLabel(QStringLiteral("StudyHours"), charts);
    for (QLabel* chart : {curve_, histogram_, hours_}) {
        column->addWidget(chart);
    }
    auto* scroll = new QScrollArea(tabs);
    scroll->setAccessibleName(QStringLiteral("Study Charts"));
    scroll->setWidget(charts);
    scroll->setWidgetResizable(true);
    tabs->addTab(scroll, QStringLiteral("Charts"));
    layout()->addWidget(tabs);
}

SpotStudyOptions SpotStudyWindow::options() const {
    SpotStudyOptions options;
    SpotFilters& f = options.filters;
    if (useFrom_->isChecked()) {
        f.from = asMinute(from_->dateTime());
    }
    if (useTo_->isChecked()) {
        f.to = asMinute(to_->dateTime());
    }
    f.direction = direction_->currentData().toString();
    f.days = StudyDays(days_->currentData().toInt());
    if (minSpeed_->value() != kNoSpeed) {
        f.minSpeed = minSpeed_->value();
    }
    if (maxSpeed_->value() != kNoSpeed) {
        f.maxSpeed = maxSpeed_->value();
    }
    if (useHeadway_->isChecked()) {
        f.minHeadway = headway_->value();
    }
    options.binWidth = binWidth_->currentData().toInt();
    return options;
}

void SpotStudyWindow::clearResults(const QString& why) {
    notes_->setText(why);
    measured_->clear();
    for (QTableWidget* grid : {figures_, bins_}) {
        grid->clear();
        grid->setRowCount(0);
        grid->setColumnCount(0);
    }
    for (QLabel* chart : {curve_, histogram_, hours_}) {
        chart->clear();
    }
}

bool SpotStudyWindow::showStudy() {
    const ShownSurvey survey = context_.shownSurvey();
    if (!survey.selected || survey.header.batchNumber.isEmpty()) {
        clearResults(noSurveyMessage());
        context_.messenger.inform(noSurveyMessage());
        return false;
    }
    const SpotStudyOptions asked = options();
    SpotSpeedStudy study;
    try {
        BusyPointer busy;
        study = computeSpotSpeedStudy(Database::open(context_.shared.databasePath),
                                      survey.header.batchNumber, asked.filters, asked.binWidth);
    } catch (const StoreError& e) {
        clearResults(e.message());
        context_.messenger.inform(
            QStringLiteral("The survey could not be read.\n%1").arg(e.message()));
        return false;
    }
    setWindowTitle(QStringLiteral("Spot Speed Study - ") + survey.header.batchNumber);
    if (windowBatch_ != survey.header.batchNumber && !study.days.empty()) {
        // A new survey: the time window starts out as the days it covers.
        windowBatch_ = survey.header.batchNumber;
        if (!useFrom_->isChecked()) {
            from_->setDateTime(QDateTime(study.days.front().date, QTime(0, 0), Qt::UTC));
        }
        if (!useTo_->isChecked()) {
            to_->setDateTime(QDateTime(study.days.back().date.addDays(1), QTime(0, 0), Qt::UTC));
        }
    }
    const QStringList notes = studyNotes(study);
    if (study.empty()) {
        clearResults(notes.join(u'\n'));
        context_.messenger.inform(noVehiclePassesMessage() + u'\n' + notes.value(1) + u'\n' +
                                  notes.value(2));
        return false;
    }
    notes_->setText(notes.join(u'\n'));
    measured_->setText(measuredFiguresNote(study, survey.summary));
    showTable(figures_, studyFiguresTable(study));
    markMeasured(figures_);
    showTable(bins_, studyBinsTable(*study.all));
    const CumulativeChart curve = cumulativeChartOf(study);
    curve_->setPixmap(chartPixmap(
        [&curve](QPainter& p, const QRectF& area) { paintCumulativeChart(p, area, curve); }));
    const ChartModel histogram = speedHistogramOf(study);
    histogram_->setPixmap(chartPixmap(
        [&histogram](QPainter& p, const QRectF& area) { paintChart(p, area, histogram); }));
    const HourProfile hours = hourProfileOf(study);
    hours_->setPixmap(chartPixmap(
        [&hours](QPainter& p, const QRectF& area) { paintHourProfile(p, area, hours); }));
    return true;
}

void SpotStudyWindow::previewStudy() {
    if (showStudy()) {
        emit previewRequested();
    }
}

void SpotStudyWindow::exportWorkbook() {
    const ShownSurvey survey = context_.shownSurvey();
    if (!survey.selected || survey.header.batchNumber.isEmpty()) {
        context_.messenger.inform(noSurveyMessage());
        return;
    }
    WorkbookRequest request;
    request.batches = {survey.header.batchNumber};
    request.siteInputs = survey.fieldSetup;
    request.study = options();
    exportSurveyWorkbook(context_, this, chooseWorkbook_, request);
}

}  // namespace vimbel
