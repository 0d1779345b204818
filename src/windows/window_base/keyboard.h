// The keyboard's ways through a window: keys that press a button or close
// the window, the order in which Tab visits the controls, and the name a
// screen reader speaks for a control beside its caption.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class QAbstractButton;
class QLabel;
class QShortcut;
class QWidget;

namespace vimbel {

// The keys press the button, as a click does, while the button is shown and
// enabled in the active window.
QShortcut* pressOnKeys(QAbstractButton* button, const QKeySequence& keys);

// Ctrl+W and Escape do what the window's own way out does (close, hide, or
// go back to the program), while the window is active.
void closeOnKeys(QWidget* window, const std::function<void()>& close);

// Tab goes from each widget to the next, in this order. The toolkit takes a
// widget that comes first in its window as already following the last one,
// the chain going round there: a widget meant to come last (a "Close") is
// made after the others.
void setTabChain(const QList<QWidget*>& widgets);

// The caption as a screen reader speaks it: without the shortcut marks and
// the trailing colon a caption on the screen ends with.
QString spokenCaption(const QString& caption);

// The caption names the control: the control is its buddy, so that its
// shortcut key reaches the control, and the control is named by the caption
// (or by the name given, where the caption alone would not say enough).
void nameByCaption(QLabel* caption, QWidget* control, const QString& name = {});

}  // namespace vimbel
