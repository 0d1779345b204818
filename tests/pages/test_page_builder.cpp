// Layout on the document: wrapping, columns, spacing, tables over pages,
// spans and shading, pictures, and settings that outlive a document.
#include "pages/page_builder.h"
#include "reports/report_frame.h"

#include <QTest>

using namespace vimbel;

namespace {

// The builder as the body of a report has it: Arial 12, 1-inch margins.
void startBody(PageBuilder& vp) {
    vp.setTextFont(QStringLiteral("Arial"));
    vp.setTextSize(12);
    // Margins are in twips, 1440 to the inch. On a page 12240 wide, text then runs from x 1440 to
    // 10800.
    vp.setLeftMargin(1440);
    vp.setRightMargin(1440);
    vp.setTopMargin(1008);
    vp.setLineSpacingPercent(100);
    vp.beginDocument();
}

std::vector<PlacedText> runsOf(const Document& document, const QString& part) {
    std::vector<PlacedText> found;
    for (const PlacedText& placed : placedTexts(document)) {
        if (placed.text.contains(part)) {
            found.push_back(placed);
        }
    }
    return found;
}

// Too long for one 12-point line, both in a half-width column and between the margins, so it has
// to wrap.
const QString longLocation = QStringLiteral(
    "Survey Location: Northbound frontage road between the county fairgrounds and the old "
    "creamery");

}  // namespace

// Each test builds its own PageBuilder, so no setting passes from one to the next. Positions are
// twips from the top left corner of a page 12240 wide and 15840 high; with margins of 1440, text
// ends at 10800 on the right and 14400 at the foot.
class PageBuilderTest : public QObject {
    Q_OBJECT

  private slots:
    void arialLinesHaveThePrintedHeight_data() {
        QTest::addColumn<int>("spacing");
        QTest::addColumn<double>("step");
        // A 12-point Arial line is 276 twips high, 13.8 points of 20 twips. The spacing multiplies
        // that: 276 * 1.2 = 331.2 and 276 * 1.5 = 414.
        QTest::newRow("single") << 100 << 276.0;
        QTest::newRow("120 percent") << 120 << 331.2;
        QTest::newRow("150 percent") << 150 << 414.0;
    }
    void arialLinesHaveThePrintedHeight() {
        QFETCH(int, spacing);
        QFETCH(double, step);
        PageBuilder vp;
        startBody(vp);
        vp.setLineSpacingPercent(spacing);
        vp.setCursorY(2448);
        vp.writeLine(QStringLiteral("first"));
        vp.writeLine(QStringLiteral("second"));
        const auto first = findText(vp.document(), QStringLiteral("first"));
        const auto second = findText(vp.document(), QStringLiteral("second"));
        QVERIFY(first && second);
        // The first line begins exactly at the cursor at every spacing, so the extra room goes
        // below a line, not above it.
        QCOMPARE(first->box.top(), 2448.0);
        QVERIFY2(qAbs(second->box.top() - first->box.top() - step) < 2,
                 qPrintable(QString::number(second->box.top() - first->box.top())));
    }

    void lineWrapsInItsColumnAndPushesTheNextLineDown() {
        PageBuilder vp;
        startBody(vp);
        vp.setColumnCount(2);
        vp.setCursorY(4752);
        vp.writeLine(longLocation);
        vp.writeLine(QStringLiteral("Survey Zone: School"));
        // The text is 9360 wide, so the second column starts at 1440 + 4680 = 6120.
        const double middle = 1440 + (12240 - 2880) / 2.0;
        const auto pieces = runsOf(vp.document(), QStringLiteral(" "));
        QVERIFY(pieces.size() >= 3);  // the location in two lines or more, then the zone
        double y = 4752;
        // Each piece must begin where the one before it ends, so the zone is pushed down by as
        // many lines as the location took. This holds because the spacing is 100 percent.
        for (const PlacedText& piece : pieces) {
            QCOMPARE(piece.box.top(), y);
            QCOMPARE(piece.box.left(), 1440.0);
            QVERIFY(piece.box.right() <= middle - PageBuilder::columnGap);
            y += piece.box.height();
        }
        QCOMPARE(pieces.back().text, QStringLiteral("Survey Zone: School"));
        QVERIFY(pieces.front().text.startsWith(QStringLiteral("Survey Location: ")));
    }

    void rightColumnBeginsAtTheMiddle() {
        PageBuilder vp;
        startBody(vp);
        vp.setColumnCount(2);
        vp.setCursorY(2880);
        vp.writeLine(QStringLiteral("left"));
        vp.moveToNextColumn();
        // Both columns are given the same y, so the checks on top and page count show that the
        // change of column stays on the page.
        vp.setCursorY(2880);
        vp.writeLine(QStringLiteral("right"));
        const auto right = findText(vp.document(), QStringLiteral("right"));
        QVERIFY(right);
        QCOMPARE(right->box.left(), 1440 + (12240 - 2880) / 2.0);
        QCOMPARE(right->box.top(), 2880.0);
        QCOMPARE(vp.pageCount(), 1);
    }

    void centredAndRightLinesStayBetweenTheMargins_data() {
        QTest::addColumn<TextAlign>("alignment");
        QTest::addColumn<double>("expectedCentre");
        QTest::newRow("centred") << TextAlign::Centre << 6120.0;
        // -1 is no position: it sends this row to the check of the right edge. The 6120 above is
        // the middle of the page, and of the text too, as both margins are equal.
        QTest::newRow("right") << TextAlign::Right << -1.0;
    }
    void centredAndRightLinesStayBetweenTheMargins() {
        QFETCH(TextAlign, alignment);
        QFETCH(double, expectedCentre);
        PageBuilder vp;
        startBody(vp);
        vp.setAlignment(alignment);
        // The cursor is put in the corner of the paper, outside the margins; the line must still
        // be aligned between them and moved down to 1008.
        vp.setCursorX(0);
        vp.setCursorY(0);
        vp.writeLine(QStringLiteral("Single Survey Summary"));
        const auto title = findText(vp.document(), QStringLiteral("Single Survey Summary"));
        QVERIFY(title);
        QCOMPARE(title->box.top(), 1008.0);  // never above the top margin
        if (expectedCentre > 0) {
            QVERIFY(qAbs(title->box.center().x() - expectedCentre) < 0.5);
        } else {
            QVERIFY(qAbs(title->box.right() - (12240 - 1440)) < 0.5);
        }
    }

    void textPastTheFootGoesOnOnANewPage() {
        PageBuilder vp;
        startBody(vp);
        // 14300 + 276 = 14576 passes the foot at 14400, so the whole line moves to the top margin
        // of page 2.
        vp.setCursorY(14300);
        vp.writeLine(QStringLiteral("overflow"));
        QCOMPARE(vp.pageCount(), 2);
        const auto moved = findText(vp.document(), QStringLiteral("overflow"));
        QCOMPARE(moved->page, 2);
        QCOMPARE(moved->box.top(), 1008.0);
    }

    void longTableFlowsOverPagesFromTheTopMargin() {
        PageBuilder vp;
        startBody(vp);
        vp.setLeftMargin(2880);
        vp.setCursorY(4320);
        vp.setTableLines(9);
        std::vector<QStringList> rows;
        for (int i = 1; i <= 400; ++i) {
            // Only the second cell begins with "r", which lets the loop below pick out exactly one
            // text per row.
            rows.push_back({QString(), QStringLiteral("r%1").arg(i), QString::number(i), {}});
        }
        vp.beginTable();
        // The bar at the start opens no column: four widths and four headings give a column count
        // of 4. The heading is not counted among the 400 rows.
        vp.addTableRows(QStringLiteral("|500|500|500|500"),
                        QStringLiteral("Date|Time|Count|Hour Total"), std::move(rows));
        QCOMPARE(vp.tableRowCount(), 400);
        QCOMPARE(vp.tableColumnCount(), 4);
        // Row 0 is the heading; body rows count from 1. The height is set once the rows are there
        // and before finishTable().
        vp.setRowHeight(0, 2.1 * vp.textHeightOf(QStringLiteral("test")));
        vp.finishTable();
        // "%d" becomes the page number. The line is set only after the table is finished, yet
        // every page must carry it.
        vp.setRunningLine(QStringLiteral("Issued:  Mar 07 , 2003|| page%d"));
        vp.endDocument();

        const Document& document = vp.document();
        QVERIFY(document.pageCount() >= 10);
        int row = 0;
        for (int page = 1; page <= document.pageCount(); ++page) {
            const auto texts = placedTexts(document, page);
            int headersOnPage = 0;
            double firstRowTop = -1;
            for (const PlacedText& placed : texts) {
                if (placed.text == QLatin1String("Hour Total")) {
                    ++headersOnPage;
                }
                if (placed.text.startsWith(u'r')) {
                    // The counter runs on from page to page, so a row lost, repeated or out of
                    // order at a page break fails here.
                    QCOMPARE(placed.text, QStringLiteral("r%1").arg(++row));
                    QVERIFY(placed.box.bottom() <= 15840 - 1440);
                    if (firstRowTop < 0) {
                        firstRowTop = placed.box.top();
                    }
                }
            }
            QCOMPARE(headersOnPage, 1);
            // Page 1 starts the table at the cursor, later pages at the top margin. The heading,
            // about 2.1 * 276 = 580 twips high, comes first, so the first row lies below the
            // table's top but within 1000 of it.
            const double tableTop = page == 1 ? 4320 : 1008;
            QVERIFY(firstRowTop > tableTop && firstRowTop < tableTop + 1000);
            const auto footer = findText(document, QStringLiteral(" page%1").arg(page));
            QVERIFY(footer);
            QCOMPARE(footer->page, page);
            QVERIFY(footer->box.top() > 14400);
        }
        // Without this check, rows missing at the very end would go unnoticed.
        QCOMPARE(row, 400);
    }

    void spanningCellCoversItsNeighbourAndKeepsItsShade() {
        PageBuilder vp;
        startBody(vp);
        vp.beginTable();
        vp.addTableRows(QStringLiteral("1500|2000|1000|1000"), QString(),
                        {{QStringLiteral("07/01/03"), QStringLiteral("--------"),
                          QStringLiteral("----"), QStringLiteral("12")},
                         {QString(), QString(), QString(), QStringLiteral("40")}});
        vp.setCellBackground(1, 3, QColor(255, 255, 0));
        // Row 2, column 2, over two columns: 2000 + 1000 gives the width of 3000 checked below,
        // and the cell starts after the 1500 of the first column.
        vp.setCellSpan(2, 2, 2);
        vp.setCellText(2, 2, QStringLiteral("Total Veh Surveyed = "));
        vp.setCellAlignment(2, 2, TextAlign::Right);
        vp.setCellBackground(1, 5, Qt::yellow);  // no fifth column: ignored
        vp.finishTable();
        vp.endDocument();

        std::vector<TableCell> cells;
        for (const PageItem& item : vp.document().pages[0].items) {
            if (const auto* cell = std::get_if<TableCell>(&item)) {
                cells.push_back(*cell);
            }
        }
        // The covered cell is not placed at all, so the second row has three cells, and the empty
        // heading text adds none. Cells come row by row: cells[2] is row 1, column 3, and cells[5]
        // is row 2, column 2.
        QCOMPARE(cells.size(), size_t(4 + 3));
        QCOMPARE(cells[2].background, QColor(255, 255, 0));
        QVERIFY(!cells[1].background.isValid());
        const TableCell& label = cells[5];
        QCOMPARE(label.text, QStringLiteral("Total Veh Surveyed = "));
        QCOMPARE(label.box.width(), 3000.0);
        QCOMPARE(label.box.left(), 1440.0 + 1500);
        QVERIFY(qAbs(label.textBox.right() - label.box.right()) < 100);  // right-aligned
        QCOMPARE(cells[6].text, QStringLiteral("40"));
        QCOMPARE(cells[6].box.left(), 1440.0 + 4500);
    }

    void pictureIsScaledIntoItsBox_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QRectF>("placed");
        // The 85th percentile chart box: 8928 by 5472 twips at (1440, 8208).
        QTest::newRow("same shape") << QSize(744, 456) << QRectF(1440, 8208, 8928, 5472);
        // The width is filled first: 8928 / 200 = 44.64, so the height becomes 50 * 44.64 = 2232.
        // The 3240 left over is shared above and below, 1620 each.
        QTest::newRow("wider") << QSize(200, 50) << QRectF(1440, 8208 + 1620, 8928, 2232);
        // Here the height is filled first: 5472 / 200 = 27.36 makes the width 2736, and the 6192
        // left over gives 3096 on each side.
        QTest::newRow("taller") << QSize(100, 200) << QRectF(1440 + 3096, 8208, 2736, 5472);
    }
    void pictureIsScaledIntoItsBox() {
        QFETCH(QSize, image);
        QFETCH(QRectF, placed);
        PageBuilder vp;
        startBody(vp);
        // The box is given by two corners, not by a size: 10368 - 1440 = 8928 wide and 13680 -
        // 8208 = 5472 high.
        vp.setPictureBox(1440, 8208, 10368, 13680);
        QImage chart(image, QImage::Format_RGB32);
        chart.fill(Qt::red);
        vp.placePicture(chart);
        vp.placePicture(QImage());  // an empty clipboard places nothing
        const auto& items = vp.document().pages[0].items;
        QCOMPARE(items.size(), size_t(1));
        const Picture& picture = std::get<Picture>(items[0]);
        QCOMPARE(picture.box, QRectF(1440, 8208, 8928, 5472));
        QVERIFY2(qAbs(picture.placed.left() - placed.left()) < 0.5 &&
                     qAbs(picture.placed.top() - placed.top()) < 0.5 &&
                     qAbs(picture.placed.width() - placed.width()) < 0.5 &&
                     qAbs(picture.placed.height() - placed.height()) < 0.5,
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                .arg(picture.placed.left())
                                .arg(picture.placed.top())
                                .arg(picture.placed.width())
                                .arg(picture.placed.height())));
    }

    void settingsOutliveTheDocumentUntilTheDefaultStyle() {
        PageBuilder vp;
        // Each setting that setDefaultStyle() is expected to reset gets a value here that differs
        // from its default, so one left as it was shows below.
        vp.setTopMargin(2000);
        vp.setTextSize(9);
        vp.setUnderline(true);
        vp.setLineSpacingPercent(150);
        vp.setRunningLine(QStringLiteral("Printed:  Mar 07 , 2003|| "));
        vp.setTextFont(QStringLiteral("Arial"));
        vp.setBold(true);
        vp.setItalic(true);
        vp.setAlignment(TextAlign::Centre);
        vp.setTableLines(9);
        vp.setBoxFill(BoxFill::None);
        vp.setLineWidth(25);
        vp.setLineColour(Qt::red);
        vp.setFillColour(Qt::green);
        vp.setColumnCount(2);
        vp.setLeftMargin(1008);
        vp.setRightMargin(1008);
        vp.beginDocument();
        vp.writeLine(QStringLiteral("sheet"));
        vp.endDocument();
        // A second beginDocument() drops the earlier page and its text but keeps the settings.
        vp.beginDocument();
        QCOMPARE(vp.pageCount(), 1);
        QVERIFY(!findText(vp.document(), QStringLiteral("sheet")));
        QCOMPARE(vp.textFont(), QStringLiteral("Arial"));
        QCOMPARE(vp.columnCount(), 2);
        QCOMPARE(vp.lineWidth(), 25.0);

        setDefaultStyle(vp);
        QCOMPARE(vp.textFont(), QStringLiteral("Times"));
        QVERIFY(!vp.bold());
        QVERIFY(!vp.italic());
        QCOMPARE(vp.alignment(), TextAlign::Left);
        QCOMPARE(vp.tableLines(), 0);
        QCOMPARE(vp.boxFill(), BoxFill::Solid);
        QCOMPARE(vp.lineWidth(), 6.0);
        QCOMPARE(vp.lineColour(), QColor(Qt::black));
        QCOMPARE(vp.fillColour(), QColor(Qt::black));
        QCOMPARE(vp.columnCount(), 1);
        QCOMPARE(vp.leftMargin(), 720.0);
        QCOMPARE(vp.rightMargin(), 720.0);
        // What the next report finds as the last one left it.
        QCOMPARE(vp.topMargin(), 2000.0);
        QCOMPARE(vp.textSize(), 9.0);
        QVERIFY(vp.underline());
        QCOMPARE(vp.lineSpacingPercent(), 150);
        QCOMPARE(vp.runningLine(), QStringLiteral("Printed:  Mar 07 , 2003|| "));
    }

    // Lines that must end above a y: as written by writeLine when they fit,
    // else closer, smaller, and at last cut short, never past the y; the
    // settings are given back.
    void linesWithinEndAboveTheirLimit_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<QString>("outcome");  // as is, closer, smaller, cut
        const QString zone = QStringLiteral("Survey Zone: Parks & Rec");
        // The first line takes 331.2 at 120 percent, the last only its own 276, as nothing follows
        // it: 607.2 in all. The next row leaves 552, too little for that but just enough at single
        // spacing.
        QTest::newRow("room enough") << zone << 2448 + 331.2 + 276 << "as is";
        QTest::newRow("room at single spacing") << zone << 2448 + 276 + 276.0 << "closer";
        QTest::newRow("room for a smaller wrap") << longLocation << 2448 + 276 + 400.0 << "smaller";
        QTest::newRow("no room") << longLocation + longLocation + longLocation << 2448 + 300.0
                                 << "cut";
    }
    void linesWithinEndAboveTheirLimit() {
        QFETCH(QString, second);
        QFETCH(double, bottom);
        QFETCH(QString, outcome);
        PageBuilder vp;
        startBody(vp);
        vp.setLineSpacingPercent(120);
        vp.setCursorY(2448);
        const double end =
            vp.writeLinesWithin({QStringLiteral("Batch Number: 031403-A"), second}, bottom);
        const auto texts = placedTexts(vp.document());
        QVERIFY(!texts.empty());
        QVERIFY(end <= bottom + 0.01);
        for (const PlacedText& t : texts) {
            QVERIFY2(t.box.bottom() <= bottom + 0.01 && t.box.right() <= 10800 + 0.01,
                     qPrintable(t.text));
        }
        const bool cut = outcome == QLatin1String("cut");
        QCOMPARE(texts.front().text, QStringLiteral("Batch Number: 031403-A"));
        // The line that fits keeps its size until every line must give way.
        QCOMPARE(texts.front().style.pointSize, cut ? 6.0 : 12.0);
        if (!cut) {
            const double gap = texts[1].box.top() - texts.front().box.top();
            // Tenths of a twip, rounded: 331.2 gives 3312. In the smaller case the first line
            // stays at 12 points with single spacing, so its gap is 276 as well.
            QCOMPARE(qRound(gap * 10), outcome == QLatin1String("as is") ? 3312 : 2760);
        }
        QCOMPARE(texts.back().style.pointSize < 12,
                 outcome != QLatin1String("as is") && outcome != QLatin1String("closer"));
        // 0x2026 is the ellipsis, which must end a text that was cut and no other.
        QCOMPARE(texts.back().text.endsWith(QChar(0x2026)), cut);
        QCOMPARE(vp.textSize(), 12.0);
        QCOMPARE(vp.lineSpacingPercent(), 120);
    }

    void wrapKeepsLeadingBlanksAndBreaksOverlongWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << QStringLiteral("      Number Unknown: 4") << 5000.0
                              << QStringList{QStringLiteral("      Number Unknown: 4")};
        // The blank at which the line breaks belongs to neither line, while the two leading ones
        // stay.
        QTest::newRow("at the blank")
            << QStringLiteral("  Pace Low High") << 1600.0
            << QStringList{QStringLiteral("  Pace Low"), QStringLiteral("High")};
        // With no blank to break at, the word is split where the width is full: nine letters, four
        // to a line, give 4 + 4 + 1.
        QTest::newRow("one long word")
            << QStringLiteral("WWWWWWWWW") << 1000.0
            << QStringList{QStringLiteral("WWWW"), QStringLiteral("WWWW"), QStringLiteral("W")};
    }
    void wrapKeepsLeadingBlanksAndBreaksOverlongWords() {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(QStringList, lines);
        const QFontMetricsF metrics(pageFont({QStringLiteral("Arial"), 12}));
        QCOMPARE(wrapText(text, metrics, width), lines);
    }
};

// Font metrics need a GUI application object, which the macro creates before the tests run.
QTEST_MAIN(PageBuilderTest)
#include "test_page_builder.moc"
