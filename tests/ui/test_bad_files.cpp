// Saved downloads that are not surveys, loaded through the raw-file dialog
// and processed from the finish panel: each ends in the operator's message,
// stores nothing, and leaves a window that still loads and stores a good one.
#include "bad_downloads.h"
#include "running_program.h"
#include "store/database.h"
#include "ui/application.h"
#include "ui/import_tab.h"
#include "ui/main_window.h"

#include <sys/resource.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace vimbel;
using namespace vimbel::testing;

namespace {

const QString kNoHeader = QStringLiteral(
    "This data file has no survey header: it is empty or is not a download from the sign - "
    "download another data file to process");

qint64 peakMemory() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

qint64 rowsIn(const QString& path, const char* table) {
    Database db = Database::open(path);
    Statement q(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
    q.step();
    return q.integer(0);
}

}  // namespace

class BadFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        program_ = std::make_unique<testing::RunningProgram>();
        main_ = program_->showMainWindow();
        tab_ = main_->importTab();
    }
    void cleanup() { program_.reset(); }

    void refusedAndNothingStored_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << kNoHeader;
        QTest::newRow("blanks") << QByteArray(" \t \r\n").repeated(50) << kNoHeader;
        QTest::newRow("header cut before its mark")
            << headerOnly().left(headerOnly().indexOf('*')) << kNoHeader;
        QTest::newRow("header only") << headerOnly() << kCorrupt;
        QTest::newRow("binary noise") << binaryNoise(64 * 1024) << kCorrupt;
        QTest::newRow("one long line, no end mark") << oneLongLine() << kCorrupt;
        QTest::newRow("month 13") << month13() << kNonDate;
    }
    void refusedAndNothingStored() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        writeFile(QStringLiteral("bad.svy"), bytes);
        loadAndProcess(QStringLiteral("bad.svy"));
        QCOMPARE(program_->messenger.lastText(), message);
        QCOMPARE(storedRows(), QList<qint64>({0, 0, 0}));
        stillImportsAGoodSurvey();
    }

    // Offsets that jump ahead too far or back are misreads the import mends
    // by taking the previous offset: the survey is stored, in time order.
    void jumpingOffsetsTakeThePreviousOne() {
        writeFile(QStringLiteral("jumps.svy"), jumpingOffsets());
        loadAndProcess(QStringLiteral("jumps.svy"));
        Database db = Database::open(program_->folder.databasePath());
        Statement q(db, QStringLiteral("SELECT count(*), group_concat(Offset, ' ') FROM "
                                       "(SELECT Offset FROM Veh_Data ORDER BY rowid LIMIT 6)"));
        QVERIFY(q.step());
        QCOMPARE(q.text(1), QStringLiteral("5 5 900 900 1000 1100"));
        QCOMPARE(program_->messenger.lastText(),
                 QString::number(rowsIn(program_->folder.databasePath(), "Veh_Data")) +
                     " records added");
    }

    // The terminal box shows a bounded part of a huge download while the
    // download text keeps all of it; the import reads it all and refuses it.
    void hugeFileIsShownInPartAndRefused() {
        const QString name = QStringLiteral("huge.svy");
        const qint64 size = writeHugeDownload(program_->folder.filePath(name));
        QVERIFY(size > 200 * 1000 * 1000);
        const qint64 memoryBefore = peakMemory();
        loadAndProcess(name);
        QCOMPARE(program_->messenger.lastText(), kCorrupt);
        // All of it but the CR LF that saving adds to a download.
        QCOMPARE(program_->app->shared().downloadText.size(), size - 2);
        const QString shown = child<QPlainTextEdit>("txtTerm")->toPlainText();
        QVERIFY(shown.size() <= 2 * kTerminalPart + 200);
        QVERIFY(shown.startsWith(QStringLiteral("LOC CODE: 51120")));
        QVERIFY(shown.contains(QStringLiteral("bytes of the download are not shown here")));
        QVERIFY(shown.endsWith(QStringLiteral("END OF SURVEY DATA")));
        // A few copies of the download at most, never one per vehicle or line.
        QVERIFY2(peakMemory() - memoryBefore < 5 * size,
                 qPrintable(QString::number(peakMemory() - memoryBefore)));
        QCOMPARE(storedRows(), QList<qint64>({0, 0, 0}));
        QFile::remove(program_->folder.filePath(name));
        program_->app->shared().downloadText.clear();
        program_->app->shared().receivedText.clear();
        stillImportsAGoodSurvey();
    }

    // A download up to twice the part is shown whole; a longer one, with or
    // without line breaks, as its start, the note and its end.
    void terminalText_data() {
        QTest::addColumn<QByteArray>("download");
        QTest::addColumn<bool>("whole");
        QTest::newRow("sign-sized") << QByteArray(2 * kTerminalPart, 'A') << true;
        QTest::newRow("one long line") << QByteArray(3 * kTerminalPart, 'A') + "Z" << false;
        QTest::newRow("many lines") << QByteArray("130,+,035,\r\n").repeated(80000) << false;
    }
    void terminalText() {
        QFETCH(QByteArray, download);
        QFETCH(bool, whole);
        const QString shown = vimbel::terminalText(download);
        if (whole) {
            QCOMPARE(shown, QString::fromLatin1(download));
            return;
        }
        QVERIFY(shown.size() < 2 * kTerminalPart + 200);
        QVERIFY(shown.startsWith(QString::fromLatin1(download.first(10))));
        QVERIFY(shown.endsWith(QString::fromLatin1(download.last(10))));
        QCOMPARE(shown.count(QStringLiteral("bytes of the download are not shown here")), 1);
        QVERIFY(shown.contains(QStringLiteral("\n[... ")));
    }

  private:
    template <typename T>
    T* child(const char* name) const {
        T* found = main_->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("no control %s", name);
        }
        return found;
    }
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(program_->folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    void loadAndProcess(const QString& name) {
        QTest::mouseClick(child<QPushButton>("LoadLog"), Qt::LeftButton);
        RawFileDialog* dialog = tab_->rawFileDialog();
        QVERIFY(dialog->isVisible());
        dialog->findChild<QLineEdit*>(QStringLiteral("FileName"))->setText(name);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("File")), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QVERIFY(main_->isEnabled());
        QVERIFY(child<QPlainTextEdit>("txtTerm")->isVisible());

        // The operator's fields; a header without a posted speed gets one.
        child<QLineEdit>("Input_Location")->setText(QStringLiteral("Elm Street"));
        child<QComboBox>("Input_Direction")->setCurrentText(QStringLiteral("North"));
        child<QComboBox>("Input_Zone")->setCurrentText(QStringLiteral("School"));
        auto* posted = child<QLineEdit>("Input_Posted_Speed");
        if (posted->text().trimmed().isEmpty()) {
            posted->setText(QStringLiteral("035"));
        }
        QTest::mouseClick(child<QPushButton>("Process"), Qt::LeftButton);
    }
    QList<qint64> storedRows() const {
        const QString path = program_->folder.databasePath();
        return {rowsIn(path, "Header"), rowsIn(path, "Summary"), rowsIn(path, "Veh_Data")};
    }
    void stillImportsAGoodSurvey() {
        writeFile(QStringLiteral("good.svy"), fixtureBytes("survey_example.svy"));
        loadAndProcess(QStringLiteral("good.svy"));
        QCOMPARE(program_->messenger.lastText(), QStringLiteral("10 records added"));
    }

    std::unique_ptr<testing::RunningProgram> program_;
    MainWindow* main_ = nullptr;
    ImportTab* tab_ = nullptr;
};

QTEST_MAIN(BadFilesTest)
#include "test_bad_files.moc"
