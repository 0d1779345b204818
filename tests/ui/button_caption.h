// A button's caption as the tests compare it: without the "&" that marks its
// shortcut letter, "&&" (one "&" on the screen) left as written.
#pragma once

#include <QAbstractButton>
#include <QString>

namespace vimbel::testing {

inline QString captionOf(const QAbstractButton* button) {
    const QString text = button->text();
    QString caption;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] != u'&') {
            continue;
        }
        if (text[i] == u'&' && i + 1 < text.size()) {
            caption += QStringLiteral("&&");
            ++i;
            continue;
        }
        caption += text[i];
    }
    return caption;
}

}  // namespace vimbel::testing
