/*
 * Keeps a download both in memory and in a recovery file while it arrives. start() opens the file,
 * append() adds to both copies, and sync() limits how often the disk is made to catch up. A
 * recording ends with finish(), which leaves the file, or discard(), which removes it.
 */
#include "serial/download_recording.h"

#include "files/durable_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace vimbel {

QString recoveryFilePath(const QString& folder) {
    return QDir(folder).filePath(kRecoveryFileName);
}

namespace {

QString setAsideName(const QString& path) {
    const QFileInfo recovery(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The first free name wins: "download-in-progress-" with the time stamp and ".rcv", then the
    // same with "-1" before the suffix, then "-2".
    for (int n = 0;; ++n) {
        const QString name =
            QStringLiteral("%1-%2%3.%4")
                .arg(recovery.completeBaseName(), stamp,
                     n == 0 ? QString() : QStringLiteral("-%1").arg(n), recovery.suffix());
        const QString candidate = recovery.dir().filePath(name);
        if (!QFileInfo::exists(candidate)) {
            return candidate;
        }
    }
}

}  // namespace

Outcome DownloadRecording::start(const QString& path) {
    finish();
    bytes_.clear();
    // A missing file also has size 0, so only a file with bytes is moved; the Truncate below then
    // has nothing to destroy.
    if (QFileInfo(path).size() > 0) {
        const QString aside = setAsideName(path);
        if (!QFile::rename(path, aside)) {
            return Outcome::refused(
                QStringLiteral("%1 holds an earlier download that could not be moved aside to %2")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside)));
        }
    }
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        return Outcome::refused(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file_.errorString()));
    }
    sinceSync_.start();
    unsynced_ = false;
    return Outcome::done();
}

Outcome DownloadRecording::append(QByteArrayView bytes) {
    // Memory comes first, so bytes() stays whole even when the file is closed or the write fails.
    bytes_.append(bytes);
    if (!file_.isOpen()) {
        return Outcome::refused(QStringLiteral("the recovery file is not open"));
    }
    if (file_.write(bytes.data(), bytes.size()) != bytes.size() || !file_.flush()) {
        return Outcome::refused(QStringLiteral("%1: %2").arg(
            QDir::toNativeSeparators(file_.fileName()), file_.errorString()));
    }
    unsynced_ = true;
    sync();
    return Outcome::done();
}

void DownloadRecording::sync(bool force) {
    // After a sync at 0 ms, appends at 300 and 900 wait; one at 1100 sends all three.
    if (!file_.isOpen() || !unsynced_ || (!force && sinceSync_.elapsed() < 1000)) {
        return;
    }
    syncToDisk(file_);
    unsynced_ = false;
    sinceSync_.restart();
}

void DownloadRecording::finish() {
    if (file_.isOpen()) {
        // Forced, since bytes younger than a second would otherwise be closed unsynced.
        sync(true);
        file_.close();
    }
}

void DownloadRecording::discard() {
    if (file_.isOpen()) {
        file_.close();
    }
    // The name outlasts finish(), so a closed recording can still be discarded; it is empty when
    // start() never set one.
    if (!file_.fileName().isEmpty()) {
        file_.remove();
    }
}

}  // namespace vimbel
