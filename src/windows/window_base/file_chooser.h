// The desktop's own file dialog goes through FileChooser, so that a test can
// answer it with a file of its choosing and read what the dialog was asked.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vimbel {

struct FileQuestion {
    QString title;
    QString folder;       // where the dialog starts
    QStringList filters;  // "Survey downloads (*.svy)", the first chosen at start
};

class FileChooser {
  public:
    virtual ~FileChooser() = default;
    // The file the operator chose to open, as an absolute path; empty when
    // the dialog was cancelled.
    virtual QString chooseFileToOpen(const FileQuestion& question) = 0;
};

// The real one: the platform's standard open dialog over the active window.
class DesktopFileChooser : public FileChooser {
  public:
    QString chooseFileToOpen(const FileQuestion& question) override;
};

// For tests: records every question and answers from a queue; with the
// queue empty it answers as Cancel would.
class RecordingFileChooser : public FileChooser {
  public:
    QString chooseFileToOpen(const FileQuestion& question) override;
    void answerNext(const QString& path) { answers_.append(path); }
    const QList<FileQuestion>& questions() const { return questions_; }

  private:
    QList<FileQuestion> questions_;
    QStringList answers_;
};

}  // namespace vimbel
