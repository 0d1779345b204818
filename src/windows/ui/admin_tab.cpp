/*
 * Builds the administration tab and passes on what the user does there. Choices in the name lists
 * and the database button leave as signals of the tab, with no work done here, while About and
 * Sites are answered on the spot. A field setup sheet takes a longer way: printFieldSetup()
 * disables the main window, stores the report kind in the shared values and asks for the preview,
 * which reads the kind from there. The context is held by reference and must outlive the tab.
 */
#include "ui/admin_tab.h"

#include "stats/text_limits.h"
#include "store/database_address.h"
#include "store/maintenance_steps.h"
#include "ui/field_setup_panel.h"
#include "ui/name_list_half.h"
#include "ui/name_lists.h"
#include "ui/sites_window.h"
#include "window_base/panel_colours.h"
#include "window_base/twips.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace vimbel {

namespace {

// The values fill NameListNames by position, so their order matters: two neighbouring texts
// swapped would still compile, and an object name could end up as a caption.
NameListNames agencyNames() {
    return {QStringLiteral("Label67"),
            QStringLiteral("Agency (Report Headings)"),
            QStringLiteral("InputAgency"),
            QStringLiteral("Admin_Agency"),
            QStringLiteral("Update"),
            QStringLiteral("List1"),
            QStringLiteral("Command17"),
            QStringLiteral("Add Agency"),
            QStringLiteral("Delete"),
            QStringLiteral("Delete Agency"),
            kAgencyPlaceholder,
            true,
            kAgencyLimit,
            QStringLiteral("List the agencies"),
            QStringLiteral("Agencies")};
}

// The object names differ from the agency half's, as in Update2 and Delete2, because both halves
// stand in one frame and a search by name has to tell them apart.
NameListNames officerNames() {
    return {QStringLiteral("Label68"),
            QStringLiteral("Officer (Preparing Reports)"),
            QStringLiteral("InputOfficer"),
            QStringLiteral("Admin_Officer"),
            QStringLiteral("Update2"),
            QStringLiteral("List2"),
            QStringLiteral("Command18"),
            QStringLiteral("Add Officer"),
            QStringLiteral("Delete2"),
            QStringLiteral("Delete Officer"),
            kOfficerPlaceholder,
            false,
            kOfficerLimit,
            QStringLiteral("List the officers"),
            QStringLiteral("Officers")};
}

}  // namespace

AdminTab::AdminTab(WindowContext& context, const DataSources& data, QWidget* parent)
    : TabPage(QStringLiteral("Frame5"), QColor(220, 210, 190), parent),
      context_(context),
      data_(data) {
    auto* names = new QFrame(panel());
    names->setObjectName(QStringLiteral("Frame6"));
    names->setFrameShape(QFrame::Box);
    setPanelColours(names, QColor(220, 210, 190));
    placeTwips(names, 240, 120, 4875, 5160);

    agencies_ = new NameListHalf(data_.agencies, agencyNames(), context_.messenger, names);
    // Measured from the frame, not from the panel. This half ends at 120 + 2310 = 2430, the
    // officers begin at 2700 and end at 5010, inside the frame's height of 5160.
    placeTwips(agencies_, 240, 120, 4395, 2310);
    officers_ = new NameListHalf(data_.officers, officerNames(), context_.messenger, names);
    placeTwips(officers_, 240, 2700, 4395, 2310);
    connect(agencies_, &NameListHalf::nameChosen, this, &AdminTab::agencyChosen);
    connect(officers_, &NameListHalf::nameChosen, this, &AdminTab::officerChosen);

    auto* management = new QPushButton(QStringLiteral("&Database Management"), panel());
    management->setObjectName(QStringLiteral("DatabaseManagement"));
    placeTwips(management, 240, 5520, 2400, 420);
    connect(management, &QPushButton::clicked, this, &AdminTab::databaseManagementRequested);

    // Which version runs and where its surveys are, for a call to support
    // or a move to another computer.
    auto* about = new QPushButton(QStringLiteral("&About"), panel());
    about->setObjectName(QStringLiteral("About"));
    placeTwips(about, 2760, 5520, 1200, 420);
    connect(about, &QPushButton::clicked, this, [this] {
        context_.messenger.inform(aboutText(context_.appFolder), QStringLiteral("About"));
    });

    // The agency's sites, beside the way to the database they are kept in.
    auto* sites = new QPushButton(QStringLiteral("&Sites..."), panel());
    sites->setObjectName(QStringLiteral("SitesButton"));
    // Ends at 4080 + 1035 = 5115, in line with the frame's right edge at 240 + 4875.
    placeTwips(sites, 4080, 5520, 1035, 420);
    connect(sites, &QPushButton::clicked, this, &AdminTab::showSites);

    // Which survey database this desk works on: the file, or the server.
    auto* inUse = new QLabel(panel());
    inUse->setObjectName(QStringLiteral("Database_In_Use"));
    inUse->setWordWrap(true);
    // The text is put together once, as the tab is built; nothing else in this class renews it.
    inUse->setText(QStringLiteral("Survey database: ") + databaseInUse(context_));
    placeTwips(inUse, 240, 6000, 4875, 420);

    fieldSetup_ = new FieldSetupPanel(context_.messenger, panel());
    placeTwips(fieldSetup_, 5355, 120, 5160, 6180);
    connect(fieldSetup_, &FieldSetupPanel::printRequested, this, &AdminTab::printFieldSetup);

    // Out of the keyboard's way: the second "Close" stands in front of it.
    addCloseButton(QStringLiteral("Command11"))->setFocusPolicy(Qt::NoFocus);
    // A second "Close" on the tab itself, at nearly the same spot, in front
    // of the panel; the one Tab reaches, last on the tab.
    addCloseButton(QStringLiteral("Command6"), this)->raise();
}

// An empty address means the database is the file in appFolder, shown with the platform's own
// separators; any other address is a server's.
QString databaseInUse(const WindowContext& context) {
    return context.databaseAddress.isEmpty()
               ? QDir::toNativeSeparators(databasePathIn(context.appFolder))
               : shownAddress(context.databaseAddress);
}

// VIMBEL_VERSION has to be a string literal, since it is joined to its neighbours when the program
// is compiled.
QString aboutText(const QString& dataFolder) {
    return QStringLiteral("Vimbel Traffic Analysis System\r\nVersion " VIMBEL_VERSION
                          "\r\n\r\nSurvey data folder:\r\n") +
           QDir::toNativeSeparators(dataFolder);
}

FieldSetupInputs AdminTab::fieldSetupInputs() const {
    return fieldSetup_->inputs();
}

SitesWindow* AdminTab::showSites() {
    // Made at the first call and kept as a child of the tab, which deletes it. The signal is
    // connected in here too: connected at each call, one change would be reported several times
    // over.
    if (sitesWindow_ == nullptr) {
        sitesWindow_ = new SitesWindow(context_, this);
        connect(sitesWindow_, &SitesWindow::sitesChanged, this, &AdminTab::sitesChanged);
    }
    sitesWindow_->listSites();
    sitesWindow_->show();
    sitesWindow_->raise();
    return sitesWindow_;
}

void AdminTab::printFieldSetup(ReportKind kind) {
    // The preview's "Close" enables the main window again.
    window()->setEnabled(false);
    // Stored before the signal goes out, because a directly connected slot runs inside the emit
    // and the preview may then read the kind at once.
    context_.shared.reportKind = kind;
    emit previewRequested();
}

}  // namespace vimbel
