/*
 * Lays out a tab as one panel stretched over the whole widget, with labels and buttons placed on
 * it by hand and not by a layout. A resize travels downwards: TabPage resizes the panel, and the
 * panel's own resize event reaches the LowerRightAnchor, which moves its button back to the
 * corner. The button's click is passed on as closeRequested, so the tab itself closes nothing.
 */
#include "ui/tab_page.h"

#include "window_base/panel_colours.h"
#include "window_base/twips.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace vimbel {

namespace {

// Keeps a child at a fixed distance from its parent's lower right corner.
class LowerRightAnchor : public QObject {
  public:
    // The child must already have a parent, which is dereferenced here. The child owns the anchor,
    // so the two are deleted together.
    LowerRightAnchor(QWidget* child, int right, int bottom)
        : QObject(child), child_(child), right_(right), bottom_(bottom) {
        child->parentWidget()->installEventFilter(this);
        place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == child_->parentWidget()) {
            place();
        }
        // False lets the parent go on to handle its own resize event.
        return false;
    }

  private:
    void place() {
        const QWidget* p = child_->parentWidget();
        child_->move(p->width() - child_->width() - right_,
                     p->height() - child_->height() - bottom_);
    }
    QWidget* child_;
    int right_;
    int bottom_;
};

}  // namespace

TabPage::TabPage(const QString& panelName, const QColor& colour, QWidget* parent)
    : QWidget(parent), panel_(new QFrame(this)) {
    panel_->setObjectName(panelName);
    setPanelColours(panel_, colour);
    panel_->setFrameShape(QFrame::NoFrame);
}

void TabPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    panel_->setGeometry(rect());
}

QLabel* TabPage::addTitle(const QString& objectName, const QString& text, int pointSize,
                          const QColor& colour) {
    auto* label = new QLabel(text, panel_);
    label->setObjectName(objectName);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(true);
    label->setFont(font);
    setTextColour(label, colour, panel_->palette().color(QPalette::Window));
    // Without a layout nothing else sizes the label, so this has to follow the font change.
    label->adjustSize();
    label->move(twipsToPixels(120), twipsToPixels(60));
    return label;
}

QPushButton* TabPage::addCloseButton(const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("Close"), parent != nullptr ? parent : panel_);
    button->setObjectName(objectName);
    // Sized before it is anchored: the anchor works from the button's width and height and is not
    // told when the button alone changes size.
    button->resize(twipsSize(1215, 375));
    new LowerRightAnchor(button, twipsToPixels(120), twipsToPixels(120));
    connect(button, &QPushButton::clicked, this, &TabPage::closeRequested);
    return button;
}

}  // namespace vimbel
