/*
 * Keeps the list of opened downloads and the last used folder in an ini file. No copy is held in
 * memory: each call reads or writes the settings anew, so a change shows at the next call. add and
 * remove bring a path to the same absolute form before comparing, which keeps one file from being
 * listed twice.
 */
#include "download/recent_downloads.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace vimbel {

namespace {

const QString kRecentKey = QStringLiteral("Downloads/Recent");
const QString kFolderKey = QStringLiteral("Downloads/LastFolder");

QString absolute(const QString& path) {
    // Works on the text of the path: "/a/b/../c.svy" becomes "/a/c.svy", but links are not
    // followed.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

RecentDownloads::RecentDownloads(QString settingsFile) : settingsFile_(std::move(settingsFile)) {}

QStringList RecentDownloads::stored() const {
    return QSettings(settingsFile_, QSettings::IniFormat).value(kRecentKey).toStringList();
}

void RecentDownloads::store(const QStringList& paths) const {
    QSettings settings(settingsFile_, QSettings::IniFormat);
    settings.setValue(kRecentKey, paths);
}

QStringList RecentDownloads::paths() const {
    const QStringList kept = stored();
    QStringList present;
    for (const QString& path : kept) {
        if (QFileInfo(path).isFile() && !present.contains(path)) {
            present << path;
        }
    }
    // Reading the list can write the settings file, but only when an entry was dropped.
    if (present != kept) {
        store(present);
    }
    return present;
}

void RecentDownloads::add(const QString& path) {
    const QString opened = absolute(path);
    QStringList paths = stored();
    // Removing before prepending moves a known path to the front instead of repeating it.
    paths.removeAll(opened);
    paths.prepend(opened);
    store(paths.mid(0, kRecentDownloads));
}

void RecentDownloads::remove(const QString& path) {
    QStringList paths = stored();
    if (paths.removeAll(absolute(path)) > 0) {
        store(paths);
    }
}

QString RecentDownloads::lastFolder() const {
    const QString folder =
        QSettings(settingsFile_, QSettings::IniFormat).value(kFolderKey).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void RecentDownloads::setLastFolder(const QString& folder) {
    QSettings settings(settingsFile_, QSettings::IniFormat);
    settings.setValue(kFolderKey, absolute(folder));
}

}  // namespace vimbel
