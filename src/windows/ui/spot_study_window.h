// The spot speed study window: the filters a study is asked for (a time
// window, a direction, weekdays or the weekend, the slowest and fastest
// speeds counted, free-flowing vehicles only, the bin width), the figures
// per direction (its 85th percentile and pace told apart from the
// Summary's), the speed-bin
// table and the charts of the survey picked on tab 2; the printed study goes
// through the print preview.
#pragma once

#include "stats/spot_speed.h"
#include "ui/csv_export.h"
#include "ui/window_context.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QSpinBox;
class QTableWidget;

namespace vimbel {

struct CsvTable;

// Fills a grid with a table's captions and texts.
void showTable(QTableWidget* grid, const CsvTable& table);

class SpotStudyWindow : public QWidget {
    Q_OBJECT
  public:
    explicit SpotStudyWindow(WindowContext& context, QWidget* parent = nullptr);

    // The filters and bin width as the controls stand.
    SpotStudyOptions options() const;

    // Computes the study of the survey on show and shows it; false (with a
    // message) when there is no survey, no vehicle passes the filters or
    // the database fails.
    bool showStudy();
    // Shows the study, then asks for the print preview of it.
    void previewStudy();
    // "Export to Excel...": the survey on show into a workbook the operator
    // names, its study's sheets with the filters and bin width asked for.
    void exportWorkbook();
    // Where the workbook is saved; tests answer instead of the dialog.
    void setWorkbookChooser(SaveFileChooser chooser) { chooseWorkbook_ = std::move(chooser); }

  signals:
    // The printed study is to be previewed with options().
    void previewRequested();

  private:
    void buildFilters();
    void buildResults();
    void clearResults(const QString& why);

    WindowContext& context_;
    QCheckBox* useFrom_ = nullptr;
    QDateTimeEdit* from_ = nullptr;
    QCheckBox* useTo_ = nullptr;
    QDateTimeEdit* to_ = nullptr;
    QComboBox* direction_ = nullptr;
    QComboBox* days_ = nullptr;
    QSpinBox* minSpeed_ = nullptr;
    QSpinBox* maxSpeed_ = nullptr;
    QCheckBox* useHeadway_ = nullptr;
    QSpinBox* headway_ = nullptr;
    QComboBox* binWidth_ = nullptr;
    QLabel* notes_ = nullptr;
    QLabel* measured_ = nullptr;
    QTableWidget* figures_ = nullptr;
    QTableWidget* bins_ = nullptr;
    QLabel* curve_ = nullptr;
    QLabel* histogram_ = nullptr;
    QLabel* hours_ = nullptr;
    QString windowBatch_;  // the survey the time window was last set for
    SaveFileChooser chooseWorkbook_;
};

}  // namespace vimbel
