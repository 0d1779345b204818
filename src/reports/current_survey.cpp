/*
 * Reads the chart from the system clipboard; without a clipboard or a picture the image is null.
 */
#include "current_survey.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vimbel {

QImage CurrentSurvey::chartPicture() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard != nullptr ? clipboard->image() : QImage();
}

}  // namespace vimbel
