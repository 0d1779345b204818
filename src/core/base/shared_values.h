// The three values every window shares. They belong to the application, not
// to the main window, so they survive the main window being built anew.
#pragma once

#include "base/report_kind.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vimbel {

struct SharedValues {
    // The survey database: the application's folder and "vimbel.mdb".
    QString databasePath;
    // The current sign download as the sign sent it, before the end-mark
    // filter: what a raw file keeps, so that loading the file and marking its
    // end once gives the very text the import of the download read.
    QByteArray receivedText;
    // The download as the import reads it: while receiving, what has come in
    // so far; once processed or loaded, the received text with its end marked.
    QByteArray downloadText;
    // Which report the print preview builds; none chosen yet builds nothing.
    std::optional<ReportKind> reportKind;
};

}  // namespace vimbel
