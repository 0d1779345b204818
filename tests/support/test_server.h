// A private database server for the tests: a cluster of its own in a
// temporary folder, reached only through a Unix socket there (no network
// address), run by an unprivileged user when the tests run as root, and
// stopped when the helper goes. Without the server's programs it is not
// available and the server rows of a test are skipped.
#pragma once

#include "store/database.h"
#include "store/schema.h"

#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace vimbel::testing {

class TestServer {
  public:
    TestServer() {
        bin_ = serverPrograms();
        if (bin_.isEmpty() || !folder_.isValid()) {
            return;
        }
        runAs_ = ::geteuid() == 0 ? QStringLiteral("nobody") : QString();
        if (!runAs_.isEmpty() &&
            QProcess::execute(QStringLiteral("chown"), {runAs_, folder_.path()}) != 0) {
            why_ = QStringLiteral("chown failed");
            return;
        }
        const QString data = folder_.filePath(QStringLiteral("data"));
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("vimbel"),
                  QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--no-sync"),
                  QStringLiteral("--locale=C.UTF-8")})) {
            return;
        }
        const QString options =
            QStringLiteral(
                "-k %1 -c listen_addresses='' -c fsync=off -c synchronous_commit=off "
                "-c full_page_writes=off -c max_connections=60")
                .arg(folder_.path());
        if (!run(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), data, QStringLiteral("-l"),
                  folder_.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options,
                  QStringLiteral("-w"), QStringLiteral("start")})) {
            return;
        }
        started_ = true;
    }
    ~TestServer() {
        if (started_) {
            run(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), folder_.filePath(QStringLiteral("data")),
                 QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
                 QStringLiteral("stop")});
        }
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool available() const { return started_; }
    // Why not, for the skip message.
    QString whyNot() const {
        return bin_.isEmpty() ? QStringLiteral(
                                    "no PostgreSQL server programs (initdb, pg_ctl) "
                                    "under /usr/lib/postgresql")
                              : QStringLiteral("the test server did not start: ") + why_;
    }

    QString address(const QString& database) const {
        return QStringLiteral("postgresql:///%1?host=%2&user=vimbel").arg(database, folder_.path());
    }

    // A new, empty database on the server (no tables).
    QString emptyDatabase() {
        const QString name = QStringLiteral("survey_%1").arg(++made_);
        Database admin = Database::open(address(QStringLiteral("postgres")));
        admin.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        return address(name);
    }
    // A new database with the seven tables and the Radar row.
    QString surveyDatabase() {
        const QString where = emptyDatabase();
        createEmptyDatabase(where);
        return where;
    }

  private:
    static QString serverPrograms() {
        const QDir versions(QStringLiteral("/usr/lib/postgresql"));
        QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        std::sort(found.begin(), found.end(),
                  [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        for (const QString& v : found) {
            const QString bin = versions.filePath(v + QStringLiteral("/bin"));
            if (QFile::exists(bin + QStringLiteral("/initdb")) &&
                QFile::exists(bin + QStringLiteral("/pg_ctl"))) {
                return bin;
            }
        }
        return {};
    }

    bool run(const QString& program, QStringList arguments) {
        QString command = bin_ + u'/' + program;
        if (!runAs_.isEmpty()) {
            arguments.prepend(command);
            arguments.prepend(QStringLiteral("--"));
            arguments.prepend(runAs_);
            arguments.prepend(QStringLiteral("-u"));
            command = QStringLiteral("runuser");
        }
        QProcess p;
        p.setWorkingDirectory(folder_.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(command, arguments);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            why_ = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
            return false;
        }
        return true;
    }

    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/vimbel-server-XXXXXX")};
    QString bin_;
    QString runAs_;
    QString why_;
    bool started_ = false;
    int made_ = 0;
};

}  // namespace vimbel::testing

// In a test with an "engine" column ("file" or "server"): on a server row,
// points target at a new survey database on the server, or skips the row
// when no server can run here; a file row keeps the test's own file.
#define VIMBEL_USE_ENGINE(server, target)              \
    do {                                               \
        QFETCH(QString, engine);                       \
        if (engine == QLatin1String("server")) {       \
            if (!(server)->available()) {              \
                QSKIP(qPrintable((server)->whyNot())); \
            }                                          \
            (target) = (server)->surveyDatabase();     \
        }                                              \
    } while (false)
