/*
 * Builds two windows that explain speed terms, both from one class that differs only in its
 * constructor arguments. The constructor lays out a wrapped bold text over one button and then
 * fits the window's height to that text. Pressing the button or a closing key only hides the
 * window, so the same object can be shown again. Neither maker function shows its window; that is
 * left to the caller.
 */
#include "ui/info_windows.h"

#include "window_base/keyboard.h"
#include "window_base/twips.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vimbel {

namespace {

// The pieces join into one string without line breaks, so each needs its own space at the join;
// the label does the wrapping.
const char* const kPaceText =
    "Pace is that range of speed, usually taken at 10 mph intervals, that has the greatest "
    "number of observations. About 70% of motorists travel in a 10-mph grouping (called the "
    "\"pace\"), which generally covers all but the fastest 15% and the slowest 15%. If the "
    "speed limit were set at the average speed, only 50% of motorists would be legalized. "
    "Setting the speed limit about 5-mph higher (the \"High Pace Speed\") which also is very "
    "close to the 85th percentile, legalizes the vast majority of motorists.";

const char* const kPercentText =
    "If the speeds of all motorists are ranked from slowest to fastest, the \"85th percentile "
    "speed\" separates the slower 85% from the fastest 15%. (Similarly, the average speed "
    "separates the fastest 50% and the slowest 50% of motorists in a normal speed "
    "distribution. In other words, the average speed is typically the \"50th percentile "
    "speed\") Most motorists travel at about the same speeds, so setting the speed limit at "
    "the 85th percentile legalizes the vast majority of motorists.  About 70% of motorists "
    "travel in a 10-mph grouping (called the \"pace\"), which generally covers all but the "
    "fastest 15% and the slowest 15%. ";

}  // namespace

// The window flags give a title bar without a close box, which leaves the button and the keys as
// the ways out.
InfoWindow::InfoWindow(const QString& objectName, const QString& caption, const QString& text,
                       const QString& buttonText, bool sizable, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(objectName);
    setWindowTitle(caption);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("Text"));
    label->setWordWrap(true);
    QFont font = QApplication::font();
    font.setPointSize(12);
    font.setBold(true);
    label->setFont(font);
    auto* button = new QPushButton(buttonText, this);
    button->setObjectName(QStringLiteral("HideButton"));
    connect(button, &QPushButton::clicked, this, &QWidget::hide);
    // Enter presses the button, as Ctrl+W and Escape do.
    button->setDefault(true);
    closeOnKeys(this, [this] { hide(); });
    auto* layout = new QVBoxLayout(this);
    // Stretch 1 against 0 gives extra height to the text, while the button keeps its own.
    layout->addWidget(label, 1);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    // The text reads from the top: a window made smaller cuts its end only.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // As wide as designed, and tall enough for every line of the text in
    // whatever font the system gives it.
    const QSize designed = twipsSize(6000, 4200);
    // This must follow the font, the wrapping and both addWidget calls, since the layout measures
    // them. At 15 twips to the pixel the design is 400 by 280; a text needing 330 at that width
    // makes the window 400 by 330.
    resize(designed.width(),
           std::max(designed.height(), layout->totalHeightForWidth(designed.width())));
    // Fixing comes last because it freezes the size just worked out.
    if (!sizable) {
        setFixedSize(size());
    }
}

// With a null parent the caller owns the window and must delete it.
InfoWindow* makePaceWindow(QWidget* parent) {
    return new InfoWindow(QStringLiteral("pace_description"), QStringLiteral("Pace"),
                          QString::fromUtf8(kPaceText), QStringLiteral("Close"), false, parent);
}

InfoWindow* makePercentWindow(QWidget* parent) {
    return new InfoWindow(QStringLiteral("percent"), QStringLiteral("85th Percentile"),
                          QString::fromUtf8(kPercentText), QStringLiteral("Hide"), true, parent);
}

}  // namespace vimbel
