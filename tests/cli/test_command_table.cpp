// The batch program's one table of commands read by its one dispatch: every
// row answers its own --help, stands in the overview under its heading, and
// has its words and options checked before anything is opened.
#include "cli/command_table.h"
#include "cli/commands.h"
#include "reports/report_kinds.h"

#include <QBuffer>
#include <QSet>
#include <QTest>

using namespace vimbel;

namespace {

// What one command line left behind. Status starts at -1, so a run that never set it is not taken
// for exit status 0.
struct Ran {
    int status = -1;
    QByteArray out;
    QByteArray err;
    bool lookedForData = false;
};

// The line run in this process, with a data folder that is only noted when
// it is looked for: none of these lines may need one.
Ran run(const QStringList& line) {
    // The buffers stand in for stdout and stderr; they have to be open before the command can
    // write to them.
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ReportRegistry reports;
    Ran ran;
    // Neither folder exists. The last argument is called only when a command wants its data
    // folder, and it notes that in ran, which it holds by reference; ran must therefore outlive
    // the call to runCommand.
    CommandContext context{QStringLiteral("/nonexistent/program/folder"), out, err, reports,
                           [&ran] {
                               ran.lookedForData = true;
                               return QStringLiteral("/nonexistent/data/folder");
                           }};
    ran.status = runCommand(line, context);
    ran.out = out.data();
    ran.err = err.data();
    return ran;
}

// The words are searched for in the overview's text, so a heading there may run on after them, as
// "Database maintenance" can. With no default case, a compiler that warns about unhandled
// enumerators points here when a section is added.
QString heading(CommandSection section) {
    switch (section) {
        case CommandSection::Surveys:
            return QStringLiteral("Commands:");
        case CommandSection::Maintenance:
            return QStringLiteral("Database maintenance");
        case CommandSection::Sign:
            return QStringLiteral("The sign:");
        case CommandSection::SettingUp:
            return QStringLiteral("Setting up:");
    }
    return QString();
}

// The command words of the table, the program's own options left out.
QStringList commandWords() {
    QStringList words;
    for (const CommandRow& row : commandTable()) {
        // A row whose name starts with a dash, such as --version, is an option of the program and
        // takes no --help of its own.
        if (!row.name.startsWith(u'-')) {
            words << row.name;
        }
    }
    return words;
}

}  // namespace

// Apart from namesAreUnique, which reads the table alone, the tests send lines through run() and
// look at status, output and errors. Many cases are built from commandTable() itself, so a new row
// in the table is tested without a change here.
class TestCommandTable : public QObject {
    Q_OBJECT

  private slots:
    void namesAreUnique() {
        QSet<QString> seen;
        for (const CommandRow& row : commandTable()) {
            QVERIFY2(!seen.contains(row.name), qPrintable(row.name));
            seen.insert(row.name);
        }
        // The program's own options share the table with the commands, so their names are held to
        // be unique as well.
        QVERIFY(seen.contains(QStringLiteral("--version")));
    }

    void ownHelp_data() {
        QTest::addColumn<QString>("command");
        for (const QString& word : commandWords()) {
            QTest::newRow(qPrintable(word)) << word;
        }
    }
    void ownHelp() {
        QFETCH(QString, command);
        // The long and the short spelling have to give the same kind of answer: status Ok, the
        // text on stdout and nothing on stderr.
        for (const QString& ask : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const Ran ran = run({command, ask});
            QCOMPARE(ran.status, exit_status::Ok);
            QCOMPARE(ran.err, QByteArray());
            const QString text = QString::fromUtf8(ran.out);
            const QString usage = QStringLiteral("Usage: vimbel-cli ") + command;
            // The name must be followed by a blank or a line end; with the name alone, the help of
            // a longer command beginning with the same letters would pass too.
            QVERIFY2(text.startsWith(usage + u' ') || text.startsWith(usage + u'\n'),
                     qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("-h, --help")), qPrintable(text));
            QVERIFY(!ran.lookedForData);
        }
    }

    // Each command once, in its own section, in the table's order.
    void overviewFromTheTable() {
        const Ran ran = run({QStringLiteral("--help")});
        QCOMPARE(ran.status, exit_status::Ok);
        const QString text = QString::fromUtf8(ran.out);
        // Where the previous row's line was found. Each line has to lie beyond it, which holds the
        // overview to the table's order.
        qsizetype at = 0;
        for (const CommandRow& row : commandTable()) {
            const qsizetype sectionAt = text.indexOf(heading(row.section));
            QVERIFY2(sectionAt >= 0, qPrintable(heading(row.section)));
            // The line break and two blanks before the name and the blank after it pick out the
            // entry itself, not a mention of the word in running text or a longer name. A count of
            // 1 rules out a command listed twice.
            const QString line = QStringLiteral("\n  %1 ").arg(row.name);
            QCOMPARE(text.count(line), 1);
            const qsizetype lineAt = text.indexOf(line);
            QVERIFY2(lineAt > sectionAt && lineAt > at, qPrintable(row.name));
            // Only the first line of the row's help is looked for, and only from the entry
            // onwards, so the same words further up do not count.
            QVERIFY(text.mid(lineAt).contains(row.help.section(u'\n', 0, 0)));
            at = lineAt;
        }
        QVERIFY(!ran.lookedForData);
    }

    // The overview tells every status the program ends with.
    void overviewListsTheStatuses() {
        const QString text = QString::fromUtf8(run({QStringLiteral("--help")}).out);
        // Everything behind the heading; it is empty when the heading is missing, which the next
        // check reports with the whole text.
        const QString statuses = text.section(QStringLiteral("\nExit status:\n"), 1);
        QVERIFY2(!statuses.isEmpty(), qPrintable(text));
        for (const int status :
             {exit_status::Ok, exit_status::Refused, exit_status::Failed, exit_status::Usage}) {
            // Builds the start of a status line: for 0, a line break, two blanks and the digit are
            // four characters, padded to six and followed by one more blank, so three blanks stand
            // behind the digit.
            const QString line =
                (QStringLiteral("\n  ") + QString::number(status)).leftJustified(6) + u' ';
            // The heading's own line break was cut off with it, so one is put back in front;
            // otherwise the first status in the list could never match.
            QVERIFY2((u'\n' + statuses).contains(line), qPrintable(QString::number(status)));
        }
    }

    // Usage errors of the dispatch, before any database or port is looked for.
    void wordsAndOptionsChecked_data() {
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<QString>("message");
        for (const CommandRow& row : commandTable()) {
            // The program's own options are no command words; programOptionsOnlyAlone covers how
            // they are dispatched.
            if (row.name.startsWith(u'-')) {
                continue;
            }
            const QByteArray name = row.name.toUtf8();
            // The parser names an unknown option without its dashes, so the expected message does
            // too.
            QTest::newRow(name + " --no-such-option")
                << QStringList{row.name, QStringLiteral("--no-such-option")}
                << row.name + QStringLiteral(": Unknown option 'no-such-option'.");
            // Takes the first option that wants a value and puts it last on the line, with nothing
            // behind it. One such option a command is enough, hence the break; a command with
            // plain switches only gets no row of this kind. This message quotes the option with
            // its dashes.
            for (const QCommandLineOption& option : row.options) {
                if (!option.valueName().isEmpty()) {
                    const QString last = QStringLiteral("--") + option.names().constLast();
                    QTest::newRow(name + ' ' + last.toUtf8() + " without its value")
                        << QStringList{row.name, last}
                        << row.name + QStringLiteral(": Missing value after '%1'.").arg(last);
                    break;
                }
            }
            if (row.arguments == CommandArguments::None) {
                QTest::newRow(name + " extra") << QStringList{row.name, QStringLiteral("extra")}
                                               << row.name + QStringLiteral(": takes no arguments");
            }
            // None and two are the nearest wrong counts on either side of one, and both must give
            // the same message.
            if (row.arguments == CommandArguments::OneBatch) {
                QTest::newRow(name + " without a batch")
                    << QStringList{row.name}
                    << row.name + QStringLiteral(": name one batch number");
                QTest::newRow(name + " two batches")
                    << QStringList{row.name, QStringLiteral("062103-A"), QStringLiteral("062203-A")}
                    << row.name + QStringLiteral(": name one batch number");
            }
            // One batch is the largest number that is still too few.
            if (row.arguments == CommandArguments::SeveralBatches) {
                QTest::newRow(name + " one batch")
                    << QStringList{row.name, QStringLiteral("062103-A")}
                    << row.name + QStringLiteral(": name two or more batch numbers");
            }
        }
    }
    void wordsAndOptionsChecked() {
        QFETCH(QStringList, line);
        QFETCH(QString, message);
        const Ran ran = run(line);
        QCOMPARE(ran.status, exit_status::Usage);
        QCOMPARE(ran.out, QByteArray());
        // The whole of stderr is compared, so the message may appear only once, with the program's
        // name before it and a single line feed after it.
        QCOMPARE(QString::fromUtf8(ran.err), QStringLiteral("vimbel-cli: ") + message + u'\n');
        QVERIFY(!ran.lookedForData);
    }

    // The program's own options are a line of their own, never a command word.
    void programOptionsOnlyAlone_data() {
        QTest::addColumn<QStringList>("line");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::newRow("alone") << QStringList{QStringLiteral("--version")} << exit_status::Ok
                               << QString();
        // --version counts only as the whole line; with anything behind it the dispatch finds no
        // command and says so.
        QTest::newRow("with --db") << QStringList{QStringLiteral("--version"),
                                                  QStringLiteral("--db"), QStringLiteral("a.mdb")}
                                   << exit_status::Usage
                                   << QStringLiteral(
                                          "vimbel-cli: name a command; vimbel-cli --help lists "
                                          "them\n");
        // Without its dashes the word is looked up as a command, and the message repeats it in
        // quotes.
        QTest::newRow("unknown word")
            << QStringList{QStringLiteral("version")} << exit_status::Usage
            << QStringLiteral(
                   "vimbel-cli: unknown command \"version\"; vimbel-cli "
                   "--help lists them\n");
    }
    void programOptionsOnlyAlone() {
        QFETCH(QStringList, line);
        QFETCH(int, status);
        QFETCH(QString, err);
        const Ran ran = run(line);
        QCOMPARE(ran.status, status);
        QCOMPARE(QString::fromUtf8(ran.err), err);
        // Compares two yes-or-no answers: the program's name must open stdout on success and must
        // not do so when the line is refused.
        QCOMPARE(ran.out.startsWith("vimbel-cli "), status == exit_status::Ok);
    }
};

QTEST_GUILESS_MAIN(TestCommandTable)
#include "test_command_table.moc"
