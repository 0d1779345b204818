/*
 * Settles which folder holds the survey database and makes a new database in the user folder when
 * it has none. standardDataPlaces gathers the candidate places, and chooseDataFolder tries the
 * program's folder before the user's. In the user folder the empty copy is refreshed first,
 * because a new database is then copied from it. chooseDataFolder and makeEmptySurveyDatabase both
 * build through makeDatabase, and failures leave as StoreError.
 */
#include "store/data_folder.h"

#include "files/durable_file.h"
#include "files/writable_folder.h"
#include "store/maintenance_steps.h"
#include "store/schema.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vimbel {

namespace {

const QString kEmptyName = QStringLiteral("vimbel.emp");
const QString kDataName = QStringLiteral("vimbel");

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A file that cannot be opened gives the same empty result as one without bytes, so the callers
// take empty as "no usable copy".
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The caller's own copy is passed over, so that it is never taken for the shipped one. The
// comparison is between absolute paths as text; no candidate found gives an empty string.
QString firstEmptyCopy(const DataPlaces& places, const QString& ownCopy) {
    const QString own = QFileInfo(ownCopy).absoluteFilePath();
    for (const QString& candidate : places.emptyCopies) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.absoluteFilePath() != own) {
            return info.absoluteFilePath();
        }
    }
    return {};
}

// The user folder's vimbel.emp, the same bytes as the shipped one, so that
// an upgrade's new empty database is what "Replace Database" puts in place.
void keepEmptyCopy(const QString& shipped, const QString& ownCopy) {
    if (shipped.isEmpty()) {
        return;
    }
    const QByteArray bytes = bytesOf(shipped);
    // An unreadable shipped copy leaves the user's copy alone, and equal bytes spare a write on
    // every start.
    if (bytes.isEmpty() || bytesOf(ownCopy) == bytes) {
        return;
    }
    if (const Outcome written = writeFileDurably(ownCopy, bytes); !written.ok) {
        throw StoreError(
            QStringLiteral("%1 could not be saved: %2").arg(shown(ownCopy), written.why));
    }
}

// A new vimbel.mdb, whole or not at all: written beside it and renamed.
void makeDatabase(const QString& database, const QString& emptyCopy) {
    const QString part = database + QStringLiteral(".part");
    // A part file left by an interrupted run would otherwise make the rename's source doubtful.
    QFile::remove(part);
    if (emptyCopy.isEmpty()) {
        createEmptyDatabase(part);
    } else {
        // A copy that was found but has no bytes is an error here; the schema is used only when no
        // copy was named.
        const QByteArray bytes = bytesOf(emptyCopy);
        if (bytes.isEmpty()) {
            throw StoreError(
                QStringLiteral("The empty database %1 cannot be read.").arg(shown(emptyCopy)));
        }
        if (const Outcome written = writeFileDurably(part, bytes); !written.ok) {
            throw StoreError(
                QStringLiteral("%1 could not be saved: %2").arg(shown(database), written.why));
        }
    }
    // A rename never replaces a file that is there.
    if (!QFile::rename(part, database)) {
        // Both failures drop the part file; whether the target exists then decides which message
        // is given.
        QFile::remove(part);
        throw StoreError(
            QFileInfo::exists(database)
                ? QStringLiteral("%1 exists already; it is left as it is.").arg(shown(database))
                : QStringLiteral("%1 could not be made.").arg(shown(database)));
    }
}

}  // namespace

void makeEmptySurveyDatabase(const QString& path, const QStringList& emptyCopies) {
    if (QFileInfo::exists(path)) {
        throw StoreError(
            QStringLiteral("%1 exists already; it is left as it is.").arg(shown(path)));
    }
    // Only the list of copies is read from these places. The path stands as the own copy, so the
    // target is never its own source.
    makeDatabase(path, firstEmptyCopy({QString(), QString(), emptyCopies}, path));
}

DataPlaces standardDataPlaces(const QString& appFolder) {
    DataPlaces places;
    places.appFolder = appFolder;
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    places.userFolder = QDir(generic).filePath(kDataName);
    const QDir app(appFolder);
    // The order is the order of search. For /usr/bin the second entry becomes
    // /usr/share/vimbel/vimbel.emp, cleanPath folding the ".." and the doubled slash.
    places.emptyCopies << app.filePath(kEmptyName)
                       << QDir::cleanPath(app.filePath(QStringLiteral("../share/vimbel/")) + u'/' +
                                          kEmptyName);
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        if (data != generic) {
            places.emptyCopies << QDir(data).filePath(kDataName + u'/' + kEmptyName);
        }
    }
    return places;
}

DataFolder chooseDataFolder(const DataPlaces& places) {
    if (!places.appFolder.isEmpty()) {
        const QString database = folderFile(places.appFolder, kDatabaseFileName);
        QFile file(database);
        // Opening for reading and writing tests the file's own permissions, which a writable
        // folder does not prove. isFile() must come first, since such an open would create a
        // missing file.
        if (QFileInfo(database).isFile() && folderIsWritable(places.appFolder) &&
            file.open(QIODevice::ReadWrite)) {
            return {QFileInfo(places.appFolder).absoluteFilePath(), true, false};
        }
    }
    const QString folder = QFileInfo(places.userFolder).absoluteFilePath();
    if (places.userFolder.isEmpty() || !QDir().mkpath(folder) || !folderIsWritable(folder)) {
        throw StoreError(
            QStringLiteral("The data folder %1 cannot be made or written.").arg(shown(folder)));
    }
    const QString ownCopy = folderFile(folder, kEmptyName);
    const QString shipped = firstEmptyCopy(places, ownCopy);
    keepEmptyCopy(shipped, ownCopy);
    const QString database = folderFile(folder, kDatabaseFileName);
    // Whatever bears the name counts, even if it is not a plain file, and is left untouched.
    if (QFileInfo::exists(database)) {
        return {folder, false, false};
    }
    // An own copy kept from an earlier start still serves when no shipped one is found; with
    // neither, the empty path leads to the schema.
    makeDatabase(database, QFileInfo(ownCopy).isFile() ? ownCopy : shipped);
    return {folder, false, true};
}

}  // namespace vimbel
