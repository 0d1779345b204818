/*
 * Takes a survey download from the sign's serial port or from a saved file, shows it, and hands
 * its header to the finish panel. A serial run goes from openPort through startRecording and the
 * receiver's signals to processDownload; files and recovered downloads join at showLoaded, and
 * both routes end in showDownload. The shared context carries the text between the steps, so it
 * has to be filled before showDownload runs. Alongside it, recording_ holds the raw bytes of the
 * current run, and endRecording settles them before another run starts or the tab goes. Which
 * panels are hidden or shown marks the step the operator is at, and some methods read that state
 * back.
 */
#include "ui/import_tab.h"

#include "download/raw_files.h"
#include "download/recent_downloads.h"
#include "serial/download_receiver.h"
#include "serial/download_recording.h"
#include "serial/download_verdict.h"
#include "survey/import.h"
#include "ui/finish_panel.h"
#include "ui/modify_frame.h"
#include "ui/wrap_button.h"
#include "window_base/busy_pointer.h"
#include "window_base/panel_colours.h"
#include "window_base/twips.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QShortcut>

namespace vimbel {

namespace {

const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

// The left column holds the port, process and block panels (and the header
// correction over them), the terminal box sits at its foot; the finish panel
// takes the right column, the reset button the right edge.
constexpr int kLeft = 120;
// In twips, like the other positions and sizes given to placeTwips here; code that calls move()
// directly has to convert with twipsToPixels first.
constexpr int kColumnWidth = 5040;
constexpr int kPanelTop = 720;

// The operator's last port, in a small file beside the survey database.
const QString kSettingsFile = QStringLiteral("vimbel.ini");
// Holds "1" or "2" for the two fixed radio buttons, or a device name for the other-port box;
// rememberPort writes it and restoreRememberedPort reads it.
const QString kPortKey = QStringLiteral("Download/Port");

// Left edge and width are fixed, so panels made here line up in one column and a caller chooses
// only the vertical place. The parent owns the frame.
QFrame* frame(QWidget* parent, const QString& name, int top, int height) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Box | QFrame::Raised);
    placeTwips(panel, kLeft, top, kColumnWidth, height);
    return panel;
}

QLabel* text(QWidget* parent, const QString& words, int left, int top, int width, int height) {
    auto* label = new QLabel(words, parent);
    label->setWordWrap(true);
    placeTwips(label, left, top, width, height);
    return label;
}

// Works for a button class whose constructor takes a caption and a parent, which is how
// QPushButton, QRadioButton and WrapButton share it. The object name matters beyond styling, since
// widgets can be looked up by it, as trailerLetter does with a combo box.
template <typename Button>
Button* button(QWidget* parent, const QString& name, const QString& caption, int left, int top,
               int width, int height) {
    auto* b = new Button(caption, parent);
    b->setObjectName(name);
    placeTwips(b, left, top, width, height);
    return b;
}

}  // namespace

// Shortens a long download to its beginning and end with a note between them. Worked through with
// a part of 10 bytes and a download of 50: if the last line end in the head is at index 7, the
// head keeps 8 bytes; if the first line end in the tail is at index 3, the tail keeps 6; the note
// then reports 50 - 8 - 6 = 36 bytes. Only the display is cut, the download itself is not touched.
QString terminalText(QByteArrayView download) {
    // Past this test the download is longer than both parts together, so head and tail cannot
    // overlap and the hidden count is above zero.
    if (download.size() <= 2 * kTerminalPart) {
        return QString::fromLatin1(download);
    }
    // Cut at line ends where there are any, so no record is shown in halves.
    QByteArrayView head = download.first(kTerminalPart);
    // lastIndexOf gives -1 when the head has no line end; the head then stays at its full length.
    if (const qsizetype lineEnd = head.lastIndexOf('\n'); lineEnd >= 0) {
        head = head.first(lineEnd + 1);
    }
    QByteArrayView tail = download.last(kTerminalPart);
    // The second condition covers a tail whose first line end is its very last byte: slicing after
    // it would leave nothing to show, so such a tail stays whole.
    if (const qsizetype lineEnd = tail.indexOf('\n'); lineEnd >= 0 && lineEnd + 1 < tail.size()) {
        tail = tail.sliced(lineEnd + 1);
    }
    // Counted after both cuts, so the bytes trimmed off to reach a line end are included in the
    // number shown.
    const qsizetype hidden = download.size() - head.size() - tail.size();
    QString shown = QString::fromLatin1(head);
    // Needed only when the head had no line end to cut at; the note then still starts on a line of
    // its own.
    if (!shown.endsWith(u'\n')) {
        shown += u'\n';
    }
    shown += QStringLiteral(
                 "[... %1 bytes of the download are not shown here; the whole "
                 "download is kept and imported ...]\n")
                 .arg(hidden);
    return shown + QString::fromLatin1(tail);
}

// Builds the whole tab once and afterwards only shows and hides its parts. The link, receiver,
// finish panel and correction frame are made in the initialiser list because the code below uses
// them: buildBlockPanel already asks the receiver for its text.
ImportTab::ImportTab(WindowContext& context, const DataSources& data, PortMap ports,
                     QWidget* parent)
    : TabPage(QStringLiteral("Frame1"), QColor(191, 183, 160), parent),
      context_(context),
      link_(new SerialPortLink(std::move(ports), this)),
      receiver_(new DownloadReceiver(*link_, context.shared, this)),
      finish_(new FinishPanel(context, data.radarModes, panel())),
      modify_(new ModifyFrame(context.messenger, panel())) {
    addTitle(QStringLiteral("Label5"),
             QStringLiteral("Sign Data Import and Pre-Process to Database"), 12,
             QColor(128, 64, 0));
    auto* revision = new QLabel(QStringLiteral(" Rev " VIMBEL_VERSION), panel());
    revision->setObjectName(QStringLiteral("Label39"));
    revision->move(twipsToPixels(kLeft), twipsToPixels(420));

    buildPortPanel();
    buildOpenFilePanel();
    buildProcessPanel();
    buildBlockPanel();
    buildProgressPanel();

    // Never shown together with the block panel, so they share a place.
    saveLog_ = button<QPushButton>(panel(), QStringLiteral("SaveLog2"),
                                   QStringLiteral("&Save this raw data file as..."), kLeft, 4680,
                                   2880, 375);
    saveLog_->setAccessibleName(QStringLiteral("Save this raw data file as"));
    saveLog_->hide();
    // Ctrl+S while the button is there to press.
    auto* saveKey = new QShortcut(QKeySequence::Save, saveLog_);
    connect(saveKey, &QShortcut::activated, this,
            [this] { openRawFiles(RawFileDialog::Mode::Save); });

    term_ = new QPlainTextEdit(panel());
    term_->setObjectName(QStringLiteral("txtTerm"));
    term_->setReadOnly(true);
    term_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    placeTwips(term_, kLeft, 5160, kColumnWidth, 2160);
    term_->hide();

    auto* reset = button<WrapButton>(panel(), QStringLiteral("Command1"),
                                     QStringLiteral("R E S E T"), 10350, 360, 240, 6960);
    reset->setAccessibleName(QStringLiteral("Reset"));
    reset->setAccessibleDescription(QStringLiteral("Starts the import over"));
    reset_ = reset;

    finish_->move(twipsToPixels(5280), twipsToPixels(360));
    finish_->hide();
    modify_->move(twipsToPixels(kLeft), twipsToPixels(kPanelTop));
    // The frame was created before the panels of the left column, and Qt stacks later siblings on
    // top. Without the raise it would open underneath the port panel whose place it shares.
    modify_->raise();

    connect(receiver_, &DownloadReceiver::received, this, &ImportTab::showReceived);
    connect(receiver_, &DownloadReceiver::linkLost, this, &ImportTab::reportLinkLost);
    connect(receiver_, &DownloadReceiver::progressed, this, &ImportTab::showProgress);
    connect(receiver_, &DownloadReceiver::completed, this, &ImportTab::downloadCompleted);
    connect(receiver_, &DownloadReceiver::fellQuiet, this, &ImportTab::warnFellQuiet);
    connect(saveLog_, &QPushButton::clicked, this,
            [this] { openRawFiles(RawFileDialog::Mode::Save); });
    // Reset asks before it drops a transfer that is still running and also brings the open-file
    // panel back. The finish panel's request for another download, connected next, does neither.
    connect(reset, &QPushButton::clicked, this, [this] {
        if (mayAbandonDownload()) {
            startOver(true);
        }
    });
    connect(finish_, &FinishPanel::downloadAnotherRequested, this, [this] { startOver(false); });
    connect(finish_, &FinishPanel::modifyRequested, modify_, &ModifyFrame::begin);
    connect(modify_, &ModifyFrame::changesApplied, finish_, &FinishPanel::applyCorrections);
}

// The receiver is a child of this tab and is deleted only in the QObject base destructor, so it
// still exists here. It was given a plain pointer to the recording, which endRecording takes back
// before the recording is destroyed.
ImportTab::~ImportTab() {
    // A window closed while the sign sends keeps what came.
    endRecording();
}

void ImportTab::buildPortPanel() {
    commPanel_ = frame(panel(), QStringLiteral("CommPanel"), kPanelTop, 2400);
    QLabel* heading =
        text(commPanel_, QStringLiteral("        Download New Data File From Radar Sign"), 60, 120,
             4920, 300);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    text(commPanel_,
         QStringLiteral("To download radar / sign data you must first select an available "
                        "communication port from the list options below"),
         120, 480, 4800, 600);
    port1_ = button<QRadioButton>(commPanel_, QStringLiteral("CommPort1"),
                                  QStringLiteral("Comm port #1"), 480, 1140, 2400, 300);
    port2_ = button<QRadioButton>(commPanel_, QStringLiteral("CommPort2"),
                                  QStringLiteral("Comm port #2"), 480, 1500, 2400, 300);
    // Any other port the machine has (a USB serial adapter), or a device
    // typed by its name.
    portOther_ = button<QRadioButton>(commPanel_, QStringLiteral("CommPortOther"),
                                      QStringLiteral("Other port:"), 480, 1890, 1440, 300);
    portList_ = new QComboBox(commPanel_);
    portList_->setObjectName(QStringLiteral("PortList"));
    portList_->setAccessibleName(QStringLiteral("Other port"));
    portList_->setEditable(true);
    // Pressing Enter in the box must not add the typed text to the list, which is meant to hold
    // only the ports refreshPorts found.
    portList_->setInsertPolicy(QComboBox::NoInsert);
    portList_->setToolTip(
        QStringLiteral("The machine's serial ports; a device may also be "
                       "typed by its name"));
    placeTwips(portList_, 1920, 1860, 3000, 360);
    // Typing in the box selects the radio button beside it. Code that changes the text itself has
    // to block the box's signals, as refreshPorts does, or it would switch the operator's choice.
    connect(portList_, &QComboBox::editTextChanged, this, [this] { portOther_->setChecked(true); });
    // Picking the entry that is already current changes no text, so editTextChanged alone would
    // miss it.
    connect(portList_, &QComboBox::activated, this, [this] { portOther_->setChecked(true); });
    // Lets eventFilter see the panel being shown, which is when the port list is read.
    commPanel_->installEventFilter(this);
    port1_->setChecked(true);
    auto* ok = button<QPushButton>(commPanel_, QStringLiteral("CommOK"), QStringLiteral("OK"), 3480,
                                   1260, 1200, 420);
    connect(ok, &QPushButton::clicked, this, &ImportTab::openPort);
}

void ImportTab::buildOpenFilePanel() {
    // In the left column, below the port panel: a load leaves it shown beside
    // the finish panel, where it must stay reachable.
    openFile_ = frame(panel(), QStringLiteral("OpenFile"), 3240, 1200);
    text(openFile_, QStringLiteral("Open Saved Radar Download File and Re-Process To Database"),
         120, 120, 4800, 480);
    // The raw files of the application's folder, a download anywhere on the
    // disk, and the downloads opened lately.
    auto* load = button<QPushButton>(openFile_, QStringLiteral("LoadLog"),
                                     QStringLiteral("&Load Radar Log File"), 120, 660, 1980, 420);
    load->setAccessibleName(QStringLiteral("Load Radar Log File"));
    connect(load, &QPushButton::clicked, this, [this] { openRawFiles(RawFileDialog::Mode::Load); });
    auto* open = button<QPushButton>(openFile_, QStringLiteral("OpenDownload"),
                                     QStringLiteral("&Open Download..."), 2160, 660, 1740, 420);
    open->setAccessibleName(QStringLiteral("Open Download"));
    open->setToolTip(QStringLiteral("Opens a saved survey download from any folder (Ctrl+O)"));
    connect(open, &QPushButton::clicked, this, &ImportTab::chooseDownloadFile);
    // Ctrl+O while the button is there to press.
    auto* openKey = new QShortcut(QKeySequence::Open, open);
    connect(openKey, &QShortcut::activated, this, &ImportTab::chooseDownloadFile);
    auto* recent = button<QPushButton>(openFile_, QStringLiteral("RecentDownloads"),
                                       QStringLiteral("&Recent"), 3960, 660, 960, 420);
    recent->setAccessibleName(QStringLiteral("Recent downloads"));
    recent->setToolTip(QStringLiteral("The downloads opened lately"));
    recentMenu_ = new QMenu(recent);
    recentMenu_->setObjectName(QStringLiteral("RecentMenu"));
    recent->setMenu(recentMenu_);
    // Filled on each opening rather than once, so files opened or dropped from the list since then
    // are reflected.
    connect(recentMenu_, &QMenu::aboutToShow, this, &ImportTab::fillRecentMenu);
}

void ImportTab::buildProcessPanel() {
    processPanel_ = frame(panel(), QStringLiteral("ProcessPanel"), kPanelTop, 3900);
    QLabel* banner = text(processPanel_,
                          QStringLiteral("             DO NOT PRESS ANY BUTTONS           until "
                                         "your data has finished downloading!"),
                          60, 60, 4920, 480);
    banner->setAlignment(Qt::AlignCenter);
    setBannerColours(banner, kRed, kYellow);
    QFont bold = banner->font();
    bold.setBold(true);
    banner->setFont(bold);

    QLabel* instructions = text(
        processPanel_,
        QStringLiteral(
            "To import data you must first attach the provided serial cable from the speed "
            "sign to the computer serial port. You must also connect the input keyboard to the "
            "speed sign to activate the download process.  When the cable and keyboard are "
            "properly attached you may proced with the data download process.  Press the "
            "number (7) on the speed sign keyboard while in the program mode and the speed "
            "sign will immediately download all survey data through the serial cable to the "
            "attached computer. Imported data will show in the window below. Fill out the "
            "missing fields in the form to the right and press the \"Finish\" button to "
            "complete the data import process."),
        120, 600, 4800, 2340);
    QFont small = instructions->font();
    small.setPointSize(8);
    instructions->setFont(small);

    // The text is replaced as soon as a port is opened; reportLinkLost and startOver write to the
    // same label, so it tells the state of the line.
    portLine_ = text(processPanel_, QStringLiteral("comm choice"), 120, 3000, 4800, 300);
    portLine_->setObjectName(QStringLiteral("Label2"));
    auto* process =
        button<QPushButton>(processPanel_, QStringLiteral("ProcessDownload"),
                            QStringLiteral("Process The Imported Data"), 1020, 3360, 3000, 420);
    processPanel_->hide();
    connect(process, &QPushButton::clicked, this, &ImportTab::processDownload);
}

void ImportTab::buildBlockPanel() {
    blockPanel_ = frame(panel(), QStringLiteral("BlockPanel"), 4680, 660);
    text(blockPanel_,
         QStringLiteral("    Downloading  Radar                                              "
                        "                                    Data Blocks.."),
         120, 60, 3600, 540);
    // Shows the receiver's own wording at first, then plain numbers from showReceived while blocks
    // arrive, and the receiver's wording again after setBlockCount.
    blockText_ = text(blockPanel_, receiver_->blockText(), 3840, 120, 1080, 420);
    blockText_->setObjectName(QStringLiteral("BlockText"));
    QFont counter = blockText_->font();
    counter.setPointSizeF(13.5);
    blockText_->setFont(counter);
    setTextColour(blockText_, kRed, panel()->palette().color(QPalette::Window));
    blockPanel_->hide();
}

void ImportTab::buildProgressPanel() {
    // Where the terminal box stands once the download is processed.
    progressPanel_ = frame(panel(), QStringLiteral("ProgressPanel"), 5400, 1020);
    progressFigures_ = text(progressPanel_, QString(), 120, 60, 4800, 300);
    progressFigures_->setObjectName(QStringLiteral("DownloadFigures"));
    QFont bold = progressFigures_->font();
    bold.setBold(true);
    progressFigures_->setFont(bold);
    progressState_ = text(progressPanel_, QString(), 120, 380, 4800, 600);
    progressState_->setObjectName(QStringLiteral("DownloadState"));
    progressPanel_->hide();
}

// Rereads the ports whenever the port panel is shown, so an adapter plugged in meanwhile appears.
// The remembered port is applied on the first showing only; doing it again would overwrite what
// the operator has chosen since. The list must be refreshed first, because restoreRememberedPort
// searches it. The event is passed on, not swallowed.
bool ImportTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == commPanel_ && event->type() == QEvent::Show) {
        refreshPorts();
        if (!portRestored_) {
            portRestored_ = true;
            restoreRememberedPort();
        }
    }
    return TabPage::eventFilter(watched, event);
}

// The settings file and the recovery file live here, whereas kept raw files go to the
// application's folder. With a database at /data/survey.db this gives /data; with no database path
// set it falls back to the application's folder. It is worked out anew on each call, so it follows
// a change of database.
QString ImportTab::databaseFolder() const {
    const QString database = context_.shared.databasePath;
    return database.isEmpty() ? context_.appFolder : QFileInfo(database).absolutePath();
}

// Replaces the entries while keeping what the operator had typed and which radio button was
// chosen.
void ImportTab::refreshPorts() {
    const QString typed = portList_->currentText();
    const bool other = portOther_->isChecked();
    // Clearing, filling and setting the text would each emit editTextChanged when the text
    // changes, and its handler would check "Other port" without the operator having touched it.
    const QSignalBlocker quiet(portList_);
    portList_->clear();
    for (const SerialPortEntry& port : availableSerialPorts()) {
        // The visible text and the device are stored apart; openChosenPort finds the entry by its
        // text and opens its device.
        portList_->addItem(portEntryText(port), port.device);
    }
    // A combo box makes the first item added to an empty list its current one. That is undone
    // here, and the typed text is then put back.
    portList_->setCurrentIndex(-1);
    portList_->setEditText(typed);
    portOther_->setChecked(other);
    if (!other) {
        // Setting the text is no choice of the operator's.
        (port2_->isChecked() ? port2_ : port1_)->setChecked(true);
    }
}

// A missing file or key reads as an empty string and means port 1, the same as "1". Any value
// other than these and "2" is taken as a device name.
void ImportTab::restoreRememberedPort() {
    const QString port =
        QSettings(QDir(databaseFolder()).filePath(kSettingsFile), QSettings::IniFormat)
            .value(kPortKey)
            .toString();
    if (port == QLatin1String("2")) {
        port2_->setChecked(true);
    } else if (port.isEmpty() || port == QLatin1String("1")) {
        port1_->setChecked(true);
    } else {
        const QSignalBlocker quiet(portList_);
        const int listed = portList_->findData(port);
        // A port that is not plugged in now is still restored, as typed text, so the operator can
        // see which one was used last.
        if (listed >= 0) {
            portList_->setCurrentIndex(listed);
        } else {
            portList_->setEditText(port);
        }
        portOther_->setChecked(true);
    }
}

// Called only after a successful open, since it asks the link what it has open; a port that failed
// to open therefore never replaces the remembered one. A positive port number is stored as that
// number, otherwise the device name is stored.
void ImportTab::rememberPort() {
    QSettings settings(QDir(databaseFolder()).filePath(kSettingsFile), QSettings::IniFormat);
    settings.setValue(
        kPortKey, link_->portNumber() > 0 ? QString::number(link_->portNumber()) : link_->device());
}

// With "Other port" unchecked, the choice is port 1 or, failing that, port 2. The result carries
// the failure for the caller to report; nothing is shown here.
PortOpen ImportTab::openChosenPort() {
    if (!portOther_->isChecked()) {
        return link_->open(port1_->isChecked() ? 1 : 2);
    }
    // A listed port by its device; anything else as typed.
    const int listed = portList_->findText(portList_->currentText());
    const QString device =
        listed >= 0 ? portList_->itemData(listed).toString() : portList_->currentText().trimmed();
    return link_->openDevice(device);
}

// Read from the finish panel's combo box by object name, so renaming that widget would silently
// turn each answer into the fallback "A". The letter is passed to keepDownload with the bytes.
QString ImportTab::trailerLetter() const {
    const auto* trailer = finish_->findChild<QComboBox*>(QStringLiteral("Trailer_code"));
    return trailer != nullptr ? trailer->currentText() : QStringLiteral("A");
}

// Settles the previous recording before anything else, because endRecording may still need
// keptName_ and keptBytes_ of that run. Only then are they cleared, so that the new download is
// not taken for one already kept.
void ImportTab::startRecording() {
    endRecording();
    recording_ = std::make_unique<DownloadRecording>();
    keptName_.clear();
    keptBytes_ = 0;
    if (const Outcome started = recording_->start(recoveryFilePath(databaseFolder()));
        !started.ok) {
        context_.messenger.show(
            {QStringLiteral("The download cannot be written to the disk as it arrives (%1). It "
                            "is still received: save it as soon as it has been processed.")
                 .arg(started.why),
             QStringLiteral("Download Not Kept"), MessageIcon::Warning, MessageButtons::Ok});
    }
    // Attached even when the file could not be started, because keepReceived and downloadUnderWay
    // go by recording_. It is attached before begin, so the receiver has it from the start of the
    // run.
    receiver_->setRecording(recording_.get());
    receiver_->begin();
    showProgress();
}

// Copies the recorded bytes into a raw data file. True means the recovery file is no longer
// needed, which includes the cases with nothing worth keeping; false is returned only when the
// copy failed. It may be called repeatedly during one run.
bool ImportTab::keepReceived() {
    if (!recording_ || recording_->bytes().isEmpty()) {
        return true;
    }
    const QByteArray& bytes = recording_->bytes();
    // The size stands for the content within a run. If 50000 bytes were kept on completion and no
    // more came, the next call stops here; had 200 more arrived, 50200 differs and the download is
    // kept again, with the earlier name handed along.
    if (bytes.size() == keptBytes_) {
        return true;
    }
    // Line noise without a survey header is no download.
    if (!receiver_->progress().headerSeen()) {
        return true;
    }
    const KeptDownload kept = keepDownload(context_.appFolder, bytes, trailerLetter(), keptName_);
    if (!kept.outcome.ok) {
        context_.messenger.show(
            {QStringLiteral("The download could not be kept as a raw data file: %1\nIt stays in "
                            "%2 until it is.")
                 .arg(kept.outcome.why, QDir::toNativeSeparators(recording_->path())),
             QStringLiteral("Download Not Kept"), MessageIcon::Warning, MessageButtons::Ok});
        return false;
    }
    // Set only after success, so a failed attempt is tried again by the next call.
    keptName_ = kept.name;
    keptBytes_ = bytes.size();
    return true;
}

// Does nothing without a recording, so callers need not check. The receiver lets go first, then
// the bytes are kept, and only after that is the recovery file given up; if keeping failed, the
// recording is finished instead of discarded and the download stays on the disk. The reset comes
// last because keepReceived reads recording_.
void ImportTab::endRecording() {
    if (!recording_) {
        return;
    }
    receiver_->setRecording(nullptr);
    if (keepReceived()) {
        recording_->discard();
    } else {
        recording_->finish();
    }
    recording_.reset();
}

void ImportTab::downloadCompleted() {
    // Kept before the display is refreshed, so that showProgress can name the file. The recording
    // stays attached, and endRecording picks up any bytes that arrive later.
    keepReceived();
    showProgress();
}

// Refreshes the progress panel in every case; only the message box is held back.
void ImportTab::warnFellQuiet() {
    showProgress();
    // Once the link is lost the operator has been told already; and one
    // warning standing is enough.
    if (!link_->isOpen() || warningShown_) {
        return;
    }
    // The flag stands for as long as the message does, so a second quiet signal arriving meanwhile
    // does not open another box on top.
    warningShown_ = true;
    const DownloadVerdict verdict = receiver_->verdict();
    context_.messenger.show(
        {QStringLiteral("The line from the sign has been quiet for %1 s, but what has arrived "
                        "(%2 bytes, %3 vehicle records) is not a download that can be "
                        "imported. Missing: %4.\n\nThe port stays open in case the sign goes "
                        "on sending; what has arrived is kept in the recovery file.")
             .arg(receiver_->quietTime() / 1000.0)
             .arg(verdict.bytes)
             .arg(verdict.records)
             .arg(verdict.missing.join(QStringLiteral("; "))),
         QStringLiteral("Download Not Complete"), MessageIcon::Warning, MessageButtons::Ok});
    warningShown_ = false;
}

// True only while something could be lost by stopping. An open port that has brought no bytes may
// be dropped without a question, and so may a complete download, because endRecording keeps it.
bool ImportTab::downloadUnderWay() const {
    return recording_ && receiver_->isReceiving() && link_->isOpen() &&
           receiver_->progress().bytes() > 0 && !receiver_->isComplete();
}

// Asks only if a download is under way; otherwise the answer is yes at once. The sentence about
// what is kept follows the same header test as keepReceived, so the two must be changed together.
// Anything but a clear Yes means go on receiving.
bool ImportTab::mayAbandonDownload() {
    if (!downloadUnderWay()) {
        return true;
    }
    const DownloadProgress& progress = receiver_->progress();
    const QString kept =
        progress.headerSeen()
            ? QStringLiteral("What has arrived so far is kept as a raw data file.")
            : QStringLiteral("What has arrived holds no survey header and is not kept.");
    const QString question =
        QStringLiteral(
            "A download from the sign is still coming in (%1 bytes, %2 vehicle records so "
            "far).\n\nStart over and abandon it? %3 Nothing more the sign sends is recorded "
            "until the port is opened again.\n\nPress No to go on receiving it.")
            .arg(progress.bytes())
            .arg(progress.records())
            .arg(kept);
    // The bytes go on arriving while the question stands.
    return context_.messenger.ask(question, QStringLiteral("Abandon The Download?"),
                                  MessageIcon::Question, MessageButtons::YesNo,
                                  MessageAnswer::No) == MessageAnswer::Yes;
}

// Rewrites both lines of the progress panel from the receiver's present state, so it can be called
// at any moment and needs no history.
void ImportTab::showProgress() {
    const DownloadProgress& progress = receiver_->progress();
    // Read once, so that the figures and the quiet time below refer to the same instant.
    const qint64 now = receiver_->now();
    progressFigures_->setText(progress.summary(now));
    const qint64 quietMs = progress.quietMs(now);
    // Whole seconds, rounded down: 12700 ms gives 12 and is shown as "12", while 3400 ms is shown
    // as "3.4".
    const qint64 quietSeconds = quietMs / 1000;
    // Tenths under ten seconds, so that a short quiet time does not read as
    // "0 s".
    const QString quietText = quietMs < 10000 ? QString::number(double(quietMs) / 1000.0, 'f', 1)
                                              : QString::number(quietSeconds);
    QString state;
    // The order of the tests matters. Complete and fallen quiet are final judgements and come
    // before the states of a running transfer; an end mark already seen comes before the quiet
    // test, so a normal pause after it is not reported as missing data.
    if (receiver_->isComplete()) {
        state = receiver_->verdict().endSeen
                    ? QStringLiteral(
                          "Download complete: the end of the survey data has come and the "
                          "line is quiet. Press \"Process The Imported Data\".")
                    : QStringLiteral(
                          "Download complete: the line has been quiet for %1 s after vehicle "
                          "records the import can read, but no end mark came from the sign. "
                          "Press \"Process The Imported Data\".")
                          .arg(quietText);
        // Empty when the copy could not be written, and then no file name is claimed.
        if (!keptName_.isEmpty()) {
            state += QStringLiteral(" Kept as %1.").arg(keptName_);
        }
    } else if (receiver_->fellQuietIncomplete()) {
        state = QStringLiteral(
                    "Not a complete download: the line has been quiet for %1 s, and what has "
                    "arrived cannot be imported. Missing: %2.")
                    .arg(quietText)
                    .arg(receiver_->verdict().missing.join(QStringLiteral("; ")));
    } else if (progress.bytes() == 0) {
        state = QStringLiteral("Waiting for the sign: press (7) on the sign's keyboard.");
    } else if (progress.endSeen()) {
        state = QStringLiteral(
            "The end of the survey data has come; waiting for the line to "
            "stay quiet.");
    } else if (quietSeconds >= 3) {
        // Reached from 3000 ms on; 2999 / 1000 is 2 in whole numbers and still reads as plain
        // receiving.
        state = QStringLiteral(
                    "Receiving: nothing has come for %1 s, and the end of the survey "
                    "data has not arrived yet.")
                    .arg(quietSeconds);
    } else {
        state = QStringLiteral("Receiving...");
    }
    progressState_->setText(state);
}

void ImportTab::savedAs(const QString& name) {
    // Saved under a name of the operator's: the generated one goes, if it
    // holds the very same download.
    if (keptName_.isEmpty() || name == keptName_ || recording_) {
        return;
    }
    const RawFileLoad kept = loadRawFile(context_.appFolder, keptName_);
    // The copy is read back and compared with the text in hand; if it cannot be loaded or differs,
    // it stays.
    if (kept.status == RawFileLoad::Status::Loaded &&
        receivedTextOf(kept.text) == context_.shared.receivedText) {
        deleteRawFile(context_.appFolder, keptName_);
    }
    // Forgotten whether or not the file was deleted, so a later save does not try to remove it
    // again.
    keptName_.clear();
}

// Looks for a recovery file left by an earlier run, keeps its bytes as a raw data file and offers
// to load them. While a recording is active the file belongs to the present run and is left alone.
void ImportTab::offerRecoveredDownload() {
    const QString path = recoveryFilePath(databaseFolder());
    if (recording_ || !QFileInfo::exists(path)) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        context_.messenger.show(
            {QStringLiteral("A download left by the last run in %1 could not be read: %2. It is "
                            "left where it is.")
                 .arg(QDir::toNativeSeparators(path), file.errorString()),
             QStringLiteral("Recovered Download"), MessageIcon::Warning, MessageButtons::Ok});
        return;
    }
    const QByteArray received = file.readAll();
    file.close();
    // An empty file holds nothing to recover, so it is removed without a message.
    if (received.isEmpty()) {
        QFile::remove(path);
        return;
    }
    if (!hasSurveyHeader(received)) {
        keepUnreadRecovery(path, received);
        return;
    }
    // Runs the whole text through a fresh counter in one piece. The time of 0 carries no meaning,
    // because only the counts and the marks found are used here.
    DownloadProgress counted;
    counted.add(received, 0);
    const KeptDownload kept = keepDownload(context_.appFolder, received, trailerLetter(), QString(),
                                           QFileInfo(path).lastModified());
    QString text = QStringLiteral(
                       "A download from the sign had not been processed and saved when the "
                       "program last ended. What had arrived (%1 bytes, %2 vehicle records) "
                       "was recovered")
                       .arg(counted.bytes())
                       .arg(counted.records());
    if (!kept.outcome.ok) {
        text += QStringLiteral(", but could not be kept as a raw data file: %1 It stays in %2.")
                    .arg(kept.outcome.why, QDir::toNativeSeparators(path));
    } else {
        text += QStringLiteral(" and is kept as the raw data file %1.").arg(kept.name);
        // Removed only once the copy exists, so at each point at least one of the two files holds
        // the download.
        QFile::remove(path);
    }
    // The program ended while it came: the end, if it is missing, never
    // came.
    const QStringList missing = judgeDownload(received, counted, false).missing;
    if (!missing.isEmpty()) {
        text += QStringLiteral("\nIt is not complete. Missing: %1.")
                    .arg(missing.join(QStringLiteral("; ")));
    }
    text += QStringLiteral("\n\nLoad it now?");
    // Asked even if the copy could not be written: loading works from the bytes in memory and
    // needs neither file.
    if (context_.messenger.ask(text, QStringLiteral("Recovered Download"), MessageIcon::Question,
                               MessageButtons::YesNo) == MessageAnswer::Yes) {
        showRecovered(received);
    }
}

void ImportTab::keepUnreadRecovery(const QString& path, const QByteArray& received) {
    // Named from when it came, not from its text: a name read from record
    // digits would pass it off as a survey.
    const KeptDownload kept = keepDownload(context_.appFolder, received, trailerLetter(), QString(),
                                           QFileInfo(path).lastModified());
    QString text = QStringLiteral(
                       "The last run left %1 bytes from the sign's port that hold no survey "
                       "header (line noise, or the end of a download that was stopped), so they "
                       "are not offered as a survey.")
                       .arg(received.size());
    if (!kept.outcome.ok) {
        text += QStringLiteral(" They could not be kept as a raw data file: %1 They stay in %2.")
                    .arg(kept.outcome.why, QDir::toNativeSeparators(path));
    } else {
        text += QStringLiteral(" They are kept as the raw data file %1.").arg(kept.name);
        // As with a real survey, the recovery file goes only after the copy has been made;
        // otherwise it stays where the message says.
        QFile::remove(path);
    }
    context_.messenger.show(
        {text, QStringLiteral("Recovered Download"), MessageIcon::Information, MessageButtons::Ok});
}

// The shared context gets two texts: receivedText stays as the bytes came, and savedAs compares
// against it, while downloadText is passed through endMarkFilter. The header is read after that
// step, from the same text that showDownload will display.
void ImportTab::showRecovered(const QByteArray& received) {
    context_.shared.receivedText = received;
    context_.shared.downloadText = received;
    // A download too short to mark is still shown; its import reports it.
    endMarkFilter(context_.shared.downloadText);
    showLoaded(readSignHeader(context_.shared.downloadText));
}

// Ends the previous run, empties the shared texts and tries the chosen port. The old recording is
// settled before the link is closed and reused. If the port does not open, the method stops after
// the message: nothing is remembered or recorded and the port panel is not hidden, so another port
// can be tried.
void ImportTab::openPort() {
    endRecording();
    link_->close();
    context_.shared.downloadText.clear();
    context_.shared.receivedText.clear();
    for (QWidget* w :
         {static_cast<QWidget*>(finish_), blockPanel_, static_cast<QWidget*>(term_), openFile_}) {
        w->hide();
    }
    const PortOpen opened = openChosenPort();
    if (!opened.ok) {
        context_.messenger.inform(portLockedMessage(opened));
        return;
    }
    // Both this and the port line below ask the link for its name, so they have to follow a
    // successful open.
    rememberPort();
    startRecording();
    portLine_->setText(portOpenLine(link_->portName()));
    processPanel_->show();
    blockPanel_->show();
    progressPanel_->show();
    commPanel_->hide();
}

void ImportTab::showReceived(int blockCount) {
    // Shown again on each report, because the panel may have been hidden in the meantime.
    blockPanel_->show();
    blockText_->setText(QString::number(blockCount));
}

void ImportTab::reportLinkLost() {
    // The port is already closed and the download text holds what came in;
    // the panels stay as they are, so a download cut short can still be
    // processed, saved and imported.
    const QString port = link_->portName();
    portLine_->setText(portLostLine(port));
    showProgress();
    // isHidden tells whether the panel was hidden by code. isVisible would also be false when
    // another tab is in front, and the message would then be chosen wrongly.
    context_.messenger.show({linkLostMessage(port, !processPanel_->isHidden()),
                             QStringLiteral("Link To The Sign Lost"), MessageIcon::Warning,
                             MessageButtons::Ok});
}

// The receiver holds the count, and the label is read back from it so the two cannot disagree.
void ImportTab::setBlockCount(int count) {
    receiver_->setBlockCount(count);
    blockText_->setText(receiver_->blockText());
}

// Turns the received bytes into a shown download. An incomplete one needs an explicit Yes first;
// on any other answer nothing has changed yet and receiving goes on.
void ImportTab::processDownload() {
    const QString warning = incompleteDownloadWarning(receiver_->verdict());
    // Enter must not process half a download.
    if (!warning.isEmpty() &&
        context_.messenger.ask(warning, QStringLiteral("Download Not Complete"),
                               MessageIcon::Warning, MessageButtons::YesNo,
                               MessageAnswer::No) != MessageAnswer::Yes) {
        return;
    }
    // Set only after the question and restored before a message, so the operator never faces a
    // dialog with the busy pointer.
    BusyPointer busy;
    const std::optional<SignHeader> header = receiver_->process();
    endRecording();
    setBlockCount(0);
    blockPanel_->hide();
    // Takes the place the block panel has just left. It appears before the header is checked, so
    // the raw data can be saved even if it cannot be imported.
    saveLog_->show();
    // Without a header the finish panel is not filled and the process panel stays up, leaving
    // saving or a reset to the operator.
    if (!header) {
        busy.restore();
        context_.messenger.inform(kCorruptDownloadMessage);
        return;
    }
    showDownload(*header);
    busy.restore();
    processPanel_->hide();
    progressPanel_->hide();
}

// The common last step for serial, loaded and recovered downloads. The text comes from the shared
// context and only the header is passed in, so a caller must have set downloadText to match it.
void ImportTab::showDownload(const SignHeader& header) {
    term_->setPlainText(terminalText(context_.shared.downloadText));
    term_->show();
    finish_->show();
    finish_->showModifyButton(true);
    finish_->fillFromHeader(header);
}

// Returns the tab to the port choice. A full reset differs only in showing the open-file panel
// again; otherwise that panel is left as it is.
void ImportTab::startOver(bool fullReset) {
    processPanel_->hide();
    progressPanel_->hide();
    commPanel_->show();
    setBlockCount(0);
    for (QWidget* w : {blockPanel_, static_cast<QWidget*>(finish_), static_cast<QWidget*>(term_),
                       static_cast<QWidget*>(saveLog_)}) {
        w->hide();
    }
    if (fullReset) {
        openFile_->show();
    }
    finish_->showModifyButton(false);
    // A correction left open would cover the port panel and could write
    // into the next download's header.
    modify_->hide();

    // The line is kept open, so a lost cable is still noticed, but nothing
    // it brings is taken until the operator opens the port for the next
    // download: the rest of an abandoned one must not pass for a download.
    receiver_->stop();
    // Comes after the receiver has stopped, so the recording is complete when it is kept or
    // discarded.
    endRecording();
    const PortOpen opened = link_->reopen();
    if (opened.ok) {
        portLine_->setText(portOpenLine(link_->portName()));
    } else {
        // A port that cannot be reopened is reported but does not stop the reset; the fields below
        // are cleared either way.
        context_.messenger.inform(portLockedMessage(opened));
    }

    term_->clear();
    finish_->clearDownloadFields();
}

void ImportTab::openRawFiles(RawFileDialog::Mode mode) {
    // The dialog is made on first use and then reused for both modes. Connecting inside this
    // branch matters: done on each call, one load would run showLoaded several times.
    if (!rawFiles_) {
        rawFiles_ = std::make_unique<RawFileDialog>(context_.shared, context_.messenger,
                                                    context_.appFolder, window());
        connect(rawFiles_.get(), &RawFileDialog::downloadLoaded, this, &ImportTab::showLoaded);
        connect(rawFiles_.get(), &RawFileDialog::downloadSaved, this, &ImportTab::savedAs);
    }
    rawFiles_->openFor(mode);
}

QStringList ImportTab::recentDownloads() const {
    return RecentDownloads(QDir(databaseFolder()).filePath(kSettingsFile)).paths();
}

void ImportTab::fillRecentMenu() {
    recentMenu_->clear();
    const QStringList paths = recentDownloads();
    if (paths.isEmpty()) {
        // A disabled entry tells the operator the list is empty, instead of a menu that opens with
        // nothing in it.
        recentMenu_->addAction(QStringLiteral("No recent downloads"))->setEnabled(false);
        return;
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QFileInfo file(paths[i]);
        QString entry = QStringLiteral("%1  (%2)")
                            .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
        // A single & in a menu text marks a shortcut key and would vanish from a folder name such
        // as A&B. The doubling must come before the numbered prefix is added, whose own & is meant
        // as a shortcut: the first entry starts with "&1 ".
        entry.replace(u'&', QStringLiteral("&&"));
        QAction* action = recentMenu_->addAction(QStringLiteral("&%1 ").arg(i + 1) + entry);
        action->setData(paths[i]);
        // Copied for the handler, which runs later, when the list it came from no longer exists.
        const QString path = paths[i];
        // Once the menu has closed, so that a message stands over the window.
        connect(action, &QAction::triggered, this, [this, path] {
            QMetaObject::invokeMethod(
                this, [this, path] { openDownloadFile(path); }, Qt::QueuedConnection);
        });
    }
}

// Uses the context's chooser if there is one and the desktop's otherwise. An empty path means
// nothing was chosen, and the tab stays as it was.
void ImportTab::chooseDownloadFile() {
    DesktopFileChooser desktop;
    FileChooser& files = context_.files != nullptr ? *context_.files : desktop;
    RecentDownloads recent(QDir(databaseFolder()).filePath(kSettingsFile));
    const QString path = files.chooseFileToOpen(
        {QStringLiteral("Open Download"),
         recent.lastFolder(),
         {QStringLiteral("Survey downloads (*.svy)"), QStringLiteral("All files (*)")}});
    if (path.isEmpty()) {
        return;
    }
    // Stored before the file is read, so the next dialog opens in this folder even if the file
    // turns out to be unreadable.
    recent.setLastFolder(QFileInfo(path).absolutePath());
    openDownloadFile(path);
}

// Reads the file first and changes the tab only after that has worked and the operator has agreed
// to drop any running download. False means that nothing was opened.
bool ImportTab::openDownloadFile(const QString& path) {
    const QString file = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    RecentDownloads recent(QDir(databaseFolder()).filePath(kSettingsFile));
    BusyPointer busy;
    // Nothing shown is dropped until the file is in hand and reads as a
    // download.
    RawFileLoad loaded = readDownloadFile(file);
    busy.restore();
    if (loaded.status != RawFileLoad::Status::Loaded) {
        // Only a file that is gone leaves the recent list; one that exists but cannot be read as a
        // download keeps its entry.
        if (loaded.status == RawFileLoad::Status::Missing) {
            recent.remove(file);
        }
        context_.messenger.show(
            {loaded.problem + QStringLiteral("\n\nNothing was opened: the import tab "
                                             "shows what it showed before."),
             QStringLiteral("Open Download"), MessageIcon::Warning, MessageButtons::Ok});
        return false;
    }
    // Asked after the file has been read, so the operator is not made to give up a transfer for a
    // file that would not open.
    if (!mayAbandonDownload()) {
        return false;
    }
    // Left as a load from the port choice leaves the tab, whatever step it
    // was at: a correction left open could write into this download's header.
    processPanel_->hide();
    modify_->hide();
    openFile_->show();
    // The process panel must be hidden by now, because showLoaded decides from it whether the
    // progress panel is shown. The shared texts are replaced before the old recording ends, which
    // costs nothing: keepReceived works from the recording's own bytes.
    showLoaded(takeLoadedDownload(context_.shared, std::move(loaded.text)));
    recent.add(file);
    recent.setLastFolder(QFileInfo(file).absolutePath());
    return true;
}

// Expects the shared texts to be in place already. It closes the port and settles any recording,
// so a loaded file and a running transfer never write to the same display.
void ImportTab::showLoaded(const SignHeader& header) {
    commPanel_->hide();
    blockPanel_->hide();
    link_->close();
    endRecording();
    // Follows the process panel, since the progress figures belong to a serial run; isHidden gives
    // the right answer even when this tab is not in front.
    progressPanel_->setVisible(!processPanel_->isHidden());
    showDownload(header);
    saveLog_->show();
}

}  // namespace vimbel
