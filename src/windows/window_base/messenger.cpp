#include "window_base/messenger.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

namespace vimbel {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Critical:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MessageButtons::RetryCancel:
            return QMessageBox::Retry | QMessageBox::Cancel;
        case MessageButtons::Ok:
            break;
    }
    return QMessageBox::Ok;
}

MessageAnswer answerOf(int button) {
    switch (button) {
        case QMessageBox::Cancel:
            return MessageAnswer::Cancel;
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Retry:
            return MessageAnswer::Retry;
        default:
            return MessageAnswer::Ok;
    }
}

QMessageBox::StandardButton boxButton(MessageAnswer answer) {
    switch (answer) {
        case MessageAnswer::Cancel:
            return QMessageBox::Cancel;
        case MessageAnswer::Yes:
            return QMessageBox::Yes;
        case MessageAnswer::No:
            return QMessageBox::No;
        case MessageAnswer::Retry:
            return QMessageBox::Retry;
        case MessageAnswer::Ok:
            break;
    }
    return QMessageBox::Ok;
}

MessageAnswer firstButton(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::YesNo:
        case MessageButtons::YesNoCancel:
            return MessageAnswer::Yes;
        case MessageButtons::RetryCancel:
            return MessageAnswer::Retry;
        default:
            return MessageAnswer::Ok;
    }
}

}  // namespace

MessageAnswer BoxMessenger::show(const Message& message) {
    const QString title = message.title.isEmpty() ? QApplication::applicationName() : message.title;
    QMessageBox box(boxIcon(message.icon), title, message.text, boxButtons(message.buttons),
                    QApplication::activeWindow());
    if (message.defaultAnswer) {
        box.setDefaultButton(boxButton(*message.defaultAnswer));
    }
    return answerOf(box.exec());
}

MessageAnswer RecordingMessenger::show(const Message& message) {
    messages_.append(message);
    if (!answers_.isEmpty()) {
        return answers_.takeFirst();
    }
    return message.defaultAnswer.value_or(firstButton(message.buttons));
}

QStringList RecordingMessenger::texts() const {
    QStringList out;
    for (const Message& m : messages_) {
        out << m.text;
    }
    return out;
}

}  // namespace vimbel
