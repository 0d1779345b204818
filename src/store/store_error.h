// The one exception the survey store throws: an open failure or an SQL error,
// carrying SQLite's own message so the caller can show it, and SQLite's result
// code so the caller can tell a database in trouble from a file's bad data.
#pragma once

#include <QString>
#include <stdexcept>

namespace vimbel {

// What went wrong with the database file itself, read from the result code.
enum class StoreFault {
    None,         // not the database's fault: our own check, or a value refused
    Busy,         // another program holds the database's lock
    Full,         // the disk holding the database is full
    ReadOnly,     // the file or its folder cannot be written
    Damaged,      // the file is damaged or is no database
    InputOutput,  // reading or writing the disk failed
    CannotOpen,   // the file cannot be opened (missing, no access)
    Other,        // any other failure of the database
};

class StoreError : public std::runtime_error {
  public:
    // The code is SQLite's extended result code; 0 for a failure that SQLite
    // did not report (a missing table or field found by our own checks).
    explicit StoreError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), message_(message), code_(code) {}
    const QString& message() const { return message_; }
    int code() const { return code_; }
    StoreFault fault() const;

  private:
    QString message_;
    int code_ = 0;
};

// A few words for the fault, such as "locked by another program".
QString faultWords(StoreFault fault);

}  // namespace vimbel
