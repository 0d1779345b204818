// What every command of the batch program shares: its lines on standard
// output and standard error, the --db option and the opening of the survey
// database it names, and the two rules of the whole line (no password in it,
// output that did not all get written is a failure).
#pragma once

#include "base/outcome.h"
#include "cli/commands.h"
#include "stats/csv.h"
#include "store/database.h"
#include "store/store_error.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>

namespace vimbel {

extern const QString kProgram;  // "vimbel-cli", as every message and usage line names it

// What a command runs once its line is parsed; its exit status.
using CommandHandler = std::function<int(const QCommandLineParser&, CommandContext&)>;
// A command that works on the surveys of the database in use.
using SurveyHandler = int (*)(const QCommandLineParser&, Database&, CommandContext&);

void write(QIODevice& device, const QString& text);

// A refusal or failure: one line on err, whatever the message held; returns
// the status.
int complain(CommandContext& context, int status, QString message);

int unknownBatch(CommandContext& context, const QString& batch);

// "-" as a file name: standard output where a file is written, standard
// input where one is read.
inline bool isStandardStream(const QString& name) {
    return name == QLatin1String("-");
}

// Whether a value is written as a number at all (digits, a sign before them,
// a decimal point among them), whatever its size: one that is not is a
// usage error, one out of range a refusal.
bool isNumberForm(const QString& text);

// Bytes held whole, written to out: Ok, or Failed when out took less (its
// line comes once the command has run, as for every output).
int writeWhole(CommandContext& context, const QByteArray& bytes);

// Hands what was written to out on at once, where the C library would hold
// it a while (a download passed on as it comes); false when it did not get
// there.
bool flushOut(CommandContext& context);

// A streamed table as CSV or in columns for a terminal: the rows go out as
// they are read, never all held at once, and stop at the first that does
// not get there.
// Where a command's bytes go: standard output, a piece at a time; false once
// a piece could not be written.
ByteSink outputSink(CommandContext& context);

int writeTable(const RowSource& table, bool csv, CommandContext& context);

// A table held whole, in the same columns as text.
QString textTableOf(const CsvTable& table);

// A database as a message names it: a file in the system's own form, a
// server by its address without any password.
QString shownDatabase(const QString& path);

// The folder of the database the windows use, where no --db names another;
// throws StoreError when it cannot be found or made.
QString dataFolderOf(const CommandContext& context);

// Locked, full, read-only, damaged or a disk error, when it was one of
// those; otherwise the words given.
QString howItFailed(const StoreError& e, const QString& otherwise);

QCommandLineOption helpOption();
// --db PATH of the commands that work on the surveys, and of where and init.
QCommandLineOption dbOption();
// --db PATH of the maintenance commands, which work on the file itself.
QCommandLineOption dbFileOption();

// The handler run on the database the line names (--db, or vimbel.mdb in the
// data folder), opened first; a database that cannot be opened, and one
// that fails meanwhile, is told in one line naming it.
CommandHandler onSurveyDatabase(SurveyHandler run);

// Whether a line is refused before anything is opened or written, and why: a
// database it names that is not a file or a server address without a
// password, or any other word of it carrying a password.
Outcome passwordRefusal(const QStringList& arguments);

// Standard output as every command writes to it: passed on as it comes, and
// the first write that did not get there (a full disk, a reader gone) kept,
// so that one rule after the command tells it, whichever command it was.
class WatchedOutput final : public QIODevice {
  public:
    explicit WatchedOutput(QIODevice& target);
    bool isSequential() const override { return true; }

    // Whether everything written got there, the last of it the C library
    // still held included, and why not (the system may give no reason).
    Outcome delivered();

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

  private:
    void fail(const QString& why);

    QIODevice& target_;
    bool failed_ = false;
    QString problem_;
};

}  // namespace vimbel
