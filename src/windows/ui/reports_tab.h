// Tab 2, "View / Print Reports": picks the survey that every graph, grid and
// report works on, shows its header and statistics, and routes the report
// choice to its preparation and the print preview.
#pragma once

#include "stats/shown_survey.h"
#include "ui/csv_export.h"
#include "ui/data_sources.h"
#include "ui/tab_page.h"
#include "ui/window_context.h"

class QComboBox;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vimbel {

class CompareWindow;
class InfoWindow;
class ProgramSummaryWindow;
class SiteHistoryWindow;
class SpotStudyWindow;

class ReportsTab : public TabPage {
    Q_OBJECT
  public:
    ReportsTab(WindowContext& context, const DataSources& data, QWidget* parent = nullptr);

    // The selected survey and the names as this tab shows them; the printer
    // mode and field setup are left for the tabs that hold them.
    ShownSurvey shownSurvey() const;

    // A name picked on tab 4 goes into the box the reports read it from:
    // "Report Prepared For:" and "Report Prepared By:".
    void setAgencyText(const QString& agency);
    void setOfficerText(const QString& officer);

    void selectSurvey();
    void printSelectedReport();
    // "Export Survey (CSV)...": the selected survey's vehicles into a file
    // the operator names.
    void exportSurvey();
    // "Export to Excel...": the selected survey into a workbook the operator
    // names, every sheet of it.
    void exportWorkbook();
    // Where the workbook is saved; tests answer instead of the dialog.
    void setWorkbookChooser(SaveFileChooser chooser) { chooseWorkbook_ = std::move(chooser); }
    // The spot speed study of the selected survey, in its own window.
    SpotStudyWindow* showSpotStudy();
    // "Compare Surveys": the before/after window over the stored surveys.
    CompareWindow* showCompareSurveys();
    // "Site History...": a site's surveys through the years, the site of the
    // survey picked first; "Program Summary...": the surveys of a period.
    SiteHistoryWindow* showSiteHistory();
    ProgramSummaryWindow* showProgramSummary();
    // "Link to Site...": the picked survey's site chosen (or none) in a
    // small dialog, shown and returned; nothing with no survey picked.
    QDialog* chooseSurveySite();
    // The picked survey's site as the database has it now (after the sites
    // were changed elsewhere too).
    void showSurveySite();
    // Where the export is saved; tests answer instead of the dialog. A
    // plain answer takes the export's first form, the windows' own.
    void setFileChooser(SaveFileChooser chooser) {
        chooseExport_ = firstFormOf(chooser);
        chooseFile_ = std::move(chooser);
    }
    // The same with the form the operator picked among the dialog's filters.
    void setExportChooser(SaveFormChooser chooser) { chooseExport_ = std::move(chooser); }

  signals:
    // The speed-distribution graph (85th percentile report) is to be drawn.
    void drawSpeedGraph();
    // The traffic-volume graph (traffic flow report) is to be drawn.
    void drawVolumeGraph();
    // The flow rows are rebuilt: the graphs tab hides its chart.
    void hideChartRequested();
    // The print preview is to be shown; this tab leaves the main window usable.
    void previewRequested(bool disableMain);

  private:
    void buildSurveyFrame();
    void buildStatisticsFrame();
    void buildReportChoice();
    // A value label named name, showing one Header or Summary field of the
    // survey on show, read through the data source of the member's table.
    QLabel* addValue(QWidget* frame, const QString& name, QString HeaderRow::*field, int left,
                     int top, int width = 1095);
    QLabel* addValue(QWidget* frame, const QString& name, QString SummaryRow::*field, int left,
                     int top, int width = 1095);
    QLabel* addCaption(QWidget* frame, const QString& text, int left, int top, int width = 1335,
                       int height = 285);
    void chooseSurvey(QListWidgetItem* item);
    void showRadarMode();
    void showWindow(InfoWindow*& window, InfoWindow* (*make)(QWidget*));
    void linkSurveyTo(const QString& batch, const QString& site);

    WindowContext& context_;
    DataSources data_;
    bool selected_ = false;
    QString shownMode_;
    QPushButton* selectButton_ = nullptr;
    QListWidget* batchList_ = nullptr;
    QLabel* hint_ = nullptr;
    QGroupBox* surveyFrame_ = nullptr;
    QGroupBox* statsFrame_ = nullptr;
    QLineEdit* batchChoice_ = nullptr;
    QLineEdit* agency_ = nullptr;
    QLineEdit* officer_ = nullptr;
    QLabel* bandHeading_ = nullptr;
    QList<QLabel*> bandCaptions_;
    QFrame* choiceBackdrop_ = nullptr;
    QComboBox* printChoice_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* paceButton_ = nullptr;
    QPushButton* percentButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* excelButton_ = nullptr;
    SaveFileChooser chooseWorkbook_;
    SaveFileChooser chooseFile_ = askCsvFileName;
    SaveFormChooser chooseExport_ = askCsvFileAndForm;
    QPushButton* compareButton_ = nullptr;
    SpotStudyWindow* studyWindow_ = nullptr;
    CompareWindow* compareWindow_ = nullptr;
    QPushButton* historyButton_ = nullptr;
    QPushButton* programButton_ = nullptr;
    SiteHistoryWindow* historyWindow_ = nullptr;
    ProgramSummaryWindow* programWindow_ = nullptr;
    InfoWindow* paceWindow_ = nullptr;
    InfoWindow* percentWindow_ = nullptr;
    QLabel* surveySite_ = nullptr;
    QPushButton* linkButton_ = nullptr;
};

}  // namespace vimbel
