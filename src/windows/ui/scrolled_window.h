// A window whose whole content scrolls on a screen smaller than it: the
// scroll area is no stop of the keyboard, which brings each control it
// reaches into view; and the window opened within the screen.
#pragma once

#include <QSize>

class QScrollArea;
class QWidget;

namespace vimbel {

// The widget to lay the window's controls on, inside a scroll area that
// fills the window.
QWidget* scrolledContent(QWidget* window, QScrollArea*& scroll);
// Resizes the window to `wanted`, or less where the screen is smaller, with
// room for the window's frame and title.
void resizeWithinScreen(QWidget* window, QSize wanted);

}  // namespace vimbel
