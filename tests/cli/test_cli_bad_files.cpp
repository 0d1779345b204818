// Saved downloads that are not surveys, handed to the batch program: each
// ends in one line naming the file and the operator's message, exit status 2,
// and nothing stored.
#include "../ui/app_folder.h"
#include "bad_downloads.h"
#include "database.h"

#include <QProcess>
#include <QTest>

using namespace vimbel;
using namespace vimbel::testing;

namespace {

struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

Run importFile(const QString& file, const QString& db) {
    QProcess process;
    process.start(QStringLiteral(VIMBEL_CLI),
                  {"import", file, "--db", db, "--location", "Elm Street", "--direction", "North",
                   "--zone", "School", "--limit", "035"});
    Run run;
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit) {
        return run;
    }
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QList<qint64> storedRows(const QString& path) {
    Database db = Database::open(path);
    QList<qint64> rows;
    for (const char* table : {"Header", "Summary", "Veh_Data"}) {
        Statement q(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
        q.step();
        rows << q.integer(0);
    }
    return rows;
}

}  // namespace

class CliBadFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void refusedAndNothingStored_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << kCorrupt;
        QTest::newRow("header only") << headerOnly() << kCorrupt;
        QTest::newRow("binary noise") << binaryNoise(64 * 1024) << kCorrupt;
        QTest::newRow("one long line, no end mark") << oneLongLine() << kCorrupt;
        QTest::newRow("month 13") << month13() << kNonDate;
        QTest::newRow("huge") << QByteArray() << kCorrupt;
    }
    void refusedAndNothingStored() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        AppFolder folder;
        const QString path = folder.filePath(QStringLiteral("bad.svy"));
        if (QByteArray(QTest::currentDataTag()) == "huge") {
            QVERIFY(writeHugeDownload(path) > 200 * 1000 * 1000);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        const Run run = importFile(path, folder.databasePath());
        QFile::remove(path);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        const QString start = QStringLiteral("vimbel-cli: %1: %2").arg(path, message);
        QVERIFY2(run.err.startsWith(start) && run.err.count(u'\n') == 1 && run.err.endsWith(u'\n'),
                 qPrintable(run.err));
        QCOMPARE(storedRows(folder.databasePath()), QList<qint64>({0, 0, 0}));
    }

    // The import's typed texts: one at its limit is stored, a longer one is
    // refused in one line naming the field and its limit, status 1.
    void typedTextsAreHeldToTheirLimits_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("length");  // the limit
        QTest::addColumn<int>("extra");   // characters past it
        const std::tuple<const char*, const char*, int> limits[] = {
            {"location", "Survey Location", 48},
            {"direction", "Direction of Travel", 32},
            {"zone", "Zone", 48},
            {"limit", "Posted Speed Limit", 3}};
        for (const auto& [option, field, length] : limits) {
            QTest::newRow(QByteArray(option) + " at the limit") << option << field << length << 0;
            QTest::newRow(QByteArray(option) + " one over") << option << field << length << 1;
        }
    }
    void typedTextsAreHeldToTheirLimits() {
        QFETCH(QString, option);
        QFETCH(QString, field);
        QFETCH(int, length);
        QFETCH(int, extra);
        AppFolder folder;
        QProcess process;
        QStringList arguments = {"import", QStringLiteral(VIMBEL_FIXTURES "/survey_example.svy"),
                                 "--db", folder.databasePath()};
        for (const char* name : {"location", "direction", "zone", "limit"}) {
            const QString given = QLatin1String(name) == option
                                      ? QStringLiteral("4").repeated(length + extra)
                                      : QHash<QString, QString>{{"location", "Elm Street"},
                                                                {"direction", "North"},
                                                                {"zone", "School"},
                                                                {"limit", "035"}}
                                            .value(QLatin1String(name));
            arguments << QStringLiteral("--") + QLatin1String(name) << given;
        }
        process.start(QStringLiteral(VIMBEL_CLI), arguments);
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        if (extra == 0) {
            QCOMPARE(process.exitCode(), 0);
            QCOMPARE(storedRows(folder.databasePath()).mid(0, 2), QList<qint64>({1, 1}));
            return;
        }
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(err.count(u'\n'), 1);
        QVERIFY2(err.contains(field + QStringLiteral(" (--") + option +
                              QStringLiteral(") can hold at most ") + QString::number(length) +
                              QStringLiteral(" characters")),
                 qPrintable(err));
        QCOMPARE(storedRows(folder.databasePath()), QList<qint64>({0, 0, 0}));
    }

    // A misread offset takes the previous one; the survey is stored.
    void jumpingOffsetsAreStored() {
        AppFolder folder;
        const QString path = folder.filePath(QStringLiteral("jumps.svy"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jumpingOffsets());
        file.close();
        const Run run = importFile(path, folder.databasePath());
        QCOMPARE(run.status, 0);
        const QList<qint64> rows = storedRows(folder.databasePath());
        QCOMPARE(rows.mid(0, 2), QList<qint64>({1, 1}));
        QCOMPARE(run.out, QByteArray::number(rows[2]) + " records added\n");
    }
};

QTEST_MAIN(CliBadFilesTest)
#include "test_cli_bad_files.moc"
