// Tab 1, "Import Remote Sign Data": the serial download, the saved raw files,
// the import form and the header correction, and the order they are shown in.
#pragma once

#include "download/raw_file_dialog.h"
#include "serial/serial_link.h"
#include "survey/download_format.h"
#include "ui/data_sources.h"
#include "ui/tab_page.h"
#include "ui/window_context.h"

#include <QByteArrayView>
#include <QString>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace vimbel {

// The terminal box shows a download whole up to this many bytes; of a larger
// one it shows this much of the start and of the end.
inline constexpr qsizetype kTerminalPart = 128 * 1024;

// What the terminal box shows of a download: a text box laying out hundreds
// of megabytes stops the window, so a long download is shown as its start, a
// one-line note and its end. The download itself is kept and imported whole.
QString terminalText(QByteArrayView download);

class DownloadReceiver;
class DownloadRecording;
class FinishPanel;
class ModifyFrame;

class ImportTab : public TabPage {
    Q_OBJECT
  public:
    // ports says which devices the operator's port 1 and port 2 are.
    ImportTab(WindowContext& context, const DataSources& data,
              PortMap ports = PortMap::platformDefault(), QWidget* parent = nullptr);
    ~ImportTab() override;

    // The import form (right column), hidden until a download is shown.
    FinishPanel* finishPanel() const { return finish_; }
    // The header correction (over the left column), hidden until asked for.
    ModifyFrame* modifyFrame() const { return modify_; }
    // The line to the sign; open while a download may come in.
    const SerialLink& serialLink() const { return *link_; }
    // The raw-file dialog, once "Load Radar Log File" or "Save this raw data
    // file as..." has opened it; nothing before.
    RawFileDialog* rawFileDialog() const { return rawFiles_.get(); }
    // "R E S E T", which starts the import over.
    QPushButton* resetButton() const { return reset_; }
    // The receive loop, its running count and its quiet time.
    DownloadReceiver& receiver() const { return *receiver_; }
    // The raw file the download since the port opened is kept in; empty
    // until it has been kept.
    const QString& keptDownload() const { return keptName_; }

    // At start-up: a download the last run left in the recovery file (a
    // crash or a power cut while it came in) is kept as a raw file and
    // offered to the operator to load.
    void offerRecoveredDownload();

    // "Open Download..." (Ctrl+O): the desktop's file dialog, in any folder,
    // starting in the one last opened from; the file chosen is opened as
    // openDownloadFile opens it.
    void chooseDownloadFile();
    // Opens a saved download from anywhere on the disk (the file dialog, the
    // recent list, a drop on the main window, the command line) as "Load
    // Radar Log File" loads one from the application's folder: the same
    // end-mark filter, header and finish panel. Nothing is ever written to
    // the file's folder. The file goes first among the recent downloads.
    // False, the operator told why, when the file cannot be opened or a
    // download still coming in is not to be abandoned; nothing shown changes
    // then.
    bool openDownloadFile(const QString& path);
    // The downloads opened lately, newest first; those gone from the disk
    // are left out.
    QStringList recentDownloads() const;
    // The menu of "Recent", built afresh from the list each time it opens.
    QMenu* recentMenu() const { return recentMenu_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildPortPanel();
    void buildOpenFilePanel();
    void buildProcessPanel();
    void buildBlockPanel();
    void buildProgressPanel();

    // The folder of the survey database, where the recovery file and the
    // remembered port are kept.
    QString databaseFolder() const;
    void refreshPorts();
    void restoreRememberedPort();
    void rememberPort();
    PortOpen openChosenPort();
    void startRecording();
    bool keepReceived();
    void endRecording();
    void downloadCompleted();
    // The line fell quiet short of a download the import can store.
    void warnFellQuiet();
    // The sign is sending a download that is not complete yet.
    bool downloadUnderWay() const;
    // True when nothing is under way, or the operator agrees to abandon it.
    bool mayAbandonDownload();
    // A recovery file without a header mark: kept under a dated name and
    // reported, never offered as a survey.
    void keepUnreadRecovery(const QString& path, const QByteArray& received);
    void showProgress();
    void fillRecentMenu();
    void savedAs(const QString& name);
    QString trailerLetter() const;

    void openPort();
    void showReceived(int blockCount);
    void reportLinkLost();
    void processDownload();
    void startOver(bool fullReset);
    void openRawFiles(RawFileDialog::Mode mode);
    void showLoaded(const SignHeader& header);
    void showDownload(const SignHeader& header);
    void showRecovered(const QByteArray& received);
    void setBlockCount(int count);

    WindowContext& context_;
    SerialLink* link_;
    DownloadReceiver* receiver_;
    // Not a child: a disabled main window would disable it too.
    std::unique_ptr<RawFileDialog> rawFiles_;

    QWidget* commPanel_ = nullptr;
    QRadioButton* port1_ = nullptr;
    QRadioButton* port2_ = nullptr;
    QRadioButton* portOther_ = nullptr;
    QComboBox* portList_ = nullptr;
    bool portRestored_ = false;
    QWidget* progressPanel_ = nullptr;
    QLabel* progressFigures_ = nullptr;
    QLabel* progressState_ = nullptr;
    std::unique_ptr<DownloadRecording> recording_;
    QString keptName_;
    qsizetype keptBytes_ = 0;
    bool warningShown_ = false;
    QWidget* openFile_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QWidget* processPanel_ = nullptr;
    QLabel* portLine_ = nullptr;
    QWidget* blockPanel_ = nullptr;
    QLabel* blockText_ = nullptr;
    QPlainTextEdit* term_ = nullptr;
    QPushButton* saveLog_ = nullptr;
    QPushButton* reset_ = nullptr;
    FinishPanel* finish_;
    ModifyFrame* modify_;
};

}  // namespace vimbel
