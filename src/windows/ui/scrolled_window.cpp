/*
 * Puts a window's controls into a borderless scroll area, follows the keyboard focus so that the
 * focused control is scrolled into view, and caps the window's first size at the primary screen's
 * free area.
 */
#include "ui/scrolled_window.h"

#include <QApplication>
#include <QFrame>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace vimbel {

QWidget* scrolledContent(QWidget* window, QScrollArea*& scroll) {
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll = new QScrollArea(window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    // Made without a parent: setWidget hands it to the scroll area, which deletes it with the
    // window.
    auto* content = new QWidget;
    scroll->setWidget(content);
    outer->addWidget(scroll);
    QScrollArea* area = scroll;
    QObject::connect(qApp, &QApplication::focusChanged, window,
                     [area, content](QWidget* /*old*/, QWidget* now) {
                         // focusChanged tells of the whole application, so focus outside this
                         // content is ignored.
                         if (now == nullptr || !content->isAncestorOf(now)) {
                             return;
                         }
                         // A small viewport shrinks the margin: 160 by 120 gives min(24, 20, 15) =
                         // 15.
                         const int margin = std::min({24, area->viewport()->width() / 8,
                                                      area->viewport()->height() / 8});
                         const QRect control(now->mapTo(content, QPoint(0, 0)), now->size());
                         area->ensureVisible(control.right(), control.bottom(), margin, margin);
                         // Top left comes last, so it wins when the control is larger than the
                         // viewport.
                         area->ensureVisible(control.left(), control.top(), margin, margin);
                     });
    return content;
}

void resizeWithinScreen(QWidget* window, QSize wanted) {
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        const QStyle* style = window->style();
        const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
        // With a frame sum of 2 and a title of 24, a free area of 1024 by 768 cuts 980 by 820 to
        // 980 by 742.
        wanted = wanted.boundedTo(screen->availableGeometry().size() -
                                  QSize(frame, frame + style->pixelMetric(QStyle::PM_TitleBarHeight)));
    }
    window->resize(wanted);
}

}  // namespace vimbel
