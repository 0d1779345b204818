// A large import watched by a progress bar: told every few thousand
// vehicles, it stores what an unwatched import stores; cancelled, in the
// vehicles or in the statistics, it leaves the database as it was.
#include "download_generator.h"
#include "site_inputs.h"
#include "stats/survey_import.h"
#include "store/schema.h"
#include "survey/download_format.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace vimbel;

namespace {

ImportInputs inputsFor(const QByteArray& download, const QString& letter) {
    return bench::siteInputs(readSignHeader(download), letter, QStringLiteral("KPH"));
}

// Every row of the survey tables, in stored order, as text.
QStringList everything(const QString& path) {
    Database db = Database::open(path);
    QStringList rows;
    for (const char* table : {"Header", "Radar", "Veh_Data", "Summary"}) {
        Statement q(
            db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QString::fromLatin1(table)));
        while (q.step()) {
            QStringList fields{QString::fromLatin1(table)};
            for (int c = 0; c < q.columnCount(); ++c) {
                fields << q.value(c).toString();
            }
            rows << fields.join(QLatin1Char('|'));
        }
    }
    return rows;
}

}  // namespace

class ImportProgressTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        bench::GeneratorSettings settings;
        settings.vehicles = 50000;
        settings.days = 7;
        generated_ = bench::generateDownload(settings);
        download_ = generated_.text;
        QVERIFY(endMarkFilter(download_));
    }

    void init() {
        path_ = dir_.filePath(QStringLiteral("%1.mdb").arg(QTest::currentTestFunction()));
        QFile::remove(path_);
        createEmptyDatabase(path_);
    }

    void watchedImportStoresWhatAnUnwatchedOneDoes() {
        const QString unwatchedPath = dir_.filePath(QStringLiteral("unwatched.mdb"));
        QFile::remove(unwatchedPath);
        createEmptyDatabase(unwatchedPath);
        const ImportInputs in = inputsFor(download_, QStringLiteral("A"));
        QCOMPARE(importWithStatistics(unwatchedPath, in, download_).vehicles,
                 generated_.readableRecords);

        QList<qint64> done;
        const Progress progress([&done](qint64 d, qint64 total) {
            done << d;
            return total == Progress::kWhole;
        });
        const ImportResult result = importWithStatistics(path_, in, download_, progress);
        QCOMPARE(result.outcome, ImportOutcome::Added);
        QCOMPARE(result.vehicles, generated_.readableRecords);
        QCOMPARE(everything(path_), everything(unwatchedPath));
        // Every few thousand vehicles, not every one, and on to the end.
        QVERIFY2(done.size() >= 10 && done.size() <= 30, qPrintable(QString::number(done.size())));
        QVERIFY(std::is_sorted(done.begin(), done.end()));
        QCOMPARE(done.last(), Progress::kWhole);
    }

    void cancelLeavesTheDatabaseAsItWas_data() {
        QTest::addColumn<qint64>("cancelPast");  // cancel at the first call past this much
        QTest::newRow("in the vehicles") << qint64(0);
        QTest::newRow("in the statistics") << qint64(900);
    }
    void cancelLeavesTheDatabaseAsItWas() {
        QFETCH(qint64, cancelPast);
        // A survey stored before: the cancelled one must not touch it.
        QCOMPARE(importWithStatistics(path_, inputsFor(download_, QStringLiteral("A")), download_)
                     .outcome,
                 ImportOutcome::Added);
        const QStringList before = everything(path_);

        int calls = 0;
        int callsAfterCancel = 0;
        bool cancelled = false;
        const Progress progress([&](qint64 done, qint64) {
            ++calls;
            callsAfterCancel += cancelled ? 1 : 0;
            cancelled = cancelled || (calls > 1 && done > cancelPast);
            return !cancelled;
        });
        ImportInputs in = inputsFor(download_, QStringLiteral("B"));
        in.radarMode = QStringLiteral("MPH");
        const ImportResult result = importWithStatistics(path_, in, download_, progress);
        QCOMPARE(result.outcome, ImportOutcome::Cancelled);
        QCOMPARE(importMessage(result), QStringLiteral("Import cancelled: nothing was stored."));
        QVERIFY(cancelled);
        QCOMPARE(callsAfterCancel, 0);
        QCOMPARE(everything(path_), before);

        // Nothing of it is left in the way of importing it again.
        QCOMPARE(importWithStatistics(path_, in, download_).outcome, ImportOutcome::Added);
    }

  private:
    QTemporaryDir dir_;
    QString path_;
    bench::GeneratedDownload generated_;
    QByteArray download_;
};

QTEST_MAIN(ImportProgressTest)
#include "test_import_progress.moc"
