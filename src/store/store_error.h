// The one exception the survey store throws: an open failure or an SQL error,
// carrying SQLite's own message so the caller can show it.
#pragma once

#include <QString>
#include <stdexcept>

namespace vimbel {

class StoreError : public std::runtime_error {
  public:
    explicit StoreError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

}  // namespace vimbel
