/*
 * Builds the import page and switches its panels between choosing a port, receiving a download and
 * showing the result beside the import form. Data from the sign comes through the serial link to
 * the receiver, which signals a block count on the way and gives a header when the operator asks
 * for processing. A raw file read by the dialog joins the same path at the display step. Both
 * routes end with the download text held in the window context. Panels overlap in the left column,
 * so a change of state must hide the old ones as well as show the new.
 */
#include "import_tab.h"

#include "busy_pointer.h"
#include "download_receiver.h"
#include "finish_panel.h"
#include "modify_frame.h"
#include "twips.h"
#include "wrap_button.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vimbel {

namespace {

const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

// The left column holds the port, process and block panels (and the header
// correction over them), the terminal box sits at its foot; the finish panel
// takes the right column, the reset button the right edge.
constexpr int kLeft = 120;
// In twips, 1440 to the inch. The column runs from 120 to 5160, which leaves a gap of 120 before
// the finish panel at 5280.
constexpr int kColumnWidth = 5040;
constexpr int kPanelTop = 720;

// Panels made here differ only in top and height. The parent owns the frame, so the pointers kept
// by the tab are not deleted by hand.
QFrame* frame(QWidget* parent, const QString& name, int top, int height) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Box | QFrame::Raised);
    placeTwips(panel, kLeft, top, kColumnWidth, height);
    return panel;
}

// Nothing here fits the label to its words: a longer text needs a larger height from the caller.
QLabel* text(QWidget* parent, const QString& words, int left, int top, int width, int height) {
    auto* label = new QLabel(words, parent);
    label->setWordWrap(true);
    placeTwips(label, left, top, width, height);
    return label;
}

// The palette is copied, changed and set back, since palette() gives read-only access. Without a
// colour group, setColor() changes the active, inactive and disabled colours alike.
void colour(QWidget* widget, QPalette::ColorRole role, const QColor& c) {
    QPalette palette = widget->palette();
    palette.setColor(role, c);
    widget->setPalette(palette);
}

// Returns the concrete button type, so the caller can connect its signals without a cast. Button
// needs a constructor that takes a caption and a parent.
template <typename Button>
Button* button(QWidget* parent, const QString& name, const QString& caption, int left, int top,
               int width, int height) {
    auto* b = new Button(caption, parent);
    b->setObjectName(name);
    placeTwips(b, left, top, width, height);
    return b;
}

}  // namespace

// A download of up to twice kTerminalPart is shown whole; a longer one keeps its two ends, which
// therefore cannot overlap. If kTerminalPart were 4, the 12 bytes "ab\ncdefgh\nij" would give the
// head "ab\n", the tail "ij" and a note of 7 bytes left out.
QString terminalText(QByteArrayView download) {
    if (download.size() <= 2 * kTerminalPart) {
        return QString::fromLatin1(download);
    }
    // Cut at line ends where there are any, so no record is shown in halves.
    QByteArrayView head = download.first(kTerminalPart);
    if (const qsizetype lineEnd = head.lastIndexOf('\n'); lineEnd >= 0) {
        head = head.first(lineEnd + 1);
    }
    QByteArrayView tail = download.last(kTerminalPart);
    // A line end on the very last byte is no place to cut: the tail would be empty. Such a tail is
    // kept whole, as is one without a line end.
    if (const qsizetype lineEnd = tail.indexOf('\n'); lineEnd >= 0 && lineEnd + 1 < tail.size()) {
        tail = tail.sliced(lineEnd + 1);
    }
    // Counted after both cuts, so the part lines dropped at the line ends are included.
    const qsizetype hidden = download.size() - head.size() - tail.size();
    QString shown = QString::fromLatin1(head);
    // A head without a line end was not cut, and the note still has to start on its own line.
    if (!shown.endsWith(u'\n')) {
        shown += u'\n';
    }
    shown += QStringLiteral(
                 "[... %1 bytes of the download are not shown here; the whole "
                 "download is kept and imported ...]\n")
                 .arg(hidden);
    return shown + QString::fromLatin1(tail);
}

// The receiver is built on *link_, so the link has to be initialised first; C++ follows the order
// of declaration in the class for this, not the order of this list.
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
    // The version is joined to the text at compile time, so VIMBEL_VERSION must be a string
    // literal.
    auto* revision = new QLabel(QStringLiteral(" Rev " VIMBEL_VERSION), panel());
    revision->setObjectName(QStringLiteral("Label39"));
    revision->move(twipsToPixels(kLeft), twipsToPixels(420));

    buildPortPanel();
    buildOpenFilePanel();
    buildProcessPanel();
    buildBlockPanel();

    // Never shown together with the block panel, so they share a place.
    saveLog_ = button<QPushButton>(panel(), QStringLiteral("SaveLog2"),
                                   QStringLiteral("Save this raw data file as..."), kLeft, 4680,
                                   2880, 375);
    saveLog_->hide();

    term_ = new QPlainTextEdit(panel());
    term_->setObjectName(QStringLiteral("txtTerm"));
    term_->setReadOnly(true);
    term_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    placeTwips(term_, kLeft, 5160, kColumnWidth, 2160);
    term_->hide();

    auto* reset = button<WrapButton>(panel(), QStringLiteral("Command1"),
                                     QStringLiteral("R E S E T"), 10350, 360, 240, 6960);
    reset_ = reset;

    finish_->move(twipsToPixels(5280), twipsToPixels(360));
    finish_->hide();
    modify_->move(twipsToPixels(kLeft), twipsToPixels(kPanelTop));
    // The correction frame was created before the panels it shares the column with, and later
    // siblings are stacked on top, so it has to be raised to cover them.
    modify_->raise();

    connect(receiver_, &DownloadReceiver::received, this, &ImportTab::showReceived);
    connect(receiver_, &DownloadReceiver::linkLost, this, &ImportTab::reportLinkLost);
    connect(saveLog_, &QPushButton::clicked, this,
            [this] { openRawFiles(LoadDataFile::Mode::Save); });
    connect(reset, &QPushButton::clicked, this, [this] { startOver(true); });
    connect(finish_, &FinishPanel::downloadAnotherRequested, this, [this] { startOver(false); });
    // A correction goes round through the tab: the finish panel asks for it, the frame collects
    // it, and the changes come back to the finish panel.
    connect(finish_, &FinishPanel::modifyRequested, modify_, &ModifyFrame::begin);
    connect(modify_, &ModifyFrame::changesApplied, finish_, &FinishPanel::applyCorrections);
}

// Keep the definition in this file: destroying rawFiles_ needs the complete dialog type wherever
// the destructor is compiled.
ImportTab::~ImportTab() = default;

void ImportTab::buildPortPanel() {
    commPanel_ = frame(panel(), QStringLiteral("CommPanel"), kPanelTop, 2040);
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
    // No pointer is kept to this button. The two radio buttons share a parent and so exclude each
    // other, and the first starts checked, so "not port 1" means port 2.
    button<QRadioButton>(commPanel_, QStringLiteral("CommPort2"), QStringLiteral("Comm port #2"),
                         480, 1500, 2400, 300);
    port1_->setChecked(true);
    auto* ok = button<QPushButton>(commPanel_, QStringLiteral("CommOK"), QStringLiteral("OK"), 3480,
                                   1260, 1200, 420);
    connect(ok, &QPushButton::clicked, this, &ImportTab::openPort);
}

void ImportTab::buildOpenFilePanel() {
    // In the left column, below the port panel: a load leaves it shown beside
    // the finish panel, where it must stay reachable.
    openFile_ = frame(panel(), QStringLiteral("OpenFile"), 2880, 1200);
    text(openFile_, QStringLiteral("Open Saved Radar Download File and Re-Process To Database"),
         120, 120, 4800, 480);
    auto* load = button<QPushButton>(openFile_, QStringLiteral("LoadLog"),
                                     QStringLiteral("Load Radar Log File"), 1320, 660, 2400, 420);
    connect(load, &QPushButton::clicked, this, [this] { openRawFiles(LoadDataFile::Mode::Load); });
}

void ImportTab::buildProcessPanel() {
    processPanel_ = frame(panel(), QStringLiteral("ProcessPanel"), kPanelTop, 3900);
    QLabel* banner = text(processPanel_,
                          QStringLiteral("             DO NOT PRESS ANY BUTTONS           until "
                                         "your data has finished downloading!"),
                          60, 60, 4920, 480);
    banner->setAlignment(Qt::AlignCenter);
    // Without this the label would leave its background to the parent and the red would not
    // appear.
    banner->setAutoFillBackground(true);
    colour(banner, QPalette::Window, kRed);
    colour(banner, QPalette::WindowText, kYellow);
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

    // The caption is only a filler: openPort() writes the real line before it shows the panel.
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
    // Starts with the receiver's own text for its count, the same source setBlockCount() uses.
    blockText_ = text(blockPanel_, receiver_->blockText(), 3840, 120, 1080, 420);
    blockText_->setObjectName(QStringLiteral("BlockText"));
    QFont counter = blockText_->font();
    counter.setPointSizeF(13.5);
    blockText_->setFont(counter);
    colour(blockText_, QPalette::WindowText, kRed);
    blockPanel_->hide();
}

// Drops the previous download, then tries the chosen port. The texts are emptied before the
// attempt, so they are gone even when the port cannot be opened; in that case the port panel stays
// up for another choice.
void ImportTab::openPort() {
    link_->close();
    context_.shared.downloadText.clear();
    context_.shared.receivedText.clear();
    // The process panel reaches down to 4620 and would overlap the open-file panel at 2880. The
    // casts give the braced list the single element type it needs.
    for (QWidget* w :
         {static_cast<QWidget*>(finish_), blockPanel_, static_cast<QWidget*>(term_), openFile_}) {
        w->hide();
    }
    const int number = port1_->isChecked() ? 1 : 2;
    if (!link_->open(number).ok) {
        context_.messenger.inform(kPortLockedMessage);
        return;
    }
    portLine_->setText(portOpenLine(number));
    processPanel_->show();
    blockPanel_->show();
    commPanel_->hide();
}

// Shows the panel as well as the number, because startOver() hides it while leaving the port open,
// and the next download may then begin without openPort().
void ImportTab::showReceived(int blockCount) {
    blockPanel_->show();
    blockText_->setText(QString::number(blockCount));
}

void ImportTab::reportLinkLost() {
    // The port is already closed and the download text holds what came in;
    // the panels stay as they are, so a download cut short can still be
    // processed, saved and imported.
    const int number = link_->portNumber();
    portLine_->setText(portLostLine(number));
    // isHidden() tells whether the panel itself was hidden. isVisible() would also be false when
    // merely another tab is in front, and the message would then take the wrong form.
    context_.messenger.show({linkLostMessage(number, !processPanel_->isHidden()),
                             QStringLiteral("Link To The Sign Lost"), MessageIcon::Warning,
                             MessageButtons::Ok});
}

// The receiver holds the count; the label is refreshed from it so the two agree.
void ImportTab::setBlockCount(int count) {
    receiver_->setBlockCount(count);
    blockText_->setText(receiver_->blockText());
}

// Turns the received data into a header and shows the result. The block panel goes first, since
// the save button takes its place and its foot, at 5340, would cover the top of the terminal box
// at 5160. Without a header the process panel stays, so processing can be tried again, and the raw
// data can still be saved.
void ImportTab::processDownload() {
    BusyPointer busy;
    const std::optional<SignHeader> header = receiver_->process();
    setBlockCount(0);
    blockPanel_->hide();
    saveLog_->show();
    if (!header) {
        // The pointer is restored before the message, which waits for the operator.
        busy.restore();
        context_.messenger.inform(kCorruptDownloadMessage);
        return;
    }
    showDownload(*header);
    busy.restore();
    processPanel_->hide();
}

// The common end of a processed download and a loaded file. It reads the text from the shared
// values, so these must be filled before the call.
void ImportTab::showDownload(const SignHeader& header) {
    term_->setPlainText(terminalText(context_.shared.downloadText));
    term_->show();
    finish_->show();
    finish_->showModifyButton(true);
    finish_->fillFromHeader(header);
}

// Returns to the port panel. With fullReset the open-file panel comes back too; after "download
// another" it stays as it was, which is hidden if openPort() had hidden it.
void ImportTab::startOver(bool fullReset) {
    processPanel_->hide();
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

    // The line is kept open so the next download can start from the sign.
    if (link_->open(link_->portNumber()).ok) {
        portLine_->setText(portOpenLine(link_->portNumber()));
    } else {
        context_.messenger.inform(kPortLockedMessage);
    }

    term_->clear();
    finish_->clearDownloadFields();
}

// The dialog is made on first use and then kept, so its signal is connected once and a load is not
// shown twice. By then the tab sits in its main window, and window() returns the one to disable.
void ImportTab::openRawFiles(LoadDataFile::Mode mode) {
    if (!rawFiles_) {
        rawFiles_ = std::make_unique<LoadDataFile>(context_.shared, context_.messenger,
                                                   context_.appFolder, window());
        connect(rawFiles_.get(), &LoadDataFile::downloadLoaded, this, &ImportTab::showLoaded);
    }
    rawFiles_->openFor(mode);
}

// The process panel needs no hiding: the load button sits on the open-file panel, which openPort()
// hides before it shows the process panel.
void ImportTab::showLoaded(const SignHeader& header) {
    commPanel_->hide();
    blockPanel_->hide();
    link_->close();
    showDownload(header);
    saveLog_->show();
}

}  // namespace vimbel
