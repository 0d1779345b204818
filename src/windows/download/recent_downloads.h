// The downloads opened from anywhere on the disk, newest first, and the
// folder the desktop's file dialog last opened one from: remembered in the
// program's settings file beside the survey database, from one run to the
// next. Only the settings file is written; never the downloads' folders.
#pragma once

#include <QString>
#include <QStringList>

namespace vimbel {

// How many downloads the list keeps.
inline constexpr int kRecentDownloads = 6;

class RecentDownloads {
  public:
    // settingsFile: the ini file the list is kept in.
    explicit RecentDownloads(QString settingsFile);

    // Newest first, each once, by its absolute path. Those no longer on the
    // disk (a stick taken out, a file moved) are dropped from the list as it
    // is read.
    QStringList paths() const;
    // The download opened now goes first; the oldest beyond the list's
    // length goes.
    void add(const QString& path);
    void remove(const QString& path);

    // Where the file dialog starts: the folder last opened from while it is
    // still there, the home folder otherwise.
    QString lastFolder() const;
    void setLastFolder(const QString& folder);

  private:
    QStringList stored() const;
    void store(const QStringList& paths) const;

    QString settingsFile_;
};

}  // namespace vimbel
