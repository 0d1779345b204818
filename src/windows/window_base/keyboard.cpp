#include "window_base/keyboard.h"

#include <QAbstractButton>
#include <QLabel>
#include <QShortcut>
#include <QWidget>

namespace vimbel {

QShortcut* pressOnKeys(QAbstractButton* button, const QKeySequence& keys) {
    // The button's own shortcut is its mnemonic; these keys come beside it.
    auto* shortcut = new QShortcut(keys, button);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled()) {
            button->click();
        }
    });
    return shortcut;
}

void closeOnKeys(QWidget* window, const std::function<void()>& close) {
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
        auto* shortcut = new QShortcut(keys, window);
        QObject::connect(shortcut, &QShortcut::activated, window, close);
    }
}

void setTabChain(const QList<QWidget*>& widgets) {
    for (qsizetype i = 0; i + 1 < widgets.size(); ++i) {
        QWidget::setTabOrder(widgets[i], widgets[i + 1]);
    }
}

QString spokenCaption(const QString& caption) {
    QString spoken;
    spoken.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // "&&" shows one "&"; a single one marks the next letter.
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                spoken += u'&';
                ++i;
            }
            continue;
        }
        spoken += caption[i];
    }
    spoken = spoken.simplified();
    while (spoken.endsWith(u':')) {
        spoken.chop(1);
    }
    return spoken.trimmed();
}

void nameByCaption(QLabel* caption, QWidget* control, const QString& name) {
    caption->setBuddy(control);
    control->setAccessibleName(name.isEmpty() ? spokenCaption(caption->text()) : name);
}

}  // namespace vimbel
