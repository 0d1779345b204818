#include "window_base/file_chooser.h"

#include <QApplication>
#include <QFileDialog>

namespace vimbel {

QString DesktopFileChooser::chooseFileToOpen(const FileQuestion& question) {
    const QString filters = question.filters.join(QStringLiteral(";;"));
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), question.title,
                                        question.folder, filters);
}

QString RecordingFileChooser::chooseFileToOpen(const FileQuestion& question) {
    questions_.append(question);
    return answers_.isEmpty() ? QString() : answers_.takeFirst();
}

}  // namespace vimbel
