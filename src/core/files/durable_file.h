// Writing a whole file so that it is either there completely or not changed
// at all: raw downloads, CSV tables, PDF reports. The bytes go into a new
// file beside the target; only when every byte was written, the data reached
// the disk and the file on disk has the expected size does it take the
// target's place (one rename), and the folder is synced after. A full disk,
// a write error or a failed sync leaves an existing file as it was and no
// half-written file behind. A file's own save-and-commit is not trusted for
// this: on a full disk it can report success and put an empty file in place.
#pragma once

#include "base/outcome.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <optional>

class QFile;

namespace vimbel {

// Refused with the reason in words fit to follow "could not be saved: " ("No
// space left on device"). A path that is a link writes the file the link
// leads to, as an editor would.
Outcome writeFileDurably(const QString& path, const QByteArray& bytes);

// Sends what an open file holds to the disk (fsync): what was written before
// survives a power cut. Refused with the system's reason.
Outcome syncToDisk(QFile& file);
// The same write for a file made piece by piece (a table streamed from the
// database): open(), any number of write()s, then commit(). Until commit()
// succeeds the target is untouched; a writer given up (destroyed, or a
// StoreError thrown past it) removes its working file. Pieces are gathered
// into large writes of its own.
class DurableFile {
  public:
    explicit DurableFile(const QString& path);
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;
    ~DurableFile();

    // Makes the working file beside the target; the reason when it cannot.
    Outcome open();
    // False once a write has failed; commit() then says why.
    bool write(QByteArrayView bytes);
    // Puts the complete file in the target's place, with the reasons of
    // writeFileDurably.
    Outcome commit();

  private:
    bool flushBuffer();
    Outcome fail(const QString& reason);
    Outcome giveUp(const QString& reason);

    QString target_;
    QString folder_;
    QFile file_;
    QByteArray buffer_;
    qint64 written_ = 0;
    std::optional<QString> failed_;
};

}  // namespace vimbel
