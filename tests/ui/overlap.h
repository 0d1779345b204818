// Whether a window's controls stand clear of each other: every pair of shown
// sibling controls whose rectangles share a pixel, for the layout tests.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <algorithm>

namespace vimbel::testing {

// A control as an operator would point at it: its name, or its kind and
// caption where it has none.
inline QString describe(const QWidget* widget) {
    QString name = widget->objectName();
    if (name.isEmpty()) {
        name = QString::fromLatin1(widget->metaObject()->className());
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            name += QStringLiteral(" \"%1\"").arg(label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            name += QStringLiteral(" \"%1\"").arg(button->text());
        }
    }
    const QRect r = widget->geometry();
    return QStringLiteral("%1 (%2,%3 %4x%5)")
        .arg(name)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// Whether the controls on this widget are laid out by this program: plain
// containers, group boxes and the program's own panels. The parts inside a
// list, a table or a combo box are the toolkit's business.
inline bool holdsOurControls(const QWidget* widget) {
    const QMetaObject* meta = widget->metaObject();
    return meta == &QWidget::staticMetaObject || meta == &QFrame::staticMetaObject ||
           qobject_cast<const QGroupBox*>(widget) != nullptr ||
           QByteArray(meta->className()).startsWith("vimbel::");
}

// A "Close" button ends the program without a question: nothing may even
// touch it, so that a click meant for a neighbour never lands on it.
inline int clearance(const QWidget* widget) {
    const auto* button = qobject_cast<const QPushButton*>(widget);
    return button != nullptr && button->text() == QLatin1String("Close") ? 1 : 0;
}

// A plain frame drawn wholly around a control beside it marks that control
// out; it covers nothing of it.
inline bool surrounds(const QWidget* frame, const QWidget* inside) {
    return frame->metaObject() == &QFrame::staticMetaObject &&
           frame->geometry().contains(inside->geometry());
}

inline bool overlap(const QWidget* a, const QWidget* b) {
    if (surrounds(a, b) || surrounds(b, a)) {
        return false;
    }
    const int m = std::max(clearance(a), clearance(b));
    return a->geometry().adjusted(-m, -m, m, m).intersects(b->geometry());
}

// Every pair of shown sibling controls at or below this container whose
// rectangles share a pixel (or touch, beside a "Close" button), each as
// "first / second".
inline QStringList overlappingSiblings(const QWidget* container) {
    QStringList found;
    QList<const QWidget*> shown;
    for (const QObject* child : container->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget != nullptr && !widget->isWindow() && widget->isVisible()) {
            shown << widget;
        }
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            if (overlap(shown[i], shown[j])) {
                found << describe(shown[i]) + QStringLiteral(" / ") + describe(shown[j]);
            }
        }
        if (holdsOurControls(shown[i])) {
            found << overlappingSiblings(shown[i]);
        }
    }
    return found;
}

}  // namespace vimbel::testing
