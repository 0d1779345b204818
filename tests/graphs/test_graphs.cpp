// The two survey graphs built from a temporary survey database, and the chart
// painted from their models.
#include "chart_view/chart_widget.h"
#include "graphs/speed_graph.h"
#include "graphs/volume_graph.h"
#include "store/schema.h"
#include "window_base/twips.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

namespace {

const QString kBatch = QStringLiteral("062103-A");
const QString kOtherBatch = QStringLiteral("062103-B");

// Both ends are included, so speedRange(18, 64) gives 47 speeds, one vehicle each; a start above
// the end gives an empty list.
QVariantList speedRange(int from, int to) {
    QVariantList speeds;
    for (int s = from; s <= to; ++s) {
        speeds << s;
    }
    return speeds;
}

QVariantList without(QVariantList speeds, int speed) {
    speeds.removeAll(QVariant(speed));
    return speeds;
}

// The rows of one call differ only in Offset and Speed, so nothing else can sway a graph. An
// invalid QVariant in the list stands for a vehicle without a speed. Offset starts again at 1 on
// each call.
void addVehicles(Database& db, const QString& batch, const QVariantList& speeds) {
    Statement q(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, Veh_Direction, "
                                   "Speed, Date, Time) VALUES (?1, ?2, 'A', ?3, ?4, ?5)"));
    int offset = 0;
    for (const QVariant& speed : speeds) {
        q.bind(1, batch).bind(2, ++offset).bind(3, speed);
        q.bind(4, QStringLiteral("2003-06-21")).bind(5, QStringLiteral("14:05"));
        q.run();
    }
}

// Colours as runs of equal neighbours, "1-17:11 18:10 ...", point s being s.
QString colourRuns(const ChartModel& model) {
    QStringList runs;
    const auto& points = model.points;
    for (std::size_t first = 0; first < points.size();) {
        std::size_t last = first;
        // The bound is tested before the neighbour is read, so the last point ends its run.
        // Colours 11 11 10 move last from 0 to 1 and give "1-2:11"; the next pass gives "3:10".
        while (last + 1 < points.size() && points[last + 1].colour == points[first].colour) {
            ++last;
        }
        const QString span = first == last ? QString::number(first + 1)
                                           : QStringLiteral("%1-%2").arg(first + 1).arg(last + 1);
        runs << QStringLiteral("%1:%2").arg(span).arg(points[first].colour);
        first = last + 1;
    }
    return runs.join(u' ');
}

// The values at the points a wanted text names ("17=0 41=12 sum=30"), written
// the same way so a mismatch shows both.
QString valuesAt(const ChartModel& model, const QString& wanted) {
    QStringList shown;
    for (const QString& item : wanted.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = item.section(u'=', 0, 0);
        double value = 0;
        if (key == QLatin1String("sum")) {
            for (const ChartPoint& p : model.points) {
                value += p.value;
            }
        } else {
            const std::size_t s = key.toUInt();
            // Point s sits at index s - 1, and s >= 1 is tested first so that 0 does not wrap
            // round. A point off the chart, or a key that is no number and so reads as 0, gives
            // -1, which no count can equal.
            value = s >= 1 && s <= model.points.size() ? model.points[s - 1].value : -1;
        }
        shown << QStringLiteral("%1=%2").arg(key).arg(value);
    }
    return shown.join(u' ');
}

QString joined(const ChartModel& model, QString (*field)(const ChartPoint&)) {
    QStringList items;
    for (const ChartPoint& p : model.points) {
        items << field(p);
    }
    return items.join(u' ');
}

QString labels(const ChartModel& m) {
    return joined(m, [](const ChartPoint& p) { return p.label; });
}
QString values(const ChartModel& m) {
    return joined(m, [](const ChartPoint& p) { return QString::number(p.value); });
}
QString colours(const ChartModel& m) {
    return joined(m, [](const ChartPoint& p) { return QString::number(p.colour); });
}

PrinterMode modeOf(bool blackAndWhite) {
    return blackAndWhite ? PrinterMode::BlackAndWhite : PrinterMode::Colour;
}

// Values and colours all differ, so a bar painted from the wrong point shows. The second bar must
// stay the shortest, because paintedBarsShowTheirColours() takes bars[1] for it.
ChartModel fourBars() {
    ChartModel model;
    model.title = QStringLiteral("Vehicle Speed Comparison for Batch #062103-A");
    model.titleTextSize = 140;
    model.verticalTitle = QStringLiteral("Number of Vehicles");
    model.horizontalTitle = QStringLiteral("Measured Vehicle Speed");
    model.axisTitleTextSize = 120;
    model.points = {{3, palette::LightGreen, QStringLiteral("23")},
                    {1, palette::Black, QStringLiteral("25")},
                    {4, palette::LightRed, QStringLiteral("26")},
                    {2, palette::LightGrey, QStringLiteral("31")}};
    return model;
}

}  // namespace

// Qt Test calls init() before and cleanup() after every data row, so each row starts on a new
// database. A function ending in _data fills the table that the test of the same name reads.
class GraphsTest : public QObject {
    Q_OBJECT

  private:
    // Declared before db_ and therefore destroyed after it: the open database goes first, then the
    // directory that holds its file.
    QTemporaryDir dir_;
    std::optional<Database> db_;

  private slots:
    void init() {
        const QString path =
            dir_.filePath(QStringLiteral("vimbel-%1.mdb").arg(QTest::currentTestFunction()));
        // The path depends only on the test function, so all its data rows share one name. Without
        // the removal the second row would meet the file of the first.
        QFile::remove(path);
        createEmptyDatabase(path);
        db_.emplace(Database::open(path));
        // Another survey in the same file must never reach the graphs.
        addVehicles(*db_, kOtherBatch, {10, 41, 41, 99});
    }
    void cleanup() { db_.reset(); }

    // The column runs gives the colour of every point, wanted the heights of a few. A point
    // without vehicles keeps 11. With vehicles it takes 10 inside the pace and 11 outside in
    // colour, or 7 and 0 in black and white; the 85th percentile point takes 12 in both.
    void speedGraphBarsAndColours_data() {
        QTest::addColumn<QString>("radarMode");
        QTest::addColumn<QVariantList>("speeds");
        QTest::addColumn<QString>("paceLow");
        QTest::addColumn<QString>("paceHigh");
        QTest::addColumn<QString>("percentile85");
        QTest::addColumn<bool>("blackAndWhite");
        QTest::addColumn<int>("pointCount");
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QString>("wanted");

        // 47 speeds and three more at 41 make 50 vehicles, four of them at 41. The 85th percentile
        // bar is expected at three times its count, so 41 shows 4 * 3 = 12 and the heights add up
        // to 46 + 12 = 58.
        const QVariantList mph = speedRange(18, 64) + QVariantList{41, 41, 41};
        QTest::newRow("MPH 18 to 64, colour")
            << "MPH" << mph << "35.0"
            << "45.0"
            << "41" << false << 100 << "1-34:11 35-40:10 41:12 42-45:10 46-100:11"
            << "1=0 17=0 18=1 41=12 64=1 65=0 100=0 sum=58";
        QTest::newRow("MPH 18 to 64, black and white")
            << "MPH" << mph << "35.0"
            << "45.0"
            << "41" << true << 100 << "1-17:11 18-34:0 35-40:7 41:12 42-45:7 46-64:0 65-100:11"
            << "41=12 sum=58";
        // KPH takes the axis to 150 points instead of 100. Speed 87 was measured once and shows 3;
        // 120 is in the list twice and, not being the 85th percentile, shows 2.
        QTest::newRow("KPH") << "KPH" << speedRange(30, 140) + QVariantList{120} << "64.0"
                             << "84.0"
                             << "87" << false << 150 << "1-63:11 64-86:10 87:12 88-150:11"
                             << "87=3 120=2 140=1 141=0 150=0";
        // The axis ends at 100, so the vehicle at 120 is left out, not added to the last point,
        // and the one without a speed counts nowhere: sum 2. Points 35 to 39 lie in the pace but
        // hold no vehicle and stay 11.
        QTest::newRow("MPH vehicle at 120 and one without speed")
            << "MPH" << QVariantList{QVariant(), 30, 40, 120} << "35.0"
            << "45.0"
            << "41" << false << 100 << "1-39:11 40:10 41-100:11"
            << "30=1 40=1 100=0 sum=2";
        // A pace of 35.4 to 45.4 is expected to colour 36 to 46, both ends taken up to the next
        // whole speed, while 35.0 and 45.0 mean 35 and 45. The 85th percentile bar is tripled
        // outside the pace too.
        QTest::newRow("85th above the pace, colour")
            << "MPH" << speedRange(30, 60) << "35.4"
            << "45.4"
            << "47" << false << 100 << "1-35:11 36-46:10 47:12 48-100:11"
            << "46=1 47=3 48=1";
        // The missing speed 40 leaves a hole of colour 11 in the pace. Of the 30 vehicles, 29 give
        // bars of 1 and the one at 47 is tripled: 29 + 3 = 32.
        QTest::newRow("85th above the pace, black and white, gap in the pace")
            << "MPH" << without(speedRange(30, 60), 40) << "35.4"
            << "45.4"
            << "47" << true << 100
            << "1-29:11 30-35:0 36-39:7 40:11 41-46:7 47:12 48-60:0 61-100:11"
            << "40=0 47=3 sum=32";
        QTest::newRow("empty 85th") << "MPH" << speedRange(30, 60) << "35.0"
                                    << "45.0"
                                    << "" << false << 100 << "1-34:11 35-45:10 46-100:11"
                                    << "41=1 47=1 sum=31";
        // Three times no vehicle is still 0, and the point keeps 11 instead of 12 although it is
        // named as the 85th percentile.
        QTest::newRow("no vehicle at the 85th")
            << "MPH" << without(speedRange(30, 60), 41) << "35.0"
            << "45.0"
            << "41" << true << 100 << "1-29:11 30-34:0 35-40:7 41:11 42-45:7 46-60:0 61-100:11"
            << "41=0";
    }
    void speedGraphBarsAndColours() {
        QFETCH(QString, radarMode);
        QFETCH(QVariantList, speeds);
        QFETCH(QString, paceLow);
        QFETCH(QString, paceHigh);
        QFETCH(QString, percentile85);
        QFETCH(bool, blackAndWhite);
        QFETCH(int, pointCount);
        QFETCH(QString, runs);
        QFETCH(QString, wanted);

        addVehicles(*db_, kBatch, speeds);
        const auto model = buildSpeedGraph(
            *db_, {kBatch, radarMode, paceLow, paceHigh, percentile85, modeOf(blackAndWhite)});
        // QVERIFY leaves the test function when it fails, so the lines below read the model only
        // if there is one.
        QVERIFY(model.has_value());
        QCOMPARE(int(model->points.size()), pointCount);
        QCOMPARE(colourRuns(*model), runs);
        QCOMPARE(valuesAt(*model, wanted), wanted);
        QVERIFY(!model->hasLabels());
    }

    void volumeGraphBarsAndColours_data() {
        QTest::addColumn<QVariantList>("speeds");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<bool>("blackAndWhite");
        QTest::addColumn<QString>("labels");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("colours");

        // Unsorted and with repeats: the graph must sort them and count 23 once, 25 twice, 26 once
        // and 31 three times, with no bar for the speeds between.
        const QVariantList four{31, 23, 25, 26, 25, 31, 31};
        // The limit divides the colours: 23 lies below it and takes 10, 25 equals it and takes 0,
        // 26 and 31 lie above it and take 12.
        QTest::newRow("limit 25, colour") << four << "25" << false << "23 25 26 31"
                                          << "1 2 1 3"
                                          << "10 0 12 12";
        QTest::newRow("limit 25, black and white") << four << "25" << true << "23 25 26 31"
                                                   << "1 2 1 3"
                                                   << "7 0 7 7";
        QTest::newRow("limit between two speeds") << four << "24" << false << "23 25 26 31"
                                                  << "1 2 1 3"
                                                  << "10 12 12 12";
        QTest::newRow("empty limit") << four << "" << false << "23 25 26 31"
                                     << "1 2 1 3"
                                     << "12 12 12 12";
        // The limit must be read as the number 25; compared as text, "025" would match no speed
        // and the bar at 25 would lose its 0.
        QTest::newRow("limit typed with a leading zero") << four << "025" << false << "23 25 26 31"
                                                         << "1 2 1 3"
                                                         << "10 0 12 12";
        QTest::newRow("vehicle without speed")
            << QVariantList{QVariant(), 23, 25} << "25" << false << "23 25"
            << "1 1"
            << "10 0";
    }
    void volumeGraphBarsAndColours() {
        QFETCH(QVariantList, speeds);
        QFETCH(QString, limit);
        QFETCH(bool, blackAndWhite);

        addVehicles(*db_, kBatch, speeds);
        const auto model = buildVolumeGraph(*db_, {kBatch, limit, modeOf(blackAndWhite)});
        QVERIFY(model.has_value());
        // QTEST compares with the data column named in the text, so these three need no QFETCH,
        // but the names must match those in the data function.
        QTEST(labels(*model), "labels");
        QTEST(values(*model), "values");
        QTEST(colours(*model), "colours");
    }

    void graphTitles_data() {
        QTest::addColumn<bool>("volume");
        QTest::addColumn<bool>("blackAndWhite");
        QTest::addColumn<QString>("title");
        QTest::newRow("speed distribution")
            << false << false << "85th Percentile & Pace for Batch #062103-A";
        QTest::newRow("traffic volume, colour")
            << true << false << "Vehicle Speed Comparison for Batch #062103-A";
        QTest::newRow("traffic volume, black and white")
            << true << true << "Vehicle Speed Comparison for Batch #062103-A";
    }
    void graphTitles() {
        QFETCH(bool, volume);
        QFETCH(bool, blackAndWhite);
        // One vehicle is enough, but it is needed: a batch without vehicles builds no model.
        addVehicles(*db_, kBatch, {30});
        const auto model =
            volume ? buildVolumeGraph(*db_, {kBatch, QStringLiteral("25"), modeOf(blackAndWhite)})
                   : buildSpeedGraph(
                         *db_, {kBatch, QStringLiteral("MPH"), {}, {}, {}, modeOf(blackAndWhite)});
        QVERIFY(model.has_value());
        QTEST(model->title, "title");
        QCOMPARE(model->titleTextSize, 140);
        QCOMPARE(model->verticalTitle, QStringLiteral("Number of Vehicles"));
        QCOMPARE(model->horizontalTitle, QStringLiteral("Measured Vehicle Speed"));
        QCOMPARE(model->axisTitleTextSize, 120);
    }

    void emptyHistogramBuildsNothing_data() {
        QTest::addColumn<QString>("batch");
        QTest::newRow("no survey selected") << "";
        QTest::newRow("survey without vehicles") << "062103-C";
        // Put into the SQL text as it stands, this would match every row and draw the other
        // survey's vehicles. Taken as a value, it names no batch.
        QTest::newRow("batch number with a quote") << "062103-C' OR '1'='1";
    }
    void emptyHistogramBuildsNothing() {
        QFETCH(QString, batch);
        QVERIFY(!buildSpeedGraph(*db_, {batch, QStringLiteral("MPH"), {}, {}, {}, {}}));
        QVERIFY(!buildVolumeGraph(*db_, {batch, QStringLiteral("25"), {}}));
    }

    void paintedBarsShowTheirColours_data() {
        QTest::addColumn<bool>("widget");
        QTest::newRow("picture") << false;
        QTest::newRow("window") << true;
    }
    void paintedBarsShowTheirColours() {
        QFETCH(bool, widget);
        const ChartModel model = fourBars();
        QImage image;
        if (widget) {
            ChartWidget chart;
            chart.resize(twipsSize(7350, 5385));
            chart.setModel(model);
            image = chart.grab().toImage();
        } else {
            image = renderChartImage(model, volumeGraphPictureSize());
        }
        // Worked out from the image's own size, so the places sampled below fit both the window
        // and the picture.
        const ChartLayout layout = chartLayout(QRectF(image.rect()), model);
        QCOMPARE(layout.bars.size(), model.points.size());
        for (std::size_t i = 0; i < layout.bars.size(); ++i) {
            const QRectF& bar = layout.bars[i];
            QCOMPARE(image.pixelColor(bar.center().toPoint()),
                     paletteColour(model.points[i].colour));
            QCOMPARE(bar.bottom(), layout.plot.bottom());
            // The height per vehicle must equal the scale of the axis in every bar, so the bar of
            // 4 stands four times as high as the bar of 1.
            QCOMPARE(bar.height() / model.points[i].value, layout.plot.height() / layout.axisTop);
        }
        // Above the short black bar the plot stays white, half a grid step up.
        const QRectF& shortest = layout.bars[1];
        // Plot height over axisTop is the height of one vehicle. With an axis step of 1 the sample
        // would lie at 1.5, midway between two grid lines, and so not pick up the colour of
        // either.
        const double halfStep = layout.plot.height() / layout.axisTop * layout.axisStep / 2;
        QCOMPARE(
            image.pixelColor(QPointF(shortest.center().x(), shortest.top() - halfStep).toPoint()),
            QColor(Qt::white));
        for (std::size_t i = 1; i < layout.bars.size(); ++i) {
            QVERIFY(layout.bars[i].left() > layout.bars[i - 1].right());
        }
    }

    void picturesFillTheReportBoxesAtPrintResolution_data() {
        QTest::addColumn<QSize>("boxTwips");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("volume");
        QTest::newRow("85th percentile report")
            << reportChartBox(SurveyGraph::SpeedDistribution) << speedGraphPictureSize() << false;
        QTest::newRow("speed comparison report")
            << reportChartBox(SurveyGraph::TrafficVolume) << volumeGraphPictureSize() << true;
    }
    void picturesFillTheReportBoxesAtPrintResolution() {
        QFETCH(QSize, boxTwips);
        QFETCH(QSize, size);
        QFETCH(bool, volume);
        // 1440 twips make an inch, so this is the picture's pixels per inch in its box: a box 8928
        // twips wide, 6.2 inches, needs at least 1860 pixels.
        QVERIFY(size.width() * 1440.0 / boxTwips.width() >= 300);
        QVERIFY(size.height() * 1440.0 / boxTwips.height() >= 300);
        // Same shape as the box, so placing it there does not stretch the bars.
        QVERIFY(qAbs(double(size.width()) / size.height() -
                     double(boxTwips.width()) / boxTwips.height()) < 0.005);

        // Three ranges laid over each other give bars of different heights: one vehicle per speed
        // at the edges, two from 28 to 50, three from 36 to 44.
        addVehicles(*db_, kBatch, speedRange(18, 64) + speedRange(28, 50) + speedRange(36, 44));
        const auto model =
            volume ? buildVolumeGraph(*db_, {kBatch, QStringLiteral("35"), PrinterMode::Colour})
                   : buildSpeedGraph(
                         *db_, {kBatch, QStringLiteral("MPH"), QStringLiteral("34.5"),
                                QStringLiteral("44.5"), QStringLiteral("47"), PrinterMode::Colour});
        QVERIFY(model.has_value());
        copyChartPicture(*model, size, QByteArrayLiteral("batch=031403-A"));
        const QImage picture = QGuiApplication::clipboard()->image();
        QCOMPARE(picture.size(), size);
        // The marker need not match the batch of the model. The two used here differ only in their
        // last letter, so the whole marker has to be compared.
        QCOMPARE(markedClipboardPicture(QByteArrayLiteral("batch=031403-A")), picture);
        QVERIFY(markedClipboardPicture(QByteArrayLiteral("batch=031403-K")).isNull());
        // Kept beside the test for a look by eye.
        const QString name =
            volume ? QStringLiteral("volume_graph.png") : QStringLiteral("speed_graph.png");
        QVERIFY(picture.save(QCoreApplication::applicationDirPath() + u'/' + name));
    }
};

// The macro supplies main() with an application object, which the widget and the clipboard both
// need.
QTEST_MAIN(GraphsTest)
#include "test_graphs.moc"
