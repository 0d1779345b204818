/*
 * Lists, loads, saves and deletes raw data files in one folder, and reads a download picked
 * anywhere on the disk. Functions that are handed a bare file name to load, save or delete put it
 * through checkRawFileName before opening, writing or removing anything, and a refusal travels
 * back as an Outcome or a Failed load. Text read from disk keeps its final CR LF: receivedTextOf
 * takes it off and saveRawFile puts it on, so the two must change together. keepDownload sits on
 * top, choosing a generated name and saving through saveRawFile. Nothing is remembered between
 * calls; takeLoadedDownload writes to the shared values it is given.
 */
#include "download/raw_files.h"

#include "files/durable_file.h"
#include "survey/download_format.h"
#include "survey/import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vimbel {

namespace {

QString filePath(const QString& folder, const QString& name) {
    // An absolute name comes back unchanged and ".." is left in place, so joining alone does not
    // hold a name to the folder; checkRawFileName has to pass it first.
    return QDir(folder).filePath(name);
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A raw data file by its name: ".svy" in any letter case, as the list shows
// them. The database, its backup and empty copy and the program itself are
// not, so the dialog can never load, overwrite or delete them.
bool hasRawFileName(const QString& name) {
    return name.endsWith(kRawFileExtension, Qt::CaseInsensitive);
}

// A link in the folder may point anywhere; only a raw data file inside it
// will do (a link "a.svy" to vimbel.mdb must not let a save write the
// database).
bool leadsElsewhere(const QString& folder, const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) {
        return false;
    }
    // Empty when the link's target does not exist, and such a link counts as leading elsewhere.
    const QString target = info.canonicalFilePath();
    // Both sides are canonical, so a folder that is itself reached through a link still matches.
    // The slash at the end matters: without it "/data" would also accept a target in "/data2".
    const QString inside = QDir(folder).canonicalPath() + QLatin1Char('/');
    return target.isEmpty() || !target.startsWith(inside) ||
           !hasRawFileName(QFileInfo(target).fileName());
}

// The whole file; named is the file as a refusal names it.
RawFileLoad readWhole(const QString& path, const QString& named) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {RawFileLoad::Status::Failed,
                {},
                QStringLiteral("The file %1 could not be read: %2").arg(named, file.errorString())};
    }
    QByteArray text = file.readAll();
    // readAll returns whatever it got before an error, so without this test a partly read file
    // would pass as Loaded.
    if (file.error() != QFileDevice::NoError) {
        return {RawFileLoad::Status::Failed,
                {},
                QStringLiteral("The file %1 could not be read: %2").arg(named, file.errorString())};
    }
    return {RawFileLoad::Status::Loaded, std::move(text), {}};
}

RawFileLoad refusal(QString why) {
    return {RawFileLoad::Status::Failed, {}, std::move(why)};
}

// A path as the operator is told it: whole, unless it is too long to read in
// a message box, when its middle gives way.
QString told(const QString& path) {
    constexpr qsizetype kLongest = 160;
    const QString native = shown(path);
    if (native.size() <= kLongest) {
        return native;
    }
    // The pieces add up to the limit: 79 characters from the front, 3 dots and 78 from the end
    // make 160. The end is kept because the file name stands there.
    return native.left(kLongest / 2 - 1) + QStringLiteral("...") + native.right(kLongest / 2 - 2);
}

}  // namespace

QStringList listRawFiles(const QString& folder) {
    QDir dir(folder);
    // Name filters ignore letter case unless QDir::CaseSensitive is set, which agrees with
    // hasRawFileName. Links to files are listed too, wherever they point; checkRawFileName decides
    // about them when one is used.
    dir.setNameFilters({QStringLiteral("*") + kRawFileExtension});
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    return dir.entryList();
}

QString rawFileSaveName(const QString& typed) {
    return typed.endsWith(kRawFileExtension, Qt::CaseSensitive) ? typed : typed + kRawFileExtension;
}

bool rawFileNameIsBlank(const QString& saveName) {
    QString name = saveName;
    // Expects a name that rawFileSaveName has already completed, hence the exact match. "  .svy"
    // loses its last four characters and trims to nothing, so it is blank; an empty name is blank
    // as well.
    if (name.endsWith(kRawFileExtension)) {
        name.chop(kRawFileExtension.size());
    }
    return name.trimmed().isEmpty();
}

Outcome checkRawFileName(const QString& folder, const QString& name) {
    // Comes first because the link check below joins the name to the folder, which means something
    // only for a plain name. Both slashes are refused on every platform, and the colon covers
    // "C:x.svy" as well as a stream name on NTFS.
    const bool reachesElsewhere = name.contains(QLatin1Char('/')) ||
                                  name.contains(QLatin1Char('\\')) ||
                                  name.contains(QLatin1Char(':')) || name == QStringLiteral(".") ||
                                  name == QStringLiteral("..");
    if (reachesElsewhere) {
        return Outcome::refused(
            QStringLiteral(
                "The name \"%1\" cannot be used. Raw data files are kept in the program's "
                "folder: type a file name without a folder, a drive or \"..\".")
                .arg(name));
    }
    if (name.isEmpty()) {
        return Outcome::refused(QStringLiteral("There is no file name."));
    }
    if (!hasRawFileName(name)) {
        return Outcome::refused(
            QStringLiteral(
                "\"%1\" is not a raw data file. Only raw data files, whose names end in "
                "\".svy\", are loaded, saved and deleted here; the file was not touched.")
                .arg(name));
    }
    // The one check that looks at the disk. A name with no file behind it passes, so an accepted
    // name does not mean that the file exists.
    if (leadsElsewhere(folder, filePath(folder, name))) {
        return Outcome::refused(
            QStringLiteral("The file %1 is a link to a file that is not a raw data file in the "
                           "program's folder, and cannot be used.")
                .arg(shown(filePath(folder, name))));
    }
    return Outcome::done();
}

bool rawFileExists(const QString& folder, const QString& name) {
    // A refused name gives the same false as an absent file; call checkRawFileName where the
    // difference matters.
    if (!checkRawFileName(folder, name).ok) {
        return false;
    }
    return QFileInfo::exists(filePath(folder, name));
}

RawFileLoad loadRawFile(const QString& folder, const QString& name) {
    if (Outcome named = checkRawFileName(folder, name); !named.ok) {
        return {RawFileLoad::Status::Failed, {}, std::move(named.why)};
    }
    const QString path = filePath(folder, name);
    if (!QFileInfo::exists(path)) {
        // Missing carries no problem text, so a caller that reports it has to supply its own
        // words.
        return {RawFileLoad::Status::Missing, {}, {}};
    }
    return readWhole(path, shown(path));
}

QByteArray receivedTextOf(QByteArray fileText) {
    // Takes off one pair at most. A download that itself ended in CR LF is stored with two and
    // comes back with its own: "x\r\n\r\n" gives "x\r\n". A lone "\n" stays.
    if (fileText.endsWith("\r\n")) {
        fileText.chop(2);
    }
    return fileText;
}

SignHeader takeLoadedDownload(SharedValues& shared, QByteArray fileText) {
    shared.receivedText = receivedTextOf(std::move(fileText));
    // The copy is made before endMarkFilter changes downloadText in place, so receivedText stays
    // unmarked and can be saved again as it came.
    shared.downloadText = shared.receivedText;
    endMarkFilter(shared.downloadText);
    return readSignHeader(shared.downloadText);
}

RawFileLoad readDownloadFile(const QString& path) {
    if (path.isEmpty()) {
        return refusal(QStringLiteral("There is no file name."));
    }
    // The checks down to the size use only what the file system says about the path. They come
    // before readWhole because opening a pipe can block and reading a huge file would use up
    // memory.
    const QFileInfo info(path);
    if (!info.exists()) {
        RawFileLoad missing =
            refusal(QStringLiteral("The file %1 does not exist. It may have been moved, renamed or "
                                   "deleted, or the disk it was on is no longer attached.")
                        .arg(told(path)));
        // refusal makes every result Failed, so the status is put right here. Unlike the Missing
        // of loadRawFile, this one carries a message.
        missing.status = RawFileLoad::Status::Missing;
        return missing;
    }
    if (info.isDir()) {
        return refusal(QStringLiteral("%1 is a folder, not a download. Open the survey download "
                                      "(a file whose name ends in \".svy\") inside it.")
                           .arg(told(path)));
    }
    if (!info.isFile()) {
        return refusal(
            QStringLiteral("%1 is not a file that can hold a download (a device or a pipe).")
                .arg(told(path)));
    }
    // A file of exactly 1073741824 bytes is still read; one byte more is refused and shown as 1024
    // MB, since the division rounds down.
    if (info.size() > kLargestDownloadFile) {
        return refusal(QStringLiteral("The file %1 (%2 MB) is far larger than any download from a "
                                      "sign, and was not read.")
                           .arg(told(path))
                           .arg(info.size() / (1024 * 1024)));
    }
    RawFileLoad loaded = readWhole(path, told(path));
    if (loaded.status != RawFileLoad::Status::Loaded) {
        return loaded;
    }
    // Only the test sees the text without its last CR LF. The result keeps the whole file, the
    // same form loadRawFile gives and takeLoadedDownload expects.
    if (!readsAsSurvey(receivedTextOf(loaded.text))) {
        return refusal(QStringLiteral("The file %1 is not a survey download from a sign: no survey "
                                      "header and vehicle records could be read from it.")
                           .arg(told(path)));
    }
    return loaded;
}

Outcome saveRawFile(const QString& folder, const QString& name, const QByteArray& text) {
    if (Outcome named = checkRawFileName(folder, name); !named.ok) {
        return named;
    }
    const QString path = filePath(folder, name);
    // One CR LF is added whatever the text ends with, so pass the received text. Passing a loaded
    // file's whole text would make the file grow by a pair with each load and save.
    if (const Outcome written = writeFileDurably(path, text + "\r\n"); !written.ok) {
        return Outcome::refused(
            QStringLiteral(
                "The file %1 could not be saved: %2.\nNothing in the folder was changed, and "
                "the download is still here to save again once the problem is put right.")
                .arg(shown(path), written.why));
    }
    return Outcome::done();
}

Outcome deleteRawFile(const QString& folder, const QString& name) {
    if (Outcome named = checkRawFileName(folder, name); !named.ok) {
        return named;
    }
    const QString path = filePath(folder, name);
    QFile file(path);
    // Tested first so that an absent file gets a plain reason instead of the system's error text.
    // When the name is an accepted link, remove takes away the link and leaves its target.
    if (!QFileInfo::exists(path)) {
        return Outcome::refused(
            QStringLiteral("The file %1 could not be deleted: it does not exist.")
                .arg(shown(path)));
    }
    if (!file.remove()) {
        return Outcome::refused(QStringLiteral("The file %1 could not be deleted: %2")
                                    .arg(shown(path), file.errorString()));
    }
    return Outcome::done();
}

namespace {

QString fileNamePart(const QString& value) {
    QString part;
    for (const QChar c : value) {
        // One character out for each one in, and only ASCII letters and digits survive: "06/21"
        // becomes "06_21". No slash, colon or dot from a damaged header can therefore reach a
        // generated file name.
        part += (c.isLetterOrNumber() && c.unicode() < 128) ? c : u'_';
    }
    return part;
}

bool holds(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // The size is compared first, so a file of another length is never read. A file that cannot be
    // opened or read counts as different, and keepDownload then does not take it for a kept copy.
    return file.size() == bytes.size() && file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

}  // namespace

QString keptDownloadName(const QByteArray& received, const QString& trailerLetter) {
    const SignHeader header = readSignHeader(received);
    const QString date = fileNamePart(header.batchDate());
    const QString time = fileNamePart(header.hour + header.minute);
    const QString letter = fileNamePart(trailerLetter.left(1));
    QStringList parts{QStringLiteral("download")};
    for (const QString& part : {date, time, letter}) {
        // Empty parts are left out along with their dash: without a trailer letter the name is
        // "download-062103-1405.svy", and with nothing known it is "download.svy".
        if (!part.isEmpty()) {
            parts << part;
        }
    }
    return parts.join(u'-') + kRawFileExtension;
}

QString keptUnreadName(const QDateTime& when) {
    // The fields have fixed widths, so these names sort by time. Two downloads within one second
    // get the same name, which keepDownload settles by adding a number.
    return QStringLiteral("recovered-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           kRawFileExtension;
}

bool readsAsSurvey(const QByteArray& received) {
    QByteArray marked = received;
    // The order counts: endMarkFilter changes the copy that checkVehicleRecords then reads, and &&
    // keeps them in that sequence. A header without a single accepted vehicle is not a survey.
    return hasSurveyHeader(received) && endMarkFilter(marked) &&
           checkVehicleRecords(marked).vehicles > 0;
}

KeptDownload keepDownload(const QString& folder, const QByteArray& received,
                          const QString& trailerLetter, const QString& replacing,
                          const QDateTime& when) {
    const QString base =
        readsAsSurvey(received) ? keptDownloadName(received, trailerLetter) : keptUnreadName(when);
    // The bytes as saveRawFile would write them, so that holds compares like with like.
    const QByteArray content = received + "\r\n";
    const QString stem = base.chopped(kRawFileExtension.size());
    // Tries the plain name, then "-2" up to "-999". If the plain name holds another download and
    // "-2" is the file named by replacing, the first is passed over and the second is written
    // over. The walk stops at the first name that is free, holds the same bytes or may be
    // replaced.
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? base : stem + u'-' + QString::number(n) + kRawFileExtension;
        const QString path = filePath(folder, name);
        // A generated name can still be refused, when a link of that name leads elsewhere; the
        // next number is tried then.
        if (!checkRawFileName(folder, name).ok) {
            continue;
        }
        const bool taken = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
        // Keeping the same download again ends here without writing, so repeats do not pile up
        // copies.
        if (taken && holds(path, content)) {
            return {name, Outcome::done()};
        }
        if (taken && name != replacing) {
            continue;
        }
        // A failed save ends the search instead of moving to the next number, and the empty name
        // tells the caller that nothing was kept.
        if (Outcome saved = saveRawFile(folder, name, received); !saved.ok) {
            return {QString(), std::move(saved)};
        }
        return {name, Outcome::done()};
    }
    return {QString(),
            Outcome::refused(QStringLiteral("No free name was found in %1 for the download %2.")
                                 .arg(shown(folder), base))};
}

}  // namespace vimbel
