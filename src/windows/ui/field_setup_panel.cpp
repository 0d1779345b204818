/*
 * Builds a form of text boxes and lists at fixed places, reads it into one FieldSetupInputs value
 * and asks for a printed sheet through a signal. The constructor makes the boxes, their tab order
 * and their length limits, and connects the two buttons. The filled-in button goes through
 * print(), which has firstTooLong() check the texts and then either shows a message or emits
 * printRequested(); the blank button emits at once. The signal carries only the kind of sheet, so
 * a receiver that wants the texts must call inputs(). The texts live in the widgets alone.
 */
#include "ui/field_setup_panel.h"

#include "ui/site_choices.h"
#include "ui/text_limit_guard.h"
#include "window_base/keyboard.h"
#include "window_base/twips.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vimbel {

namespace {

// In twips, 1440 to the inch. A row is 315 high and the next starts 375 further down, which leaves
// a gap of 60.
constexpr int kRowStep = 375;
constexpr int kRowHeight = 315;

// "A" comes at index 0, which the constructor counts on when it preselects the first entry.
QStringList trailerLetters() {
    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c) {
        letters << QString(QLatin1Char(c));
    }
    return letters;
}

QLabel* addCaption(const QString& caption, QWidget* parent, int left, int top) {
    auto* label = new QLabel(caption, parent);
    placeTwips(label, left, top, 2040, kRowHeight);
    return label;
}

// row counts from 0 inside the group box, whose first 300 twips are left for its title: row 2 lies
// at 300 + 2 * 375 = 1050. An empty initial text leaves the box empty.
QLineEdit* centredSetting(const QString& name, const QString& caption, const QString& initial,
                          QWidget* group, int row) {
    const int top = 300 + row * kRowStep;
    QLabel* label = addCaption(caption, group, 120, top);
    auto* edit = new QLineEdit(initial, group);
    edit->setObjectName(name);
    nameByCaption(label, edit);
    edit->setAlignment(Qt::AlignCenter);
    placeTwips(edit, 2160, top, 1200, kRowHeight);
    return edit;
}

}  // namespace

// top is a distance in twips from the top of the panel, not a row number as in centredSetting(),
// so a box can also stand off the row grid, as the name box below the group does.
QLineEdit* FieldSetupPanel::addText(const QString& name, const QString& caption, int top) {
    QLabel* label = addCaption(caption, this, 120, top);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    nameByCaption(label, edit);
    placeTwips(edit, 2220, top, 2820, kRowHeight);
    return edit;
}

QComboBox* FieldSetupPanel::addList(const QString& name, const QString& caption,
                                    const QStringList& items, int top) {
    QLabel* label = addCaption(caption, this, 120, top);
    auto* combo = new QComboBox(this);
    combo->setObjectName(name);
    nameByCaption(label, combo);
    // The lists only offer choices: any text may be typed, and none is kept.
    // No completer: it would put "South East" in place of a typed "South"
    // and "South" in place of "south".
    combo->setEditable(true);
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    // Adding entries to an empty combo box selects the first one. Taking that back lets the box
    // start empty, so an entry nobody chose does not look like an answer.
    combo->setCurrentIndex(-1);
    placeTwips(combo, 2220, top, 2820, kRowHeight);
    return combo;
}

FieldSetupPanel::FieldSetupPanel(Messenger& messenger, QWidget* parent)
    : QFrame(parent), messenger_(messenger) {
    setObjectName(QStringLiteral("FieldSetupPanel"));
    setFrameShape(QFrame::Box);
    // Rows 0 to 6 are the single fields; row(7) = 120 + 7 * 375 = 2745 is where the settings group
    // is reckoned from.
    auto row = [](int i) { return 120 + i * kRowStep; };

    date_ = addText(QStringLiteral("SetDate"), QStringLiteral("Survey Start Date"), row(0));
    time_ = addText(QStringLiteral("SetTime"), QStringLiteral("Survey Start Time"), row(1));
    trailerId_ =
        addList(QStringLiteral("SetID"), QStringLiteral("Trailer ID"), trailerLetters(), row(2));
    // Unlike the other lists, this one starts on an entry, "A". It is then placed a second time,
    // 900 twips wide instead of the 2820 that addList() gives.
    trailerId_->setCurrentIndex(0);
    placeTwips(trailerId_, 2220, row(2), 900, kRowHeight);
    code_ = addText(QStringLiteral("SetCode"), QStringLiteral("Batch Number"), row(3));
    location_ = addText(QStringLiteral("SetLocation"), QStringLiteral("Survey Location"), row(4));
    direction_ = addList(QStringLiteral("SetDirection"), QStringLiteral("Direction of Travel"),
                         directionChoices(), row(5));
    zone_ = addList(QStringLiteral("SetZone"), QStringLiteral("Zone"), zoneChoices(), row(6));

    auto* settings = new QGroupBox(QStringLiteral("Radar/Sign Settings"), this);
    settings->setObjectName(QStringLiteral("RadarSignSettings"));
    // The height is 300 for the title, five rows and 60 at the foot: 300 + 1875 + 60 = 2235. A
    // sixth setting needs the 5 raised here and in nameTop.
    placeTwips(settings, 120, row(7) + 60, 4920, 300 + 5 * kRowStep + 60);
    limit_ = centredSetting(QStringLiteral("SetLimit"), QStringLiteral("Posted Speed Limit"),
                            QString(), settings, 0);
    minimum_ = centredSetting(QStringLiteral("SetMin"), QStringLiteral("Minimum Radar Set"),
                              QStringLiteral("5"), settings, 1);
    maximum_ = centredSetting(QStringLiteral("SetMax"), QStringLiteral("Maximum Radar Set"),
                              QStringLiteral("200"), settings, 2);
    cutOff_ = centredSetting(QStringLiteral("SetCutoff"), QStringLiteral("High Speed Cut Off"),
                             QString(), settings, 3);
    alarm_ = centredSetting(QStringLiteral("SetAlarm"), QStringLiteral("High Speed Alarm"),
                            QString(), settings, 4);

    // The group ends at 2745 + 60 + 2235 = 5040 and the name row starts at 5160, 120 below it.
    const int nameTop = row(7) + 60 + 300 + 5 * kRowStep + 180;
    name_ = addText(QStringLiteral("SetName"), QStringLiteral("Survey Performed By:"), nameTop);

    auto* filled = new QPushButton(QStringLiteral("Print &Filled In Form"), this);
    filled->setObjectName(QStringLiteral("Command19"));
    placeTwips(filled, 120, nameTop + 480, 2340, 420);
    auto* blank = new QPushButton(QStringLiteral("Print &Blank Form"), this);
    blank->setObjectName(QStringLiteral("Command20"));
    placeTwips(blank, 2700, nameTop + 480, 2340, 420);
    // In the order the controls stand, top to bottom. A new field has to be added here, to the
    // guards below, to firstTooLong() and to inputs().
    setTabChain({date_, time_, trailerId_, code_, location_, direction_, zone_, limit_, minimum_,
                 maximum_, cutOff_, alarm_, name_, filled, blank});
    connect(filled, &QPushButton::clicked, this, [this] { print(ReportKind::FieldSetup); });
    // No length check here: a text too long for the filled-in sheet does not hold up the blank
    // one.
    connect(blank, &QPushButton::clicked, this,
            [this] { emit printRequested(ReportKind::FieldSetup2); });

    guardLength(date_, kSetupDateLimit, messenger_);
    guardLength(time_, kSetupTimeLimit, messenger_);
    guardLength(trailerId_, kSetupTrailerLimit, messenger_);
    guardLength(code_, kSetupBatchLimit, messenger_);
    guardLength(location_, kSetupLocationLimit, messenger_);
    guardLength(direction_, kSetupDirectionLimit, messenger_);
    guardLength(zone_, kSetupZoneLimit, messenger_);
    guardLength(limit_, kSetupLimitLimit, messenger_);
    guardLength(minimum_, kSetupMinimumLimit, messenger_);
    guardLength(maximum_, kSetupMaximumLimit, messenger_);
    guardLength(cutOff_, kSetupCutoffLimit, messenger_);
    guardLength(alarm_, kSetupAlarmLimit, messenger_);
    guardLength(name_, kSetupNameLimit, messenger_);
}

// Goes through the texts in panel order, so with two too long the upper one is returned. The
// result points to one of the shared limit constants, not into the local table, and so stays valid
// after the return.
const TextLimit* FieldSetupPanel::firstTooLong() const {
    const FieldSetupInputs in = inputs();
    // The table holds pointers into the copy above, which must therefore be a named local that
    // outlives the loop.
    const std::pair<const QString*, const TextLimit*> checks[] = {
        {&in.startDate, &kSetupDateLimit},
        {&in.startTime, &kSetupTimeLimit},
        {&in.trailerId, &kSetupTrailerLimit},
        {&in.batchCode, &kSetupBatchLimit},
        {&in.location, &kSetupLocationLimit},
        {&in.direction, &kSetupDirectionLimit},
        {&in.zone, &kSetupZoneLimit},
        {&in.postedLimit, &kSetupLimitLimit},
        {&in.minimumRadar, &kSetupMinimumLimit},
        {&in.maximumRadar, &kSetupMaximumLimit},
        {&in.cutOff, &kSetupCutoffLimit},
        {&in.alarm, &kSetupAlarmLimit},
        {&in.performedBy, &kSetupNameLimit},
    };
    for (const auto& [text, limit] : checks) {
        if (!fitsLimit(*text, *limit)) {
            return limit;
        }
    }
    return nullptr;
}

// Names one text at a time: after correcting it the operator presses the button again and is told
// of the next, if there is one.
void FieldSetupPanel::print(ReportKind kind) {
    if (const TextLimit* tooLong = firstTooLong()) {
        messenger_.inform(tooLongMessage(*tooLong));
        return;
    }
    emit printRequested(kind);
}

// The values are matched by position and are all QString, so two of them swapped here would still
// compile. For the editable lists currentText() is whatever stands in the box, typed or chosen.
FieldSetupInputs FieldSetupPanel::inputs() const {
    return {date_->text(),        time_->text(),     trailerId_->currentText(),
            code_->text(),        location_->text(), direction_->currentText(),
            zone_->currentText(), limit_->text(),    minimum_->text(),
            maximum_->text(),     cutOff_->text(),   alarm_->text(),
            name_->text()};
}

}  // namespace vimbel
