// The main window "Main": the tiled background, the tab control with the four
// tabs, and the eight data sources on the survey database. The tab control
// keeps its size in twips; on a screen smaller than it the window scrolls.
#pragma once

#include "serial/serial_link.h"
#include "ui/data_sources.h"
#include "ui/window_context.h"

#include <QImage>
#include <QWidget>
#include <memory>

class QLabel;
class QScrollArea;
class QTabWidget;

namespace vimbel {

class ImportTab;
class ReportsTab;
class GraphsTab;
class AdminTab;
class CurrentSurvey;
class MainSurveyView;

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    // ports: the devices behind the import tab's port 1 and port 2.
    explicit MainWindow(WindowContext& context, PortMap ports = PortMap::platformDefault(),
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up: centre the tab control, set DatabasePath and open the eight
    // data sources on their tables, each on its first row. Sources that
    // cannot open give one message with the engine's reasons (each naming
    // the database file); the window carries on.
    void startUp();

    const DataSources& dataSources() const { return data_; }
    QTabWidget* tabs() const { return tabs_; }
    // What scrolls the tab control into view where the window is smaller.
    QScrollArea* scrollArea() const { return scroll_; }
    ImportTab* importTab() const { return importTab_; }
    ReportsTab* reportsTab() const { return reportsTab_; }
    GraphsTab* graphsTab() const { return graphsTab_; }
    AdminTab* adminTab() const { return adminTab_; }
    WindowContext& context() const { return context_; }
    // What the reports print: this window's selected survey and names.
    const CurrentSurvey& currentSurvey() const;
    // The survey on show: tab 2's survey and names, tab 3's printer mode and
    // the field setup panel's inputs of tab 4.
    ShownSurvey shownSurvey() const;

    // Ends the program's way out: only the "Close" buttons may close it.
    void allowClose() { closeAllowed_ = true; }

  signals:
    // A "Close" button was pressed.
    void closeRequested();
    // "Database Management" on tab 4: the window is to make way for it.
    void databaseManagementRequested();
    // The print preview is to be shown, the main window disabled first when
    // asked (a tab that has disabled it already does not ask).
    void previewRequested(bool disableMain);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    TableCursor* makeSource(const QString& name, const QString& table, bool readOnly);
    void centreTabs();
    void bringIntoView(QWidget* focused);

    WindowContext& context_;
    DataSources data_;
    QImage texture_;
    QLabel* background_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* frame_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    ImportTab* importTab_ = nullptr;
    ReportsTab* reportsTab_ = nullptr;
    GraphsTab* graphsTab_ = nullptr;
    AdminTab* adminTab_ = nullptr;
    std::unique_ptr<MainSurveyView> surveyView_;
    bool closeAllowed_ = false;
};

}  // namespace vimbel
