#include "ui/wrap_button.h"

#include "window_base/keyboard.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace vimbel {

QString readableCaption(const QString& caption) {
    const QString spoken = spokenCaption(caption);
    const QStringList parts = spoken.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() < 2) {
        return spoken;
    }
    for (const QString& part : parts) {
        if (part.size() != 1 || !part[0].isLetter()) {
            return spoken;
        }
    }
    const QString word = parts.join(QString());
    return word.left(1).toUpper() + word.mid(1).toLower();
}

WrapButton::WrapButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    const QString readable = readableCaption(caption);
    if (readable != spokenCaption(caption)) {
        setAccessibleName(readable);
    }
}

void WrapButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // The shortcut letter underlined where the style underlines it.
    const int mnemonic = style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)
                             ? Qt::TextShowMnemonic
                             : Qt::TextHideMnemonic;
    painter.drawText(area.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextWordWrap | mnemonic,
                     caption);
}

}  // namespace vimbel
