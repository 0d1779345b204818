// What the main window and its tabs are handed by the application: the
// shared values, the message and file dialog seams, the application's folder
// and the survey on show.
#pragma once

#include "base/shared_values.h"
#include "stats/shown_survey.h"
#include "window_base/file_chooser.h"
#include "window_base/messenger.h"

#include <QString>
#include <functional>

namespace vimbel {

struct WindowContext {
    SharedValues& shared;
    Messenger& messenger;
    QString appFolder;  // where vimbel.mdb and the raw .svy files live
    // Builds the survey on show from the windows as they stand; set by the
    // main window. Asked once when a graph, grid, export or report starts.
    std::function<ShownSurvey()> surveyOnShow = {};
    // The agency's server chosen at start (--db postgresql://...); empty for
    // vimbel.mdb in appFolder.
    QString databaseAddress = {};
    // The desktop's file dialog, for files anywhere on the disk; set by the
    // application.
    FileChooser* files = nullptr;

    // The survey on show; nothing selected while no main window stands.
    ShownSurvey shownSurvey() const { return surveyOnShow ? surveyOnShow() : ShownSurvey(); }
};

}  // namespace vimbel
