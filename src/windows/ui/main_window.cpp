#include "ui/main_window.h"

#include "store/maintenance_steps.h"
#include "ui/admin_tab.h"
#include "ui/graphs_tab.h"
#include "ui/import_tab.h"
#include "ui/main_survey_view.h"
#include "ui/reports_tab.h"
#include "ui/texture.h"
#include "window_base/panel_colours.h"
#include "window_base/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vimbel {

namespace {

constexpr int kTabsWidthTwips = 10695;
constexpr int kTabsHeightTwips = 7950;

// What the window scrolls: the tab control on the tiled background, the
// tiles laid from its own top left so that they move with it.
class TiledFrame : public QWidget {
  public:
    TiledFrame(const QImage& texture, QWidget* parent) : QWidget(parent), texture_(texture) {}

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        for (const QPoint& origin : tileOrigins(size(), texture_.size())) {
            painter.drawImage(origin, texture_);
        }
    }

  private:
    const QImage& texture_;
};

}  // namespace

MainWindow::MainWindow(WindowContext& context, PortMap ports, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      context_(context),
      texture_(backgroundTexture()) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Vimbel Traffic Analysis System       "));
    setWindowIcon(QIcon(QPixmap::fromImage(texture_.copy(0, 0, 32, 32))));
    setPanelColours(this, QColor(175, 157, 125));

    background_ = new QLabel(this);
    background_->setObjectName(QStringLiteral("Background"));
    background_->setPixmap(QPixmap::fromImage(texture_));
    background_->setGeometry(QRect(QPoint(0, 0), texture_.size()));
    // It only keeps the texture: the window paints the tiles itself. Shown, a
    // disabled window (raw-file dialog, preview) would draw it greyed out, a
    // pale tile at its top left.
    background_->hide();

    data_.importSummary = makeSource(QStringLiteral("Data1"), QStringLiteral("Summary"), false);
    data_.surveyHeader = makeSource(QStringLiteral("Data2"), QStringLiteral("Header"), true);
    data_.surveySummary = makeSource(QStringLiteral("Data3"), QStringLiteral("Summary"), false);
    data_.agencies = makeSource(QStringLiteral("Data4"), QStringLiteral("Agency"), false);
    data_.officers = makeSource(QStringLiteral("Data5"), QStringLiteral("Officer"), false);
    data_.flowTable = makeSource(QStringLiteral("Data6"), QStringLiteral("Breakdown"), false);
    data_.radarModes = makeSource(QStringLiteral("Data7"), QStringLiteral("Radar"), false);
    data_.importHeader = makeSource(QStringLiteral("Data8"), QStringLiteral("header"), false);

    // The window may be smaller than the tab control (a small screen, or one
    // scaled up): it scrolls then, every control kept where it is on its tab.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("MainScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // The keyboard goes from control to control, each scrolled into view;
    // the scroll area itself is no stop on the way.
    scroll_->setFocusPolicy(Qt::NoFocus);
    frame_ = new TiledFrame(texture_, scroll_);
    frame_->setObjectName(QStringLiteral("MainFrame"));
    scroll_->setWidget(frame_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    // A control reached by the keyboard scrolls into view.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* /*old*/, QWidget* now) { bringIntoView(now); });

    tabs_ = new QTabWidget(frame_);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    tabs_->resize(twipsSize(kTabsWidthTwips, kTabsHeightTwips));
    importTab_ = new ImportTab(context_, data_, std::move(ports));
    reportsTab_ = new ReportsTab(context_, data_);
    graphsTab_ = new GraphsTab(context_, data_);
    adminTab_ = new AdminTab(context_, data_);
    tabs_->addTab(importTab_, QStringLiteral("Import Remote Sign Data"));
    tabs_->addTab(reportsTab_, QStringLiteral("View / Print Reports"));
    tabs_->addTab(graphsTab_, QStringLiteral("View Graphs"));
    tabs_->addTab(adminTab_, QStringLiteral("Administration / Setup"));
    tabs_->setCurrentIndex(0);
    // Every graph, grid, export and report works on the survey picked on the
    // reports tab, with the printer mode of tab 3 and the field setup of tab 4.
    context_.surveyOnShow = [window = QPointer<const MainWindow>(this)] {
        return window ? window->shownSurvey() : ShownSurvey();
    };
    graphsTab_->setResetButton(importTab_->resetButton());
    connect(reportsTab_, &ReportsTab::hideChartRequested, graphsTab_, &GraphsTab::hideChart);
    // The graph reports of tab 2 take their picture from the clipboard.
    connect(reportsTab_, &ReportsTab::drawSpeedGraph, graphsTab_, &GraphsTab::percent85);
    connect(reportsTab_, &ReportsTab::drawVolumeGraph, graphsTab_, &GraphsTab::trafficFlowGraph);
    for (TabPage* page : {static_cast<TabPage*>(importTab_), static_cast<TabPage*>(reportsTab_),
                          static_cast<TabPage*>(graphsTab_), static_cast<TabPage*>(adminTab_)}) {
        connect(page, &TabPage::closeRequested, this, &MainWindow::closeRequested);
    }
    connect(adminTab_, &AdminTab::databaseManagementRequested, this,
            &MainWindow::databaseManagementRequested);
    surveyView_ = std::make_unique<MainSurveyView>(context_);
    connect(reportsTab_, &ReportsTab::previewRequested, this, &MainWindow::previewRequested);
    // "Print Graph /Chart" has disabled the window itself.
    connect(graphsTab_, &GraphsTab::previewRequested, this,
            [this] { emit previewRequested(false); });
    connect(adminTab_, &AdminTab::previewRequested, this, [this] { emit previewRequested(false); });
    // A name picked on tab 4 goes into the tab 2 box the reports read it from.
    connect(adminTab_, &AdminTab::agencyChosen, reportsTab_, &ReportsTab::setAgencyText);
    connect(adminTab_, &AdminTab::officerChosen, reportsTab_, &ReportsTab::setOfficerText);
    // A site renamed or removed in the Sites window: tab 2 shows it so.
    connect(adminTab_, &AdminTab::sitesChanged, reportsTab_, &ReportsTab::showSurveySite);
}

MainWindow::~MainWindow() = default;

const CurrentSurvey& MainWindow::currentSurvey() const {
    return *surveyView_;
}

ShownSurvey MainWindow::shownSurvey() const {
    ShownSurvey survey = reportsTab_->shownSurvey();
    survey.printerMode = graphsTab_->printerMode();
    survey.fieldSetup = adminTab_->fieldSetupInputs();
    return survey;
}

TableCursor* MainWindow::makeSource(const QString& name, const QString& table, bool readOnly) {
    auto* source = new TableCursor(this);
    source->setObjectName(name);
    source->setTable(table);
    source->setReadOnly(readOnly);
    return source;
}

void MainWindow::centreTabs() {
    // By the screen's size, not the client area's, so the tabs sit a little
    // below the middle of the maximised window; at the top left on a screen
    // too small for them, the window scrolling to the rest.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen != nullptr ? screen->size() : QSize(1024, 768);
    // Fill the screen even where no window manager maximises the window.
    if (screen != nullptr) {
        setGeometry(screen->availableGeometry());
    }
    const int top = std::max(0, (pixelsToTwips(screenSize.height()) - kTabsHeightTwips) / 2);
    const int left = std::max(0, (pixelsToTwips(screenSize.width()) - kTabsWidthTwips) / 2);
    tabs_->move(twipsToPixels(left), twipsToPixels(top));
    frame_->setMinimumSize(tabs_->x() + tabs_->width(), tabs_->y() + tabs_->height());
}

void MainWindow::bringIntoView(QWidget* focused) {
    if (focused == nullptr || !frame_->isAncestorOf(focused)) {
        return;
    }
    // The whole control with some room around it for its caption, never more
    // room than the view has; its top left first where it is larger than the
    // view. (The scroll area's own way brings only a text cursor into view.)
    const int margin = std::min(
        {twipsToPixels(360), scroll_->viewport()->width() / 8, scroll_->viewport()->height() / 8});
    const QRect control(focused->mapTo(frame_, QPoint(0, 0)), focused->size());
    scroll_->ensureVisible(control.right(), control.bottom(), margin, margin);
    scroll_->ensureVisible(control.left(), control.top(), margin, margin);
}

void MainWindow::startUp() {
    centreTabs();
    context_.shared.databasePath = context_.databaseAddress.isEmpty()
                                       ? databasePathIn(context_.appFolder)
                                       : context_.databaseAddress;
    const QList<TableCursor*> sources = {
        data_.importSummary, data_.surveyHeader, data_.surveySummary, data_.agencies,
        data_.officers,      data_.flowTable,    data_.radarModes,    data_.importHeader};
    for (TableCursor* source : sources) {
        source->setDatabasePath(context_.shared.databasePath);
    }
    // A database that is missing or unreadable fails every source alike:
    // the operator hears of each reason once, in one message; so too of a
    // database that can only be read.
    QStringList failures;
    bool readOnly = false;
    for (TableCursor* source : sources) {
        try {
            source->open();
            readOnly = readOnly || source->databaseIsReadOnly();
        } catch (const StoreError& e) {
            if (!failures.contains(e.message())) {
                failures.append(e.message());
            }
        }
    }
    if (readOnly) {
        failures.append(QStringLiteral("The survey database %1 can only be read: surveys can be "
                                       "viewed and printed, but importing surveys and database "
                                       "maintenance need write access to the file and its folder.")
                            .arg(QDir::toNativeSeparators(context_.shared.databasePath)));
    }
    if (!failures.isEmpty()) {
        context_.messenger.inform(failures.join(QLatin1Char('\n')));
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // No close box: the window goes only through the tabs' "Close" buttons.
    if (closeAllowed_) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace vimbel
