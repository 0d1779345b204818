// A temporary application folder holding a fresh copy of the empty survey
// database as vimbel.mdb, for tests that run the windows.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vimbel::testing {

class AppFolder {
  public:
    AppFolder() {
        QFile::copy(QStringLiteral(VIMBEL_APP_DIR "/vimbel.emp"), databasePath());
        QFile::copy(QStringLiteral(VIMBEL_APP_DIR "/vimbel.emp"),
                    filePath(QStringLiteral("vimbel.emp")));
        QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    QString databasePath() const { return dir_.filePath(QStringLiteral("vimbel.mdb")); }

  private:
    QTemporaryDir dir_;
};

}  // namespace vimbel::testing
