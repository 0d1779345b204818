/*
 * Lays out the chosen report when the preview gains the activation, shows its pages, and prints
 * them or writes them as PDF. Control starts in event(): WindowActivate runs activate(), which has
 * buildReport() fill vp_ and showPages() hand vp_'s document to the view. Printing and saving read
 * that same document, so they put out the pages last laid out and build nothing themselves. Two
 * flags tell a return from one of the window's own dialogs from a new activation, and building_
 * shuts out a second build. The Close button, its shortcuts and a close event end in
 * closeWindow().
 */
#include "preview/print_preview_window.h"

#include "pages/page_renderer.h"
#include "preview/page_printer.h"
#include "preview/page_view.h"
#include "reports/report_build.h"
#include "reports/report_frame.h"
#include "store/maintenance_steps.h"
#include "window_base/panel_colours.h"
#include "window_base/progress_box.h"
#include "window_base/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSettings>
#include <QShortcut>

namespace vimbel {

namespace {

const QColor windowColour(191, 183, 160);
const QColor hintColour(220, 210, 190);

// The window at its first opening, and the least it can be made: the row of
// buttons whole, and room for a page below it.
constexpr int kWidthTwips = 9090;
constexpr int kHeightTwips = 7650;
constexpr int kLeastHeightTwips = 4500;
// The pages' view and the hint below it follow the window's size; "Close"
// its right edge.
constexpr int kViewLeft = 225;
constexpr int kViewTop = 165;
constexpr int kViewRight = 195;
constexpr int kViewBottom = 525;
constexpr int kHintLeft = 180;
constexpr int kHintRight = 165;
constexpr int kHintFromBottom = 420;
constexpr int kHintHeight = 270;
constexpr int kCloseFromRight = 960;
constexpr int kButtonTop = 165;

const QString kSettingsFile = QStringLiteral("vimbel.ini");
const QString kSizeKey = QStringLiteral("Preview/Size");

}  // namespace

// Marks the time one of our own dialogs is up, so that coming back from it
// does not rebuild the report.
class PrintPreviewWindow::OwnDialog {
  public:
    explicit OwnDialog(PrintPreviewWindow& window) : window_(window) {
        window_.inOwnDialog_ = true;
        window_.awayInOwnDialog_ = false;
    }
    // If the dialog took the activation and it is not back yet, the mark stays until event() sees
    // WindowActivate. If the dialog never took it, or it is back already, the mark goes at once,
    // so that the next activation builds the report.
    ~OwnDialog() {
        // Left set only while the window waits for its activation back.
        window_.inOwnDialog_ = window_.awayInOwnDialog_;
    }
    OwnDialog(const OwnDialog&) = delete;
    OwnDialog& operator=(const OwnDialog&) = delete;

  private:
    PrintPreviewWindow& window_;
};

// Each placeholder is filled before its piece is joined on, so a percent sign in a report's title
// is not taken for one. Page 2 of "Speeds" on "Laser" in "Room 4" ends with the line "on the Laser
// on Room 4". Without a printer name the place is left out as well.
QString printingText(int page, const QString& report, const QString& printer,
                     const QString& where) {
    QString text = QStringLiteral("Now printing Page %1 of").arg(page);
    if (!report.isEmpty()) {
        text += u'\n' + report;
    }
    if (!printer.isEmpty()) {
        text += QStringLiteral("\non the %1").arg(printer);
        if (!where.isEmpty()) {
            text += QStringLiteral(" on %1").arg(where);
        }
    }
    return text;
}

// The steps depend on each other: the minimum size is set before restoreSize() uses it as the
// floor, buildLayout() places the children by the size just given, and installReports() fills the
// registry that buildReport() looks in. The window flags name no close button.
PrintPreviewWindow::PrintPreviewWindow(SharedValues& shared, Messenger& messenger,
                                       const QString& appFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinMaxButtonsHint),
      shared_(shared),
      messenger_(messenger),
      appFolder_(appFolder),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      beep_([] { QApplication::beep(); }) {
    setObjectName(QStringLiteral("VSPrint"));
    setWindowTitle(QStringLiteral("Vimbel Printer"));
    setMinimumSize(twipsSize(kWidthTwips, kLeastHeightTwips));
    resize(twipsSize(kWidthTwips, kHeightTwips));
    setPanelColours(this, windowColour);
    installReports(registry_);
    buildLayout();
    addShortcuts();
    restoreSize();
}

PrintPreviewWindow::~PrintPreviewWindow() {
    // The preview's sheets read vp_'s pages, which go before the children do.
    delete preview_;
}

void PrintPreviewWindow::buildLayout() {
    // Each sheet is painted when it comes into view, not all of them first.
    preview_ = new PageView(this);
    preview_->setObjectName(QStringLiteral("vp"));
    preview_->view()->setDragMode(QGraphicsView::ScrollHandDrag);
    // The viewport is watched and not the view, because a scroll area's mouse events arrive at its
    // viewport; eventFilter() turns the double clicks into zoom steps.
    preview_->view()->viewport()->installEventFilter(this);
    preview_->view()->setAccessibleName(QStringLiteral("Report pages"));
    preview_->view()->setAccessibleDescription(
        QStringLiteral("Double click to zoom, click and drag to pan, double right click to zoom "
                       "out; Ctrl+Plus and Ctrl+Minus zoom too"));

    QPushButton* wholePage =
        addButton(QStringLiteral("ZoomWholePage"), QStringLiteral("Whole &Page"),
                  QStringLiteral("Whole page"), 300, 1080);
    connect(wholePage, &QPushButton::clicked, this, [this] {
        preview_->setViewMode(PageView::ViewMode::SinglePage);
        preview_->fitInView();
    });
    QPushButton* pageWidth =
        addButton(QStringLiteral("ZoomPageWidth"), QStringLiteral("Page &Width"),
                  QStringLiteral("Page width"), 1440, 1080);
    connect(pageWidth, &QPushButton::clicked, this, [this] {
        preview_->setViewMode(PageView::ViewMode::SinglePage);
        preview_->fitToWidth();
    });
    QPushButton* twoPages = addButton(QStringLiteral("ZoomTwoPages"), QStringLiteral("&Two Pages"),
                                      QStringLiteral("Two pages"), 2580, 1080);
    connect(twoPages, &QPushButton::clicked, this, [this] {
        preview_->setViewMode(PageView::ViewMode::FacingPages);
        preview_->fitInView();
    });
    QPushButton* thumbnail =
        addButton(QStringLiteral("ZoomThumbnail"), QStringLiteral("Thumb&nail"),
                  QStringLiteral("All pages as thumbnails"), 3720, 1080);
    connect(thumbnail, &QPushButton::clicked, this,
            [this] { preview_->setViewMode(PageView::ViewMode::AllPages); });
    QPushButton* print = addButton(QStringLiteral("PrintReport"), QStringLiteral("P&rint..."),
                                   QStringLiteral("Print"), 5040, 900);
    connect(print, &QPushButton::clicked, this, &PrintPreviewWindow::printWithDialog);
    QPushButton* pdf = addButton(QStringLiteral("SavePdf"), QStringLiteral("Save as P&DF..."),
                                 QStringLiteral("Save as PDF"), 6000, 1260);
    connect(pdf, &QPushButton::clicked, this, &PrintPreviewWindow::saveWithDialog);

    close_ = addButton(QStringLiteral("Command2"), QStringLiteral("Close"),
                       QStringLiteral("Close the preview"), 8130, 720);
    connect(close_, &QPushButton::clicked, this, &PrintPreviewWindow::closeWindow);

    hint_ = new QLabel(
        QStringLiteral(
            "  Double click to zoom, click and drag to pan / double right click zoom out"),
        this);
    hint_->setObjectName(QStringLiteral("Label1"));
    hint_->setFrameShape(QFrame::Box);
    hint_->setAlignment(Qt::AlignCenter);
    setPanelColours(hint_, hintColour);
    placeChildren();

    // The buttons as they stand, left to right, then the pages below them.
    const QList<QWidget*> order = {wholePage, pageWidth, twoPages, thumbnail,
                                   print,     pdf,       close_,   preview_->view()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

void PrintPreviewWindow::addShortcuts() {
    const auto add = [this](const QList<QKeySequence>& keys, auto slot) {
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, slot);
        }
    };
    add({QKeySequence::Print}, [this] { printWithDialog(); });
    add({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)},
        [this] { closeWindow(); });
    // Plus with or without the shift it takes on most keyboards.
    add({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        [this] { preview_->zoomIn(); });
    add({QKeySequence::ZoomOut}, [this] { preview_->zoomOut(); });
}

// Takes left and width in twips. Whole Page, at 300 and 1080 wide, ends at 1380, which leaves 60
// before Page Width at 1440. The spoken name is given apart from the caption, so that it carries
// no ampersand for the shortcut letter.
QPushButton* PrintPreviewWindow::addButton(const QString& name, const QString& caption,
                                           const QString& spoken, int left, int width) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setAccessibleName(spoken);
    placeTwips(button, left, kButtonTop, width, 300);
    button->raise();  // over the preview's top edge
    return button;
}

void PrintPreviewWindow::placeChildren() {
    // hint_ is made after preview_ and close_, so testing it alone covers all three pointers used
    // below.
    if (hint_ == nullptr) {
        return;  // a size given before the children are made
    }
    const int width = this->width();
    const int height = this->height();
    preview_->setGeometry(twipsToPixels(kViewLeft), twipsToPixels(kViewTop),
                          width - twipsToPixels(kViewLeft) - twipsToPixels(kViewRight),
                          height - twipsToPixels(kViewTop) - twipsToPixels(kViewBottom));
    hint_->setGeometry(twipsToPixels(kHintLeft), height - twipsToPixels(kHintFromBottom),
                       width - twipsToPixels(kHintLeft) - twipsToPixels(kHintRight),
                       twipsToPixels(kHintHeight));
    // Only the left edge moves. At the opening width of 9090 twips it comes to 8130, the place
    // buildLayout() gave the button.
    close_->move(width - twipsToPixels(kCloseFromRight), close_->y());
}

QString PrintPreviewWindow::settingsFile() const {
    return QDir(appFolder_).filePath(kSettingsFile);
}

void PrintPreviewWindow::restoreSize() {
    QSize size = QSettings(settingsFile(), QSettings::IniFormat).value(kSizeKey).toSize();
    if (!size.isValid()) {
        return;
    }
    // Never larger than the screen it opens on, nor smaller than the least.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size());
    }
    // The least size is applied last and so wins over the screen's. A stored 3000 by 2000 on a
    // screen with 1920 by 1040 free opens at 1920 by 1040; a stored 0 by 0 counts as valid and is
    // raised to the minimum.
    resize(size.expandedTo(minimumSize()));
}

void PrintPreviewWindow::activate() {
    shared_.databasePath = databasePathIn(appFolder_);
    vp_.setPreviewZoom(40);
    centreOnScreen(this);
    setDefaultStyle(vp_);
    preview_->view()->setBackgroundBrush(Qt::white);
    // With no report chosen, or one the registry does not know, this returns before it touches the
    // view or vp_: the earlier pages stay, and reportLaidOut() is emitted all the same.
    buildReport();
    emit reportLaidOut();
    showPages();
}

void PrintPreviewWindow::buildReport() {
    const std::optional<ReportKind> chosen = shared_.reportKind;
    if (!chosen || !registry_.has(*chosen)) {
        return;
    }
    const ReportKind kind = *chosen;
    // The sheets on show read the pages, which are laid out anew now.
    preview_->setDocument(nullptr);
    // The survey as the windows show it now, taken once for the whole report.
    const CurrentSurvey& current = survey_ ? *survey_ : noSurvey_;
    const ShownSurvey survey = current.shownSurvey();
    // The hourglass while the pages are laid out, and a bar with "Cancel"
    // when that takes long; the report's own code never touches either. The
    // bar coming and going is no new activation of the preview.
    const OwnDialog own(*this);
    // Put back on each way out, by return or exception. Destruction runs backwards: the bar goes
    // first, then building_ is put back, and own decides last whether an activation is still to
    // come.
    const QScopedValueRollback<bool> building(building_, true);
    ProgressBox box(this, QStringLiteral("Laying out the report..."));
    ReportContext context{vp_,
                          survey,
                          current,
                          shared_.databasePath,
                          today_.isValid() ? today_ : QDate::currentDate(),
                          beep_,
                          box.progress()};
    try {
        buildReportDocument(registry_, kind, context);
    } catch (const StoreError& error) {
        vp_.endDocument();
        box.close();
        // Shown while own still exists, so that coming back from the message starts no new build,
        // which could meet the same error and show the message again.
        messenger_.inform(QStringLiteral("The report could not be read from the survey "
                                         "database:\n%1")
                              .arg(error.message()));
    } catch (const Cancelled&) {
        // No half report: one page says what became of it.
        if (vp_.isTableOpen()) {
            vp_.finishTable();
        }
        vp_.beginDocument();
        vp_.writeLine(QStringLiteral("Report cancelled: no pages were laid out."));
        vp_.endDocument();
    }
}

void PrintPreviewWindow::showPages() {
    // Each run of activate() brings back single pages at page width, whatever the user had chosen
    // before. The view reads vp_'s own document, which is why buildReport() takes it away before
    // laying out anew.
    preview_->setViewMode(PageView::ViewMode::SinglePage);
    preview_->fitToWidth();
    preview_->setDocument(&vp_.document());
}

void PrintPreviewWindow::closeWindow() {
    // mainWindow_ is a QPointer and turns null when the main window is deleted. The main window is
    // enabled before the preview hides, since a disabled window could not take over the
    // activation.
    if (mainWindow_) {
        mainWindow_->setEnabled(true);
    }
    hide();
    emit closed();
}

bool PrintPreviewWindow::printTo(QPrinter& printer) {
    const Document& document = vp_.document();
    printer.setDocName(document.title);
    const QString where = printer.outputFileName().isEmpty()
                              ? QPrinterInfo::printerInfo(printer.printerName()).location()
                              : printer.outputFileName();
    QProgressDialog progress(this);
    progress.setWindowTitle(QStringLiteral("Printing..."));
    progress.setCancelButtonText(QStringLiteral("Cancel"));
    progress.setRange(0, document.pageCount());
    progress.setWindowModality(Qt::WindowModal);
    const bool done = printDocument(document, printer, [&](int page) {
        progress.setLabelText(printingText(page, document.title, printer.printerName(), where));
        // Counts the pages finished, not the one in hand: with 3 pages the bar stands at 0, 1 and
        // 2 while they print. The full value is kept for the end, because QProgressDialog resets
        // and hides itself on reaching its maximum.
        progress.setValue(page - 1);
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.setValue(document.pageCount());
    return done;
}

bool PrintPreviewWindow::saveAsPdf(const QString& path) {
    const Outcome written = writePdf(vp_.document(), path);
    if (written.ok) {
        return true;
    }
    // Both values go into one arg() call, so a %2 inside the path stays as it is and is not
    // replaced by the reason.
    messenger_.inform(QStringLiteral("The report could not be saved as %1:\n%2.\nA file of that "
                                     "name that was there before is left as it was.")
                          .arg(QDir::toNativeSeparators(path), written.why));
    return false;
}

void PrintPreviewWindow::printWithDialog() {
    // Covers the progress box of printTo() as well as the print dialog. printer_ belongs to the
    // window, so what was chosen in the dialog stands at the next printing.
    OwnDialog own(*this);
    QPrintDialog dialog(printer_.get(), this);
    if (dialog.exec() == QDialog::Accepted) {
        printTo(*printer_);
    }
}

void PrintPreviewWindow::saveWithDialog() {
    // Taking the path also empties the member, so a preset path serves one save and the next one
    // asks again.
    QString path = std::exchange(nextPdfPath_, QString());
    if (path.isEmpty()) {
        OwnDialog own(*this);
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Report as PDF"), appFolder_,
                                            QStringLiteral("PDF files (*.pdf)"));
    }
    if (!path.isEmpty()) {
        saveAsPdf(path);
    }
}

// When the print dialog takes the activation, inOwnDialog_ is true and WindowDeactivate sets
// awayInOwnDialog_. When it closes, WindowActivate finds that mark, clears both flags and builds
// nothing. After a switch from some other window the mark is unset, so activate() runs. While
// building_ is true an activation changes no flag. The event goes on to QWidget in each case.
bool PrintPreviewWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && inOwnDialog_) {
        awayInOwnDialog_ = true;
    } else if (event->type() == QEvent::WindowActivate && !building_) {
        if (awayInOwnDialog_) {
            awayInOwnDialog_ = false;
            inOwnDialog_ = false;
        } else {
            activate();
        }
    }
    return QWidget::event(event);
}

// Handled double clicks end here and do not reach the view; other buttons and events pass on.
// watched needs no test, as the viewport is the one object this class installs the filter on.
bool PrintPreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            preview_->zoomIn();
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            preview_->zoomOut();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PrintPreviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void PrintPreviewWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // However it goes away, the next opening takes the size it had.
    if (!isMinimized()) {
        // The temporary QSettings writes its change back when it is destroyed at the end of this
        // statement. The constructor reads the value through restoreSize(), so it counts for the
        // next window made.
        QSettings(settingsFile(), QSettings::IniFormat).setValue(kSizeKey, size());
    }
}

void PrintPreviewWindow::closeEvent(QCloseEvent* event) {
    // However the window manager closes it, the preview stays for the next
    // report and the main window is given back.
    event->ignore();
    closeWindow();
}

}  // namespace vimbel
