// The "Site History" window: a site picked from the agency's sites, every
// survey taken at it by date with its study's figures, their trend on a
// chart, and the comparisons that tell whether a change at the site was
// real: its first survey against its latest, and the last survey before a
// treatment date (new signs, speed humps) against the first from it on.
#pragma once

#include "pages/page_builder.h"
#include "sites/site_figures.h"
#include "ui/csv_export.h"
#include "ui/window_context.h"

#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPrinter;
class QScrollArea;
class QTableWidget;

namespace vimbel {

class TrendChart;

class SiteHistoryWindow : public QWidget {
    Q_OBJECT
  public:
    explicit SiteHistoryWindow(WindowContext& context, QWidget* parent = nullptr);
    ~SiteHistoryWindow() override;

    // Lists the agency's sites again, `first` (the site of the survey picked
    // on tab 2, when it has one) at the top and chosen; otherwise the site
    // chosen before stays chosen. False when there is no site to choose.
    bool listSites(const QString& first = {});
    // The chosen site's history in the table and the chart; false (with a
    // message) when no site is chosen or it cannot be read.
    bool showHistory();
    // The comparisons, their figures, tests and warnings shown below the
    // history; false (with the reason) when the site has no two such surveys.
    bool compareFirstAndLatest();
    bool compareBeforeAndAfter();
    // "Export CSV...": the history's table into a file the operator names.
    void exportCsv();
    // The history's pages (with the comparison last shown, when there is
    // one) laid out afresh; false (with a message) when there is no history.
    bool layOutPages();
    const Document& document() const { return vp_.document(); }
    // "Save as PDF..." and "Export to Excel...": into a file the operator
    // names; true when it was written.
    bool savePdf();
    bool exportWorkbook();

    const std::optional<SiteHistory>& history() const { return history_; }
    const std::optional<SpotComparison>& comparison() const { return comparison_; }
    // Where the CSV is saved; tests answer instead of the dialog.
    void setFileChooser(SaveFileChooser chooser) { chooseFile_ = std::move(chooser); }
    void setPdfChooser(SaveFileChooser chooser) { choosePdf_ = std::move(chooser); }
    void setWorkbookChooser(SaveFileChooser chooser) { chooseWorkbook_ = std::move(chooser); }

  private:
    void buildControls(QWidget* content);
    bool historyOfChosenSite();
    void printWithDialog();
    bool compareWith(bool beforeAndAfter);
    void showComparison();
    void clearComparison();

    WindowContext& context_;
    QScrollArea* scroll_ = nullptr;
    QComboBox* site_ = nullptr;
    QLabel* siteFacts_ = nullptr;
    QTableWidget* table_ = nullptr;
    TrendChart* chart_ = nullptr;
    QDateEdit* treatment_ = nullptr;
    QLabel* comparedNotes_ = nullptr;
    QLabel* warnings_ = nullptr;
    QTableWidget* comparisonGrid_ = nullptr;
    std::optional<SiteHistory> history_;
    std::optional<SpotComparison> comparison_;
    QString comparisonTitle_;
    PageBuilder vp_;
    std::unique_ptr<QPrinter> printer_;
    SaveFileChooser chooseFile_ = askCsvFileName;
    SaveFileChooser choosePdf_;
    SaveFileChooser chooseWorkbook_;
};

}  // namespace vimbel
