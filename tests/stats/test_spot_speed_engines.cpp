// The spot speed study is the same on a survey file and on the agency's
// server, the file reading its vehicles in place and the server sending them
// in one stream: the vehicles that share a date, time, direction and speed,
// the ones without a speed, the ones with a date or a time that cannot be
// read and the ones either side of a quarter hour must all come out of both
// as one study.
#include "stats/csv.h"
#include "stats/spot_speed.h"
#include "stats/spot_tables.h"
#include "store/schema.h"
#include "test_server.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vimbel;

Q_DECLARE_METATYPE(vimbel::SpotFilters)

namespace {

void storeSurvey(Database& db) {
    Statement(db, QStringLiteral("INSERT INTO Header (Batch_Number, Date, Time, "
                                 "Violation_Alert, Radar_Mode) VALUES ('0629', '06/20/2003', "
                                 "'22:00', '35', 'MPH')"))
        .run();
    Statement(db, QStringLiteral("INSERT INTO Summary (Batch_Number, Start_Date, Start_Time, "
                                 "Stop_Date, Stop_Time) VALUES ('0629', '06/20/03', '10:00 PM', "
                                 "'06/23/03', '01:30 AM')"))
        .run();
    struct Vehicle {
        const char* date;
        const char* time;  // nullptr: no time stored
        const char* direction;
        QVariant speed;
        int times;
        QVariant offset = 0;  // seconds into the survey
    };
    const std::vector<Vehicle> vehicles = {
        {"2003-06-20", "22:10", "+", 30, 3},
        {"2003-06-21", "07:15", "+", 40, 1},
        {"2003-06-21", "07:15", "-", 40, 2},
        {"2003-06-21", "07:45", "-", 42, 1},
        {"2003-06-21", "12:00", "?", 25, 1},
        {"2003-06-22", "07:05", "+", 50, 4},
        {"2003-06-23", "01:00", "-", 3, 1},
        {"2003-06-23", "01:20", "+", {}, 2},
        {"2003-06-23", "01:25", "+", qint64(5000000000), 1},
        {"2003-13-45", "01:25", "+", 33, 2},
        {"2003-06-23", "01:29", "+", 36, 1},
        // Both sides of quarter and hour boundaries, the day's last minute;
        // without an offset, so that a minimum headway keeps them all.
        {"2003-06-21", "07:14", "+", 40, 2, {}},
        {"2003-06-21", "07:00", "-", 38, 1, {}},
        {"2003-06-21", "07:59", "-", 41, 1, {}},
        {"2003-06-21", "08:00", "-", 41, 1, {}},
        {"2003-06-21", "23:45", "+", 37, 1, {}},
        {"2003-06-21", "23:59", "+", 37, 2, {}},
        {"2003-06-22", "00:00", "?", 36, 1, {}},
        // Times that are no time of day.
        {"2003-06-21", "24:00", "+", 30, 1, {}},
        {"2003-06-21", "07:60", "+", 30, 1, {}},
        {"2003-06-21", "7:15", "+", 30, 1, {}},
        {"2003-06-21", "07:15 ", "+", 30, 1, {}},
        {"2003-06-21", "07:1x", "+", 30, 1, {}},
        {"2003-06-21", "07-15", "+", 30, 1, {}},
        {"2003-06-21", "\xef\xbc\x90\xef\xbc\x97:15", "+", 30, 1, {}},  // full-width digits
        {"2003-06-21", "", "+", 30, 1, {}},
        {"2003-06-21", nullptr, "+", 30, 1, {}},
    };
    Statement insert(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                        "Veh_Direction, Speed, Time, Date) VALUES "
                                        "('0629', ?5, ?1, ?2, ?3, ?4)"));
    for (const Vehicle& v : vehicles) {
        for (int i = 0; i < v.times; ++i) {
            insert.bind(1, v.direction).bind(2, v.speed).bind(4, v.date).bind(5, v.offset);
            insert.bind(3, v.time != nullptr ? QVariant(QString::fromUtf8(v.time)) : QVariant());
            insert.run();
        }
    }
}

// Vehicles seconds apart for the minimum headway, in both directions, some
// in the same second, one without a speed; "0631" holds them stored in the
// reverse of the order they passed.
void storeStreams(Database& db) {
    struct Passing {
        qint64 offset;
        const char* direction;
        QVariant speed;
    };
    const std::vector<Passing> stream = {
        {0, "+", 30}, {1, "-", 40}, {3, "+", 31}, {3, "-", 41},  {5, "+", 32},  {5, "+", 33},
        {6, "-", 42}, {7, "?", 20}, {8, "x", 21}, {9, "+", 34}, {12, "+", {}}, {13, "+", 35},
    };
    for (const QString& batch : {QStringLiteral("0630"), QStringLiteral("0631")}) {
        Statement header(db, QStringLiteral("INSERT INTO Header (Batch_Number, Date, Time, "
                                            "Violation_Alert, Radar_Mode) VALUES (?1, "
                                            "'06/21/2003', '00:00', '35', 'MPH')"));
        header.bind(1, batch);
        header.run();
        Statement summary(db, QStringLiteral("INSERT INTO Summary (Batch_Number, Start_Date, "
                                             "Start_Time, Stop_Date, Stop_Time) VALUES (?1, "
                                             "'06/21/03', '12:00 AM', '06/21/03', '12:01 AM')"));
        summary.bind(1, batch);
        summary.run();
        Statement insert(db, QStringLiteral("INSERT INTO Veh_Data (Batch_Number, Offset, "
                                            "Veh_Direction, Speed, Time, Date) VALUES "
                                            "(?1, ?2, ?3, ?4, '00:00', '2003-06-21')"));
        const bool backwards = batch == QLatin1String("0631");
        for (size_t i = 0; i < stream.size(); ++i) {
            const Passing& v = stream[backwards ? stream.size() - 1 - i : i];
            insert.bind(1, batch).bind(2, v.offset).bind(3, v.direction);
            insert.bind(4, v.speed);
            insert.run();
        }
    }
}

// Every figure the study shows, as the CSV tables and notes give it.
QByteArray studyText(const QString& address, const SpotFilters& filters,
                     const QString& batch = QStringLiteral("0629")) {
    const Database db = Database::open(address);
    const SpotSpeedStudy study = computeSpotSpeedStudy(db, batch, filters, 2);
    QByteArray text = toCsv(studyFiguresTable(study)) + toCsv(studyHoursTable(study)) +
                      toCsv(studyDaysTable(study)) + toCsv(studyVolumeTable(study)) +
                      toCsv(studyPeaksTable(study)) + toCsv(studyWeekHoursTable(study)) +
                      toCsv(studyEnforcementHoursTable(study)) +
                      studyNotes(study).join(u'\n').toUtf8();
    if (study.all) {
        text += toCsv(studyBinsTable(*study.all));
    }
    return text;
}

QDateTime at(const char* iso) {
    QDateTime when = QDateTime::fromString(QLatin1String(iso), Qt::ISODate);
    when.setTimeSpec(Qt::UTC);
    return when;
}

}  // namespace

class SpotSpeedEnginesTest : public QObject {
    Q_OBJECT

    testing::TestServer server_;
    QTemporaryDir dir_;
    QString file_;
    QString onServer_;

  private slots:
    void initTestCase() {
        if (!server_.available()) {
            QSKIP(qPrintable(server_.whyNot()));
        }
        file_ = dir_.filePath(QStringLiteral("vimbel.mdb"));
        createEmptyDatabase(file_);
        Database file = Database::open(file_);
        storeSurvey(file);
        storeStreams(file);
        onServer_ = server_.surveyDatabase();
        Database server = Database::open(onServer_);
        storeSurvey(server);
        storeStreams(server);
    }

    void bothEnginesGiveOneStudy_data() {
        QTest::addColumn<SpotFilters>("filters");
        QTest::newRow("every vehicle") << SpotFilters{};
        SpotFilters approaching;
        approaching.direction = QStringLiteral("+");
        QTest::newRow("approaching") << approaching;
        SpotFilters weekend;
        weekend.days = StudyDays::Weekend;
        QTest::newRow("weekend") << weekend;
        SpotFilters window;
        window.from = at("2003-06-21T07:15:00");
        window.to = at("2003-06-22T07:05:00");
        QTest::newRow("a window of time") << window;
        SpotFilters fromOnly;
        fromOnly.from = at("2003-06-21T07:14:00");
        QTest::newRow("from a minute inside a quarter") << fromOnly;
        SpotFilters toOnly;
        toOnly.to = at("2003-06-21T23:59:00");
        QTest::newRow("to a minute inside a quarter") << toOnly;
        SpotFilters speeds;
        speeds.minSpeed = 10;
        speeds.maxSpeed = 45;
        QTest::newRow("between two speeds") << speeds;
        SpotFilters none;
        none.minSpeed = 9000000000;
        QTest::newRow("no vehicle passes") << none;
    }
    void bothEnginesGiveOneStudy() {
        QFETCH(SpotFilters, filters);
        const QByteArray onFile = studyText(file_, filters);
        QVERIFY(!onFile.isEmpty());
        QCOMPARE(studyText(onServer_, filters), onFile);
    }

    // The server hands the vehicles back one by one in offset order; the
    // file as stored, once more in offset order when they were not.
    void bothEnginesMeasureOneHeadway_data() {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<qint64>("headway");
        QTest::addColumn<QString>("direction");
        for (const char* batch : {"0630", "0631"}) {
            for (qint64 headway : {1, 2, 3}) {
                QTest::addRow("%s, %lld s", batch, headway)
                    << QString::fromLatin1(batch) << headway << QString();
            }
            QTest::addRow("%s, 3 s, receding", batch)
                << QString::fromLatin1(batch) << qint64(3) << QStringLiteral("-");
        }
        QTest::newRow("0629, all in one second") << QStringLiteral("0629") << qint64(2) << QString();
    }
    void bothEnginesMeasureOneHeadway() {
        QFETCH(QString, batch);
        QFETCH(qint64, headway);
        QFETCH(QString, direction);
        SpotFilters filters;
        filters.minHeadway = headway;
        filters.direction = direction;
        const QByteArray onFile = studyText(file_, filters, batch);
        QVERIFY(onFile.contains("following closer than"));
        QCOMPARE(studyText(onServer_, filters, batch), onFile);
        if (batch == QLatin1String("0631") && headway == 3) {
            // The order the vehicles were stored in does not change the study;
            // of two in one second the one recorded first is kept, so only
            // where both are left out.
            QCOMPARE(QByteArray(onFile).replace("0631", "0630"),
                     studyText(file_, filters, QStringLiteral("0630")));
        }
    }

    // An angle and a school zone kept with the survey on either engine come
    // back with its next study, and both engines count them alike.
    void bothEnginesKeepCorrections() {
        SpotCorrections kept{30, SchoolZone{20, {}}};
        QVERIFY(parseZoneHours(QStringLiteral("Sat 07:00-08:00"), kept.zone->periods).ok);
        std::vector<SpotSpeedStudy> studies;
        for (const QString& address : {file_, onServer_}) {
            Database db = Database::open(address);
            keepStudyCorrections(db, QStringLiteral("0629"), kept);
            QCOMPARE(readStudyCorrections(db, QStringLiteral("0629")), kept);
            studies.push_back(computeSpotSpeedStudy(db, QStringLiteral("0629")));
        }
        const QByteArray onFile = studyText(file_, {});
        QCOMPARE(studyText(onServer_, {}), onFile);
        const SpotSpeedStudy& file = studies[0];
        const SpotSpeedStudy& server = studies[1];
        QCOMPARE(file.corrections, kept);
        QCOMPARE(server.corrections, kept);
        for (size_t m = 0; m < file.all->overLimit.size(); ++m) {
            QCOMPARE(server.all->overLimit[m].count, file.all->overLimit[m].count);
        }
        QCOMPARE(server.volume.averageDaily, file.volume.averageDaily);
        for (size_t i = 0; i < file.weekHours.cells.size(); ++i) {
            QCOMPARE(server.weekHours.cells[i].vehicles, file.weekHours.cells[i].vehicles);
            QCOMPARE(server.weekHours.cells[i].overLimitPlus10,
                     file.weekHours.cells[i].overLimitPlus10);
        }
        QCOMPARE(server.weekHours.enforcementHours, file.weekHours.enforcementHours);
        for (const QString& address : {file_, onServer_}) {
            Database db = Database::open(address);
            keepStudyCorrections(db, QStringLiteral("0629"), SpotCorrections{});
            QCOMPARE(readStudyCorrections(db, QStringLiteral("0629")), SpotCorrections{});
        }
    }
};

QTEST_GUILESS_MAIN(SpotSpeedEnginesTest)
#include "test_spot_speed_engines.moc"
