// A survey database in trouble, as an agency meets it: locked by another
// program, read-only, on a full disk, or damaged. The read-only and full-disk
// cases mount over a path in a mount namespace of the test's own, entered
// when the program starts (it needs root); tests skip them elsewhere.
#pragma once

#include "store/database.h"

#include <sched.h>
#include <sys/mount.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace vimbel::testing {

// Entered before Qt starts a thread, so the whole process (and every program
// it starts) sees the mounts its tests make, and nothing outside does.
inline bool enterPrivateMounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
inline const bool kPrivateMounts = enterPrivateMounts();

inline const char* kNoPrivateMounts =
    "needs a mount namespace of its own (run as root) for a read-only or full file system";

// A mount over a file or folder, taken away again when the object goes.
class Mounted {
  public:
    Mounted() = default;
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
    ~Mounted() { undo(); }

    // A file system of `bytes` over the folder, empty.
    bool tmpfs(const QString& folder, qint64 bytes) {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        return made(folder, ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                                    options.constData()) == 0);
    }
    // The file or folder where it stands, read-only for everyone, root too.
    bool readOnly(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        if (::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0) {
            return false;
        }
        made(path, true);
        return ::mount(nullptr, name.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                       nullptr) == 0;
    }
    void undo() {
        if (!target_.isEmpty()) {
            ::umount2(target_.constData(), MNT_DETACH);
            target_.clear();
        }
    }

  private:
    bool made(const QString& path, bool ok) {
        if (ok) {
            target_ = QFile::encodeName(path);
        }
        return ok;
    }
    QByteArray target_;
};

// Writes a file in the folder until the disk refuses more; true when it did.
inline bool fillDisk(const QString& folder) {
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return false;
    }
    const QByteArray block(4096, 'x');
    for (int i = 0; i < 1000000; ++i) {
        if (filler.write(block) != block.size()) {
            return true;
        }
    }
    return false;
}

// Another program holding the database's write lock: the sqlite3 shell in
// an exclusive transaction, until the object goes.
class LockHolder {
  public:
    explicit LockHolder(const QString& database) {
        shell_.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), database});
        shell_.write("BEGIN EXCLUSIVE;\n.print held\n");
    }
    ~LockHolder() { release(); }
    // True once the lock is held.
    bool holds() {
        QDeadlineTimer deadline(30000);
        while (!output_.contains("held")) {
            if (deadline.hasExpired() || !shell_.waitForReadyRead(1000)) {
                if (shell_.state() == QProcess::NotRunning || deadline.hasExpired()) {
                    return false;
                }
            }
            output_ += shell_.readAllStandardOutput();
        }
        return true;
    }
    void release() {
        if (shell_.state() != QProcess::NotRunning) {
            shell_.write("ROLLBACK;\n");
            shell_.closeWriteChannel();
            if (!shell_.waitForFinished(10000)) {
                shell_.kill();
                shell_.waitForFinished(10000);
            }
        }
    }

  private:
    QProcess shell_;
    QByteArray output_;
};

// Damages the first page of an index, as a bad sector would; the rows of its
// table stay readable (without the index). The database must be closed.
inline bool damageIndex(const QString& path, const QString& index) {
    qint64 at = -1;
    {
        Database db = Database::open(path);
        Statement size(db, QStringLiteral("PRAGMA page_size"));
        Statement root(db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?1"));
        root.bind(1, index);
        if (!size.step() || !root.step()) {
            return false;
        }
        at = (root.integer(0) - 1) * size.integer(0);
    }
    QFile file(path);
    return at > 0 && file.open(QIODevice::ReadWrite) && file.seek(at) &&
           file.write(QByteArray(16, '\xff')) == 16;
}

}  // namespace vimbel::testing
