#include "files/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vimbel {

namespace {

QString systemReason(int error) {
    return qt_error_string(error);
}

// The file a link leads to, through links to links; the path itself when it
// is no link (or a loop of links, which the write then reports).
QString finalPathOf(const QString& path) {
    QFileInfo info(path);
    for (int depth = 0; depth < 64 && info.isSymLink(); ++depth) {
        info.setFile(info.symLinkTarget());
    }
    return info.isSymLink() ? path : info.absoluteFilePath();
}

// A short hidden name beside the target, so that even a target whose name is
// as long as the file system allows can be replaced.
QString workingName(const QString& folder, const QString& target) {
    const QString stem = QFileInfo(target).fileName().left(24);
    const QString tag = QString::number(QRandomGenerator::global()->generate64(), 36);
    return QDir(folder).filePath(QLatin1Char('.') + stem + QLatin1Char('.') + tag +
                                 QStringLiteral(".part"));
}

}  // namespace

Outcome syncToDisk(QFile& file) {
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (!FlushFileBuffers(handle)) {
        return Outcome::refused(qt_error_string(int(GetLastError())));
    }
#else
    if (::fsync(file.handle()) != 0) {
        return Outcome::refused(systemReason(errno));
    }
#endif
    return Outcome::done();
}

namespace {

// The size the file system holds for the open file, -1 when it cannot say.
qint64 sizeOnDisk(QFile& file) {
#ifdef Q_OS_WIN
    LARGE_INTEGER size;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return GetFileSizeEx(handle, &size) ? qint64(size.QuadPart) : -1;
#else
    struct stat status {};
    return ::fstat(file.handle(), &status) == 0 ? qint64(status.st_size) : -1;
#endif
}

// The new file takes the old one's place in one step: at every moment the
// target is either the old file or the complete new one.
std::optional<QString> replaceWith(const QString& working, const QString& target) {
#ifdef Q_OS_WIN
    const std::wstring from = QDir::toNativeSeparators(working).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(target).toStdWString();
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return qt_error_string(int(GetLastError()));
    }
#else
    if (::rename(QFile::encodeName(working).constData(), QFile::encodeName(target).constData()) !=
        0) {
        return systemReason(errno);
    }
#endif
    return std::nullopt;
}

// The folder's entry for the new file reaches the disk too. A file system
// that cannot sync a folder (it says so with EINVAL) is left to keep it.
std::optional<QString> syncFolder(const QString& folder) {
#ifdef Q_OS_WIN
    Q_UNUSED(folder);  // MOVEFILE_WRITE_THROUGH has done it
#else
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return systemReason(errno);
    }
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0 && error != EINVAL && error != ENOTSUP) {
        return systemReason(error);
    }
#endif
    return std::nullopt;
}

}  // namespace

namespace {
// Large enough that the file system sees few writes, small enough to stay
// out of the way of the rest of the program's memory.
constexpr qsizetype kWriteChunk = 256 * 1024;
}  // namespace

DurableFile::DurableFile(const QString& path) : target_(finalPathOf(path)) {
    folder_ = QFileInfo(target_).absolutePath();
}

DurableFile::~DurableFile() {
    if (file_.isOpen()) {
        file_.close();
        file_.remove();
    }
}

Outcome DurableFile::open() {
    if (QFileInfo(target_).isDir()) {
        return fail(QStringLiteral("a folder of that name is in the way"));
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        file_.setFileName(workingName(folder_, target_));
        // Unbuffered: each write goes to the file system at once and says how
        // much it took.
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            buffer_.reserve(kWriteChunk);
            return Outcome::done();
        }
        if (!file_.exists()) {
            return fail(file_.errorString());
        }
    }
    return fail(QStringLiteral("no working file could be made beside it"));
}

bool DurableFile::flushBuffer() {
    for (qint64 done = 0; done < buffer_.size();) {
        const qint64 n = file_.write(buffer_.constData() + done, buffer_.size() - done);
        if (n <= 0) {
            failed_ = file_.errorString();
            return false;
        }
        done += n;
        written_ += n;
    }
    buffer_.clear();
    return true;
}

bool DurableFile::write(QByteArrayView bytes) {
    if (failed_ || !file_.isOpen()) {
        return false;
    }
    if (buffer_.size() + bytes.size() > kWriteChunk && !flushBuffer()) {
        return false;
    }
    if (bytes.size() >= kWriteChunk) {
        // A large piece goes as it is, not copied first.
        for (qint64 done = 0; done < bytes.size();) {
            const qint64 n = file_.write(bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                failed_ = file_.errorString();
                return false;
            }
            done += n;
            written_ += n;
        }
        return true;
    }
    buffer_.append(bytes);
    return true;
}

Outcome DurableFile::fail(const QString& reason) {
    failed_ = reason;
    return Outcome::refused(reason);
}

Outcome DurableFile::giveUp(const QString& reason) {
    file_.close();
    file_.remove();
    return fail(reason);
}

Outcome DurableFile::commit() {
    if (failed_) {
        return file_.isOpen() ? giveUp(*failed_) : Outcome::refused(*failed_);
    }
    if (!file_.isOpen()) {
        return Outcome::refused(QStringLiteral("no working file could be made beside it"));
    }
    if (!flushBuffer() || !file_.flush()) {
        return giveUp(failed_.value_or(file_.errorString()));
    }
    if (const Outcome synced = syncToDisk(file_); !synced.ok) {
        return giveUp(synced.why);
    }
    const qint64 size = sizeOnDisk(file_);
    if (size != written_) {
        return giveUp(QStringLiteral("only %1 of its %2 bytes reached the disk")
                          .arg(QString::number(qMax<qint64>(size, 0)), QString::number(written_)));
    }
    const QFileInfo existing(target_);
    if (existing.exists()) {
        // An existing file keeps who may read and change it.
        file_.setPermissions(existing.permissions());
    }
    file_.close();
    if (file_.error() != QFileDevice::NoError) {
        return giveUp(file_.errorString());
    }
    if (const std::optional<QString> failed = replaceWith(file_.fileName(), target_)) {
        file_.remove();
        return fail(*failed);
    }
    if (const std::optional<QString> failed = syncFolder(folder_)) {
        return Outcome::refused(
            QStringLiteral(
                "it was written, but the folder could not be synced to the disk (%1), so "
                "it may not survive a power failure")
                .arg(*failed));
    }
    return Outcome::done();
}

Outcome writeFileDurably(const QString& path, const QByteArray& bytes) {
    DurableFile file(path);
    if (const Outcome opened = file.open(); !opened.ok) {
        return opened;
    }
    file.write(bytes);
    return file.commit();
}

}  // namespace vimbel
