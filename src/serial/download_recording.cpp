/*
 * Keeps the bytes of a download both in memory and in a file, from start() through append() to
 * finish() or discard(). Returned texts are errors; nothing returned means success.
 */
#include "download_recording.h"

#include "durable_file.h"

#include <QDir>

namespace vimbel {

QString recoveryFilePath(const QString& folder) {
    return QDir(folder).filePath(kRecoveryFileName);
}

std::optional<QString> DownloadRecording::start(const QString& path) {
    // An earlier recording is synced and closed before the file object takes a new name.
    finish();
    bytes_.clear();
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file_.errorString());
    }
    sinceSync_.start();
    unsynced_ = false;
    return std::nullopt;
}

std::optional<QString> DownloadRecording::append(QByteArrayView bytes) {
    // Kept in memory first, so a file error does not lose the bytes.
    bytes_.append(bytes);
    if (!file_.isOpen()) {
        return QStringLiteral("the recovery file is not open");
    }
    if (file_.write(bytes.data(), bytes.size()) != bytes.size() || !file_.flush()) {
        return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file_.fileName()),
                                            file_.errorString());
    }
    unsynced_ = true;
    sync();
    return std::nullopt;
}

void DownloadRecording::sync(bool force) {
    // Unforced syncs are at least 1000 ms apart; bytes appended 400 ms after one wait for a later
    // append() or finish().
    if (!file_.isOpen() || !unsynced_ || (!force && sinceSync_.elapsed() < 1000)) {
        return;
    }
    syncToDisk(file_);
    unsynced_ = false;
    sinceSync_.restart();
}

void DownloadRecording::finish() {
    if (file_.isOpen()) {
        sync(true);
        file_.close();
    }
}

void DownloadRecording::discard() {
    if (file_.isOpen()) {
        file_.close();
    }
    if (!file_.fileName().isEmpty()) {
        file_.remove();
    }
}

}  // namespace vimbel
