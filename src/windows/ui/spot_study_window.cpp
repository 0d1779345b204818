/*
 * Shows one survey's spot speed study: filters and corrections at the top, figures, volumes, hours
 * and charts below. Most of the work runs through showStudy, which takes the survey shown, loads
 * its kept corrections when it is new to the window, reads the inputs, stores changed corrections,
 * computes in the background and fills every result from that one study. Between runs,
 * correctionsBatch_ tells whose corrections stand in the inputs, kept_ what was last read or
 * stored of them, and windowBatch_ whose days set the time window. The preview makes the study
 * first; the Excel export only hands over the inputs.
 */
#include "ui/spot_study_window.h"

#include "base/no_survey_message.h"
#include "graphs/chart_painter.h"
#include "graphs/spot_charts.h"
#include "stats/spot_tables.h"
#include "ui/background_step.h"
#include "ui/week_heat_map.h"
#include "ui/workbook_export.h"
#include "window_base/busy_pointer.h"
#include "window_base/keyboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vimbel {

namespace {

// The size each chart is drawn at. The chart labels take it as their minimum, so their page
// scrolls instead of cutting the picture.
constexpr QSize kChartSize(900, 380);
// The lowest value of the speed boxes, shown there as "none". It lies below 0 so that 0 stays a
// speed that can be asked for.
constexpr int kNoSpeed = -1;
// Stands in the zone limit's box when a survey has no zone kept; it counts only once the zone is
// ticked.
constexpr int kDefaultZoneLimit = 20;

// The boxes show no seconds, so any left in the value are dropped: 07:30:45 becomes 07:30:00. The
// clock time is taken over as it stands and marked UTC, with no conversion.
QDateTime asMinute(const QDateTime& shown) {
    return QDateTime(shown.date(), QTime(shown.time().hour(), shown.time().minute()), Qt::UTC);
}

// Qt shows the special text at the lowest value of the range, so kNoSpeed has to stay the minimum
// for "none" to appear. options() sets no speed filter at that value.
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
    // The rows are found by the text of their captions, so a caption changed in the figures' table
    // has to be changed here too. showTable makes new items each time, so this must run after it.
    for (int r = 0; r < figures->rowCount(); ++r) {
        QTableWidgetItem* caption = figures->item(r, 0);
        if (caption != nullptr && (caption->text() == QLatin1String("85th percentile") ||
                                   caption->text() == QLatin1String("Pace"))) {
            caption->setToolTip(QStringLiteral("Measured from every vehicle counted"));
        }
    }
}

QLabel* textLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// An empty, read-only grid for the volume page. showTable gives it its columns and rows, and
// fitRows then its height.
QTableWidget* smallGrid(const QString& name, const QString& spoken, QWidget* parent) {
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setAccessibleName(spoken);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTabKeyNavigation(false);
    return grid;
}

// A grid as tall as its rows, so that the page around it scrolls instead.
void fitRows(QTableWidget* grid) {
    grid->resizeRowsToContents();
    // Adds the header, the rows, the frame above and below and 2 spare pixels: a header of 24, two
    // rows of 30 and a frame of 1 give 24 + 60 + 2 + 2 = 88. The vertical header is hidden but
    // still knows the rows' total height. The height is fixed, so this has to run again after each
    // refill.
    grid->setFixedHeight(grid->horizontalHeader()->sizeHint().height() +
                         grid->verticalHeader()->length() + 2 * grid->frameWidth() + 2);
}

// A whole day's vehicles are whole; an average over days is given to a tenth.
QString volumeText(double volume, bool average) {
    return decimalText(volume, average ? 1 : 0);
}

// A day's (or the average weekday's) peak: its start, volume, peak hour
// factor, K factor and split; dashes where the half of the day had no vehicle.
QStringList peakCells(const std::optional<PeakHour>& peak, bool average) {
    // Six dashes, one for each cell below, so that the row stays in line with its headers.
    if (!peak) {
        return {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"),
                QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
    }
    // The two shares of the split come last, so that showVolume can leave them out of the table of
    // days by taking the first four cells.
    return {peak->start.toString(QStringLiteral("HH:mm")),
            volumeText(peak->volume, average),
            decimalText(peak->peakHourFactor, 2),
            decimalText(peak->kFactor, 3),
            decimalText(peak->split.approachingPercent, 1),
            decimalText(peak->split.recedingPercent, 1)};
}

// Gives the average with the number of days behind it: one day ends in "(1 weekday)", three in "(3
// weekdays)". Without an average the line says that there was no whole day of that kind.
QString averageLine(const QString& caption, const std::optional<double>& average, qint64 days,
                    const char* one, const char* many) {
    const QString counted =
        QStringLiteral("%1 %2").arg(days).arg(QLatin1String(days == 1 ? one : many));
    if (!average) {
        return QStringLiteral("%1: none (no whole %2)").arg(caption, QLatin1String(one));
    }
    return QStringLiteral("%1: %2 vehicles a day (%3)")
        .arg(caption, volumeText(*average, true), counted);
}

// The picture is painted before this returns, so the callers' lambdas may hold their charts by
// reference.
QPixmap chartPixmap(const std::function<void(QPainter&, const QRectF&)>& paint) {
    return QPixmap::fromImage(renderPicture(kChartSize, paint, 96));
}

}  // namespace

// Replaces whatever the grid held, header included, so the same grid serves one study after
// another. The number of columns comes from the header, so no row may have more cells than the
// header has.
void showTable(QTableWidget* grid, const CsvTable& table) {
    grid->clear();
    grid->setColumnCount(int(table.header.size()));
    grid->setHorizontalHeaderLabels(table.header);
    grid->setRowCount(int(table.rows.size()));
    for (int r = 0; r < int(table.rows.size()); ++r) {
        for (int c = 0; c < int(table.rows[size_t(r)].size()); ++c) {
            auto* item = new QTableWidgetItem(table.rows[size_t(r)][c]);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // The first column names the row and stays at the left; the figures after it stand at
            // the right so that their digits line up.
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
    // On a screen smaller than the study the whole window scrolls; the
    // scroll area is no stop of the keyboard, which brings each control it
    // reaches into view.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("StudyScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    content_ = new QWidget;
    // The layout installs itself on content_, and the two build methods reach it through
    // content_->layout(), so it has to exist before them. Their order puts the inputs above the
    // results.
    new QVBoxLayout(content_);
    buildFilters();
    buildResults();
    scroll_->setWidget(content_);
    outer->addWidget(scroll_);
    // The signal tells of focus changes in the whole application; the ancestor test passes over
    // those in other windows. With `this` as its context the connection ends with the window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) {
        // The whole control, not only its text cursor, with some room
        // around it, its top left first where it is larger than the view.
        if (now != nullptr && content_->isAncestorOf(now)) {
            // 24 pixels, or an eighth of the view's width or height where that is less: a view 160
            // high gives 20. The margins thus cannot use up a small view.
            const int margin =
                std::min({24, scroll_->viewport()->width() / 8, scroll_->viewport()->height() / 8});
            // In the coordinates of content_, which is what ensureVisible expects of the scroll
            // area's widget.
            const QRect control(now->mapTo(content_, QPoint(0, 0)), now->size());
            scroll_->ensureVisible(control.right(), control.bottom(), margin, margin);
            scroll_->ensureVisible(control.left(), control.top(), margin, margin);
        }
    });
    // Within the screen, with room for the window's frame and title.
    QSize size(1000, 760);
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        // The size is only ever cut down: on a large screen it stays 1000 by 760. The frame and
        // title bar are taken off first because resize() sets the size without them.
        size =
            size.boundedTo(screen->availableGeometry().size() -
                           QSize(frame, frame + style()->pixelMetric(QStyle::PM_TitleBarHeight)));
    }
    resize(size);
    closeOnKeys(this, [this] { close(); });
}

// Makes the inputs and the buttons. No input starts a run by being changed: options() and
// askedCorrections read them when a button asks for a study or an export, so until then the
// results may belong to earlier inputs.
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
        // The boxes work in UTC so that a typed clock time is taken as it stands, with no hour
        // missing or doubled when summer time begins or ends. asMinute and showStudy make their
        // times in UTC to match.
        edit->setTimeSpec(Qt::UTC);
    }
    direction_ = new QComboBox(box);
    direction_->setObjectName(QStringLiteral("StudyDirection"));
    // options() reads the data of the chosen item and not its words, so a caption can change
    // freely while the signs cannot. The empty text stands for all directions.
    direction_->addItem(QStringLiteral("All directions"), QString());
    direction_->addItem(QStringLiteral("Approaching (+)"), QStringLiteral("+"));
    direction_->addItem(QStringLiteral("Receding (-)"), QStringLiteral("-"));
    direction_->addItem(QStringLiteral("Unknown (?)"), QStringLiteral("?"));
    days_ = new QComboBox(box);
    days_->setObjectName(QStringLiteral("StudyDays"));
    // The enum is stored as a number and cast back in options().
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
    // Index 2 of the list above is a width of 5; a width put in before it would change the
    // default.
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
    // Spans columns 6 to 9, the same four that the buttons take in the row below.
    grid->addLayout(headway, 1, 6, 1, 4);
    // Has to run before the tab chain is set, which names the inputs made there. They fill columns
    // 0 to 5 of row 2 and leave 6 to 9 to the buttons.
    buildCorrections(box, grid);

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
    content_->layout()->addWidget(box);
    // Row by row, left to right as the grid shows them.
    setTabChain({useFrom_, from_, useTo_, to_, direction_, days_, minSpeed_, maxSpeed_, binWidth_,
                 useHeadway_, headway_, signAngle_, useZone_, zoneLimit_, zoneHours_, show, preview,
                 excel, close});
}

// Makes the inputs for the two corrections, which are kept with the survey, unlike the filters
// above them. showCorrections fills them and askedCorrections reads them.
void SpotStudyWindow::buildCorrections(QWidget* box, QGridLayout* grid) {
    signAngle_ = new QDoubleSpinBox(box);
    signAngle_->setObjectName(QStringLiteral("SignAngle"));
    signAngle_->setRange(0.0, kLargestSignAngle);
    signAngle_->setDecimals(1);
    signAngle_->setSingleStep(1.0);
    // In numbers: at 20 degrees the cosine is about 0.94, so a car at 50 is read as about 47. At
    // 0, where the box starts, the cosine is 1 and the reading is the true speed.
    signAngle_->setToolTip(QStringLiteral(
        "The angle between the sign and the traffic: the sign reads each speed times its cosine"));
    useZone_ = new QCheckBox(QStringLiteral("School &zone limit"), box);
    useZone_->setObjectName(QStringLiteral("UseZone"));
    zoneLimit_ = new QSpinBox(box);
    zoneLimit_->setObjectName(QStringLiteral("ZoneLimit"));
    zoneLimit_->setAccessibleName(QStringLiteral("School Zone Limit"));
    zoneLimit_->setRange(0, int(kHighestMeasuredSpeed));
    zoneLimit_->setValue(kDefaultZoneLimit);
    zoneHours_ = new QLineEdit(box);
    zoneHours_->setObjectName(QStringLiteral("ZoneHours"));
    zoneHours_->setPlaceholderText(QStringLiteral("Mon-Fri 07:00-09:00,14:00-16:00"));
    zoneHours_->setToolTip(QStringLiteral(
        "Days (Mon to Sun, in runs or lists) and runs of hours HH:MM-HH:MM; more such groups "
        "after a \";\""));
    // Wide enough to show the whole example, measured in the box's own font, with 24 pixels to
    // spare for its edges.
    zoneHours_->setMinimumWidth(
        zoneHours_->fontMetrics().horizontalAdvance(zoneHours_->placeholderText()) + 24);

    auto* angleCaption = new QLabel(QStringLiteral("Sign &angle (degrees)"), box);
    nameByCaption(angleCaption, signAngle_);
    auto* hoursCaption = new QLabel(QStringLiteral("Zone &hours"), box);
    nameByCaption(hoursCaption, zoneHours_, QStringLiteral("School Zone Hours"));
    grid->addWidget(angleCaption, 2, 0);
    grid->addWidget(signAngle_, 2, 1);
    auto* zone = new QHBoxLayout;
    zone->addWidget(useZone_);
    zone->addWidget(zoneLimit_);
    zone->addWidget(hoursCaption);
    zone->addWidget(zoneHours_, 1);
    // Columns 2 to 5 of row 2; within them the hours' box takes the spare width.
    grid->addLayout(zone, 2, 2, 1, 4);
}

// Makes every place a result is shown in, all still empty. showStudy and clearResults use them
// without testing for null, so this has to run in the constructor, and a result added here must be
// emptied in clearResults too.
void SpotStudyWindow::buildResults() {
    notes_ = new QLabel(this);
    notes_->setObjectName(QStringLiteral("StudyNotes"));
    notes_->setWordWrap(true);
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content_->layout()->addWidget(notes_);
    measured_ = new QLabel(this);
    measured_->setObjectName(QStringLiteral("StudyMeasured"));
    measured_->setWordWrap(true);
    measured_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content_->layout()->addWidget(measured_);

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
    // The page comes without a parent; the tab widget takes it over when it is added.
    tabs->addTab(buildVolumePage(), QStringLiteral("Traffic Volume"));
    tabs->addTab(buildWeekPage(), QStringLiteral("Hours of the Week"));

    auto* charts = new QWidget;
    auto* column = new QVBoxLayout(charts);
    curve_ = chartLabel(QStringLiteral("StudyCurve"), charts);
    histogram_ = chartLabel(QStringLiteral("StudyHistogram"), charts);
    hours_ = chartLabel(QStringLiteral("StudyHours"), charts);
    for (QLabel* chart : {curve_, histogram_, hours_}) {
        column->addWidget(chart);
    }
    // Three charts of 380 pixels stand one below the other, 1140 in all and more than the window's
    // own height, so they scroll inside their tab.
    auto* scroll = new QScrollArea(tabs);
    scroll->setAccessibleName(QStringLiteral("Study Charts"));
    scroll->setWidget(charts);
    scroll->setWidgetResizable(true);
    tabs->addTab(scroll, QStringLiteral("Charts"));
    content_->layout()->addWidget(tabs);
}

// Each grid stands below its caption; showVolume fills both and hides a grid that has no rows,
// leaving its caption to say why. The scroll area takes over the page, so deleting the scroll area
// deletes everything on it.
QWidget* SpotStudyWindow::buildVolumePage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    volume_ = textLabel(QStringLiteral("StudyVolume"), page);
    column->addWidget(volume_);
    weekdayCaption_ = textLabel(QStringLiteral("StudyWeekdayPeaksCaption"), page);
    column->addWidget(weekdayCaption_);
    weekdayPeaks_ = smallGrid(QStringLiteral("StudyWeekdayPeaks"),
                              QStringLiteral("Peak Hours of the Average Weekday"), page);
    column->addWidget(weekdayPeaks_);
    daysCaption_ = textLabel(QStringLiteral("StudyDayPeaksCaption"), page);
    column->addWidget(daysCaption_);
    dayPeaks_ =
        smallGrid(QStringLiteral("StudyDayPeaks"), QStringLiteral("Peak Hours of Each Day"), page);
    column->addWidget(dayPeaks_);
    // The page is stretched to fill the view, and this keeps its contents together at the top.
    column->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("StudyVolumePage"));
    scroll->setAccessibleName(QStringLiteral("Study Traffic Volume"));
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    return scroll;
}

// The heat map and, below it, the hours worth enforcing in words; showWeek fills both from the
// same hours.
QWidget* SpotStudyWindow::buildWeekPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    heatMap_ = new WeekHeatMap(page);
    heatMap_->setObjectName(QStringLiteral("StudyHeatMap"));
    column->addWidget(heatMap_);
    enforcement_ = textLabel(QStringLiteral("StudyEnforcementHours"), page);
    column->addWidget(enforcement_);
    column->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("StudyWeekPage"));
    scroll->setAccessibleName(QStringLiteral("Study Hours of the Week"));
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    return scroll;
}

// The reverse of askedCorrections. Without a zone the box is unticked, the limit goes back to its
// default and the hours are emptied, so that no part of an earlier survey's zone stays in view.
void SpotStudyWindow::showCorrections(const SpotCorrections& corrections) {
    signAngle_->setValue(corrections.angle);
    useZone_->setChecked(corrections.zone.has_value());
    zoneLimit_->setValue(corrections.zone ? int(corrections.zone->limit) : kDefaultZoneLimit);
    zoneHours_->setText(corrections.zone ? zoneHoursText(corrections.zone->periods) : QString());
}

// The one wording of this refusal, for the study and the Excel export alike.
QString SpotStudyWindow::zoneHoursRefusal(const QString& why) {
    return QStringLiteral("The school zone's hours were not taken.\n%1").arg(why);
}

// The corrections are gathered in `asked` and handed over only when all were read, so after a
// refusal the caller's own are as they were. The hours are read only when the zone is ticked;
// unreadable text beside an unticked box refuses nothing.
Outcome SpotStudyWindow::askedCorrections(SpotCorrections& corrections) const {
    SpotCorrections asked;
    asked.angle = signAngle_->value();
    if (useZone_->isChecked()) {
        std::vector<ZonePeriod> periods;
        if (const Outcome read = parseZoneHours(zoneHours_->text(), periods); !read.ok) {
            return read;
        }
        asked.zone = SchoolZone{zoneLimit_->value(), std::move(periods)};
    }
    corrections = std::move(asked);
    return Outcome::done();
}

// Reads the inputs as they stand now. A filter whose box is unticked or shows "none" is left
// unset, which is not the same as a filter of 0.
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
    // Compared with kNoSpeed and not with 0, so a minimum speed of 0 is still passed on as a
    // filter.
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
    SpotCorrections corrections;
    // The corrections go in only when some survey's have been loaded into the inputs and the hours
    // can be read. Unreadable hours are passed over without a word here, so a caller that must
    // refuse them asks askedCorrections first, as showStudy does.
    if (!correctionsBatch_.isEmpty() && askedCorrections(corrections).ok) {
        options.corrections = corrections;
    }
    return options;
}

// Empties every result and puts the reason where the notes stand, so that old figures do not stay
// beside a message about a newer run. The inputs and the window's title are left alone.
void SpotStudyWindow::clearResults(const QString& why) {
    notes_->setText(why);
    measured_->clear();
    for (QTableWidget* grid : {figures_, bins_, weekdayPeaks_, dayPeaks_}) {
        grid->clear();
        grid->setRowCount(0);
        grid->setColumnCount(0);
    }
    for (QLabel* chart : {curve_, histogram_, hours_}) {
        chart->clear();
    }
    for (QLabel* text : {volume_, weekdayCaption_, daysCaption_, enforcement_}) {
        text->clear();
    }
    heatMap_->clear();
}

// Runs in four stages: find the survey, settle its corrections, compute, show. True means that
// every result on the window comes from this run. A failure or an empty study clears the results;
// only a cancelled run leaves the earlier ones standing.
bool SpotStudyWindow::showStudy() {
    // Taken once and used to the end. The window keeps answering while the study is computed, so
    // another survey may be picked meanwhile, and the title and figures must still speak of the
    // one computed.
    const ShownSurvey survey = context_.shownSurvey();
    if (!survey.selected || survey.header.batchNumber.isEmpty()) {
        clearResults(noSurveyMessage());
        context_.messenger.inform(noSurveyMessage());
        return false;
    }
    const QString& batch = survey.header.batchNumber;
    SpotCorrections corrections;
    try {
        BusyPointer busy;
        Database db = Database::open(context_.shared.databasePath);
        // For the survey already loaded the inputs stay as typed; reading the kept ones again
        // would undo the operator's changes before they are used.
        if (correctionsBatch_ != batch) {
            // A survey new to the window: its corrections as they were kept.
            kept_ = readStudyCorrections(db, batch);
            showCorrections(kept_);
            // Set only after the read succeeded, so a read that throws is tried again on the next
            // run.
            correctionsBatch_ = batch;
            keepFailureTold_ = false;
        }
        // Stands before the storing below, so hours that cannot be read do not replace the ones
        // kept.
        if (const Outcome read = askedCorrections(corrections); !read.ok) {
            const QString why = zoneHoursRefusal(read.why);
            clearResults(why);
            context_.messenger.inform(why);
            return false;
        }
        if (corrections.zone) {
            // The hours as they were read, in the program's own spelling.
            zoneHours_->setText(zoneHoursText(corrections.zone->periods));
        }
        // Nothing is written when the inputs match what was last read or stored. kept_ moves on
        // only after a successful write, so one that failed is tried again on the next run.
        if (corrections != kept_) {
            // This inner try keeps a failed write from the outer handler, which would clear the
            // results and give up the study.
            try {
                keepStudyCorrections(db, batch, corrections);
                kept_ = corrections;
                keepFailureTold_ = false;
            } catch (const StoreError& e) {
                // The study is still made with them, for this time only.
                if (!keepFailureTold_) {
                    keepFailureTold_ = true;
                    context_.messenger.inform(
                        QStringLiteral("The sign angle and school zone could not be kept with "
                                       "the survey; this study uses them all the same.\n%1")
                            .arg(e.message()));
                }
            }
        }
    } catch (const StoreError& e) {
        clearResults(e.message());
        context_.messenger.inform(
            QStringLiteral("The survey could not be read.\n%1").arg(e.message()));
        return false;
    }
    // The pass over the vehicles runs off the window's thread, so that the
    // window keeps answering; "Cancel" leaves the window as it was.
    const SpotStudyOptions asked = options();
    SpotSpeedStudy study;
    try {
        BackgroundResult<SpotSpeedStudy> run = runInBackground<SpotSpeedStudy>(
            this, QStringLiteral("Computing the spot speed study..."),
            context_.shared.databasePath,
            [batch = QString(batch), asked, corrections](const Database& db,
                                                         const Progress& progress) {
                return computeSpotSpeedStudy(db, batch, asked.filters, asked.binWidth,
                                             corrections, progress);
            });
        // The title, the time window and the results are still untouched at this point.
        // Corrections stored above stay stored.
        if (run.cancelled()) {
            return false;
        }
        study = run.take();
    } catch (const StoreError& e) {
        clearResults(e.message());
        context_.messenger.inform(
            QStringLiteral("The survey could not be read.\n%1").arg(e.message()));
        return false;
    }
    setWindowTitle(QStringLiteral("Spot Speed Study - ") + survey.header.batchNumber);
    // Done once for each survey, and only when it has days, so that later runs keep the times the
    // operator has set, even in a box not ticked yet.
    if (windowBatch_ != survey.header.batchNumber && !study.days.empty()) {
        // A new survey: the time window starts out as the days it covers.
        windowBatch_ = survey.header.batchNumber;
        // A ticked box holds the operator's own choice and is left alone. For days from the 4th to
        // the 10th the boxes start at the 4th, 00:00 and the 11th, 00:00, so that the whole last
        // day lies before the end.
        if (!useFrom_->isChecked()) {
            from_->setDateTime(QDateTime(study.days.front().date, QTime(0, 0), Qt::UTC));
        }
        if (!useTo_->isChecked()) {
            to_->setDateTime(QDateTime(study.days.back().date.addDays(1), QTime(0, 0), Qt::UTC));
        }
    }
    const QStringList notes = studyNotes(study);
    // The window shows all the notes, the message only the second and third. value() gives an
    // empty text where the list is shorter, while an index past its end would not be allowed.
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
    // study.all is used without a test here, so this has to stay below the return for an empty
    // study.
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
    showVolume(study);
    showWeek(study);
    return true;
}

// Fills the volume page: three lines of averages, the average weekday's two peaks and one row for
// each day. A part without data hides its grid and says so in its caption, since a header without
// rows would explain nothing.
void SpotStudyWindow::showVolume(const SpotSpeedStudy& study) {
    const TrafficVolume& v = study.volume;
    volume_->setText(
        QStringList{averageLine(QStringLiteral("Average daily traffic"), v.averageDaily,
                                v.weekdays + v.weekendDays, "day", "days"),
                    averageLine(QStringLiteral("Average weekday traffic"), v.averageWeekday,
                                v.weekdays, "weekday", "weekdays"),
                    averageLine(QStringLiteral("Average weekend day traffic"), v.averageWeekendDay,
                                v.weekendDays, "weekend day", "weekend days")}
            .join(u'\n'));

    CsvTable weekday;
    weekday.header = {QStringLiteral("Peak hour"), QStringLiteral("Start"),
                      QStringLiteral("Volume"),    QStringLiteral("Peak hour factor"),
                      QStringLiteral("K factor"),  QStringLiteral("Approaching %"),
                      QStringLiteral("Receding %")};
    // Each row is the peak's name and the six cells of peakCells, seven in all, one for each
    // header. The volumes are averages and so keep a decimal.
    if (v.averageWeekdayVolume) {
        weekday.rows.push_back(QStringList{QStringLiteral("AM peak")} +
                               peakCells(v.averageWeekdayVolume->morningPeak, true));
        weekday.rows.push_back(QStringList{QStringLiteral("PM peak")} +
                               peakCells(v.averageWeekdayVolume->afternoonPeak, true));
    }
    showTable(weekdayPeaks_, weekday);
    // Follows showTable, since the height is worked out from the rows just filled in.
    fitRows(weekdayPeaks_);
    weekdayPeaks_->setVisible(v.averageWeekdayVolume.has_value());
    weekdayCaption_->setText(v.averageWeekdayVolume
                                 ? QStringLiteral("Peak hours of the average weekday")
                                 : QStringLiteral("Peak hours of the average weekday: none (no "
                                                  "whole weekday)"));

    CsvTable days;
    days.header = {QStringLiteral("Date"),          QStringLiteral("Volume"),
                   QStringLiteral("Approaching %"), QStringLiteral("Receding %"),
                   QStringLiteral("AM peak"),       QStringLiteral("AM volume"),
                   QStringLiteral("AM PHF"),        QStringLiteral("AM K factor"),
                   QStringLiteral("PM peak"),       QStringLiteral("PM volume"),
                   QStringLiteral("PM PHF"),        QStringLiteral("PM K factor")};
    // Four cells for the day and four for each of its two peaks make the twelve of the header. A
    // day without a split shows dashes, so the peaks after it stay in their columns.
    for (const DayVolume& day : v.days) {
        QStringList row{
            day.date.toString(Qt::ISODate), volumeText(day.volume, false),
            day.split ? decimalText(day.split->approachingPercent, 1) : QStringLiteral("-"),
            day.split ? decimalText(day.split->recedingPercent, 1) : QStringLiteral("-")};
        for (const std::optional<PeakHour>& peak : {day.morningPeak, day.afternoonPeak}) {
            // Start, volume, peak hour factor and K factor; the peak's own split is left out, as
            // this table gives the split for the day as a whole.
            row << peakCells(peak, false).mid(0, 4);
        }
        days.rows.push_back(row);
    }
    showTable(dayPeaks_, days);
    fitRows(dayPeaks_);
    dayPeaks_->setVisible(!v.days.empty());
    daysCaption_->setText(!v.days.empty()
                              ? QStringLiteral("Peak hours of each whole day")
                              : QStringLiteral("Peak hours of each whole day: none (no whole "
                                               "day)"));
}

// The heat map is drawn in either case; only the text below it depends on whether any hour is
// worth enforcing.
void SpotStudyWindow::showWeek(const SpotSpeedStudy& study) {
    const WeekHours& week = study.weekHours;
    heatMap_->showWeek(week, study.unit);
    if (week.enforcementHours.empty()) {
        enforcement_->setText(QStringLiteral(
            "Enforcement hours: none, no vehicle more than 10 over the limit in force"));
        return;
    }
    QStringList lines{QStringLiteral(
        "Enforcement hours (the most vehicles over the limit + 10 per week first):")};
    // Each entry is an index into week.cells, and the same index gives the hour its name. The
    // lines keep the order of the list, which the heading above describes.
    for (int index : week.enforcementHours) {
        const WeekHour& cell = week.cells[size_t(index)];
        // Gives the weekly rate with the counts behind it, so that a rate resting on a single week
        // can be told from one over many: six vehicles in four weeks read "1.5 per week (6
        // vehicles over 4 weeks)".
        lines << QStringLiteral("%1: %2 per week (%3 vehicles over %4 %5)")
                     .arg(weekHourName(index),
                          decimalText(cell.overLimitPlus10PerWeek.value_or(0), 1))
                     .arg(cell.overLimitPlus10)
                     .arg(cell.occurrences)
                     .arg(QLatin1String(cell.occurrences == 1 ? "week" : "weeks"));
    }
    enforcement_->setText(lines.join(u'\n'));
}

// The study is made again first, so that the preview shows the inputs as they stand now. A study
// that was refused, cancelled or empty sends no signal.
void SpotStudyWindow::previewStudy() {
    if (showStudy()) {
        emit previewRequested();
    }
}

// Computes nothing itself and leaves the results on the window as they are: it packs the survey,
// its setup and the inputs into a request for the export.
void SpotStudyWindow::exportWorkbook() {
    const ShownSurvey survey = context_.shownSurvey();
    if (!survey.selected || survey.header.batchNumber.isEmpty()) {
        context_.messenger.inform(noSurveyMessage());
        return;
    }
    if (correctionsBatch_ == survey.header.batchNumber) {
        // The inputs are this survey's: hours that cannot be read are not
        // quietly replaced by the ones kept.
        SpotCorrections corrections;
        if (const Outcome read = askedCorrections(corrections); !read.ok) {
            context_.messenger.inform(zoneHoursRefusal(read.why));
            return;
        }
    }
    WorkbookRequest request;
    request.batches = {survey.header.batchNumber};
    request.siteInputs = survey.fieldSetup;
    // options() drops unreadable hours without telling, which is why they are tested above, before
    // the request is made.
    request.study = options();
    exportSurveyWorkbook(context_, this, chooseWorkbook_, request);
}

}  // namespace vimbel
