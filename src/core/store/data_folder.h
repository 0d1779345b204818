// Where the surveys live. A portable install keeps vimbel.mdb beside the
// program, in a folder the operator can write; an installed program (whose
// folder, /usr/bin say, no operator writes) keeps it in the per-user data
// folder, made there from the shipped empty database on first start. Raw
// downloads, backups and recovery files always go beside the database in use.
#pragma once

#include <QString>
#include <QStringList>

namespace vimbel {

struct DataPlaces {
    QString appFolder;        // the program's own folder
    QString userFolder;       // the per-user data folder
    QStringList emptyCopies;  // where the shipped vimbel.emp may be, the first found wins
};

struct DataFolder {
    QString folder;         // where vimbel.mdb, vimbel.bak and the raw files are
    bool portable = false;  // the application folder itself
    bool madeNew = false;   // vimbel.mdb was made just now
};

// The program's places: its folder, XDG_DATA_HOME/vimbel (~/.local/share/vimbel),
// and the empty database beside the program, in the installed share/vimbel
// next to its bin folder, or in the system's data folders.
DataPlaces standardDataPlaces(const QString& appFolder);

// The application folder when it holds vimbel.mdb and both can be written;
// otherwise the user folder, made if missing, where a missing vimbel.mdb is
// made from the first empty copy found (from the schema when none is) and
// vimbel.emp is kept the same as the shipped one, so that "Replace Database"
// finds it. Throws StoreError naming the folder when it cannot be used.
DataFolder chooseDataFolder(const DataPlaces& places);

// Writes a new empty survey database at path, whole or not at all: a copy of
// the first of emptyCopies found, else one built from the schema. Throws
// StoreError when path exists already (it is never overwritten) or cannot
// be written.
void makeEmptySurveyDatabase(const QString& path, const QStringList& emptyCopies);

}  // namespace vimbel
