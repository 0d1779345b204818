/*
 * Lays out a panel of captions and seven line edits and hands the typed texts on through a signal.
 * Captions, accessible names, length limits and boxes_ are matched by index alone, and the emitted
 * list keeps that order, so a change to one array has to be made in the others and in whatever
 * reads the signal. begin() empties and shows the panel; the button runs apply(), which either
 * stays open with a message or emits and hides. Length is the one thing checked here, so the
 * formats in the captions are guidance to the operator.
 */
#include "ui/modify_frame.h"

#include "ui/text_limit_guard.h"
#include "window_base/keyboard.h"
#include "window_base/panel_colours.h"
#include "window_base/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vimbel {

namespace {

const QColor kRed(255, 0, 0);
const QColor kLightYellow(255, 255, 192);

// The position and size are in twips, in the order left, top, width, height. The parent's window
// colour is read at the call, as the ground the text colour is set against, so the parent needs
// its palette before this runs. The parent owns the label.
QLabel* text(QWidget* parent, const QString& words, const QColor& colour, int left, int top,
             int width, int height) {
    auto* label = new QLabel(words, parent);
    label->setWordWrap(true);
    setTextColour(label, colour, parent->palette().color(QPalette::Window));
    placeTwips(label, left, top, width, height);
    return label;
}

}  // namespace

namespace {

// Box by box: what each corrects, and how long that may be.
const std::array<const TextLimit*, 7> kBoxLimits = {
    &kStartDateLimit,      &kStartTimeLimit, &kBatchNumberLimit, &kLocationCodeLimit,
    &kCorrectedSpeedLimit, &kCutoffLimit,    &kAlarmLimit,
};

}  // namespace

ModifyFrame::ModifyFrame(Messenger& messenger, QWidget* parent)
    : QFrame(parent), messenger_(messenger) {
    setObjectName(QStringLiteral("ModifyFrame"));
    setFrameStyle(QFrame::Box | QFrame::Raised);
    setAutoFillBackground(true);

    QLabel* banner = text(this, QStringLiteral("Caution! Proceed only after reading instructions"),
                          kLightYellow, 60, 60, 4860, 360);
    banner->setAlignment(Qt::AlignCenter);
    setBannerColours(banner, kRed, kLightYellow);
    QFont bold = banner->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() - 1);
    banner->setFont(bold);

    QLabel* instructions = text(
        this,
        QStringLiteral("Header information is used for all database calculations and must be "
                       "accurate. Format is as follows.         NOTE: change only those fields "
                       "needed.              Blank entries will leave header fields as they "
                       "were."),
        kRed, 120, 450, 4740, 1140);
    instructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const std::array<QString, 7> labels = {
        QStringLiteral("Start Date format is \"mm/dd/yyyy\""),
        QStringLiteral("Start Start time format is \"hh:mm\""),
        QStringLiteral("Batch Number is \"mmddyy-A\"             A can be any letter from A to Z"),
        QStringLiteral("Location code is any 5 digits"),
        QStringLiteral("Posted Speed is \"035\""),
        QStringLiteral("High Speed Cutoff is \"040\""),
        QStringLiteral("High Speed Alarm is \"045\""),
    };
    // What a screen reader calls each box: the field it corrects; the
    // caption with the format is its description.
    const std::array<QString, 7> names = {
        QStringLiteral("Start Date"),       QStringLiteral("Start Time"),
        QStringLiteral("Batch Number"),     QStringLiteral("Location Code"),
        QStringLiteral("Posted Speed"),     QStringLiteral("High Speed Cutoff"),
        QStringLiteral("High Speed Alarm"),
    };
    // Running height of the column in twips: seven rows of 510 from 1620 end at 5190, where the
    // note on quotes goes; the button follows at 5550 and the panel ends at 6090. Another row
    // moves all of these down by itself.
    int top = 1620;
    for (int i = 0; i < int(labels.size()); ++i) {
        auto* label = new QLabel(labels[i], this);
        label->setWordWrap(true);
        placeTwips(label, 120, top, 3000, 480);
        boxes_[i] = new QLineEdit(this);
        // The boxes are named Text4_0 to Text4_6, the number being the index into the arrays.
        boxes_[i]->setObjectName(QStringLiteral("Text4_%1").arg(i));
        nameByCaption(label, boxes_[i], names[i]);
        boxes_[i]->setAccessibleDescription(labels[i]);
        placeTwips(boxes_[i], 3240, top + 60, 1620, 300);
        guardLength(boxes_[i], *kBoxLimits[i], messenger_);
        top += 510;
    }
    text(this, QStringLiteral("Do not use quotes in the input boxes."), kRed, 120, top, 4740, 300);
    top += 360;
    auto* apply = new QPushButton(QStringLiteral("&Apply Changes and Close"), this);
    apply->setObjectName(QStringLiteral("ApplyChanges"));
    QList<QWidget*> chain(boxes_.begin(), boxes_.end());
    chain << apply;
    setTabChain(chain);
    placeTwips(apply, 1260, top, 2520, 420);
    // As wide as the column it covers, so no panel shows beside it.
    resize(twipsSize(5040, top + 540));
    // An explicit hide keeps the panel from appearing along with its parent; it stays hidden until
    // begin().
    hide();

    connect(apply, &QPushButton::clicked, this, &ModifyFrame::apply);
}

// Each opening starts from empty boxes, so corrections typed for an earlier survey are not applied
// again by accident.
void ModifyFrame::begin() {
    for (QLineEdit* box : boxes_) {
        box->clear();
    }
    show();
    // The panel shares its parent with other widgets, so it has to be lifted above those it
    // overlaps.
    raise();
    // The keyboard goes on to the first box, where the corrections start.
    boxes_[0]->setFocus();
}

QStringList ModifyFrame::boxes() const {
    QStringList texts;
    for (const QLineEdit* box : boxes_) {
        texts << box->text();
    }
    return texts;
}

// Checks the boxes from 0 to 6 and stops at the first one over its limit, so the operator gets one
// message at a time with the focus in the box at fault. Nothing is emitted until all seven fit;
// corrections are handed on together or not at all.
void ModifyFrame::apply() {
    const QStringList texts = boxes();
    for (int i = 0; i < int(boxes_.size()); ++i) {
        if (!fitsLimit(texts[i], *kBoxLimits[i])) {
            messenger_.inform(tooLongMessage(*kBoxLimits[i]));
            boxes_[i]->setFocus();
            return;
        }
    }
    // The texts travel as a copy taken before the check, so what was checked is what is sent, even
    // if a receiver calls begin() and empties the boxes.
    emit changesApplied(texts);
    hide();
}

}  // namespace vimbel
