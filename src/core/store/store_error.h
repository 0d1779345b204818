// The one exception the survey store throws: an open failure or an SQL error,
// carrying the engine's own message so the caller can show it, and the
// engine's result code so the caller can tell a database in trouble from a
// file's bad data.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

namespace vimbel {

// What went wrong with the database itself, read from the result code.
enum class StoreFault {
    None,            // not the database's fault: our own check, or a value refused
    Busy,            // another program holds the database's lock
    Full,            // the disk holding the database is full
    ReadOnly,        // the file or its folder cannot be written
    Damaged,         // the file is damaged or is no database
    InputOutput,     // reading or writing the disk failed
    CannotOpen,      // the file cannot be opened (missing, no access), or the server refused
    Other,           // any other failure of the database
    ConnectionLost,  // the connection to the database server broke off
};

class StoreError : public std::runtime_error {
  public:
    // The code is SQLite's extended result code; 0 for a failure that SQLite
    // did not report (a missing table or field found by our own checks).
    explicit StoreError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), message_(message), code_(code) {}
    // A failure a database server reported: its SQLSTATE and what it means here.
    StoreError(const QString& message, StoreFault fault, const QByteArray& sqlState)
        : std::runtime_error(message.toStdString()),
          message_(message),
          fault_(fault),
          sqlState_(sqlState) {}
    const QString& message() const { return message_; }
    // The same failure told in other words (with what the caller was doing).
    StoreError reworded(const QString& message) const {
        StoreError error = *this;
        static_cast<std::runtime_error&>(error) = std::runtime_error(message.toStdString());
        error.message_ = message;
        return error;
    }
    int code() const { return code_; }
    StoreFault fault() const;
    // The server's five-character SQLSTATE; empty for a file's engine.
    const QByteArray& sqlState() const { return sqlState_; }
    // A row refused because a unique index already holds its key (a batch
    // number stored twice), whichever engine said so.
    bool isDuplicateKey() const;

  private:
    QString message_;
    int code_ = 0;
    std::optional<StoreFault> fault_;
    QByteArray sqlState_;
};

// A few words for the fault, such as "locked by another program".
QString faultWords(StoreFault fault);

}  // namespace vimbel
