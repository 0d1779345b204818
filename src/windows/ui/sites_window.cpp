/*
 * Lists the agency's sites in a table, edits them one at a time in a dialog and writes them out as
 * map files. The database is opened afresh for each read or change, and after a change the table
 * is read again and the change signalled to the rest of the program. The dialog knows nothing of
 * storage: it turns its boxes into a site, checks it and hands it to a callback from the window,
 * which stores it or throws. The name in the table's first column is what finds a site again for
 * editing or removal.
 */
#include "ui/sites_window.h"

#include "files/durable_file.h"
#include "sites/site_maps.h"
#include "ui/scrolled_window.h"
#include "window_base/busy_pointer.h"
#include "window_base/keyboard.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vimbel {

namespace {

// The window's title, the table's spoken name and the caption of every message SitesWindow shows.
const QString kSitesTitle = QStringLiteral("Sites");

// Ten significant digits without trailing zeros: -101.2345678 is shown whole and 12.5 stays
// "12.5". A missing value gives an empty text, which typedNumber reads as missing again.
QString degreesText(const std::optional<double>& value) {
    return value ? QString::number(*value, 'g', 10) : QString();
}

// A number typed in a box; nothing for an empty box, false in `ok` for
// text that is not a number.
std::optional<double> typedNumber(const QLineEdit* box, bool& ok) {
    // An empty box is a valid answer, so `ok` has to be set before the early return; otherwise the
    // caller would see whatever it held before.
    ok = true;
    const QString text = box->text().trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Works as typedNumber does, for whole numbers: "30" gives 30, while "30.5" or a number too large
// for 64 bits sets `ok` to false. A negative number passes, since no range is tested here.
std::optional<qint64> typedWhole(const QLineEdit* box, bool& ok) {
    ok = true;
    const QString text = box->text().trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Both texts go into one arg call, so a "%1" typed by the operator is shown as typed and not taken
// for a place to fill. The box is trimmed as the readers trim it, so the message quotes the very
// text that was refused.
QString notANumber(const QString& field, const QLineEdit* box) {
    return QStringLiteral("The %1 \"%2\" is not a number.").arg(field, box->text().trimmed());
}

// Used by exportMap when no chooser has been set. A cancelled dialog gives an empty path.
QString askGisFile(QWidget* parent, const QString& caption, const QString& suggested,
                   const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

}  // namespace

// With only one of the two streets known, that one stands alone without the "at"; with neither,
// the first test already returns the empty street.
QString siteLocationText(const Site& site) {
    if (site.crossStreet.isEmpty()) {
        return site.street;
    }
    if (site.street.isEmpty()) {
        return site.crossStreet;
    }
    return QStringLiteral("%1 at %2").arg(site.street, site.crossStreet);
}

// Fills every box from `site`, so an empty Site makes the blank form for adding. The dialog holds
// `context` by reference, so the context must outlive it, and owns `keep`, which is called long
// after this returns.
SiteDialog::SiteDialog(WindowContext& context, const QString& title, const Site& site, Keep keep,
                       QWidget* parent)
    : QDialog(parent), context_(context), keep_(std::move(keep)) {
    setObjectName(QStringLiteral("SiteDialog"));
    setWindowTitle(title);
    auto* form = new QFormLayout;
    // Makes one row of the form and returns its box for the member that typedSite reads later. The
    // "&" in a caption marks its shortcut letter, so a new row needs a letter no other row has.
    auto field = [&](const QString& caption, const QString& name, const QString& text) {
        auto* label = new QLabel(caption, this);
        auto* box = new QLineEdit(text, this);
        box->setObjectName(name);
        nameByCaption(label, box);
        form->addRow(label, box);
        return box;
    };
    name_ = field(QStringLiteral("&Name"), QStringLiteral("SiteName"), site.name);
    street_ = field(QStringLiteral("&Street"), QStringLiteral("SiteStreet"), site.street);
    crossStreet_ =
        field(QStringLiteral("&Cross street"), QStringLiteral("SiteCrossStreet"), site.crossStreet);
    direction_ = field(QStringLiteral("&Direction of travel"), QStringLiteral("SiteDirection"),
                       site.direction);
    latitude_ = field(QStringLiteral("&Latitude"), QStringLiteral("SiteLatitude"),
                      degreesText(site.latitude));
    longitude_ = field(QStringLiteral("L&ongitude"), QStringLiteral("SiteLongitude"),
                       degreesText(site.longitude));
    limit_ = field(QStringLiteral("&Posted limit"), QStringLiteral("SitePostedLimit"),
                   site.postedLimit ? QString::number(*site.postedLimit) : QString());
    // An angle of 0 is shown as an empty box, and typedSite turns an empty box back into 0, so a
    // site opened and kept without a change keeps its angle.
    angle_ = field(QStringLiteral("Sign &angle (degrees)"), QStringLiteral("SiteAngle"),
                   site.corrections.angle != 0 ? QString::number(site.corrections.angle, 'g', 10)
                                               : QString());
    // The zone's two boxes are filled together or left empty together, the same pairing that
    // typedSite insists on.
    const std::optional<SchoolZone>& zone = site.corrections.zone;
    zoneLimit_ = field(QStringLiteral("School &zone limit"), QStringLiteral("SiteZoneLimit"),
                       zone ? QString::number(zone->limit) : QString());
    zoneHours_ = field(QStringLiteral("Zone &hours"), QStringLiteral("SiteZoneHours"),
                       zone ? zoneHoursText(zone->periods) : QString());
    zoneHours_->setPlaceholderText(QStringLiteral("Mon-Fri 07:00-09:00,14:00-16:00"));
    note_ = field(QStringLiteral("No&te"), QStringLiteral("SiteNote"), site.note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("SiteOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("SiteCancel"));
    // accept() closes the dialog, so it may run only after the site was kept. Connected straight
    // to the button, it would lose the typed text when a site is refused.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (keepTyped()) {
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
    name_->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
}

// Reads the boxes that can fail one after another and stops at the first that does, so `why`
// speaks of one field at a time. Only the spelling is tested here; keepTyped passes the result on
// to checkSite.
std::optional<Site> SiteDialog::typedSite(QString& why) const {
    Site site;
    site.name = name_->text().trimmed();
    site.street = street_->text().trimmed();
    site.crossStreet = crossStreet_->text().trimmed();
    site.direction = direction_->text().trimmed();
    site.note = note_->text().trimmed();
    bool ok = true;
    site.latitude = typedNumber(latitude_, ok);
    if (!ok) {
        why = notANumber(QStringLiteral("latitude"), latitude_);
        return std::nullopt;
    }
    site.longitude = typedNumber(longitude_, ok);
    if (!ok) {
        why = notANumber(QStringLiteral("longitude"), longitude_);
        return std::nullopt;
    }
    site.postedLimit = typedWhole(limit_, ok);
    if (!ok) {
        why = notANumber(QStringLiteral("posted limit"), limit_);
        return std::nullopt;
    }
    // `ok` is tested after the fallback to 0, so an unreadable angle is still refused and only an
    // empty box becomes 0.
    site.corrections.angle = typedNumber(angle_, ok).value_or(0);
    if (!ok) {
        why = notANumber(QStringLiteral("sign angle"), angle_);
        return std::nullopt;
    }
    const std::optional<qint64> zoneLimit = typedWhole(zoneLimit_, ok);
    if (!ok) {
        why = notANumber(QStringLiteral("school zone limit"), zoneLimit_);
        return std::nullopt;
    }
    const QString hours = zoneHours_->text().trimmed();
    // The first test asks whether a limit was typed, not what it is, so a limit of 0 counts as
    // typed. A limit of 20 without hours is refused, as are hours without a limit; with both boxes
    // empty the site simply has no zone.
    if (zoneLimit || !hours.isEmpty()) {
        if (!zoneLimit || hours.isEmpty()) {
            why = QStringLiteral("A school zone needs both its limit and its hours.");
            return std::nullopt;
        }
        SchoolZone zone;
        zone.limit = *zoneLimit;
        // The periods are filled in place and the zone joins the site only once they were read.
        // The parser's own reason goes to the operator unchanged.
        const Outcome read = parseZoneHours(hours, zone.periods);
        if (!read.ok) {
            why = read.why;
            return std::nullopt;
        }
        site.corrections.zone = zone;
    }
    return site;
}

// A site can be refused at three steps in turn: reading the boxes, checkSite and the callback.
// Each leaves its reason in `why`, and all three end in the one warning below.
bool SiteDialog::keepTyped() {
    QString why;
    const std::optional<Site> site = typedSite(why);
    if (site) {
        const Outcome checked = checkSite(*site);
        if (checked.ok) {
            // A StoreError from the callback is a refusal like the others. It has to be caught
            // here because the caller is a button's signal handler, and Qt does not support
            // exceptions that pass through its signal delivery.
            try {
                keep_(*site);
                return true;
            } catch (const StoreError& e) {
                why = e.message();
            }
        } else {
            why = checked.why;
        }
    }
    // The reasons come from several places and may or may not end in a full stop; one is added
    // only where it is missing.
    if (!why.endsWith(u'.')) {
        why += u'.';
    }
    context_.messenger.ask(why, windowTitle(), MessageIcon::Warning, MessageButtons::Ok);
    return false;
}

// Builds the window with an empty table; the sites appear when listSites is first called.
SitesWindow::SitesWindow(WindowContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(context) {
    setObjectName(QStringLiteral("SitesWindow"));
    setWindowTitle(kSitesTitle);

    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("SitesTable"));
    table_->setAccessibleName(kSitesTitle);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab goes on to the next button instead of stepping through the cells.
    table_->setTabKeyNavigation(false);
    // These eight columns are in the order in which listSites fills its cells, so the two change
    // together. The name has to stay in column 0, where chosenSite reads it.
    table_->setColumnCount(8);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Site"), QStringLiteral("Street"), QStringLiteral("Cross street"),
         QStringLiteral("Direction of travel"), QStringLiteral("Latitude"),
         QStringLiteral("Longitude"), QStringLiteral("Posted limit"), QStringLiteral("Surveys")});
    table_->horizontalHeader()->setStretchLastSection(true);

    auto button = [this](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    QPushButton* add = button(QStringLiteral("&Add..."), QStringLiteral("SiteAdd"));
    QPushButton* edit = button(QStringLiteral("&Edit..."), QStringLiteral("SiteEdit"));
    QPushButton* remove = button(QStringLiteral("&Remove"), QStringLiteral("SiteRemove"));
    QPushButton* geoJson =
        button(QStringLiteral("Export &GeoJSON..."), QStringLiteral("SitesExportGeoJson"));
    QPushButton* kml = button(QStringLiteral("Export &KML..."), QStringLiteral("SitesExportKml"));
    QPushButton* close = button(QStringLiteral("&Close"), QStringLiteral("SitesClose"));
    connect(add, &QPushButton::clicked, this, [this] { addSite(); });
    connect(edit, &QPushButton::clicked, this, [this] { editSite(); });
    connect(remove, &QPushButton::clicked, this, &SitesWindow::removeSite);
    connect(geoJson, &QPushButton::clicked, this, [this] { exportGeoJson(); });
    connect(kml, &QPushButton::clicked, this, [this] { exportKml(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // A double click edits the site, as "Edit..." does.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { editSite(); });

    // The buttons in a column beside the list, which takes the width.
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {add, edit, remove, geoJson, kml}) {
        buttons->addWidget(b);
    }
    // The stretch takes the spare height and so pushes "Close" to the foot of the column.
    buttons->addStretch();
    buttons->addWidget(close);
    auto* row = new QHBoxLayout(this);
    row->addWidget(table_, 1);
    row->addLayout(buttons);
    setTabChain({table_, add, edit, remove, geoJson, kml, close});
    // The class name is needed: a plain `close` here would mean the button above and not the
    // method.
    closeOnKeys(this, [this] { QWidget::close(); });
    resizeWithinScreen(this, QSize(900, 420));
}

void SitesWindow::listSites(const QString& chosen) {
    // Worked out before the table is emptied, because chosenSite reads the table. After adding or
    // renaming, the caller passes the new name, which the old choice would not find.
    const QString keep = chosen.isEmpty() ? chosenSite() : chosen;
    std::vector<Site> sites;
    std::vector<qsizetype> surveys;
    try {
        BusyPointer busy;
        const Database db = Database::open(context_.shared.databasePath);
        sites = readSites(db);
        // The counts run parallel to the sites, one for each at the same index. A failure partway
        // leaves `surveys` shorter than `sites`.
        for (const Site& site : sites) {
            surveys.push_back(surveysAtSite(db, site.name).size());
        }
    } catch (const StoreError& e) {
        // The failure stops here and the table is filled with what was read. This matters to the
        // dialog's callback: a site already stored is not reported as refused because the list
        // could not be read after it.
        context_.messenger.inform(
            QStringLiteral("The sites could not be read.\n%1").arg(e.message()), kSitesTitle);
    }
    // Going down to no rows first deletes the old items and their selection, so afterwards a row
    // is chosen only if its name matches `keep`.
    table_->setRowCount(0);
    table_->setRowCount(int(sites.size()));
    for (int r = 0; r < int(sites.size()); ++r) {
        const Site& s = sites[size_t(r)];
        // The index is tested because `surveys` can be the shorter list after a failed read.
        const QStringList cells{s.name,
                                s.street,
                                s.crossStreet,
                                s.direction,
                                degreesText(s.latitude),
                                degreesText(s.longitude),
                                s.postedLimit ? QString::number(*s.postedLimit) : QString(),
                                QString::number(surveys.size() > size_t(r) ? surveys[size_t(r)] : 0)};
        for (int c = 0; c < cells.size(); ++c) {
            table_->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
        if (s.name == keep) {
            table_->selectRow(r);
        }
    }
    table_->resizeColumnsToContents();
}

// Qt can keep a current row while nothing is selected, so both are asked before a row counts as
// chosen.
QString SitesWindow::chosenSite() const {
    const int row = table_->currentRow();
    const QList<QTableWidgetItem*> chosen = table_->selectedItems();
    if (row < 0 || chosen.isEmpty() || table_->item(row, 0) == nullptr) {
        return {};
    }
    return table_->item(row, 0)->text();
}

// open() returns at once, so nothing is stored yet when this returns; that happens in the callback
// when "OK" is pressed. The dialog deletes itself on closing, so the pointer returned is good only
// until then.
SiteDialog* SitesWindow::addSite() {
    auto* dialog = new SiteDialog(
        context_, QStringLiteral("Add Site"), Site(),
        [this](const Site& site) {
            Database db = Database::open(context_.shared.databasePath);
            // The namespace is needed, as a plain addSite would find this window's own method. If
            // the call throws, the list and the signal are skipped and the dialog stays open.
            vimbel::addSite(db, site);
            listSites(site.name);
            emit sitesChanged();
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

SiteDialog* SitesWindow::editSite() {
    const QString name = chosenSite();
    if (name.isEmpty()) {
        return nullptr;
    }
    std::optional<Site> site;
    try {
        // The site is read from the database because the table lacks part of it: the note, the
        // sign angle and the school zone.
        site = readSite(Database::open(context_.shared.databasePath), name);
    } catch (const StoreError& e) {
        context_.messenger.inform(e.message(), kSitesTitle);
        return nullptr;
    }
    // The site has gone from the database since the list was read, so the list is refreshed and no
    // dialog opens.
    if (!site) {
        listSites();
        return nullptr;
    }
    // The callback keeps its own copy of the name the site had when the dialog opened, as the name
    // itself may be edited. Renaming "Elm 1" to "Elm 2" looks up "Elm 1" in the database and then
    // chooses "Elm 2" in the list.
    auto* dialog = new SiteDialog(
        context_, QStringLiteral("Edit Site"), *site,
        [this, name](const Site& edited) {
            Database db = Database::open(context_.shared.databasePath);
            vimbel::editSite(db, name, edited);
            listSites(edited.name);
            emit sitesChanged();
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void SitesWindow::removeSite() {
    const QString name = chosenSite();
    if (name.isEmpty()) {
        return;
    }
    try {
        Database db = Database::open(context_.shared.databasePath);
        // Counted before asking, so that the question can say how many surveys would lose their
        // link.
        const qsizetype surveys = surveysAtSite(db, name).size();
        const QString question =
            surveys > 0 ? QStringLiteral("Remove the site \"%1\"? Its %2 survey(s) will no longer "
                                         "be linked to a site; the surveys stay.")
                              .arg(name)
                              .arg(surveys)
                        : QStringLiteral("Remove the site \"%1\"?").arg(name);
        // Any answer but Yes returns from here, before the removal, and leaves the list as it is.
        if (context_.messenger.ask(question, kSitesTitle, MessageIcon::Question,
                                   MessageButtons::YesNo,
                                   MessageAnswer::No) != MessageAnswer::Yes) {
            return;
        }
        vimbel::removeSite(db, name);
    } catch (const StoreError& e) {
        context_.messenger.inform(e.message(), kSitesTitle);
    }
    // Also reached after a store failure, so the table shows what the database holds. After a
    // removal the old name matches no row, and no site is left chosen.
    listSites();
    emit sitesChanged();
}

bool SitesWindow::exportGeoJson() {
    return exportMap(QStringLiteral("Export GeoJSON"), QStringLiteral(".geojson"),
                     QStringLiteral("GeoJSON files (*.geojson *.json)"), &sitesGeoJson);
}

bool SitesWindow::exportKml() {
    return exportMap(QStringLiteral("Export KML"), QStringLiteral(".kml"),
                     QStringLiteral("KML files (*.kml)"), &sitesKml);
}

// Both exports run through here and differ in their texts and in `make`, which turns the database
// into the bytes of the file. `suffix` only shapes the suggested name, such as "sites.kml", and
// `filter` only serves the default dialog.
bool SitesWindow::exportMap(const QString& caption, const QString& suffix, const QString& filter,
                            QByteArray (*make)(const Database&)) {
    const QString suggested = QDir(context_.appFolder).filePath(QStringLiteral("sites") + suffix);
    const QString path = chooseFile_ ? chooseFile_(this, caption, suggested)
                                     : askGisFile(this, caption, suggested, filter);
    // The operator cancelled: nothing is written and no message is shown.
    if (path.isEmpty()) {
        return false;
    }
    QString problem;
    try {
        BusyPointer busy;
        // The bytes are complete before the file is touched, so a database that cannot be read
        // leaves the named file alone. The database is a temporary that stays open until `make`
        // has returned.
        const QByteArray bytes = make(Database::open(context_.shared.databasePath));
        const Outcome written = writeFileDurably(path, bytes);
        if (written.ok) {
            return true;
        }
        problem = QStringLiteral("The sites could not be saved as %1:\n%2.\nA file of that name "
                                 "that was there before is left as it was.")
                      .arg(QDir::toNativeSeparators(path), written.why);
    } catch (const StoreError& e) {
        problem = QStringLiteral("The sites could not be read.\n%1").arg(e.message());
    }
    // Shown outside the try block, where the busy pointer has already ended, so the operator does
    // not face the message with it.
    context_.messenger.inform(problem, kSitesTitle);
    return false;
}

}  // namespace vimbel
