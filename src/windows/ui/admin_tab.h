// Tab 4, "Administration / Setup": the agency and officer lists, the field
// setup panel and the way to the database management dialog.
#pragma once

#include "base/field_setup_inputs.h"
#include "base/report_kind.h"
#include "ui/data_sources.h"
#include "ui/tab_page.h"
#include "ui/window_context.h"

namespace vimbel {

class FieldSetupPanel;
class NameListHalf;
class SitesWindow;

// The "About" box's text: the program's version and the folder of its data.
QString aboutText(const QString& dataFolder);
// The survey database in use as the Administration tab shows it: the file's
// path, or the server's address without any password.
QString databaseInUse(const WindowContext& context);

class AdminTab : public TabPage {
    Q_OBJECT
  public:
    AdminTab(WindowContext& context, const DataSources& data, QWidget* parent = nullptr);

    // What the field setup panel holds now, for the filled-in sheet.
    FieldSetupInputs fieldSetupInputs() const;

    // "Sites...": the agency's sites in their own window, listed afresh.
    SitesWindow* showSites();

  signals:
    // A site was added, edited or removed in the Sites window.
    void sitesChanged();
    // A click in the agency list made this agency current: the "Report
    // Prepared For:" box shows it.
    void agencyChosen(const QString& agency);
    // The same for the officer and the "Report Prepared By:" box.
    void officerChosen(const QString& officer);
    // A field setup sheet is wanted: ReportKind is set and the main window
    // disabled; the preview window is to be shown.
    void previewRequested();
    // "Database Management" was pressed.
    void databaseManagementRequested();

  private:
    void printFieldSetup(ReportKind kind);

    WindowContext& context_;
    DataSources data_;
    NameListHalf* agencies_;
    NameListHalf* officers_;
    FieldSetupPanel* fieldSetup_;
    SitesWindow* sitesWindow_ = nullptr;
};

}  // namespace vimbel
