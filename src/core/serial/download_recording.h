// A download written to a file as it arrives, so that a crash, a power cut or
// a closed window loses nothing the sign sent: every read is appended and
// handed to the system at once, and sent to the disk at least once a second.
#pragma once

#include "base/outcome.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

namespace vimbel {

// The recovery file of the windows' download, beside the survey database.
inline const QString kRecoveryFileName = QStringLiteral("download-in-progress.rcv");

// The recovery file's path in a folder (the folder of the database in use).
QString recoveryFilePath(const QString& folder);

class DownloadRecording {
  public:
    ~DownloadRecording() { finish(); }

    // Creates the file; refused with the reason naming the file when it
    // cannot be opened. A file left there with bytes in it holds a download that was
    // never kept elsewhere (a raw file could not be written): it is moved
    // aside under a dated name first, never emptied.
    Outcome start(const QString& path);
    // Appends and flushes; refused with the reason when the bytes could not
    // be written (they are still kept in bytes()).
    Outcome append(QByteArrayView bytes);
    // Sends what was written to the disk if a second has passed since it
    // last did (or at once with force).
    void sync(bool force = false);
    // Syncs and closes; the file stays.
    void finish();
    // Closes and removes the file: its bytes are kept elsewhere now.
    void discard();

    bool isOpen() const { return file_.isOpen(); }
    QString path() const { return file_.fileName(); }
    // Everything recorded since the start.
    const QByteArray& bytes() const { return bytes_; }

  private:
    QFile file_;
    QByteArray bytes_;
    QElapsedTimer sinceSync_;
    bool unsynced_ = false;
};

}  // namespace vimbel
