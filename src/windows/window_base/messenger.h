// Message boxes and questions go through Messenger, so that a test can read
// every text shown and answer questions in advance.
#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace vimbel {

enum class MessageIcon { None, Information, Warning, Critical, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry };

struct Message {
    QString text;
    QString title;  // empty: the box shows the application's name
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    // The button Enter presses; nothing: the first of the set.
    std::optional<MessageAnswer> defaultAnswer = std::nullopt;
};

class Messenger {
  public:
    virtual ~Messenger() = default;
    // Shows a modal box and returns the button pressed.
    virtual MessageAnswer show(const Message& message) = 0;

    void inform(const QString& text, const QString& title = QString()) {
        show({text, title, MessageIcon::None, MessageButtons::Ok});
    }
    MessageAnswer ask(const QString& text, const QString& title, MessageIcon icon,
                      MessageButtons buttons,
                      std::optional<MessageAnswer> defaultAnswer = std::nullopt) {
        return show({text, title, icon, buttons, defaultAnswer});
    }
};

// The real one: QMessageBox over the active window.
class BoxMessenger : public Messenger {
  public:
    MessageAnswer show(const Message& message) override;
};

// For tests: records every message and answers from a queue; with the
// queue empty it answers as Enter would: the default answer when the
// message names one, else the first button of the set (OK, Yes or Retry).
class RecordingMessenger : public Messenger {
  public:
    MessageAnswer show(const Message& message) override;
    void answerNext(MessageAnswer answer) { answers_.append(answer); }
    const QList<Message>& messages() const { return messages_; }
    QStringList texts() const;
    QString lastText() const { return messages_.isEmpty() ? QString() : messages_.last().text; }
    void clear() { messages_.clear(); }

  private:
    QList<Message> messages_;
    QList<MessageAnswer> answers_;
};

}  // namespace vimbel
