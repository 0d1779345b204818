/*
 * Shows the header of a radar download beside the fields the operator fills in, and stores both as
 * one survey. fillFromHeader() sets the header values, applyCorrections() may overwrite them, and
 * inputs() reads the widgets back, so the widgets themselves hold what is imported.
 * processToDatabase() takes one such reading, checks it, runs the import behind a progress box and
 * then links the stored survey to the chosen site. The batch number is made from the header's
 * batch date and the trailer letter, so that date is kept in a hidden label for when the letter
 * changes. The site list is read from the database again as the operator turns to it.
 */
#include "ui/finish_panel.h"

#include "ui/wrap_button.h"

#include "sites/sites.h"
#include "stats/survey_import.h"
#include "store/table_cursor.h"
#include "ui/binding.h"
#include "ui/site_choices.h"
#include "ui/sites_window.h"
#include "ui/text_limit_guard.h"
#include "window_base/keyboard.h"
#include "window_base/panel_colours.h"
#include "window_base/progress_box.h"
#include "window_base/twips.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <utility>

namespace vimbel {

namespace {

// The fields the operator must fill in before an import.
const QColor kMustFill(255, 224, 192);

// All in twips. Captions end at 120 + 1900 = 2020, 80 short of the fields, and rows 300 high at a
// step of 330 leave 30 between them.
constexpr int kLabelLeft = 120;
constexpr int kLabelWidth = 1900;
constexpr int kFieldLeft = 2100;
constexpr int kFieldWidth = 2700;
constexpr int kRowHeight = 300;
constexpr int kRowStep = 330;

// The colour is only a hint and stays when the box is filled; whether the fields will do is
// decided by checkOperatorFields() when the survey is processed.
void colourAsMustFill(QWidget* widget) {
    setInputColours(widget, kMustFill, InputFace::Colour);
    widget->setAutoFillBackground(true);
}

QLabel* caption(QWidget* parent, const QString& text, int top) {
    auto* label = new QLabel(text, parent);
    placeTwips(label, kLabelLeft, top, kLabelWidth, kRowHeight);
    return label;
}

// A value the panel shows but the operator does not type.
QLabel* display(QWidget* parent, const QString& name, int top, int width = kFieldWidth) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setPanelColours(label, Qt::white);
    placeTwips(label, kFieldLeft, top, width, kRowHeight);
    return label;
}

// With typing off, the box can hold only one of its entries. Adding entries to an empty box
// selects the first, so a caller that wants none chosen sets the index to -1 afterwards.
QComboBox* list(QWidget* parent, const QString& name, const QStringList& entries, bool typing,
                int top) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(typing);
    if (typing) {
        // The entries are offered in the list only: an inline completion
        // would turn a typed "South" into "South East", and its matching
        // would replace "south" by "South" when the box is left.
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
    }
    combo->addItems(entries);
    placeTwips(combo, kFieldLeft, top, kFieldWidth, kRowHeight);
    return combo;
}

}  // namespace

FinishPanel::FinishPanel(WindowContext& context, TableCursor* radar, QWidget* parent)
    : QFrame(parent), context_(context) {
    setObjectName(QStringLiteral("FinishPanel"));
    setFrameStyle(QFrame::Box | QFrame::Raised);

    auto* topLine = new QLabel(
        QStringLiteral("Colored fields must be filled in before field data can be imported."),
        this);
    topLine->setObjectName(QStringLiteral("Label30"));
    topLine->setWordWrap(true);
    placeTwips(topLine, kLabelLeft, 60, 4700, 420);

    int top = 540;
    // Gives the present row and moves top on: with top at 540 the first call returns 540 and
    // leaves 870. A caption belonging to the same row must therefore be made before next() is
    // called.
    auto next = [&top] { return std::exchange(top, top + kRowStep); };
    caption(this, QStringLiteral("Survey Start Date"), top);
    batchDate_ = display(this, QStringLiteral("Input_Batch_Date"), next());
    caption(this, QStringLiteral("Survey Start Time"), top);
    startTime_ = display(this, QStringLiteral("Input_Start_Time"), next());
    QLabel* modeCaption = caption(this, QStringLiteral("Radar Mode Setting"), top);
    radarMode_ = list(this, QStringLiteral("Combo1"),
                      {QStringLiteral("MPH"), QStringLiteral("KPH")}, false, next());
    nameByCaption(modeCaption, radarMode_);
    colourAsMustFill(radarMode_);
    QLabel* trailerCaption = caption(this, QStringLiteral("Trailer ID"), top);
    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c) {
        letters << QString(QLatin1Char(c));
    }
    trailer_ = list(this, QStringLiteral("Trailer_code"), letters, false, next());
    nameByCaption(trailerCaption, trailer_);
    caption(this, QStringLiteral("Batch Number"), top);
    batchNumber_ = display(this, QStringLiteral("Input_Batch_Number"), next());
    caption(this, QStringLiteral("Location Code"), top);
    locationCode_ = display(this, QStringLiteral("Input_Location_Code"), next());
    QLabel* locationCaption = caption(this, QStringLiteral("Survey Location"), top);
    location_ = new QLineEdit(this);
    location_->setObjectName(QStringLiteral("Input_Location"));
    placeTwips(location_, kFieldLeft, next(), kFieldWidth, kRowHeight);
    nameByCaption(locationCaption, location_);
    colourAsMustFill(location_);
    // Beneath the location it fills: the site the survey is taken at.
    QLabel* siteCaption = caption(this, QStringLiteral("S&ite"), top);
    site_ = list(this, QStringLiteral("Input_Site"), {}, false, next());
    nameByCaption(siteCaption, site_);
    // The empty entry at index 0 stands for "no site". clearDownloadFields() and listSites() both
    // count on it being there.
    site_->addItem(QString());
    // The filter sees a key focus or mouse press before the list does, so the sites are read
    // before the list opens.
    site_->installEventFilter(this);
    QLabel* directionCaption = caption(this, QStringLiteral("Direction of Travel"), top);
    direction_ = list(this, QStringLiteral("Input_Direction"), directionChoices(), true, next());
    nameByCaption(directionCaption, direction_);
    // Without this the first direction would stand in the box as if the operator had chosen it.
    // The zone is treated alike.
    direction_->setCurrentIndex(-1);
    colourAsMustFill(direction_);
    QLabel* zoneCaption = caption(this, QStringLiteral("Zone"), top);
    zone_ = list(this, QStringLiteral("Input_Zone"), zoneChoices(), true, next());
    nameByCaption(zoneCaption, zone_);
    zone_->setCurrentIndex(-1);
    colourAsMustFill(zone_);

    auto* settings = new QGroupBox(QStringLiteral("Radar/Sign Settings"), this);
    settings->setObjectName(QStringLiteral("Frame3"));
    placeTwips(settings, 60, top, 4860, 5 * kRowStep + 360);
    // From here top counts inside the group box, from 300 to leave room for its title. The place
    // in the panel is kept for going on below the box.
    const int groupTop = top;
    top = 300;
    QLabel* rowCaption = nullptr;
    // Leaves the caption it makes in rowCaption, for the posted speed box to be named by, and
    // returns the top of the row.
    auto row = [&](const QString& text) {
        rowCaption = new QLabel(text, settings);
        // The group itself stands 60 from the panel's edge, so everything in it is set 60 less: 60
        // + (120 - 60) = 120, in line with the captions above.
        placeTwips(rowCaption, kLabelLeft - 60, top, kLabelWidth, kRowHeight);
        return next();
    };
    auto showIn = [settings](const QString& name, int rowTop) {
        QLabel* label = display(settings, name, rowTop, 900);
        // display() puts the label at the panel's field column; only the left edge is shifted for
        // the group, and the height already set in pixels is kept.
        label->move(twipsToPixels(kFieldLeft - 60), label->y());
        return label;
    };
    const int postedTop = row(QStringLiteral("Posted Speed Limit"));
    postedSpeed_ = new QLineEdit(settings);
    postedSpeed_->setObjectName(QStringLiteral("Input_Posted_Speed"));
    placeTwips(postedSpeed_, kFieldLeft - 60, postedTop, 900, kRowHeight);
    nameByCaption(rowCaption, postedSpeed_);
    minSpeed_ = showIn(QStringLiteral("Input_Min_Speed"), row(QStringLiteral("Minimum Radar Set")));
    maxSpeed_ = showIn(QStringLiteral("Input_Max_Speed"), row(QStringLiteral("Maximum Radar Set")));
    cutoff_ = showIn(QStringLiteral("Input_Cutoff_Set"), row(QStringLiteral("High Speed Cut Off")));
    alarm_ = showIn(QStringLiteral("Input_Alarm_Set"), row(QStringLiteral("High Speed Alarm")));
    // The group is 5 * 330 + 360 = 2010 high, so adding 480 instead of 360 leaves 120 beneath it.
    top = groupTop + 5 * kRowStep + 480;

    // Never shown: it keeps the header's batch date, from which chooseTrailer() makes the batch
    // number. The label named batchDate_ shows the start date instead.
    hiddenBatchDate_ = new QLabel(this);
    hiddenBatchDate_->setObjectName(QStringLiteral("Label38"));
    hiddenBatchDate_->hide();

    auto* process =
        new QPushButton(QStringLiteral("&Process This Radar Data to The Database>>"), this);
    process->setObjectName(QStringLiteral("Process"));
    process->setAccessibleName(QStringLiteral("Process This Radar Data to The Database"));
    placeTwips(process, kLabelLeft, top, 4740, 420);
    top += 540;
    auto* another = new WrapButton(QStringLiteral("<< &Download Another File"), this);
    another->setObjectName(QStringLiteral("DownloadAnother"));
    another->setAccessibleName(QStringLiteral("Download Another File"));
    placeTwips(another, kLabelLeft, top, 2250, 420);
    // The marker is drawn first, so the button stands inside it.
    marker_ = new QFrame(this);
    marker_->setObjectName(QStringLiteral("Shape7"));
    marker_->setStyleSheet(QStringLiteral("#Shape7 { border: 3px solid rgb(255, 0, 0); }"));
    // Stands out 75 beyond the button on each side: 2460 to 4920 around 2535 to 4845, and 420 + 2
    // * 75 = 570 high.
    placeTwips(marker_, 2460, top - 75, 2460, 570);
    modify_ = new WrapButton(QStringLiteral("&Modify The Header Information"), this);
    modify_->setObjectName(QStringLiteral("Modify"));
    placeTwips(modify_, 2535, top, 2310, 420);
    showModifyButton(false);
    resize(twipsSize(5040, top + 540));
    // Top to bottom; the two buttons of the last row left to right.
    setTabChain({radarMode_, trailer_, location_, site_, direction_, zone_, postedSpeed_, process, another,
                 modify_});

    bindComboBox(radarMode_, radar, QStringLiteral("Radar_Mode"), context_.messenger);
    guardLength(location_, kLocationLimit, context_.messenger);
    guardLength(direction_, kDirectionLimit, context_.messenger);
    guardLength(zone_, kZoneLimit, context_.messenger);
    guardLength(postedSpeed_, kPostedSpeedLimit, context_.messenger);
    // activated is sent when the operator picks an entry, not when code sets the index. So
    // listSites() and clearDownloadFields() can change the site list without chooseSite() touching
    // the location.
    connect(trailer_, &QComboBox::activated, this, &FinishPanel::chooseTrailer);
    connect(site_, &QComboBox::activated, this, &FinishPanel::chooseSite);
    connect(process, &QPushButton::clicked, this, &FinishPanel::processToDatabase);
    connect(another, &QPushButton::clicked, this, &FinishPanel::downloadAnotherRequested);
    connect(modify_, &QPushButton::clicked, this, &FinishPanel::modifyRequested);
}

// Replaces corrections made earlier, but leaves the location, site, direction, zone and radar mode
// alone. The batch number takes the trailer letter chosen at this moment; a later letter goes
// through chooseTrailer().
void FinishPanel::fillFromHeader(const SignHeader& header) {
    hiddenBatchDate_->setText(header.batchDate());
    batchNumber_->setText(batchNumber(header.batchDate(), trailer_->currentText()));
    locationCode_->setText(header.locationCode);
    batchDate_->setText(header.startDate());
    startTime_->setText(header.startTime());
    postedSpeed_->setText(header.postedSpeed);
    cutoff_->setText(header.cutoff);
    alarm_->setText(header.alarm);
    minSpeed_->setText(kMinimumRadarSet);
    maxSpeed_->setText(kMaximumRadarSet);
}

void FinishPanel::showModifyButton(bool shown) {
    marker_->setVisible(shown);
    modify_->setVisible(shown);
}

// Boxes are matched to fields by position, so the order of the array must stay that of the
// caller's list. A list {"", "08:00"} changes the start time alone. Since an empty box means
// "leave as it is", a correction cannot empty a value.
void FinishPanel::applyCorrections(const QStringList& boxes) {
    const std::array<QWidget*, 7> fields = {batchDate_,   startTime_, batchNumber_, locationCode_,
                                            postedSpeed_, cutoff_,    alarm_};
    for (int i = 0; i < int(fields.size()) && i < boxes.size(); ++i) {
        if (boxes[i].isEmpty()) {
            continue;
        }
        // The posted speed is a line edit and the other six are labels, with no common setText()
        // to call through QWidget.
        if (auto* label = qobject_cast<QLabel*>(fields[i])) {
            label->setText(boxes[i]);
        } else if (auto* edit = qobject_cast<QLineEdit*>(fields[i])) {
            edit->setText(boxes[i]);
        }
    }
}

void FinishPanel::clearDownloadFields() {
    for (QLabel* label : {batchDate_, startTime_, batchNumber_, locationCode_, cutoff_, alarm_}) {
        label->clear();
    }
    location_->clear();
    postedSpeed_->clear();
    // The next survey is most often taken at another site.
    site_->setCurrentIndex(0);
    // Forgotten along with the text it describes; otherwise the same words typed for the next
    // survey would pass for a site's and be replaced.
    locationFromSite_.clear();
}

void FinishPanel::listSites() {
    // Taken before clear(), which empties the box and the choice with it.
    const QString chosen = chosenSite();
    std::vector<Site> sites;
    try {
        sites = readSites(Database::open(context_.shared.databasePath));
    } catch (const StoreError&) {
        // The import that follows tells the operator when the database fails.
    }
    site_->clear();
    site_->addItem(QString());
    for (const Site& site : sites) {
        site_->addItem(site.name);
    }
    // findText() gives -1 for a site that is no longer there, and max() turns that into 0, the
    // empty entry.
    site_->setCurrentIndex(std::max(0, site_->findText(chosen, Qt::MatchExactly)));
}

// The event is only watched: it is passed on to the base class, so the list still takes the focus
// and opens as usual.
bool FinishPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == site_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)) {
        listSites();
    }
    return QFrame::eventFilter(watched, event);
}

QString FinishPanel::chosenSite() const {
    return site_->currentText();
}

// Fills the location only while it is empty or still holds what the last site put there. Choosing
// one site and then another replaces the text; once the operator has changed a single character it
// differs from locationFromSite_ and is left alone. Choosing the empty entry changes nothing.
void FinishPanel::chooseSite() {
    const QString name = chosenSite();
    if (name.isEmpty()) {
        return;
    }
    const QString typed = location_->text();
    if (!typed.isEmpty() && typed != locationFromSite_) {
        return;
    }
    std::optional<Site> site;
    try {
        site = readSite(Database::open(context_.shared.databasePath), name);
    } catch (const StoreError&) {
        // Filling the location is only a help, so on a failure the box simply stays as it is.
        return;
    }
    // Empty when the name is not found, for instance because the site was removed after the list
    // was read; the location then stays.
    if (site) {
        locationFromSite_ = siteLocationText(*site);
        location_->setText(locationFromSite_);
    }
}

void FinishPanel::chooseTrailer() {
    // The letter always goes onto the header's batch date, replacing a
    // batch number typed in the header correction.
    batchNumber_->setText(batchNumber(hiddenBatchDate_->text(), trailer_->currentText()));
}

// Only reads, without checking. The trailer letter comes in through the batch number alone, and
// the site is not part of the import: processToDatabase() gets it from chosenSite().
ImportInputs FinishPanel::inputs() const {
    ImportInputs in;
    in.batchNumber = batchNumber_->text();
    in.locationCode = locationCode_->text();
    in.location = location_->text();
    in.batchDate = batchDate_->text();
    in.startTime = startTime_->text();
    in.postedSpeed = postedSpeed_->text();
    in.cutoff = cutoff_->text();
    in.alarm = alarm_->text();
    in.radarMode = radarMode_->currentText();
    in.direction = direction_->currentText();
    in.zone = zone_->currentText();
    return in;
}

void FinishPanel::processToDatabase() {
    // Read once, so the link at the end uses the very batch number that was imported, even if the
    // panel changes while the import runs.
    const ImportInputs in = inputs();
    // A text longer than the reports print is refused before anything is
    // stored, whichever way it came into its box.
    if (const TextLimit* tooLong = firstTooLong(in)) {
        context_.messenger.inform(tooLongMessage(*tooLong));
        return;
    }
    // A site removed since the list was read is refused before anything is
    // stored.
    const QString site = chosenSite();
    if (!site.isEmpty()) {
        try {
            if (!readSite(Database::open(context_.shared.databasePath), site)) {
                context_.messenger.inform(
                    QStringLiteral("The site \"%1\" is no longer kept. Choose another site or none.")
                        .arg(site));
                // Reading the list afresh drops the removed name and puts the choice back to none,
                // so pressing the button again does not meet the same refusal.
                listSites();
                return;
            }
        } catch (const StoreError&) {
            // The import tells the operator when the database fails.
        }
    }
    ImportResult result;
    // Added from this check means only that the fields will do; nothing is stored yet. Any other
    // outcome skips the import and goes straight to the message.
    if (const ImportOutcome check = checkOperatorFields(in); check != ImportOutcome::Added) {
        result.outcome = check;
    } else {
        // The import's own copy: the windows keep working while it runs, and
        // what comes in on the serial line meanwhile must not change the text
        // under it.
        const QByteArray download = context_.shared.downloadText;
        ProgressBox box(window(), QStringLiteral("Storing the survey in the database..."));
        result = importWithStatistics(context_.shared.databasePath, in, download, box.progress());
        // Closed first, so that the progress box is gone when the result is shown.
        box.close();
    }
    context_.messenger.inform(importMessage(result));
    // The link is a step of its own after the import. If it fails the survey remains stored, and
    // the message says so, lest the operator process it a second time.
    if (result.outcome == ImportOutcome::Added && !site.isEmpty()) {
        // The link is the program's own row: the survey's Header stays as
        // the operator typed it.
        try {
            Database db = Database::open(context_.shared.databasePath);
            linkSurvey(db, in.batchNumber, site);
        } catch (const StoreError& e) {
            // The two values go in with one arg() call: in two calls, a "%2" within the site's
            // name would be taken for the place of the second.
            context_.messenger.inform(
                QStringLiteral("The survey was stored, but could not be linked to the site \"%1\".\n%2")
                    .arg(site, e.message()));
        }
    }
}

}  // namespace vimbel
