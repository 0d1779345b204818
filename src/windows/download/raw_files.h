// Raw sign downloads kept as ".svy" files in the application's folder, so a
// survey can be imported again or on another day. Names are plain file names:
// nothing outside the folder is ever read, written or deleted.
#pragma once

#include "base/outcome.h"
#include "base/shared_values.h"
#include "survey/download_format.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vimbel {

inline const QString kRawFileExtension = QStringLiteral(".svy");

// The ".svy" files of the folder (the extension in any letter case), by
// name; hidden ones too (".svy", ".june3.svy"), so every file the program
// wrote can be loaded and deleted from the list.
QStringList listRawFiles(const QString& folder);

// The name a download is saved under: ".svy" is added unless the name already
// ends with it exactly, letter case included ("JUNE3.SVY" -> "JUNE3.SVY.svy").
QString rawFileSaveName(const QString& typed);

// True when nothing but blanks stands before the extension of a name to
// save under: such a file (".svy") would be hidden and nameless.
bool rawFileNameIsBlank(const QString& saveName);

// Why a name cannot be used, if it cannot: a folder, a drive, "." or "..",
// a name that does not end in ".svy" (in any letter case), or a link to
// anything but a raw data file of the folder. Here and below, a refusal's
// reason is a message naming the file, fit to show the operator.
Outcome checkRawFileName(const QString& folder, const QString& name);

// True when a file of that name stands in the folder.
bool rawFileExists(const QString& folder, const QString& name);

struct RawFileLoad {
    enum class Status { Loaded, Missing, Failed };
    Status status = Status::Failed;
    QByteArray text;  // the whole file, when loaded
    QString problem;  // why it failed
};

// The whole file, final CR LF included.
RawFileLoad loadRawFile(const QString& folder, const QString& name);

// The download a raw file keeps: the file's text without the final CR LF
// that saving added. A file saved from a download holds it as the sign sent
// it; one saved by earlier versions holds it already marked, and loads as
// it always did.
QByteArray receivedTextOf(QByteArray fileText);

// A loaded raw file made the current download: the received text as the
// file keeps it, the download text that with its end marked (once: marking
// a marked text again would cost the last records at every load), and the
// header the finish panel is filled from. A text too short to mark is still
// taken; its import reports it.
SignHeader takeLoadedDownload(SharedValues& shared, QByteArray fileText);

// The largest file taken for a download: far beyond what a sign holds, short
// of what would fill the memory.
inline constexpr qint64 kLargestDownloadFile = qint64(1) << 30;

// A saved download anywhere on the disk, named by its path (the desktop's
// file dialog, a drop, the command line): read whole, and nothing is ever
// written beside it. Missing when no file is there; Failed, with the reason
// in words, for a folder, something that is not a plain file, a file too
// large or that cannot be read, and a file that holds no survey download
// (readsAsSurvey).
RawFileLoad readDownloadFile(const QString& path);

// Writes the text and CR LF. An existing file is replaced only once the new
// one is completely written and on the disk; a failed save (a full disk
// among them) leaves the old one as it was.
Outcome saveRawFile(const QString& folder, const QString& name, const QByteArray& text);

Outcome deleteRawFile(const QString& folder, const QString& name);

// The name a download is kept under before the operator names it: the
// survey's start date and time and the trailer letter, from the header as
// received ("download-062103-1405-A.svy"); characters other than letters and
// digits become "_".
QString keptDownloadName(const QByteArray& received, const QString& trailerLetter);

// The name bytes the import cannot read as a survey are kept under: when
// they came ("recovered-20030621-140512.svy"), never anything read from
// them, since a header read from noise or record digits would pass them off
// as a survey.
QString keptUnreadName(const QDateTime& when);

// True when the text is one the import can read a survey from: a header
// mark, and vehicle records the record reader accepts after the end-mark
// filter.
bool readsAsSurvey(const QByteArray& received);

struct KeptDownload {
    QString name;     // the file it is kept in, when kept
    Outcome outcome;  // refused: why it could not be
};

// Keeps a download as a raw file under its generated name: from its header
// when it reads as a survey, else from when it came. A file of that name
// already holding the same download is used as it is; one holding another
// gets a number added ("-2", "-3" ...). Nothing the folder held is replaced,
// except the file named by replacing, which a download that grew since it
// was kept is written over.
KeptDownload keepDownload(const QString& folder, const QByteArray& received,
                          const QString& trailerLetter, const QString& replacing = QString(),
                          const QDateTime& when = QDateTime::currentDateTime());

}  // namespace vimbel
