// A push button whose caption breaks at its blanks onto further lines when it
// is wider than the button, as captions of the sign's era did: "R E S E T"
// on a tall narrow button stands one letter above the other. text() stays
// the caption as written, its shortcut letter marked with "&" as on any
// button; a screen reader hears the caption read as words ("Reset").
#pragma once

#include <QPushButton>

namespace vimbel {

class WrapButton : public QPushButton {
    Q_OBJECT
  public:
    explicit WrapButton(const QString& caption, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A caption spelled out in letters with blanks between ("R E S E T") as the
// word it spells ("Reset"); any other caption as it is, without its "&".
QString readableCaption(const QString& caption);

}  // namespace vimbel
