// The "Program Summary" window: what the agency's speed program found over a
// period, for every survey or the surveys of the sites checked: one row per
// survey ranked by its share over the limit, the worst first, and the
// totals over them.
#pragma once

#include "pages/page_builder.h"
#include "sites/site_figures.h"
#include "ui/csv_export.h"
#include "ui/window_context.h"

#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPrinter;
class QScrollArea;
class QTableWidget;

namespace vimbel {

class ProgramSummaryWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ProgramSummaryWindow(WindowContext& context, QWidget* parent = nullptr);
    ~ProgramSummaryWindow() override;

    // Lists the agency's sites again, keeping the ones checked.
    void listSites();
    // The period's summary in the table and the totals; false (with a
    // message) when the period ends before it starts or the database fails.
    bool showSummary();
    // "Export CSV...": the summary of the inputs as they stand, its ranked
    // table into a file the operator names.
    void exportCsv();
    // The council's pages of the inputs as they stand, each site's history
    // after them when that box is checked; false (with a message) when the
    // summary cannot be made.
    bool layOutPages();
    const Document& document() const { return vp_.document(); }
    // "Save as PDF..." and "Export to Excel...": into a file the operator
    // names; true when it was written.
    bool savePdf();
    bool exportWorkbook();

    const std::optional<ProgramSummary>& summary() const { return summary_; }
    // What the window's inputs ask for.
    ProgramRequest request() const;
    // Where the CSV is saved; tests answer instead of the dialog.
    void setFileChooser(SaveFileChooser chooser) { chooseFile_ = std::move(chooser); }
    void setPdfChooser(SaveFileChooser chooser) { choosePdf_ = std::move(chooser); }
    void setWorkbookChooser(SaveFileChooser chooser) { chooseWorkbook_ = std::move(chooser); }

  private:
    void buildControls(QWidget* content);
    void printWithDialog();
    QString fileName() const;

    WindowContext& context_;
    QScrollArea* scroll_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QListWidget* sites_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* totals_ = nullptr;
    QCheckBox* sitePages_ = nullptr;
    std::optional<ProgramSummary> summary_;
    PageBuilder vp_;
    std::unique_ptr<QPrinter> printer_;
    SaveFileChooser chooseFile_ = askCsvFileName;
    SaveFileChooser choosePdf_;
    SaveFileChooser chooseWorkbook_;
};

}  // namespace vimbel
