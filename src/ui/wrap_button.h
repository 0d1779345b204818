// A push button whose caption breaks onto a second line when it is wider
// than the button, as captions of the sign's era did; text() stays the
// caption as written.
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
