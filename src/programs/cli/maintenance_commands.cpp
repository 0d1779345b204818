/*
 * Runs the check, backup, repair and restore of a survey database file and turns how each ended
 * into a line and an exit status. onDatabaseFiles wraps a plain function on files into a command
 * handler: it refuses a server address, works out the database and backup paths, then calls the
 * function. The functions print their success line after the work has returned; trouble inside it
 * comes as an exception, which the wrapper turns into a status. None of them is handed an open
 * database.
 */
#include "cli/maintenance_commands.h"

#include "stats/survey_repair.h"
#include "store/database_address.h"

#include <QDir>

namespace vimbel {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A refusal or failure of maintenance: one line, its status.
int maintenanceFailed(CommandContext& context, const StoreError& error) {
    // The cast on a pointer gives null for another kind of error instead of throwing. A
    // MaintenanceRefused thus ends with status 1 and other store errors with 2, as the help text
    // promises.
    const auto* refused = dynamic_cast<const MaintenanceRefused*>(&error);
    return complain(context, refused ? exit_status::Refused : exit_status::Failed, error.message());
}

// Checking, backup, repair and restore work on a survey database file; on
// the agency's server they are the server's own tools' work, as the Database
// Management dialog says there. A copy into a file is what a desk can make.
QString serverKeepsItsBackups(const QString& address) {
    return QStringLiteral(
               "the surveys are kept on the database server %1. Its backups are kept by the "
               "server's own tools (pg_dump, the administrator's schedule), not by this program; "
               "%2 copy --from \"%1\" --to FILE.mdb copies every survey into a survey "
               "database file.")
        .arg(shownAddress(address), kProgram);
}

}  // namespace

int runCheck(const MaintainedFiles& files, CommandContext& context) {
    // Damage is a finding, not an exception: each damage text goes into one line, parted by
    // semicolons, and the status is that of a refusal.
    const Inspection found = checkDatabase(files);
    if (!found.sound()) {
        return complain(
            context, exit_status::Refused,
            QStringLiteral("%1 is damaged: %2. \"%3 repair\" rebuilds what can be "
                           "rebuilt.")
                .arg(shown(files.database), found.damage.join(QLatin1String("; ")), kProgram));
    }
    write(context.out, QStringLiteral("%1: no damage found (%2)\n")
                           .arg(shown(files.database), describeRows(found.rows)));
    return exit_status::Ok;
}

int runBackup(const MaintainedFiles& files, CommandContext& context) {
    // There is no result to look at; a StoreError skips the line below and is told by
    // onDatabaseFiles.
    backupDatabase(files);
    write(context.out,
          QStringLiteral("Backup and compacting are complete. (%1)\n").arg(shown(files.backup)));
    return exit_status::Ok;
}

int runRepair(const MaintainedFiles& files, CommandContext& context) {
    QString report = repairReport(repairSurveys(files));
    // The report's CR LF line ends become plain LF, like the lines the other commands here write.
    report.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    write(context.out, report + u'\n');
    return exit_status::Ok;
}

int runRestore(const MaintainedFiles& files, CommandContext& context) {
    restoreBackup(files);
    write(context.out, QStringLiteral("%1 now holds the backup %2.\n")
                           .arg(shown(files.database), shown(files.backup)));
    return exit_status::Ok;
}

QString maintenanceHelpAfter() {
    return QStringLiteral(
        "\nWithout --db: vimbel.mdb, vimbel.bak and vimbel.emp in the data folder.\n"
        "With --db PATH: the backup is beside PATH under its name ending in .bak\n"
        "(/data/county.mdb: /data/county.bak).\n"
        "On the agency's server (--db postgresql://...) its own tools keep the backups;\n"
        "copy --from postgresql://... --to FILE.mdb copies its surveys into a file.\n"
        "Exit status: 0 done, 1 refused (damaged, in use, no backup, a server), 2 "
        "failed.\n");
}

CommandHandler onDatabaseFiles(const QString& name, FileHandler run) {
    // Name and function are captured by value, because the handler is called after this function
    // has returned and its reference parameter may be gone.
    return [name, run](const QCommandLineParser& p, CommandContext& context) {
        if (isServerAddress(p.value(QStringLiteral("db")))) {
            return complain(
                context, exit_status::Refused,
                name + QStringLiteral(": ") + serverKeepsItsBackups(p.value(QStringLiteral("db"))));
        }
        try {
            // This stands inside the try because finding the data folder or the paths may throw as
            // well as the work itself.
            const MaintainedFiles files = p.isSet(QStringLiteral("db"))
                                              ? filesBeside(p.value(QStringLiteral("db")))
                                              : filesInFolder(dataFolderOf(context));
            return run(files, context);
        } catch (const StoreError& e) {
            return maintenanceFailed(context, e);
        } catch (const std::exception& e) {
            return complain(context, exit_status::Failed, QString::fromUtf8(e.what()));
        }
    };
}

}  // namespace vimbel
