// The print preview: its window, activation and report kinds, the report
// frame every page shares, closing, zooming and saving as PDF.
#include "../ui/app_folder.h"
#include "edge_page.h"
#include "pages/page_builder.h"
#include "preview/page_printer.h"
#include "preview/page_view.h"
#include "preview/print_preview_window.h"
#include "reports/report_frame.h"
#include "small_disk.h"
#include "store/store_error.h"
#include "store/table_cursor.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>
#include <optional>

using namespace vimbel;

namespace {

// Everything but the agency name keeps the base class's answer. The name comes back as
// context.survey.agency in twoPageReport and is what the title block test looks for.
class SampleSurvey : public NoSurvey {
  public:
    ShownSurvey shownSurvey() const override {
        ShownSurvey survey;
        survey.agency = QStringLiteral("County Sheriff Office");
        return survey;
    }
};

// A survey report of two pages on the shared frame.
void twoPageReport(ReportContext& context) {
    // begin() must be asked before anything is drawn: on false the report leaves at once, with
    // nothing placed and finish() not called. documentThatCannotBeginOnlyBeeps goes this way.
    ReportFrame frame(context);
    if (!frame.begin()) {
        return;
    }
    frame.drawRules({QLineF(1008, 2160, 11088, 2160), QLineF(1008, 14400, 11088, 14400)});
    frame.drawOutlineBoxes({QRectF(QPointF(1008, 2448), QPointF(4608, 2736))});
    frame.writeTitleBlock({context.survey.agency, QStringLiteral("Single Survey Summary")});
    // The title block is bold 14 point, while the text written after this call is expected at 12
    // point from the left edge 1440.
    frame.startBody();
    context.vp.setAlignment(TextAlign::Left);
    context.vp.writeLine(QStringLiteral("first page"));
    context.vp.newPage();
    context.vp.writeLine(QStringLiteral("second page"));
    // Asked for once at the end, the running line is still expected as the last texts of both
    // pages.
    frame.finish(ReportFrame::RunningLine::Survey);
}

// A report of many pages, a line of text on each.
void longReport(ReportContext& context, int pages) {
    ReportFrame frame(context);
    if (!frame.begin()) {
        return;
    }
    frame.startBody();
    // The frame's begin() already gives page 1, so newPage() is left out for it and the number of
    // pages comes out as asked.
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) {
            context.vp.newPage();
        }
        context.vp.writeLine(QStringLiteral("Traffic counted on page %1").arg(page));
    }
    frame.finish(ReportFrame::RunningLine::Survey);
}

// How many sheets are wholly inside the preview's view.
qsizetype sheetsInView(PageView& pages) {
    QGraphicsView* view = pages.view();
    const QRectF seen = view->mapToScene(view->viewport()->rect()).boundingRect();
    // Items that only touch the seen area are left out. Every item of the scene counts, so the
    // result is a number of sheets as long as the scene holds one item for each; a decoration
    // added as an item of its own would raise it.
    return view->scene()->items(seen, Qt::ContainsItemShape).size();
}

// Whether the first sheet fills the view's width, as "Page Width" shows it.
bool sheetAsWideAsTheView(PageView& pages) {
    QGraphicsView* view = pages.view();
    const QRectF sheet =
        view->mapFromScene(view->scene()->items().constFirst()->sceneBoundingRect()).boundingRect();
    // The lower bound leaves room for a gap beside the sheet, the upper one for a pixel of
    // rounding: in a viewport 600 wide the sheet has to be 511 to 601 pixels wide.
    return sheet.width() > 0.85 * view->viewport()->width() &&
           sheet.width() <= view->viewport()->width() + 1;
}

// True when the picture holds ink: some pixel darker than the sheets'
// edges and shadows.
bool hasInk(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qGray(picture.pixel(x, y)) < 80) {
                return true;
            }
        }
    }
    return false;
}

// Notes whether the hourglass was still up when a message came.
class PointerNotingMessenger : public RecordingMessenger {
  public:
    bool busyAtMessage = false;
    MessageAnswer show(const Message& message) override {
        // Once true it stays true, so one message shown under the hourglass is enough even if
        // later ones are not. The message still goes to the recording base, which the tests ask
        // for texts and counts.
        busyAtMessage = busyAtMessage || QGuiApplication::overrideCursor() != nullptr;
        return RecordingMessenger::show(message);
    }
};

// A preview window with what it needs, made anew in each test. The order of the members matters:
// print is built from shared, messenger and folder, so these are declared before it and, as
// members go in reverse order, outlive it; so do the main window and the survey it gets by
// pointer.
struct Preview {
    testing::AppFolder folder;
    SharedValues shared;
    PointerNotingMessenger messenger;
    SampleSurvey survey;
    QWidget main;
    PrintPreviewWindow print{shared, messenger, folder.path()};
    std::map<ReportKind, int> runs;
    int beeps = 0;

    Preview() {
        print.setMainWindow(&main);
        print.setCurrentSurvey(&survey);
        // A fixed day gives the running line a text the tests can compare: Mar 07 , 2003.
        print.setToday(QDate(2003, 3, 7));
        print.setBeep([this] { ++beeps; });
        for (const ReportKindRow& row : reportKinds()) {
            // Each kind gets the same two-page report behind a counter. kind is copied into the
            // lambda, so that it does not depend on the loop's row when it runs later, on
            // activation.
            print.reports().set(row.kind, [this, kind = row.kind](ReportContext& context) {
                ++runs[kind];
                twoPageReport(context);
            });
        }
    }
    template <typename T>
    T* child(const char* name) {
        // Finds a widget by its object name; null when none of that name and type exists.
        return print.findChild<T*>(QString::fromLatin1(name));
    }
};

}  // namespace

// Reports are built on activation: the tests either show the window and let it become active, or
// call activate() themselves when only the document matters. Slots ending in _data supply rows for
// the slot of the same name.
class PrintPreviewTest : public QObject {
    Q_OBJECT

  private slots:
    void opensOnTheChosenReportAtPageWidth() {
        Preview p;
        p.shared.reportKind = ReportKind::ReportSummary;
        p.print.show();
        QVERIFY(QTest::qWaitForWindowActive(&p.print));  // showing it activates it
        QCOMPARE(p.print.windowTitle(), QStringLiteral("Vimbel Printer"));
        QCOMPARE(p.shared.databasePath, p.folder.databasePath());
        // At least once, not exactly: the window system may activate the window more than once
        // while it is being shown.
        QVERIFY(p.runs[ReportKind::ReportSummary] >= 1);
        auto* vp = p.child<PageView>("vp");
        QVERIFY(vp);
        QCOMPARE(vp->pageCount(), 2);
        QCOMPARE(vp->zoomMode(), PageView::ZoomMode::FitToWidth);
        QVERIFY(sheetAsWideAsTheView(*vp));
        QCOMPARE(p.child<QPushButton>("Command2")->text(), QStringLiteral("Close"));
        QCOMPARE(p.child<QLabel>("Label1")->text(),
                 QStringLiteral("  Double click to zoom, click and drag to pan / double right "
                                "click zoom out"));
        for (const char* zoom :
             {"ZoomWholePage", "ZoomPageWidth", "ZoomTwoPages", "ZoomThumbnail"}) {
            QVERIFY2(p.child<QPushButton>(zoom), zoom);
        }
        QCOMPARE(p.child<QPushButton>("ZoomThumbnail")->text(), QStringLiteral("Thumb&nail"));
    }

    void frameSetsTitleBlockAndRunningLine() {
        Preview p;
        p.shared.reportKind = ReportKind::ReportSummary;
        p.print.activate();
        const Document& document = p.print.document();
        const auto agency = findText(document, QStringLiteral("County Sheriff Office"));
        const auto title = findText(document, QStringLiteral("Single Survey Summary"));
        QVERIFY(agency && title);
        QCOMPARE(agency->box.top(), 1008.0);
        QVERIFY(agency->style.bold);
        QCOMPARE(agency->style.family, QStringLiteral("Arial"));
        QCOMPARE(agency->style.pointSize, 14.0);
        // 6120 is half the page width of 12240 twips; the half twip allows for rounding of the
        // text's width.
        QVERIFY(qAbs(title->box.center().x() - 6120) < 0.5);
        const auto body = findText(document, QStringLiteral("first page"));
        QCOMPARE(body->box.left(), 1440.0);
        QCOMPARE(body->style.pointSize, 12.0);
        for (int page = 1; page <= 2; ++page) {
            const auto texts = placedTexts(document, page);
            // The running line's texts are the last two placed on a page. The empty middle piece
            // between the two bars places nothing, so the date comes directly before the page
            // number, which keeps the blank written ahead of it.
            QCOMPARE(texts[texts.size() - 2].text, QStringLiteral("Issued:  Mar 07 , 2003"));
            QCOMPARE(texts.back().text, QStringLiteral(" page%1").arg(page));
            QCOMPARE(texts.back().style.pointSize, 10.0);
        }
        QCOMPARE(p.beeps, 0);
    }

    void runningLineTexts_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("survey");
        QTest::addColumn<QString>("setup");
        QTest::newRow("march") << QDate(2003, 3, 7)
                               << QStringLiteral("Issued:  Mar 07 , 2003|| page%d")
                               << QStringLiteral("Printed:  Mar 07 , 2003|| ");
        QTest::newRow("december") << QDate(2024, 12, 25)
                                  << QStringLiteral("Issued:  Dec 25 , 2024|| page%d")
                                  << QStringLiteral("Printed:  Dec 25 , 2024|| ");
    }
    // %d stays unreplaced here, as these functions only make the pattern. The setup line has no
    // page number, only a blank after the bars.
    void runningLineTexts() {
        QFETCH(QDate, date);
        QFETCH(QString, survey);
        QFETCH(QString, setup);
        QCOMPARE(surveyRunningLine(date), survey);
        QCOMPARE(setupRunningLine(date), setup);
    }

    void documentThatCannotBeginOnlyBeeps() {
        Preview p;
        PageBuilder& vp = p.print.pageBuilder();
        // A default QSizeF is invalid, -1 by -1, and a document of that size cannot begin. The top
        // margin is set to an unusual value to see whether the frame touches it.
        vp.setPageSize(QSizeF());
        vp.setTopMargin(500);
        p.shared.reportKind = ReportKind::FieldSetup;
        p.print.activate();
        QCOMPARE(p.beeps, 1);
        QCOMPARE(vp.topMargin(), 500.0);  // the frame stopped before its settings
        QCOMPARE(vp.lineWidth(), 6.0);
        QCOMPARE(vp.pageCount(), 0);
        QVERIFY(!QApplication::overrideCursor());
    }

    void kindWithoutAProcedureBuildsNothing_data() {
        QTest::addColumn<std::optional<ReportKind>>("kind");
        QTest::newRow("none chosen yet") << std::optional<ReportKind>();
        QTest::newRow("no procedure for the kind")
            << std::optional<ReportKind>(ReportKind::ReportSummary);
    }
    void kindWithoutAProcedureBuildsNothing() {
        QFETCH(std::optional<ReportKind>, kind);
        Preview p;
        if (kind) {
            p.print.reports().set(*kind, ReportProcedure());
        }
        // Without a report, activation still resets the style: this 3000 has to give way to 720.
        p.print.pageBuilder().setLeftMargin(3000);
        p.shared.reportKind = kind;
        p.print.activate();
        int runs = 0;
        for (const auto& [ran, count] : p.runs) {
            runs += count;
        }
        QCOMPARE(runs, 0);
        QCOMPARE(p.print.document().pageCount(), 0);
        QCOMPARE(p.print.pageBuilder().leftMargin(), 720.0);  // the default style still applies
        QCOMPARE(p.print.pageBuilder().previewZoom(), 40);
    }

    void closeGivesTheMainWindowBackAndKeepsThePreview_data() {
        QTest::addColumn<bool>("openerDisabledMain");
        QTest::newRow("from the graphs tab") << true;
        QTest::newRow("from Print Selected Report") << false;
    }
    void closeGivesTheMainWindowBackAndKeepsThePreview() {
        QFETCH(bool, openerDisabledMain);
        Preview p;
        // The preview has to enable the main window whichever way it was opened; in the second row
        // it is enabled all along and must stay so.
        p.main.setEnabled(!openerDisabledMain);
        p.shared.reportKind = ReportKind::FieldSetup2;
        p.print.show();
        QSignalSpy closed(&p.print, &PrintPreviewWindow::closed);
        p.child<QPushButton>("Command2")->click();
        QVERIFY(p.main.isEnabled());
        QVERIFY(!p.print.isVisible());
        QCOMPARE(closed.count(), 1);
        // Changed only after closing and read after showing and activating again: closing merely
        // hides the window, and the style applied on activation leaves the line spacing alone.
        p.print.pageBuilder().setLineSpacingPercent(150);
        p.print.show();
        p.print.activate();
        QCOMPARE(p.print.pageBuilder().lineSpacingPercent(), 150);  // settings kept
    }

    void comingBackToThePreviewRebuildsTheReport() {
        Preview p;
        p.shared.reportKind = ReportKind::Report15min;
        p.print.show();
        // Taken after show(), which may itself have activated the window; sendEvent then delivers
        // at once, without the event loop, so exactly one more run is expected.
        const int before = p.runs[ReportKind::Report15min];
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&p.print, &activation);
        QCOMPARE(p.runs[ReportKind::Report15min], before + 1);
    }

    void doubleClicksZoomInAndOut() {
        Preview p;
        p.shared.reportKind = ReportKind::ReportSummary;
        p.print.show();
        p.print.activate();
        auto* view = p.child<PageView>("vp")->findChild<QGraphicsView*>();
        QVERIFY(view);
        const qreal start = p.print.preview()->zoomFactor();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton);
        QVERIFY(p.print.preview()->zoomFactor() > start);
        // One click back might only undo the zoom in, so two are needed to get below the start.
        QTest::mouseDClick(view->viewport(), Qt::RightButton);
        QTest::mouseDClick(view->viewport(), Qt::RightButton);
        QVERIFY(p.print.preview()->zoomFactor() < start);
        QCOMPARE(view->dragMode(), QGraphicsView::ScrollHandDrag);
    }

    // The first sheet is shown without the others being painted; a sheet
    // is painted once it is scrolled into view.
    void aLongReportPaintsOnlyTheSheetsInView() {
        Preview p;
        p.print.reports().set(ReportKind::Report15min,
                              [](ReportContext& context) { longReport(context, 40); });
        p.shared.reportKind = ReportKind::Report15min;
        auto* pages = p.child<PageView>("vp");
        QSet<int> painted;
        // Connected before the window is shown, so that the first painting is not missed. As a set
        // it counts a page once however often it is repainted.
        connect(pages, &PageView::pagePainted, pages, [&painted](int page) { painted << page; });
        p.print.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.print));
        QVERIFY(QTest::qWaitFor([&] { return painted.contains(1); }));
        QCOMPARE(pages->pageCount(), 40);
        QCOMPARE(pages->currentPage(), 1);
        // The second sheet may peep in below the first; more would mean that sheets out of view
        // are painted.
        QVERIFY2(painted.size() <= 2, qPrintable(QString::number(painted.size())));
        QVERIFY(hasInk(pages->view()->viewport()->grab().toImage()));

        // Jumping to the end must not paint what lies between: painted keeps the earlier pages, so
        // at most 5 of 40 allows for the sheets seen at the start and those around the last.
        pages->setCurrentPage(40);
        QVERIFY(QTest::qWaitFor([&] { return painted.contains(40); }));
        QCOMPARE(pages->currentPage(), 40);
        QVERIFY2(painted.size() <= 5, qPrintable(QString::number(painted.size())));
    }

    void zoomButtonsFitThePagesIntoTheView_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("wholeSheets");  // sheets wholly in view
        QTest::addColumn<bool>("asWideAsTheView");
        QTest::newRow("whole page") << "ZoomWholePage" << 1 << false;
        // 0 for page width: the sheet is then taller than the view, so none is wholly inside.
        QTest::newRow("page width") << "ZoomPageWidth" << 0 << true;
        QTest::newRow("two pages") << "ZoomTwoPages" << 2 << false;
        QTest::newRow("thumbnails") << "ZoomThumbnail" << 7 << false;
    }
    void zoomButtonsFitThePagesIntoTheView() {
        QFETCH(QString, button);
        QFETCH(int, wholeSheets);
        QFETCH(bool, asWideAsTheView);
        Preview p;
        p.print.reports().set(ReportKind::Report15min,
                              [](ReportContext& context) { longReport(context, 7); });
        p.shared.reportKind = ReportKind::Report15min;
        p.print.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.print));
        p.print.activate();
        auto* pages = p.child<PageView>("vp");
        // The window opens at page width, so without this the page width row would pass even if
        // the button did nothing. The exact comparison with 0.4 at the end is sound, because an
        // untouched factor is the very value set.
        pages->setZoomFactor(0.4);  // from a zoom of the operator's own
        p.print.findChild<QPushButton*>(button)->click();
        QCOMPARE(sheetsInView(*pages), qsizetype(wholeSheets));
        if (asWideAsTheView) {
            QVERIFY(sheetAsWideAsTheView(*pages));
        }
        QVERIFY(pages->zoomFactor() != 0.4);
    }

    // Made larger, the pages' view grows with the window and stays at page
    // width, "Close" keeps to the right edge; never smaller than the least.
    void resizesWithItsPagesAtPageWidth() {
        Preview p;
        p.shared.reportKind = ReportKind::ReportSummary;
        p.print.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.print));
        auto* pages = p.child<PageView>("vp");
        auto* close = p.child<QPushButton>("Command2");
        const QSize before = p.print.size();
        const QRect view = pages->geometry();
        // QRect's right() is one less than the true edge, x + width - 1; the same measure is used
        // after resizing, so the difference cancels.
        const int closeMargin = before.width() - close->geometry().right();
        p.print.resize(before + QSize(200, 150));
        QCOMPARE(pages->geometry(), view.adjusted(0, 0, 200, 150));
        QCOMPARE(p.print.width() - close->geometry().right(), closeMargin);
        QVERIFY(sheetAsWideAsTheView(*pages));
        QVERIFY(p.child<QLabel>("Label1")->geometry().bottom() < p.print.height());

        p.print.resize(100, 100);
        QCOMPARE(p.print.size(), p.print.minimumSize());
        QVERIFY(close->geometry().left() > p.child<QPushButton>("SavePdf")->geometry().right());
    }

    // The size the preview had when it went is the size it opens at next,
    // within the screen and no smaller than the least.
    void opensAtTheSizeItLastHad_data() {
        QTest::addColumn<QSize>("left");  // empty: the window's own
        QTest::addColumn<QString>("expect");
        QTest::newRow("as it was left") << QSize(700, 560) << "same";
        QTest::newRow("larger than the screen") << QSize(30000, 20000) << "screen";
        QTest::newRow("smaller than the least") << QSize(50, 40) << "least";
    }
    void opensAtTheSizeItLastHad() {
        QFETCH(QSize, left);
        QFETCH(QString, expect);
        Preview p;
        p.shared.reportKind = ReportKind::ReportSummary;
        p.print.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.print));
        if (expect == QLatin1String("same")) {
            p.print.resize(left);
            p.child<QPushButton>("Command2")->click();
        } else {
            // Hidden first, so that a size stored on closing cannot replace the one written here.
            // The QSettings object lives for this statement only and writes its value out when
            // destroyed.
            p.print.hide();
            QSettings(p.folder.filePath(QStringLiteral("vimbel.ini")), QSettings::IniFormat)
                .setValue(QStringLiteral("Preview/Size"), left);
        }
        // A second window on the same folder stands for the next start. Its size is checked
        // without showing it, so it must be settled in the constructor.
        PrintPreviewWindow again(p.shared, p.messenger, p.folder.path());
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        if (expect == QLatin1String("same")) {
            QCOMPARE(again.size(), left);
        } else if (expect == QLatin1String("screen")) {
            QCOMPARE(again.size(), screen);
        } else {
            QCOMPARE(again.size(), again.minimumSize());
        }
    }

    void keysPrintCloseAndZoom_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("effect");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << "closed";
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << "closed";
        QTest::newRow("Ctrl++") << int(Qt::Key_Plus) << int(Qt::ControlModifier) << "larger";
        QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << int(Qt::ControlModifier) << "larger";
        QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << int(Qt::ControlModifier) << "smaller";
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << int(Qt::ControlModifier) << "print dialog";
    }
    void keysPrintCloseAndZoom() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, effect);
        Preview p;
        p.main.setEnabled(false);
        p.shared.reportKind = ReportKind::ReportSummary;
        p.print.show();
        QVERIFY(QTest::qWaitForWindowActive(&p.print));
        QSignalSpy closed(&p.print, &PrintPreviewWindow::closed);
        const qreal zoom = p.print.preview()->zoomFactor();
        QString dialog;
        // Set before the key is sent because a modal dialog holds keyClick() until it closes. The
        // timer fires in the dialog's own event loop, notes its class and closes it, so nothing is
        // printed. With the other keys there is no modal widget and dialog stays empty.
        QTimer::singleShot(0, &p.print, [&dialog] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                dialog = QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        // The key goes to the pages' view and not the window, so the shortcuts must work while the
        // pages have the focus.
        QTest::keyClick(p.print.preview()->view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (effect == QLatin1String("closed")) {
            QCOMPARE(closed.count(), 1);
            QVERIFY(!p.print.isVisible());
            QVERIFY(p.main.isEnabled());
        } else if (effect == QLatin1String("larger")) {
            QVERIFY(p.print.preview()->zoomFactor() > zoom);
        } else if (effect == QLatin1String("smaller")) {
            QVERIFY(p.print.preview()->zoomFactor() < zoom);
        } else {
            QCOMPARE(dialog, QStringLiteral("QPrintDialog"));
            QCOMPARE(closed.count(), 0);
        }
    }

    // The keyboard goes along the buttons as they stand, then to the pages;
    // a screen reader names each of them.
    void buttonsAndPagesInTabOrderWithNames() {
        Preview p;
        p.print.show();
        QWidget* first = p.child<QPushButton>("ZoomWholePage");
        QStringList names;
        QWidget* widget = first;
        // The focus chain is a ring through the window's widgets, so the walk ends on coming back
        // to the first button; the cap of 20 names is a second stop. Hidden and unfocusable
        // widgets are stepped over without being named.
        do {
            // As the Tab key goes: a widget that hands its focus on is passed over.
            if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->focusProxy() == nullptr &&
                widget->isVisibleTo(&p.print)) {
                names << widget->accessibleName();
            }
            widget = widget->nextInFocusChain();
        } while (widget != first && names.size() < 20);
        QCOMPARE(names,
                 (QStringList{"Whole page", "Page width", "Two pages", "All pages as thumbnails",
                              "Print", "Save as PDF", "Close the preview", "Report pages"}));
    }

    void savesTheReportAsPdf() {
        Preview p;
        p.shared.reportKind = ReportKind::ReportSummary;
        p.print.activate();
        const QString path = p.folder.filePath(QStringLiteral("summary.pdf"));
        // The path is given ahead of the click, so the test is not held up by a file dialog.
        p.print.setNextPdfPath(path);
        p.child<QPushButton>("SavePdf")->click();
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(p.messenger.messages().isEmpty());

        p.print.setNextPdfPath(p.folder.filePath(QStringLiteral("no-such-folder/summary.pdf")));
        p.child<QPushButton>("SavePdf")->click();
        QCOMPARE(p.messenger.messages().size(), 1);
        QVERIFY(p.messenger.lastText().contains(QStringLiteral("summary.pdf")));
    }

    // "Save as PDF..." over an earlier report on a disk with no room left.
    void aFullDiskKeepsTheEarlierPdfAndSaysSo() {
        testing::SmallDisk disk(64);
        if (!disk.ready()) {
            QSKIP(qPrintable(disk.why()));
        }
        const QString path = disk.filePath(QStringLiteral("summary.pdf"));
        const QByteArray earlier = "%PDF-1.4 an earlier report";
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(earlier), earlier.size());
        old.close();
        // Filled only after the earlier report is on it, as otherwise that could not be written
        // either.
        QVERIFY(disk.fill());
        Preview p;
        p.shared.reportKind = ReportKind::ReportSummary;
        p.print.activate();
        p.print.setNextPdfPath(path);
        p.child<QPushButton>("SavePdf")->click();
        // The old file must be intact byte for byte, so a failed save may not have emptied it
        // first. If it cannot be opened, the empty array differs from earlier and the test fails.
        QCOMPARE(old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray(), earlier);
        QCOMPARE(p.messenger.messages().size(), 1);
        // The second text is the system's wording for a full disk, so the cause must reach the
        // operator and not just the file's name.
        QVERIFY2(p.messenger.lastText().contains(QStringLiteral("summary.pdf")) &&
                     p.messenger.lastText().contains(QStringLiteral("No space left on device")),
                 qPrintable(p.messenger.lastText()));
    }

    void unreadableDatabaseIsToldAndThePreviewStays() {
        Preview p;
        p.print.reports().set(ReportKind::Report15min, [](ReportContext& context) {
            // The document is open when the error is thrown, so the preview has to catch it, close
            // the document and take the hourglass down before it shows the message, all of which
            // is checked below.
            context.vp.beginDocument();
            throw StoreError(QStringLiteral("no such table: Breakdown"));
        });
        p.shared.reportKind = ReportKind::Report15min;
        p.print.activate();
        QCOMPARE(p.messenger.messages().size(), 1);
        QVERIFY(p.messenger.lastText().contains(QStringLiteral("no such table: Breakdown")));
        QVERIFY(!p.print.pageBuilder().isDocumentOpen());
        QVERIFY(!p.messenger.busyAtMessage);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void hourglassWhileTheReportIsBuilt() {
        Preview p;
        std::optional<Qt::CursorShape> during;  // none: the normal pointer
        // Runs inside activate() below, so the pointer is seen in the middle of building. If the
        // report were not run at all, during would stay empty and the check would fail.
        p.print.reports().set(ReportKind::ReportSummary, [&](ReportContext& context) {
            if (const QCursor* cursor = QGuiApplication::overrideCursor()) {
                during = cursor->shape();
            }
            twoPageReport(context);
        });
        p.shared.reportKind = ReportKind::ReportSummary;
        p.print.activate();
        QVERIFY(during && *during == Qt::WaitCursor);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(p.print.document().pageCount(), 2);
    }

    // A printer with A4 paper: the Letter page is printed whole on it.
    void printingOnA4KeepsEveryCorner() {
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(dir.filePath(QStringLiteral("a4.pdf")));
        QVERIFY(printDocument(testing::edgeToEdgePage(), printer));
        const testing::PdfPage page = testing::firstPdfPage(printer.outputFileName());
        QCOMPARE(qRound(page.size.width()), 595);
        const QStringList cut = testing::cornersCutOff(page);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u' ')));
    }

    void printingRunsOverEveryPage() {
        Preview p;
        p.shared.reportKind = ReportKind::ReportSummary;
        p.print.activate();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(p.folder.filePath(QStringLiteral("printed.pdf")));
        QVERIFY(p.print.printTo(printer));
        QVERIFY(QFileInfo(printer.outputFileName()).size() > 0);
        // The page number, report name, printer and port go in this order, on three lines with no
        // stop at the end.
        QCOMPARE(printingText(2, QStringLiteral("Traffic Summary Report"),
                              QStringLiteral("LaserJet"), QStringLiteral("LPT1:")),
                 QStringLiteral("Now printing Page 2 of\nTraffic Summary Report\non the "
                                "LaserJet on LPT1:"));
    }
};

QTEST_MAIN(PrintPreviewTest)
#include "test_print_preview.moc"
