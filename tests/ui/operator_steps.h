// What the operator does in the running program, one step per turn of its
// event loop, so that every window change (and the deletion of the old main
// window) has happened before the next click. A step returns false when it
// cannot find its control; the run then stops with status 2.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace vimbel::testing {

using Step = std::function<bool()>;

class Operator : public QObject {
  public:
    explicit Operator(QList<Step> steps) : steps_(std::move(steps)) {
        QTimer::singleShot(0, this, &Operator::next);
    }

  private:
    void next() {
        if (next_ >= steps_.size()) {
            return;
        }
        if (!steps_[next_++]()) {
            QCoreApplication::exit(2);
            return;
        }
        QTimer::singleShot(0, this, &Operator::next);
    }

    QList<Step> steps_;
    qsizetype next_ = 0;
};

inline bool clickIn(const QWidget* window, const char* button) {
    auto* target =
        window != nullptr ? window->findChild<QPushButton*>(QString::fromLatin1(button)) : nullptr;
    if (target == nullptr) {
        return false;
    }
    QTest::mouseClick(target, Qt::LeftButton);
    return true;
}

}  // namespace vimbel::testing
