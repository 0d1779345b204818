// Painting a document: a two-page report with columns, a table and a chart
// written as PDF keeps its texts as text, in reading order; a month's long
// report keeps every page, text and picture in its place.
#include "edge_page.h"
#include "pages/page_builder.h"
#include "pages/page_renderer.h"
#include "pdf_text.h"

#include <QPageSize>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

namespace {

// Coordinates are twips, 1440 to the inch, on a Letter page of 12240 by 15840. The tests below
// look for these exact texts, boxes and colours, so a change here has to be matched in their lists
// and pixel positions.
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
    // Both columns start at the same height because the cursor is put back to 2448 after the
    // column change; the PDF test then expects the left text before the right one.
    vp.setCursorY(2448);
    vp.writeLine(QStringLiteral("Survey Start Time: 09:15 AM"));
    vp.setColumnCount(1);
    // The four numbers are left, top, right and bottom, not a width and height: the centre is
    // (1440 + 10368) / 2 = 5904 and (3600 + 9072) / 2 = 6336, the very point the picture test
    // probes for blue.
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
    // Set once, after both pages are written, yet expected at the foot of each: bars part the line
    // into pieces and %d becomes the page number, giving "page1" and "page2".
    vp.setRunningLine(QStringLiteral("Issued:  Mar 07 , 2003|| page%d"));
    vp.endDocument();
    return vp.document();
}

QString pdfText(const QString& path) {
    return testing::pdfText(path, testing::PdfReading::Layout);
}

// What a poppler tool prints for a file; empty when it fails.
QString toolOutput(const QString& tool, const QStringList& arguments) {
    QProcess p;
    p.start(tool, arguments);
    // waitForFinished() is also false when the tool cannot be started, so a machine without
    // poppler gives the same empty text as a failed run, and the tests that read it fail rather
    // than pass over it.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The rows of a poppler tool's table (below its two heading lines), each
// as its columns.
QList<QStringList> tableOf(const QString& output) {
    QList<QStringList> rows;
    for (const QString& line : output.split(u'\n').mid(2)) {
        if (!line.trimmed().isEmpty()) {
            // simplified() first shrinks the padding between columns to one space, so splitting
            // gives no empty columns. A value with a space in it would still be split; the callers
            // take the first column only.
            rows << line.simplified().split(u' ');
        }
    }
    return rows;
}

// A document of the given pages, each with its own line, a blue picture on
// the first and the last, and "page N" at the foot.
Document markedPages(int pages) {
    PageBuilder vp;
    vp.setTextFont(QStringLiteral("Arial"));
    vp.setTextSize(12);
    vp.beginDocument();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) {
            vp.newPage();
        }
        vp.writeLine(QStringLiteral("Marked line of page %1.").arg(page));
        if (page == 1 || page == pages) {
            vp.setPictureBox(1440, 3600, 4320, 5760);
            vp.placePicture(picture);
        }
    }
    vp.setRunningLine(QStringLiteral("|| page %d"));
    vp.endDocument();
    return vp.document();
}

}  // namespace

// QTest runs each private slot as a test, except that a slot ending in _data only fills the rows
// for the slot of the same name, which then runs once for each row.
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
        // The width decides here too: 8391 / 12240 is about 0.686, which makes the page about
        // 10859 high and leaves about 524 twips above it.
        QTest::newRow("A5, both ways smaller")
            << QSizeF(8391, 11906) << 8391.0 / 12240.0
            << QPointF(0, (11906 - 15840 * 8391.0 / 12240.0) / 2);
    }
    void placeOnPaper() {
        QFETCH(QSizeF, paper);
        QFETCH(double, scale);
        QFETCH(QPointF, offset);
        // The namespace is written out because the test slot of the same name hides the function
        // inside this class.
        const PagePlacement placed = vimbel::placeOnPaper(QSizeF(12240, 15840), paper);
        // qFuzzyCompare measures relative to its operands and is no use against 0, which is fine
        // for a scale; the offsets, often 0, get an absolute tolerance instead.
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
        QVERIFY(writePdf(testing::edgeToEdgePage(), path,
                         a4 ? std::optional<QPageSize>(QPageSize(QPageSize::A4)) : std::nullopt)
                    .ok);
        const testing::PdfPage page = testing::firstPdfPage(path);
        // PDF sizes are in points, 72 to the inch: Letter is 612 by 792, while A4 is about 595.28
        // by 841.89 and therefore rounded before comparing.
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
        // At A4 width the page reaches both sides, so the upright lines must lie in the outermost
        // four pixel columns.
        QVERIFY2(darkIn(0, 3, h / 2, h / 2), "left side");
        QVERIFY2(darkIn(w - 4, w - 1, h / 2, h / 2), "right side");
        // The scaled page is centred down the sheet, leaving about 715 twips or 36 pixels free
        // above and below, so the level lines are looked for anywhere in their own half.
        QVERIFY2(darkIn(w / 2, w / 2, 0, h / 2 - 1), "top side");
        QVERIFY2(darkIn(w / 2, w / 2, h / 2, h - 1), "bottom side");
    }

    void pdfKeepsTheTextsInOrderOnTheirPages() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(renderToPdf(twoPageReport(), path));
        const QString text = pdfText(path);
        // pdftotext closes each page with a form feed, so there may be one empty piece after the
        // last page; the size check below guards the indexing by page.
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
            // Layout reading pads with spaces, and the running line itself has two after
            // "Issued:"; simplified() brings them to one, which is why the expected text has one.
            const QString simplified = pages[page].simplified();
            qsizetype from = 0;
            for (const QString& piece : expected) {
                // Each search starts behind the previous find, so the texts must come in the
                // listed order, not merely be present.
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
        // The probe, 174 twips below the top margin of 1008, is pixel (142, 59) and must fall in
        // the shaded cell, clear of its text.
        QCOMPARE(second.pixelColor(pixel(1440 + 1400, 1008 + 174)), QColor(255, 255, 0));
    }

    // As long as a month's 15-minute report: each page keeps its place, its
    // line, its running line and its picture, and the file carries each
    // font once for all the pages.
    void aLongDocumentKeepsEveryPageInOrder() {
        constexpr int kPages = 101;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.pdf"));
        QVERIFY(renderToPdf(markedPages(kPages), path));
        const QRegularExpressionMatch count =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                .match(toolOutput(QStringLiteral("pdfinfo"), {path}));
        QVERIFY(count.hasMatch());
        QCOMPARE(count.captured(1).toInt(), kPages);
        const QStringList pages = testing::pdfText(path).split(u'\f');
        QVERIFY(pages.size() >= kPages);
        for (int page = 1; page <= kPages; ++page) {
            const QString text = pages[page - 1].simplified();
            // The closing full stop keeps page 1's line from matching page 11's, and endsWith ties
            // the running line to the foot: "page 11" does not end with "page 1".
            QVERIFY2(text.contains(QStringLiteral("Marked line of page %1.").arg(page)) &&
                         text.endsWith(QStringLiteral("page %1").arg(page)),
                     qPrintable(QString::number(page) + QStringLiteral(": ") + text));
        }
        // pdfimages lists "page num type ...": a picture on the first and
        // the last page only.
        QStringList pictured;
        for (const QStringList& row :
             tableOf(toolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}))) {
            pictured << row.first();
        }
        QCOMPARE(pictured, (QStringList{QStringLiteral("1"), QString::number(kPages)}));
        // pdffonts lists "name type ...", one row for each font the file holds.
        QStringList fonts;
        for (const QStringList& row : tableOf(toolOutput(QStringLiteral("pdffonts"), {path}))) {
            fonts << row.first();
        }
        // If pdffonts fails the list is empty, and the comparison of 0 with 0 below would pass.
        QVERIFY(!fonts.isEmpty());
        // A set drops repeats, so equal sizes mean that no font name is listed twice.
        QVERIFY2(QSet<QString>(fonts.begin(), fonts.end()).size() == fonts.size(),
                 qPrintable(fonts.join(u' ')));
    }

    void unwritablePathIsReported() {
        QVERIFY(!renderToPdf(twoPageReport(), QStringLiteral("/nonexistent-folder/report.pdf")));
    }
};

QTEST_MAIN(PageRendererTest)
#include "test_page_renderer.moc"
