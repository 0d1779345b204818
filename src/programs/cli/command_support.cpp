/*
 * Gives the batch program's commands their shared output, messages and database handling. A
 * handler made by onSurveyDatabase picks the path, opens the database, runs the command and turns
 * a failure into one line on err and a status. Tables are pulled row by row from a RowSource and
 * pushed through a ByteSink to context.out. When that device is a WatchedOutput, its first failure
 * is kept and blocks further writes, so delivered() can be asked once the command has run.
 * passwordRefusal works on the bare words of the line and needs no database.
 */
#include "cli/command_support.h"

#include "store/database_address.h"
#include "store/maintenance_steps.h"

#include <QDir>
#include <QFileDevice>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace vimbel {

const QString kProgram = QStringLiteral("vimbel-cli");

namespace {

// How many characters a field takes on the terminal, counted as the
// columns were always counted, in UTF-16 units.
qsizetype shownWidth(QByteArrayView field) {
    // Plain ASCII is one byte a character, so the byte count is the width and nothing is decoded.
    // The first byte from 0x80 up decodes the whole field: "é" is two bytes but one column. The
    // cast matters where char is signed, as such a byte would compare as negative.
    for (const char c : field) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return QString::fromUtf8(field).size();
        }
    }
    return field.size();
}

// The rows under their captions in columns two blanks apart, for reading on
// a terminal; --csv gives the same rows for a spreadsheet. The rows are read
// twice: once to measure the columns, once to write them.
bool writeTextTable(const RowSource& table, const ByteSink& sink) {
    std::vector<QByteArray> captions;
    for (const QString& caption : table.captions) {
        captions.push_back(caption.toUtf8());
    }
    // These views point into captions, which must stay unchanged until the header line has been
    // written.
    const std::vector<QByteArrayView> header(captions.begin(), captions.end());
    std::vector<qsizetype> widths(header.size(), 0);
    auto measure = [&widths](RowFields row) {
        // Bounded by both sizes: a short row leaves the other widths alone, and fields beyond the
        // last caption are ignored.
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], shownWidth(row[i]));
        }
        return true;
    };
    measure(header);
    table.rows(measure);

    QByteArray piece;
    auto line = [&widths, &piece](RowFields row) {
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            piece.append(row[i]);
            if (i + 1 < row.size()) {
                // With a column 5 wide, a field of 3 gets 5 + 2 - 3 = 4 blanks; the widest field
                // still gets 2.
                const qsizetype pad = widths[i] + 2 - shownWidth(row[i]);
                if (pad > 0) {
                    piece.append(pad, ' ');
                }
            }
        }
        // An empty last field would leave the padding before it at the end of the line. The loop
        // stops at the newline of the row before, so it trims this row alone.
        while (piece.endsWith(' ')) {
            piece.chop(1);
        }
        piece.append('\n');
    };
    line(header);
    // Rows gather in piece and go out once it holds 64 KiB. A sink that answers false ends the
    // reading, and whole then keeps the remainder from being sent.
    const bool whole = table.rows([&](RowFields row) {
        line(row);
        if (piece.size() < 64 * 1024) {
            return true;
        }
        const bool taken = sink(piece);
        piece.clear();
        return taken;
    });
    // The remainder includes the header, so a table without rows still shows its captions.
    return whole && (piece.isEmpty() || sink(piece));
}

// A table held whole (the spot speed figures) as a streamed one reads it.
RowSource rowsOf(const CsvTable& table) {
    // The source refers to the table and does not copy it, so the table must outlive it. The views
    // handed to visit hold for that one row; a visitor that keeps a field has to copy it.
    return {table.header, [&table](const RowVisitor& visit) {
                std::vector<QByteArray> fields;
                std::vector<QByteArrayView> views;
                for (const QStringList& row : table.rows) {
                    fields.clear();
                    views.clear();
                    for (const QString& field : row) {
                        fields.push_back(field.toUtf8());
                    }
                    views.assign(fields.begin(), fields.end());
                    if (!visit(views)) {
                        return false;
                    }
                }
                return true;
            }};
}

}  // namespace

void write(QIODevice& device, const QString& text) {
    device.write(text.toUtf8());
}

int complain(CommandContext& context, int status, QString message) {
    // The pair goes first: replacing '\n' alone would leave the '\r' of "a\r\nb" in the message.
    message.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    message.replace(u'\n', u' ');
    write(context.err, kProgram + QStringLiteral(": ") + message + u'\n');
    return status;
}

int unknownBatch(CommandContext& context, const QString& batch) {
    return complain(context, exit_status::Refused,
                    QStringLiteral("no survey is stored under the batch number \"%1\"").arg(batch));
}

// Takes "5", "-3.5", "5." and ".5"; refuses an empty text, "." and "1e3".
bool isNumberForm(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    return form.match(text).hasMatch();
}

int writeWhole(CommandContext& context, const QByteArray& bytes) {
    // A device may take part of the bytes, so the rest is offered again. Zero counts as failure,
    // or the loop would never end; empty input is Ok without a write.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = context.out.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            return exit_status::Failed;
        }
        done += written;
    }
    return exit_status::Ok;
}

bool flushOut(CommandContext& context) {
    // Asked first, because a WatchedOutput is no QFileDevice and would pass below as having
    // nothing to flush. The class has no Q_OBJECT, hence dynamic_cast.
    if (auto* watched = dynamic_cast<WatchedOutput*>(&context.out)) {
        return watched->delivered().ok;
    }
    auto* file = qobject_cast<QFileDevice*>(&context.out);
    return file == nullptr || file->flush();
}

ByteSink outputSink(CommandContext& context) {
    // The sink refers to the context, which must outlive it.
    return [&context](QByteArrayView bytes) {
        for (qint64 done = 0; done < bytes.size();) {
            const qint64 written = context.out.write(bytes.data() + done, bytes.size() - done);
            if (written <= 0) {
                return false;
            }
            done += written;
        }
        return true;
    };
}

int writeTable(const RowSource& table, bool csv, CommandContext& context) {
    const ByteSink out = outputSink(context);
    const bool whole = csv ? writeCsv(table, out) : writeTextTable(table, out);
    return whole ? exit_status::Ok : exit_status::Failed;
}

QString textTableOf(const CsvTable& table) {
    QByteArray text;
    writeTextTable(rowsOf(table), [&text](QByteArrayView bytes) {
        text.append(bytes);
        return true;
    });
    return QString::fromUtf8(text);
}

QString shownDatabase(const QString& path) {
    return isServerAddress(path) ? shownAddress(path) : QDir::toNativeSeparators(path);
}

QString dataFolderOf(const CommandContext& context) {
    // findDataFolder may be unset, and the program's own folder then serves.
    return context.findDataFolder ? context.findDataFolder() : context.appFolder;
}

QString howItFailed(const StoreError& e, const QString& otherwise) {
    // These faults have words of their own, whatever was being done; for others the caller's words
    // tell the stage, such as "could not be opened".
    switch (e.fault()) {
        case StoreFault::Busy:
        case StoreFault::Full:
        case StoreFault::ReadOnly:
        case StoreFault::Damaged:
        case StoreFault::InputOutput:
        case StoreFault::ConnectionLost:
            return faultWords(e.fault());
        default:
            return otherwise;
    }
}

QCommandLineOption helpOption() {
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Shows this help."));
}

QCommandLineOption dbOption() {
    return QCommandLineOption(QStringLiteral("db"),
                              QStringLiteral("The survey database (default: vimbel.mdb in the "
                                             "data folder, as \"where\" names it), or the "
                                             "agency's server as postgresql://HOST/DATABASE "
                                             "(its password in ~/.pgpass or PGPASSWORD, never "
                                             "in the address)."),
                              QStringLiteral("PATH"));
}

QCommandLineOption dbFileOption() {
    return QCommandLineOption(QStringLiteral("db"),
                              QStringLiteral("The survey database (default: vimbel.mdb "
                                             "in the data folder)."),
                              QStringLiteral("PATH"));
}

CommandHandler onSurveyDatabase(SurveyHandler run) {
    return [run](const QCommandLineParser& p, CommandContext& context) {
        QString path;
        // path and db stand outside the try blocks so that the messages can name the path and the
        // second block can use what the first opened. The two blocks differ in their fallback
        // words: "could not be opened" before the command runs, "failed" once it does.
        std::optional<Database> db;
        try {
            path = p.isSet(QStringLiteral("db")) ? p.value(QStringLiteral("db"))
                                                 : databasePathIn(dataFolderOf(context));
            db.emplace(Database::open(path));
        } catch (const StoreError& e) {
            return complain(
                context, exit_status::Failed,
                QStringLiteral("the survey database %1 %2: %3")
                    .arg(shownDatabase(path), howItFailed(e, QStringLiteral("could not be opened")),
                         e.message()));
        }
        try {
            return run(p, *db, context);
        } catch (const StoreError& e) {
            return complain(context, exit_status::Failed,
                            QStringLiteral("the survey database %1 %2: %3")
                                .arg(shownDatabase(path), howItFailed(e, QStringLiteral("failed")),
                                     e.message()));
        } catch (const std::exception& e) {
            return complain(context, exit_status::Failed,
                            QStringLiteral("the survey database %1 failed: %2")
                                .arg(shownDatabase(path), QString::fromUtf8(e.what())));
        }
    };
}

// No message further on can repeat a password once the line is refused here.
Outcome passwordRefusal(const QStringList& arguments) {
    QStringList databaseOptions{QStringLiteral("--db")};
    // Only for copy do --from and --to name databases; the program command takes dates under the
    // same names, which must not be judged as addresses.
    if (commandOf(arguments) == QLatin1String("copy")) {
        databaseOptions << QStringLiteral("--from") << QStringLiteral("--to");
    }
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        // --db=ADDRESS, or another option's value written the same way.
        const bool joined = word.startsWith(u'-') && word.contains(u'=');
        // Everything after the first '=' is the value, further '=' signs included: "--db=a=b"
        // gives "a=b".
        const QString value = joined ? word.section(u'=', 1) : word;
        Outcome taken;
        if (databaseOptions.contains(word) && i + 1 < arguments.size()) {
            // Steps over the value so that it is not looked at again as a word of its own.
            taken = addressRefusal(arguments[++i]);
        } else if (joined && databaseOptions.contains(word.section(u'=', 0, 0))) {
            taken = addressRefusal(value);
        } else if (addressHoldsPassword(value)) {
            taken = Outcome::refused(passwordInAddressMessage(value));
        }
        if (!taken.ok) {
            return taken;
        }
    }
    return Outcome::done();
}

WatchedOutput::WatchedOutput(QIODevice& target) : target_(target) {
    // Opened here, since QIODevice refuses writes on a device that is not open. The target is only
    // referred to; it has to be open already and outlive this object.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

Outcome WatchedOutput::delivered() {
    auto* file = qobject_cast<QFileDevice*>(&target_);
    // Flushing can bring out a failure that the writes did not show. It is skipped after an
    // earlier failure, so the first reason stays.
    if (!failed_ && file != nullptr && !file->flush()) {
        fail(file->errorString());
    }
    return failed_ ? Outcome::refused(problem_) : Outcome::done();
}

qint64 WatchedOutput::writeData(const char* data, qint64 size) {
    for (qint64 done = 0; !failed_ && done < size;) {
        const qint64 written = target_.write(data + done, size - done);
        if (written <= 0) {
            fail(target_.errorString());
        }
        // A failed write may return -1, which must not move done backwards.
        done += std::max<qint64>(written, 0);
    }
    // After a failure the answer is -1 even if part of the data went out, so the loops in
    // writeWhole and outputSink stop.
    return failed_ ? -1 : size;
}

void WatchedOutput::fail(const QString& why) {
    failed_ = true;
    problem_ = why;
}

}  // namespace vimbel
