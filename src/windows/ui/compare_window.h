// The "Compare Surveys" window: several stored surveys picked from its list,
// their spot speed studies side by side with each later one's changes and
// tests against the first, both cumulative speed curves on one chart, and
// the comparison page printed or saved as a PDF.
#pragma once

#include "pages/page_builder.h"
#include "stats/spot_compare.h"
#include "ui/csv_export.h"
#include "ui/window_context.h"

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QTableWidget;

namespace vimbel {

class CompareWindow : public QWidget {
    Q_OBJECT
  public:
    explicit CompareWindow(WindowContext& context, QWidget* parent = nullptr);
    ~CompareWindow() override;

    // Lists the stored surveys again, keeping the ones picked.
    void listSurveys();
    // Compares the picked surveys, the first in the list against the rest,
    // every over-limit figure against the limit box's speed (empty: the
    // first survey's posted limit); false (with a message) when fewer than
    // two are picked, the limit is no whole speed, one keeps no vehicle,
    // their units differ or the database fails.
    bool compare();
    // The comparison page as the last compare() laid it out.
    const Document& document() const { return vp_.document(); }
    bool saveAsPdf(const QString& path);

    // Where "Save as PDF..." saves; tests answer instead of the dialog.
    void setFileChooser(SaveFileChooser chooser) { chooseFile_ = std::move(chooser); }

  private:
    void printWithDialog();
    void saveWithDialog();

    WindowContext& context_;
    QListWidget* list_ = nullptr;
    QLineEdit* limit_ = nullptr;
    QLabel* notes_ = nullptr;
    QLabel* warnings_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* chart_ = nullptr;
    PageBuilder vp_;
    std::unique_ptr<QPrinter> printer_;
    bool compared_ = false;
    SaveFileChooser chooseFile_;
};

}  // namespace vimbel
