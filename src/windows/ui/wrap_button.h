// A push button whose caption breaks at its blanks onto further lines when it
// is wider than the button, as captions of the sign's era did: "R E S E T"
// on a tall narrow button stands one letter above the other. text() stays
// the caption as written.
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

}  // namespace vimbel
