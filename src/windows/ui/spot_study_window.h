// The spot speed study window: the filters a study is asked for (a time
// window, a direction, weekdays or the weekend, the slowest and fastest
// speeds counted, free-flowing vehicles only, the bin width), what it
// corrects for (a sign at an angle, a school zone's limit, kept with the
// survey), the figures per direction (its 85th percentile and pace told
// apart from the Summary's), the speed-bin table, the traffic volume and its
// peak hours, the hours of the week as a heat map with the enforcement hours,
// and the charts of the survey picked on tab 2; the printed study goes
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
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QTableWidget;

namespace vimbel {

struct CsvTable;
class WeekHeatMap;

// Fills a grid with a table's captions and texts.
void showTable(QTableWidget* grid, const CsvTable& table);

class SpotStudyWindow : public QWidget {
    Q_OBJECT
  public:
    explicit SpotStudyWindow(WindowContext& context, QWidget* parent = nullptr);

    // The filters, bin width and corrections as the controls stand; the
    // corrections are the survey's kept ones until the window has shown a
    // survey, or while the school zone's hours cannot be read.
    SpotStudyOptions options() const;

    // Computes the study of the survey on show and shows it; false (with a
    // message) when there is no survey, the school zone's hours cannot be
    // read, no vehicle passes the filters or the database fails. A survey
    // new to the window brings its kept corrections into the controls;
    // corrections the operator changed are kept with the survey before the
    // study is computed with them (a database that cannot keep them is told
    // once, and the study made all the same).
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
    void buildCorrections(QWidget* box, QGridLayout* grid);
    void buildResults();
    QWidget* buildVolumePage();
    QWidget* buildWeekPage();
    void clearResults(const QString& why);
    void showCorrections(const SpotCorrections& corrections);
    // The corrections the controls ask for; refused, with the reason, when
    // the school zone's hours cannot be read.
    static QString zoneHoursRefusal(const QString& why);
    Outcome askedCorrections(SpotCorrections& corrections) const;
    void showVolume(const SpotSpeedStudy& study);
    void showWeek(const SpotSpeedStudy& study);

    WindowContext& context_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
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
    QDoubleSpinBox* signAngle_ = nullptr;
    QCheckBox* useZone_ = nullptr;
    QSpinBox* zoneLimit_ = nullptr;
    QLineEdit* zoneHours_ = nullptr;
    QLabel* notes_ = nullptr;
    QLabel* measured_ = nullptr;
    QTableWidget* figures_ = nullptr;
    QTableWidget* bins_ = nullptr;
    QLabel* curve_ = nullptr;
    QLabel* histogram_ = nullptr;
    QLabel* hours_ = nullptr;
    QLabel* volume_ = nullptr;
    QLabel* weekdayCaption_ = nullptr;
    QTableWidget* weekdayPeaks_ = nullptr;
    QLabel* daysCaption_ = nullptr;
    QTableWidget* dayPeaks_ = nullptr;
    WeekHeatMap* heatMap_ = nullptr;
    QLabel* enforcement_ = nullptr;
    QString windowBatch_;  // the survey the time window was last set for
    // The survey the corrections were last brought in for, and what is
    // kept with it.
    QString correctionsBatch_;
    SpotCorrections kept_;
    bool keepFailureTold_ = false;
    SaveFileChooser chooseWorkbook_;
};

}  // namespace vimbel
