// The common frame of the four tabs: a panel filling the tab in its colour,
// its text in colours that read on it whatever the desktop's palette, with an
// optional title label and "Close" button.
#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vimbel {

class TabPage : public QWidget {
    Q_OBJECT
  public:
    TabPage(const QString& panelName, const QColor& colour, QWidget* parent = nullptr);

    // The panel that fills the tab; every control of the tab sits on it.
    QFrame* panel() const { return panel_; }

  signals:
    // A "Close" button was pressed: the program ends at once.
    void closeRequested();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // A title label at the top of the panel, in the colour or as near to it
    // as reads on the panel.
    QLabel* addTitle(const QString& objectName, const QString& text, int pointSize,
                     const QColor& colour);
    // A "Close" button at the panel's lower right (or the tab's, with parent).
    QPushButton* addCloseButton(const QString& objectName, QWidget* parent = nullptr);

  private:
    QFrame* panel_;
};

}  // namespace vimbel
