// The print preview window "VSPrint", captioned "Vimbel Printer": builds the
// chosen report afresh each time it becomes active, shows its pages, zooms,
// pans, prints and saves them as PDF. Created once and only hidden by
// "Close", so its page builder keeps its settings from one report to the
// next. It can be sized at will and opens at the size it last had, kept in
// vimbel.ini beside the database; the pages open as wide as the view.
#pragma once

#include "base/shared_values.h"
#include "pages/page_builder.h"
#include "reports/current_survey.h"
#include "reports/report_kinds.h"
#include "window_base/messenger.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QPushButton;

namespace vimbel {

class PageView;

class PrintPreviewWindow : public QWidget {
    Q_OBJECT
  public:
    PrintPreviewWindow(SharedValues& shared, Messenger& messenger, const QString& appFolder,
                       QWidget* parent = nullptr);
    ~PrintPreviewWindow() override;

    // The window "Close" enables again (the main window, rebuilt at times).
    void setMainWindow(QWidget* window) { mainWindow_ = window; }
    // Whose values the reports print; without one they print empty values.
    void setCurrentSurvey(const CurrentSurvey* survey) { survey_ = survey; }

    // The activation: DatabasePath, the 40 percent zoom of the page builder,
    // the centred window, the default style, the white background, then the
    // report that reportKind selects, shown at page width.
    void activate();

    ReportRegistry& reports() { return registry_; }
    PageBuilder& pageBuilder() { return vp_; }
    const Document& document() const { return vp_.document(); }
    PageView* preview() const { return preview_; }

    // Prints the current pages, with a progress box that can cancel; false
    // when cancelled or the printer fails.
    bool printTo(QPrinter& printer);
    // Writes the current pages as a PDF file; a failure is told to the user.
    bool saveAsPdf(const QString& path);
    // The next "Save as PDF" takes this path instead of asking (for tests).
    void setNextPdfPath(const QString& path) { nextPdfPath_ = path; }

    // For tests: a fixed issue date and a silent beep.
    void setToday(const QDate& date) { today_ = date; }
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

  signals:
    // "Close" was pressed: the main window is enabled, the preview hidden.
    void closed();
    // The chosen report's pages are laid out; they are shown next.
    void reportLaidOut();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    class OwnDialog;
    void buildLayout();
    void addShortcuts();
    QPushButton* addButton(const QString& name, const QString& caption, const QString& spoken,
                           int left, int width);
    void placeChildren();
    QString settingsFile() const;
    void restoreSize();
    void buildReport();
    void showPages();
    void closeWindow();
    void printWithDialog();
    void saveWithDialog();

    SharedValues& shared_;
    Messenger& messenger_;
    QString appFolder_;
    QPointer<QWidget> mainWindow_;
    const CurrentSurvey* survey_ = nullptr;
    NoSurvey noSurvey_;
    ReportRegistry registry_;
    PageBuilder vp_;
    std::unique_ptr<QPrinter> printer_;
    PageView* preview_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* close_ = nullptr;
    QString nextPdfPath_;
    QDate today_;
    std::function<void()> beep_;
    // Coming back from our own print or file dialog is no new activation.
    bool inOwnDialog_ = false;
    bool awayInOwnDialog_ = false;
    // A report is being laid out: the windows are repainted meanwhile, and
    // an activation then starts no second build.
    bool building_ = false;
};

// The progress text while printing: the page, the report and the printer.
QString printingText(int page, const QString& report, const QString& printer, const QString& where);

}  // namespace vimbel
