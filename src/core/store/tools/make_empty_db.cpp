// Build step: writes the empty survey database that ships beside the program.
#include "store/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vimbel_make_empty_db OUTPUT\n");
        return 2;
    }
    const QString out = args.at(1);
    const QString temp = out + QStringLiteral(".tmp");
    // Clears what an interrupted run may have left, so the database is built at an unused path.
    QFile::remove(temp);
    try {
        vimbel::createEmptyDatabase(temp);
    } catch (const vimbel::StoreError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    // QFile::rename() does not replace an existing file, so the old output goes first, and only
    // once the new database is complete; a failed build leaves it alone.
    QFile::remove(out);
    if (!QFile::rename(temp, out)) {
        std::fprintf(stderr, "cannot move %s to %s\n", qPrintable(temp), qPrintable(out));
        return 1;
    }
    return 0;
}
