// Painting a document: a two-page report with columns, a table and a chart
// written as PDF keeps its texts as text, in reading order.
#include "edge_page.h"
#include "page_builder.h"
#include "page_renderer.h"
#include "pdf_text.h"

#include <QPageSize>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

namespace {

Document twoPageReport() {
    PageBuilder vp;
    vp.setTextFont(QStringLiteral("Arial"));
    vp.setTextSize(12);
    vp.setTopMargin(1008);
    vp.beginDocument();
    vp.setLineWidth(25);
    vp.drawSegment(1008, 2160, 11088, 2160);
    vp.setAlignment(TextAlign::Centre);
    vp.setBold(true);
    vp.writeLine(QStringLiteral("County Sheriff Office"));
    vp.writeLine(QStringLiteral("Single Survey Summary"));
    vp.setBold(false);
    vp.setAlignment(TextAlign::Left);
    vp.setColumnCount(2);
    vp.setCursorY(2448);
    vp.writeLine(QStringLiteral("Batch Number: 070103-A"));
    vp.moveToNextColumn();
    vp.setCursorY(2448);
    vp.writeLine(QStringLiteral("Survey Start Time: 09:15 AM"));
    vp.setColumnCount(1);
    vp.setPictureBox(1440, 3600, 10368, 9072);
    QImage chart(400, 245, QImage::Format_RGB32);
    chart.fill(QColor(0, 0, 255));
    vp.placePicture(chart);
    vp.newPage();
    vp.setTableLines(9);
    vp.beginTable();
    vp.addTableRows(QStringLiteral("1500|2000|1000"), QStringLiteral("Date|Time|Count"),
                    {{QStringLiteral("07/01/03"), QStringLiteral("09:00 AM"), QStringLiteral("17")},
                     {QString(), QStringLiteral("09:15 AM"), QStringLiteral("23")}});
    vp.setCellBackground(0, 1, QColor(255, 255, 0));
    vp.finishTable();
    vp.setRunningLine(QStringLiteral("Issued:  Mar 07 , 2003|| page%d"));
    vp.endDocument();
    return vp.document();
}

QString pdfText(const QString& path) {
    return testing::pdfText(path, testing::PdfReading::Layout);
}

}  // namespace

class PageRendererTest : public QObject {
    Q_OBJECT

  private slots:
    void placeOnPaper_data() {
        QTest::addColumn<QSizeF>("paper");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("offset");
        const QSizeF letter(12240, 15840);
        QTest::newRow("Letter as laid out") << letter << 1.0 << QPointF(0, 0);
        // A4 is narrower and taller: scaled to its width, centred down it.
        QTest::newRow("A4") << QSizeF(11906, 16838) << 11906.0 / 12240.0
                            << QPointF(0, (16838 - 15840 * 11906.0 / 12240.0) / 2);
        QTest::newRow("Legal, never scaled up") << QSizeF(12240, 20160) << 1.0 << QPointF(0, 2160);
        QTest::newRow("A5, both ways smaller")
            << QSizeF(8391, 11906) << 8391.0 / 12240.0
            << QPointF(0, (11906 - 15840 * 8391.0 / 12240.0) / 2);
    }
    void placeOnPaper() {
        QFETCH(QSizeF, paper);
        QFETCH(double, scale);
        QFETCH(QPointF, offset);
        const PagePlacement placed = vimbel::placeOnPaper(QSizeF(12240, 15840), paper);
        QVERIFY(qFuzzyCompare(placed.scale, scale));
        QVERIFY(qAbs(placed.offset.x() - offset.x()) < 0.01);
        QVERIFY(qAbs(placed.offset.y() - offset.y()) < 0.01);
    }

    void pdfOnA4KeepsEveryCornerOfTheLetterPage_data() {
        QTest::addColumn<bool>("a4");
        QTest::newRow("Letter") << false;
        QTest::newRow("A4") << true;
    }
    void pdfOnA4KeepsEveryCornerOfTheLetterPage() {
        QFETCH(bool, a4);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("edges.pdf"));
        QVERIFY(!writePdf(testing::edgeToEdgePage(), path,
                          a4 ? std::optional<QPageSize>(QPageSize(QPageSize::A4)) : std::nullopt));
        const testing::PdfPage page = testing::firstPdfPage(path);
        QCOMPARE(qRound(page.size.width()), a4 ? 595 : 612);
        QCOMPARE(qRound(page.size.height()), a4 ? 842 : 792);
        const QStringList cut = testing::cornersCutOff(page);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u' ')));
    }

    // The frame round the sheet, painted on an A4 picture: all four sides
    // are there, none past the edge.
    void frameOnA4PictureShowsAllFourSides() {
        const Document document = testing::edgeToEdgePage();
        const double dpi = 72;
        QImage sheet(qRound(11906 * dpi / 1440), qRound(16838 * dpi / 1440),
                     QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::white);
        {
            QPainter painter(&sheet);
            PageRenderer::paintPage(painter, document, 1, dpi, dpi, QSizeF(11906, 16838));
        }
        const auto darkIn = [&](int x0, int x1, int y0, int y1) {
            for (int x = x0; x <= x1; ++x) {
                for (int y = y0; y <= y1; ++y) {
                    if (qGray(sheet.pixel(x, y)) < 128) {
                        return true;
                    }
                }
            }
            return false;
        };
        const int w = sheet.width();
        const int h = sheet.height();
        QVERIFY2(darkIn(0, 3, h / 2, h / 2), "left side");
        QVERIFY2(darkIn(w - 4, w - 1, h / 2, h / 2), "right side");
        QVERIFY2(darkIn(w / 2, w / 2, 0, h / 2 - 1), "top side");
        QVERIFY2(darkIn(w / 2, w / 2, h / 2, h - 1), "bottom side");
    }

    void pdfKeepsTheTextsInOrderOnTheirPages() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(renderToPdf(twoPageReport(), path));
        const QString text = pdfText(path);
        const QStringList pages = text.split(u'\f');
        QVERIFY2(pages.size() >= 2, qPrintable(text));
        const QStringList first{
            QStringLiteral("County Sheriff Office"),  QStringLiteral("Single Survey Summary"),
            QStringLiteral("Batch Number: 070103-A"), QStringLiteral("Survey Start Time: 09:15 AM"),
            QStringLiteral("Issued: Mar 07 , 2003"),  QStringLiteral("page1")};
        const QStringList second{QStringLiteral("Date"),     QStringLiteral("Count"),
                                 QStringLiteral("07/01/03"), QStringLiteral("09:15 AM"),
                                 QStringLiteral("23"),       QStringLiteral("page2")};
        for (const auto& [page, expected] : {std::pair{0, first}, std::pair{1, second}}) {
            const QString simplified = pages[page].simplified();
            qsizetype from = 0;
            for (const QString& piece : expected) {
                const qsizetype at = simplified.indexOf(piece, from);
                QVERIFY2(at >= 0, qPrintable(piece + QStringLiteral(" in: ") + simplified));
                from = at + piece.size();
            }
        }
    }

    void pictureAndShadingArePaintedWhereTheyStand() {
        const Document document = twoPageReport();
        const double dpi = 72;
        const auto pixel = [dpi](double twipsX, double twipsY) {
            return QPoint(int(twipsX * dpi / 1440), int(twipsY * dpi / 1440));
        };
        const QImage first = PageRenderer::renderPage(document, 1, dpi);
        QCOMPARE(first.size(), QSize(612, 792));
        QCOMPARE(first.pixelColor(pixel(5904, 6336)), QColor(0, 0, 255));
        QCOMPARE(first.pixelColor(pixel(1200, 6336)), QColor(Qt::white));
        const QImage second = PageRenderer::renderPage(document, 2, dpi);
        QCOMPARE(second.pixelColor(pixel(1440 + 1400, 1008 + 174)), QColor(255, 255, 0));
    }

    void unwritablePathIsReported() {
        QVERIFY(!renderToPdf(twoPageReport(), QStringLiteral("/nonexistent-folder/report.pdf")));
    }
};

QTEST_MAIN(PageRendererTest)
#include "test_page_renderer.moc"
