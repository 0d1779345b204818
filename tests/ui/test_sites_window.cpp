// The agency's sites in the windows, through the program as the operator
// starts it: the Sites window from the Administration tab (a site added,
// renamed, refused, removed after its question, saved for the GIS), the
// finish panel's site list and tab 2's "Link to Site...".
#include "operator_steps.h"
#include "running_program.h"
#include "sites/sites.h"
#include "store/database.h"
#include "ui/admin_tab.h"
#include "ui/reports_tab.h"
#include "ui/sites_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace vimbel;
using vimbel::testing::clickIn;
using vimbel::testing::Operator;
using vimbel::testing::RunningProgram;
using vimbel::testing::Step;

namespace {

// The batch number that survey("survey_example.svy") returns, as two tests check.
// finishPanelLinksTheSurvey stores that survey through the panel and looks it up by this number
// alone.
const QString kBatch = QStringLiteral("031403-A");

// Finds a control by its object name at any depth below the window. A null window and an unknown
// name both end in qFatal, which aborts the whole test program, so callers use the result without
// a null check.
template <typename T>
T* in(const QWidget* window, const char* name) {
    T* found = window != nullptr ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (found == nullptr) {
        qFatal("no control %s", name);
    }
    return found;
}

// The dialog the window shows now: the one still on the screen.
template <typename T>
T* shownDialog(const QWidget* owner) {
    // A dialog that was closed can still be a child of its owner, so being a child is not enough:
    // the first visible one is taken. With none visible the result is null, which the steps turn
    // into a false return.
    for (T* dialog : owner->findChildren<T*>()) {
        if (dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Replaces the text of a named line edit. insert() overwrites the selection and, unlike setText(),
// obeys the box's validator if it has one, so text the operator could not enter does not get in
// here either.
void typeInto(const QWidget* dialog, const char* box, const QString& text) {
    auto* edit = in<QLineEdit>(dialog, box);
    // As pasted: what is there is replaced, letters beyond ASCII and all.
    edit->selectAll();
    edit->insert(text);
}

// The texts of one column, top row first, so a comparison with a list checks the order of the rows
// as well as their content. Each cell of the column must hold an item, as item() returns null for
// an empty one.
QStringList columnTexts(const QTableWidget* table, int column) {
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r) {
        texts << table->item(r, column)->text();
    }
    return texts;
}

// Reads the Location stored for a batch straight from the Header table. The marker for a batch
// without a row keeps a lost survey apart from a survey whose Location is empty.
QString headerLocation(const Database& db, const QString& batch) {
    Statement read(db, QStringLiteral("SELECT Location FROM Header WHERE Batch_Number = ?"));
    read.bind(1, batch);
    return read.step() ? read.text(0) : QStringLiteral("(no survey)");
}

// A site with just its name and streets set. The coordinates, posted limit and note stay as a new
// Site has them, so a test that needs them sets them on the result.
Site streetSite(const QString& name, const QString& street, const QString& cross) {
    Site site;
    site.name = name;
    site.street = street;
    site.crossStreet = cross;
    return site;
}

}  // namespace

// Each test lists its steps as lambdas, runs the program until a step calls exit(0), and checks
// afterwards. The steps return bool, so QCOMPARE and QVERIFY, which leave with a plain return,
// cannot stand in them. What a step sees is kept in locals captured by reference and compared once
// run() has returned; the database is then opened anew to check what was really stored.
class SitesWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the sites or surveys of the one before.
    void init() {
        program_ = std::make_unique<RunningProgram>();
        program_->showMainWindow();
    }
    // Runs after a failed check too, so the program is gone before the next init() starts another.
    void cleanup() { program_.reset(); }

    // Added through its dialog, then renamed; coordinates off the globe are
    // refused with the dialog left open and every field as typed. A name of
    // 100 letters, some beyond ASCII, goes through as any other.
    void addEditAndRefuse_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("Elm & Oak");
        // The first part has 26 letters including its last space, and 26 + 74 gives 100.
        QTest::newRow("100 letters")
            << (QStringLiteral("Ørsted Weg bei der Schule ") + QString(74, u'é'));
    }
    void addEditAndRefuse() {
        QFETCH(QString, name);
        RunningProgram& program = *program_;
        SitesWindow* sites = nullptr;
        // Shared by the steps: one step finds the dialog and fills it in, and the refusal step
        // reads the same dialog again after its OK.
        QDialog* dialog = nullptr;
        QStringList afterAdd;
        QStringList afterRename;
        QString refusal;
        QString keptLatitude;
        QString keptNote;
        bool stillOpen = false;
        // For the long row this makes 102 letters, so the rename also goes past 100.
        const QString renamed = name + QStringLiteral(" 2");
        // The order matters: each step works on the window or dialog that the click ending the
        // step before it has opened or closed.
        const QList<Step> steps{
            [&] {
                program.mainWindow()->tabs()->setCurrentIndex(3);
                return clickIn(program.mainWindow(), "SitesButton");
            },
            [&] {
                // Looked up only now, after the click on the tab's button; the step returns false
                // if the window is missing or not on the screen.
                sites = program.mainWindow()->findChild<SitesWindow*>();
                return sites != nullptr && sites->isVisible() && clickIn(sites, "SiteAdd");
            },
            [&] {
                dialog = shownDialog<SiteDialog>(sites);
                if (dialog == nullptr) {
                    return false;
                }
                typeInto(dialog, "SiteName", name);
                typeInto(dialog, "SiteStreet", QStringLiteral("Elm Street"));
                typeInto(dialog, "SiteCrossStreet", QStringLiteral("Oak Avenue"));
                typeInto(dialog, "SiteLatitude", QStringLiteral("44.05"));
                typeInto(dialog, "SiteLongitude", QStringLiteral("-123.09"));
                typeInto(dialog, "SitePostedLimit", QStringLiteral("25"));
                return clickIn(dialog, "SiteOk");
            },
            [&] {
                afterAdd = columnTexts(in<QTableWidget>(sites, "SitesTable"), 0);
                // The new site stays chosen: "Edit..." opens it.
                return clickIn(sites, "SiteEdit");
            },
            [&] {
                dialog = shownDialog<SiteDialog>(sites);
                // The name in the box proves which site was opened. No row is selected by the
                // test, so a lost selection after the add would show here.
                if (dialog == nullptr || in<QLineEdit>(dialog, "SiteName")->text() != name) {
                    return false;
                }
                typeInto(dialog, "SiteName", renamed);
                return clickIn(dialog, "SiteOk");
            },
            [&] {
                afterRename = columnTexts(in<QTableWidget>(sites, "SitesTable"), 0);
                // Again without selecting a row: the renamed site has to stay chosen as well.
                return clickIn(sites, "SiteEdit");
            },
            [&] {
                dialog = shownDialog<SiteDialog>(sites);
                if (dialog == nullptr) {
                    return false;
                }
                // Earlier messages are dropped, so the text read in the next step can only come
                // from this OK.
                program.messenger.clear();
                // The note is valid and the latitude is not. Entering both shows that a refusal
                // stores nothing of the dialog, not merely that it leaves out the bad field.
                typeInto(dialog, "SiteNote", QStringLiteral("moved north"));
                typeInto(dialog, "SiteLatitude", QStringLiteral("95"));
                return clickIn(dialog, "SiteOk");
            },
            [&] {
                refusal = program.messenger.lastText();
                stillOpen = dialog->isVisible();
                keptLatitude = in<QLineEdit>(dialog, "SiteLatitude")->text();
                keptNote = in<QLineEdit>(dialog, "SiteNote")->text();
                // Ends the event loop; the 0 is what run() returns and the check below expects.
                QCoreApplication::exit(0);
                return true;
            },
        };
        {
            // The operator has to exist before run(), which does not return until a step ends the
            // loop. The block destroys it before the results are checked.
            const Operator operatorAtWork(steps);
            QCOMPARE(program.app->run(), 0);
        }
        QCOMPARE(afterAdd, QStringList{name});
        QCOMPARE(afterRename, QStringList{renamed});
        QCOMPARE(refusal, QStringLiteral("A latitude is -90 to 90 degrees, not 95."));
        QVERIFY(stillOpen);
        QCOMPARE(keptLatitude, QStringLiteral("95"));
        QCOMPARE(keptNote, QStringLiteral("moved north"));
        const Database db = Database::open(program.folder.databasePath());
        const std::optional<Site> kept = readSite(db, renamed);
        QVERIFY(kept.has_value());
        // A rename must replace the site, not add a second one: the old name finds nothing.
        QVERIFY(!readSite(db, name).has_value());
        // The value from the first dialog, not the refused 95. Inside std::optional the doubles
        // are compared exactly, without the tolerance QCOMPARE has for plain doubles.
        QCOMPARE(kept->latitude, std::optional<double>(44.05));
        QCOMPARE(kept->longitude, std::optional<double>(-123.09));
        QCOMPARE(kept->postedLimit, std::optional<qint64>(25));
        QCOMPARE(kept->crossStreet, QStringLiteral("Oak Avenue"));
        // "moved north" was in the refused dialog, so it must not have reached the database.
        QVERIFY(kept->note.isEmpty());
    }

    // A site with a survey is removed only after the question, whose
    // default is No: No keeps it linked, Yes removes it and the survey stays.
    // A site without surveys asks plainly.
    void removeAsksFirst() {
        RunningProgram& program = *program_;
        const QString batch = program.survey("survey_example.svy");
        QCOMPARE(batch, kBatch);
        {
            // The block closes this connection before the program runs. Maple Avenue is added
            // first on purpose: the table is expected to list by name, not in the order of adding.
            Database db = Database::open(program.folder.databasePath());
            addSite(db, streetSite(QStringLiteral("Maple Avenue"), {}, {}));
            addSite(db, streetSite(QStringLiteral("Alder Court"), {}, {}));
            linkSurvey(db, batch, QStringLiteral("Maple Avenue"));
        }
        // Leaves out anything reported while the survey was stored, so that exactly the three
        // questions are counted below.
        program.messenger.clear();
        // The program builds its main window afresh as it starts: the
        // windows are found once it runs.
        SitesWindow* sites = nullptr;
        QTableWidget* table = nullptr;
        QStringList names;
        QStringList counts;
        int rowsLeft = -1;
        const QList<Step> steps{
            [&] {
                sites = program.mainWindow()->adminTab()->showSites();
                table = in<QTableWidget>(sites, "SitesTable");
                names = columnTexts(table, 0);
                // Column 7 holds the number of surveys linked to the site.
                counts = columnTexts(table, 7);
                // Row 1 is Maple Avenue, the site with the survey, as Alder Court sorts before it.
                table->selectRow(1);
                // The answer is set before the click, because the question comes up while the
                // click is being handled.
                program.messenger.answerNext(MessageAnswer::No);
                return clickIn(sites, "SiteRemove");
            },
            [&] {
                // No row is selected again: after No the site must still be there and still be
                // chosen. The second question having the same text as the first confirms it.
                program.messenger.answerNext(MessageAnswer::Yes);
                return clickIn(sites, "SiteRemove");
            },
            [&] {
                // With Maple Avenue gone, Alder Court is the one row left, at index 0.
                table->selectRow(0);
                program.messenger.answerNext(MessageAnswer::Yes);
                return clickIn(sites, "SiteRemove");
            },
            [&] {
                rowsLeft = table->rowCount();
                QCoreApplication::exit(0);
                return true;
            },
        };
        {
            const Operator operatorAtWork(steps);
            QCOMPARE(program.app->run(), 0);
        }
        QCOMPARE(names, (QStringList{"Alder Court", "Maple Avenue"}));
        QCOMPARE(counts, (QStringList{"0", "1"}));
        const QList<Message> asked = program.messenger.messages();
        QCOMPARE(asked.size(), 3);
        const QString question = QStringLiteral(
            "Remove the site \"Maple Avenue\"? Its 1 survey(s) will no longer be linked to a "
            "site; the surveys stay.");
        QCOMPARE(asked[0].text, question);
        QCOMPARE(asked[0].buttons, MessageButtons::YesNo);
        QCOMPARE(asked[0].defaultAnswer, std::optional<MessageAnswer>(MessageAnswer::No));
        QCOMPARE(asked[1].text, question);
        QCOMPARE(asked[2].text, QStringLiteral("Remove the site \"Alder Court\"?"));
        QCOMPARE(asked[2].defaultAnswer, std::optional<MessageAnswer>(MessageAnswer::No));
        QCOMPARE(rowsLeft, 0);
        const Database db = Database::open(program.folder.databasePath());
        QVERIFY(readSites(db).empty());
        // An empty optional means the survey has no site; removing the site took the link with it.
        QCOMPARE(siteOfSurvey(db, batch), std::optional<QString>());
        // The survey's own Location outlives the site it was linked to.
        QCOMPARE(headerLocation(db, batch), QStringLiteral("Elm Street"));
    }

    // The site chosen on the finish panel fills an empty Location with its
    // street and cross street, or leaves what the operator typed; the
    // stored survey is linked to it, its Location as the box showed it.
    void finishPanelLinksTheSurvey_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Expected from the second site, Elm & Oak: its street, " at ", then its cross street.
        QTest::newRow("empty location") << QString() << QStringLiteral("Elm Street at Oak Avenue");
        QTest::newRow("typed location")
            << QStringLiteral("Elm St. by the school") << QStringLiteral("Elm St. by the school");
    }
    void finishPanelLinksTheSurvey() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        RunningProgram& program = *program_;
        {
            Database db = Database::open(program.folder.databasePath());
            // Without a cross street the filled Location is the street alone, with no " at "
            // behind it.
            addSite(db, streetSite(QStringLiteral("Alder Court"), QStringLiteral("Alder Court"),
                                   {}));
            addSite(db, streetSite(QStringLiteral("Elm & Oak"), QStringLiteral("Elm Street"),
                                   QStringLiteral("Oak Avenue")));
        }
        QStringList offered;
        QString shownAfterFirst;
        QString shownAfterSecond;
        const QList<Step> steps{
            [&] {
                // Key presses and focus need an active window, so the steps that type wait for
                // this one.
                program.mainWindow()->activateWindow();
                return QTest::qWaitForWindowActive(program.mainWindow());
            },
            [&] {
                program.showDownload("survey_example.svy");
                // The Location is typed before a site is chosen, since the test is whether a later
                // choice leaves typed text alone.
                if (!typed.isEmpty()) {
                    QTest::keyClicks(program.control<QLineEdit>("Input_Location"), typed);
                }
                auto* site = program.control<QComboBox>("Input_Site");
                site->setFocus(Qt::TabFocusReason);
                for (int i = 0; i < site->count(); ++i) {
                    offered << site->itemText(i);
                }
                // Alder Court first, then its neighbour replaces what it filled in.
                QTest::keyClick(site, Qt::Key_Down);
                shownAfterFirst = program.control<QLineEdit>("Input_Location")->text();
                QTest::keyClick(site, Qt::Key_Down);
                shownAfterSecond = program.control<QLineEdit>("Input_Location")->text();
                program.control<QComboBox>("Input_Direction")
                    ->setCurrentText(QStringLiteral("South East"));
                // The zone is typed into the combo box's own line edit, which exists only while
                // the box is editable.
                QTest::keyClicks(program.control<QComboBox>("Input_Zone")->lineEdit(),
                                 QStringLiteral("School"));
                return true;
            },
            [&] {
                // The loop is ended in the same step, so the survey has to be stored by the time
                // run() returns.
                QTest::mouseClick(program.control<QPushButton>("Process"), Qt::LeftButton);
                QCoreApplication::exit(0);
                return true;
            },
        };
        {
            const Operator operatorAtWork(steps);
            QCOMPARE(program.app->run(), 0);
        }
        QCOMPARE(offered, (QStringList{QString(), "Alder Court", "Elm & Oak"}));
        QCOMPARE(shownAfterFirst, typed.isEmpty() ? QStringLiteral("Alder Court") : typed);
        QCOMPARE(shownAfterSecond, stored);
        const Database db = Database::open(program.folder.databasePath());
        QCOMPARE(siteOfSurvey(db, kBatch), std::optional<QString>(QStringLiteral("Elm & Oak")));
        QCOMPARE(headerLocation(db, kBatch), stored);
    }

    // Tab 2 shows the picked survey's site; "Link to Site..." links it to
    // another, then to none, its Header untouched.
    void tabTwoRelinks() {
        RunningProgram& program = *program_;
        QCOMPARE(program.survey("survey_example.svy"), kBatch);
        {
            Database db = Database::open(program.folder.databasePath());
            addSite(db, streetSite(QStringLiteral("Maple Avenue"), {}, {}));
            addSite(db, streetSite(QStringLiteral("Alder Court"), {}, {}));
            linkSurvey(db, kBatch, QStringLiteral("Maple Avenue"));
        }
        QStringList shown;
        QStringList offered;
        QDialog* dialog = nullptr;
        // Picks an entry in the link dialog and confirms it; two steps share it. The list is
        // cleared first, so after the run it holds what the second dialog offered.
        auto chooseSite = [&](const QString& entry) {
            dialog = shownDialog<QDialog>(program.mainWindow()->reportsTab());
            if (dialog == nullptr) {
                return false;
            }
            auto* choice = in<QComboBox>(dialog, "LinkSiteChoice");
            offered.clear();
            for (int i = 0; i < choice->count(); ++i) {
                offered << choice->itemText(i);
            }
            // findText() gives -1 for an entry that is not offered, which leaves the box with
            // nothing chosen; the label and link checks after the run would then fail.
            choice->setCurrentIndex(choice->findText(entry));
            return clickIn(dialog, "LinkSiteOk");
        };
        // Reads the label afresh on each call, so each step records what tab 2 shows at that
        // moment.
        auto site = [&] { return program.control<QLabel>("Survey_Site")->text(); };
        const QList<Step> steps{
            [&] {
                program.mainWindow()->tabs()->setCurrentIndex(1);
                return clickIn(program.mainWindow(), "SelectSurvey");
            },
            [&] { return program.pickSurvey(kBatch); },
            [&] {
                shown << site();
                return clickIn(program.mainWindow(), "LinkToSite");
            },
            [&] { return chooseSite(QStringLiteral("Alder Court")); },
            [&] {
                shown << site();
                // Renamed as the Sites window renames it: tab 2 follows.
                Database db = Database::open(program.folder.databasePath());
                Site renamed = *readSite(db, QStringLiteral("Alder Court"));
                renamed.name = QStringLiteral("Alder Court East");
                // The old name says which site to change; the new name is in the Site passed with
                // it.
                editSite(db, QStringLiteral("Alder Court"), renamed);
                // The edit went straight to the database, so no window knows of it. The signal is
                // sent by hand, and the label is read right after it, so tab 2 has to have caught
                // up when emit returns.
                emit program.mainWindow()->adminTab()->sitesChanged();
                shown << site();
                return clickIn(program.mainWindow(), "LinkToSite");
            },
            [&] { return chooseSite(QStringLiteral("(none)")); },
            [&] {
                shown << site();
                QCoreApplication::exit(0);
                return true;
            },
        };
        {
            const Operator operatorAtWork(steps);
            QCOMPARE(program.app->run(), 0);
        }
        // One entry for each reading of the label: as linked at the start, after the first dialog,
        // after the rename, and empty after "(none)".
        QCOMPARE(shown,
                 (QStringList{"Maple Avenue", "Alder Court", "Alder Court East", QString()}));
        // "(none)" comes first and the sites follow by name, with the renamed one under its new
        // name.
        QCOMPARE(offered, (QStringList{"(none)", "Alder Court East", "Maple Avenue"}));
        const Database db = Database::open(program.folder.databasePath());
        QCOMPARE(siteOfSurvey(db, kBatch), std::optional<QString>());
        QCOMPARE(headerLocation(db, kBatch), QStringLiteral("Elm Street"));
    }

    // "Export GeoJSON..." and "Export KML..." write whole files under a
    // name with spaces and letters beyond ASCII, which Python's json module
    // and an XML reader read back.
    void exportsForTheGis() {
        RunningProgram& program = *program_;
        {
            Database db = Database::open(program.folder.databasePath());
            Site site = streetSite(QStringLiteral("Elm & Oak"), QStringLiteral("Elm Street"),
                                   QStringLiteral("Oak Avenue"));
            site.latitude = 44.05;
            site.longitude = -123.09;
            addSite(db, site);
            // A site without coordinates has no point to draw. It is there to be left out, which
            // is why both files are expected to hold one site out of two.
            addSite(db, streetSite(QStringLiteral("No place yet"), {}, {}));
        }
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString geoJson = folder.filePath(QStringLiteral("sites für GIS.geojson"));
        const QString kml = folder.filePath(QStringLiteral("sites für GIS.kml"));
        SitesWindow* sites = nullptr;
        QStringList asked;
        const QList<Step> steps{
            [&] {
                sites = program.mainWindow()->adminTab()->showSites();
                // Stands in for the file dialog, which would otherwise wait for a person. The
                // caption is recorded before the size is tested, so the first call sees size 1 and
                // gets the GeoJSON path, and the next gets the KML path.
                sites->setFileChooser([&](QWidget*, const QString& caption, const QString&) {
                    asked << caption;
                    return asked.size() == 1 ? geoJson : kml;
                });
                return clickIn(sites, "SitesExportGeoJson");
            },
            [&] { return clickIn(sites, "SitesExportKml"); },
            [&] {
                QCoreApplication::exit(0);
                return true;
            },
        };
        {
            const Operator operatorAtWork(steps);
            QCOMPARE(program.app->run(), 0);
        }
        QCOMPARE(asked, (QStringList{"Export GeoJSON", "Export KML"}));
        QProcess python;
        // After -c and the script, the file's path arrives as sys.argv[1]. Indexing p[0] and its
        // keys makes Python exit with an error if the structure is not there, which the exit code
        // check catches.
        python.start(QStringLiteral(VIMBEL_PYTHON),
                     {QStringLiteral("-c"),
                      QStringLiteral(
                          "import json, sys\n"
                          "with open(sys.argv[1], encoding='utf-8') as f:\n"
                          "    d = json.load(f)\n"
                          "p = d['features']\n"
                          "print(d['type'], len(p), p[0]['properties']['name'],\n"
                          "      p[0]['geometry']['type'], *p[0]['geometry']['coordinates'])\n"),
                      geoJson});
        // False if Python could not be started as well as after 30 seconds without an end.
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        // GeoJSON puts longitude before latitude, so 44.05 comes last. trimmed() takes off the
        // line end that print adds.
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
                 QStringLiteral("FeatureCollection 1 Elm & Oak Point -123.09 44.05"));

        QFile file(kml);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QStringList placemarks;
        // Each Placemark adds an empty entry, and the first name after it fills that entry. A name
        // before any Placemark, such as a document title, is skipped because the list is still
        // empty, and a further name within the same Placemark because the entry is already filled.
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("Placemark")) {
                placemarks << QString();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("name") &&
                       !placemarks.isEmpty() && placemarks.last().isEmpty()) {
                placemarks.last() = xml.readElementText();
            }
        }
        // atEnd() is also true after a parse error, so the loop stops quietly on a broken file;
        // this check tells a cut-off file from a whole one.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(placemarks, QStringList{"Elm & Oak"});
        // Neither export, nor anything else in the run, put up a message.
        QVERIFY(program.messenger.messages().isEmpty());
    }

  private:
    // Set between init() and cleanup(), and empty outside a test.
    std::unique_ptr<RunningProgram> program_;
};

// Q_OBJECT stands in a source file here, so the code moc generates for the class is included
// below, after the class is complete.
QTEST_MAIN(SitesWindowTest)
#include "test_sites_window.moc"
