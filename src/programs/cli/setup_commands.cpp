#include "cli/setup_commands.h"

#include "store/data_folder.h"
#include "store/database_address.h"
#include "store/schema.h"
#include "store/survey_copy.h"

#include <QDir>
#include <QFileInfo>

namespace vimbel {

// "where": the folder of the database in use, the data folder or the one
// holding --db PATH.
int runWhere(const QCommandLineParser& p, CommandContext& context) {
    try {
        const QString db = p.value(QStringLiteral("db"));
        if (isServerAddress(db)) {
            // A server's surveys are in no folder of ours.
            write(context.out, shownAddress(db) + u'\n');
            return exit_status::Ok;
        }
        const QString folder =
            p.isSet(QStringLiteral("db")) ? QFileInfo(db).absolutePath() : dataFolderOf(context);
        write(context.out, QDir::toNativeSeparators(folder) + u'\n');
        return exit_status::Ok;
    } catch (const StoreError& e) {
        return complain(context, exit_status::Failed, e.message());
    }
}

// "init --db PATH": a new empty database for another office or a test run.
int runInit(const QCommandLineParser& p, CommandContext& context) {
    if (!p.isSet(QStringLiteral("db"))) {
        return complain(context, exit_status::Usage,
                        QStringLiteral("init: name the new database with --db PATH"));
    }
    const QString path = p.value(QStringLiteral("db"));
    if (isServerAddress(path)) {
        // The server's database itself is made by its administrator.
        try {
            createEmptyDatabase(path);
        } catch (const StoreError& e) {
            return complain(context, exit_status::Failed, QStringLiteral("init: ") + e.message());
        }
        write(context.out,
              QStringLiteral("Made the survey tables in %1\n").arg(shownAddress(path)));
        return exit_status::Ok;
    }
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        return complain(context, exit_status::Refused,
                        QStringLiteral("init: %1 exists already; it is left as it is")
                            .arg(QDir::toNativeSeparators(path)));
    }
    try {
        makeEmptySurveyDatabase(path, standardDataPlaces(context.appFolder).emptyCopies);
    } catch (const StoreError& e) {
        return complain(context, exit_status::Failed, QStringLiteral("init: ") + e.message());
    }
    write(
        context.out,
        QStringLiteral("Made the empty survey database %1\n").arg(QDir::toNativeSeparators(path)));
    return exit_status::Ok;
}

// "copy --from DB --to DB": the surveys of one database into another, either
// a file or a server; a destination file is made when missing.
int runCopy(const QCommandLineParser& p, CommandContext& context) {
    if (!p.isSet(QStringLiteral("from")) || !p.isSet(QStringLiteral("to")) ||
        !p.positionalArguments().isEmpty()) {
        return complain(context, exit_status::Usage,
                        QStringLiteral("copy: name both databases, --from DB --to DB"));
    }
    const QString from = p.value(QStringLiteral("from"));
    const QString to = p.value(QStringLiteral("to"));
    SurveyCopyResult copied;
    try {
        copied = copySurveys(from, to);
    } catch (const StoreError& e) {
        return complain(context, exit_status::Failed,
                        QStringLiteral("copy from %1 to %2 %3: %4")
                            .arg(shownDatabase(from), shownDatabase(to),
                                 howItFailed(e, QStringLiteral("failed")), e.message()));
    }
    QString text = QStringLiteral("%1 survey(s) copied, %2 vehicle(s)\n")
                       .arg(copied.copied.size())
                       .arg(copied.vehicles);
    for (const QString& batch : copied.skipped) {
        text += QStringLiteral("%1 skipped: already in %2\n").arg(batch, shownDatabase(to));
    }
    write(context.out, text);
    return exit_status::Ok;
}

int runVersion(const QCommandLineParser&, CommandContext& context) {
    write(context.out, kProgram + QStringLiteral(" " VIMBEL_VERSION "\n"));
    return exit_status::Ok;
}

}  // namespace vimbel
