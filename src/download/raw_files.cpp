/*
 * Lists, loads, saves and deletes raw data files in one folder, each known by a bare name without
 * a path. Every call that takes a folder and a name puts the name through refusedRawFileName
 * before it touches the file, so no other check stands between a typed name and the disk. Failures
 * come back as sentences ready to show. A saved file ends in one added CR LF, which receivedTextOf
 * takes off again after loading.
 */
#include "raw_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vimbel {

namespace {

QString filePath(const QString& folder, const QString& name) {
    return QDir(folder).filePath(name);
}

// Qt's own text for a failed replace is often only "Unknown error".
QString reasonFor(const QFileDevice& file) {
    const QString said = file.errorString();
    if (!said.isEmpty() && said != QStringLiteral("Unknown error")) {
        return said;
    }
    // Reached only when Qt's text is empty or says nothing, so the error code is turned into words
    // instead.
    switch (file.error()) {
        case QFileDevice::RenameError:
            return QStringLiteral("the new file could not take the place of the old one");
        case QFileDevice::WriteError:
            return QStringLiteral("it could not be written completely");
        case QFileDevice::OpenError:
            return QStringLiteral("it could not be created");
        default:
            return QStringLiteral("the file system refused it");
    }
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A link in the folder may point anywhere; only a target inside it will do.
bool leadsOutOfFolder(const QString& folder, const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) {
        return false;
    }
    // A link whose target does not exist has an empty canonical path and counts as leading
    // outside.
    const QString target = info.canonicalFilePath();
    // The closing slash keeps a sibling folder with a longer name out: with the folder /data/raw,
    // a target in /data/raw2 does not start with "/data/raw/".
    const QString inside = QDir(folder).canonicalPath() + QLatin1Char('/');
    return target.isEmpty() || !target.startsWith(inside);
}

}  // namespace

QStringList listRawFiles(const QString& folder) {
    QDir dir(folder);
    // QDir matches name filters without regard to case unless told otherwise, so a file whose
    // extension differs only in case is listed too.
    dir.setNameFilters({QStringLiteral("*") + kRawFileExtension});
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    return dir.entryList();
}

QString rawFileSaveName(const QString& typed) {
    // The comparison is exact: a name ending in the extension in another case gets the extension
    // added after it.
    return typed.endsWith(kRawFileExtension, Qt::CaseSensitive) ? typed : typed + kRawFileExtension;
}

// Expects the name after rawFileSaveName, where an empty entry has already become the bare
// extension. Spaces before the extension count as blank too.
bool rawFileNameIsBlank(const QString& saveName) {
    QString name = saveName;
    if (name.endsWith(kRawFileExtension)) {
        name.chop(kRawFileExtension.size());
    }
    return name.trimmed().isEmpty();
}

RawFileProblem refusedRawFileName(const QString& folder, const QString& name) {
    const bool reachesElsewhere = name.contains(QLatin1Char('/')) ||
                                  name.contains(QLatin1Char('\\')) ||
                                  name.contains(QLatin1Char(':')) || name == QStringLiteral(".") ||
                                  name == QStringLiteral("..");
    if (reachesElsewhere) {
        return QStringLiteral(
                   "The name \"%1\" cannot be used. Raw data files are kept in the program's "
                   "folder: type a file name without a folder, a drive or \"..\".")
            .arg(name);
    }
    // Has to come before the link check, since an empty name joined to the folder would stand for
    // the folder itself.
    if (name.isEmpty()) {
        return QStringLiteral("There is no file name.");
    }
    if (leadsOutOfFolder(folder, filePath(folder, name))) {
        return QStringLiteral("The file %1 leads out of the program's folder and cannot be used.")
            .arg(shown(filePath(folder, name)));
    }
    return std::nullopt;
}

bool rawFileExists(const QString& folder, const QString& name) {
    // A refused name reads as not there; a caller that needs the reason asks refusedRawFileName
    // itself.
    if (refusedRawFileName(folder, name)) {
        return false;
    }
    return QFileInfo::exists(filePath(folder, name));
}

RawFileLoad loadRawFile(const QString& folder, const QString& name) {
    if (RawFileProblem refused = refusedRawFileName(folder, name)) {
        return {RawFileLoad::Status::Failed, {}, *refused};
    }
    const QString path = filePath(folder, name);
    // Missing is kept apart from Failed and carries no text, so the caller can word it for itself.
    // A file that vanishes after this check is reported as Failed by the open below.
    if (!QFileInfo::exists(path)) {
        return {RawFileLoad::Status::Missing, {}, {}};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {RawFileLoad::Status::Failed,
                {},
                QStringLiteral("The file %1 could not be read: %2")
                    .arg(shown(path), file.errorString())};
    }
    QByteArray text = file.readAll();
    // readAll returns whatever it got before an error, so without this check a partly read file
    // would pass as a whole one.
    if (file.error() != QFileDevice::NoError) {
        return {RawFileLoad::Status::Failed,
                {},
                QStringLiteral("The file %1 could not be read: %2")
                    .arg(shown(path), file.errorString())};
    }
    return {RawFileLoad::Status::Loaded, std::move(text), {}};
}

// Takes off one line end at most: "A\r\n\r\n" becomes "A\r\n", so a text that itself ended in a
// line end comes back as it was given to saveRawFile.
QByteArray receivedTextOf(QByteArray fileText) {
    if (fileText.endsWith("\r\n")) {
        fileText.chop(2);
    }
    return fileText;
}

RawFileProblem saveRawFile(const QString& folder, const QString& name, const QByteArray& text) {
    if (RawFileProblem refused = refusedRawFileName(folder, name)) {
        return refused;
    }
    const QString path = filePath(folder, name);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file, and commit puts it in the place of the old one. The
    // chain stops at the first failure, so commit is reached only after the text and its line end
    // are written in full, and an earlier file stays as it was otherwise.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() &&
                         file.write("\r\n", 2) == 2 && file.commit();
    if (!written) {
        // Taken before cancelWriting, which sets an error of its own.
        const QString reason = reasonFor(file);
        file.cancelWriting();
        return QStringLiteral("The file %1 could not be saved: %2").arg(shown(path), reason);
    }
    return std::nullopt;
}

RawFileProblem deleteRawFile(const QString& folder, const QString& name) {
    if (RawFileProblem refused = refusedRawFileName(folder, name)) {
        return refused;
    }
    const QString path = filePath(folder, name);
    QFile file(path);
    if (!QFileInfo::exists(path)) {
        return QStringLiteral("The file %1 could not be deleted: it does not exist.")
            .arg(shown(path));
    }
    if (!file.remove()) {
        return QStringLiteral("The file %1 could not be deleted: %2")
            .arg(shown(path), file.errorString());
    }
    return std::nullopt;
}

}  // namespace vimbel
