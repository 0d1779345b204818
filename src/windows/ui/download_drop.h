// Files dropped on the main window from a file manager: a drag of local
// files is taken over the whole window, its text boxes included, and the
// files are handed on once the drop is done. Nothing else is taken, and the
// drag is only ever a copy: the file manager never moves the file away.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QMimeData;
class QWidget;

namespace vimbel {

// The local files a drag carries, by their paths; none when it carries
// anything else (text, a web address).
QStringList droppedFiles(const QMimeData* data);

class DownloadDrop : public QObject {
    Q_OBJECT
  public:
    // window: the window drops are taken on, asked at each drag (it is built
    // anew now and then); dropped: told the files once the drop is over.
    DownloadDrop(std::function<QWidget*()> window, std::function<void(const QStringList&)> dropped,
                 QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<QWidget*()> window_;
    std::function<void(const QStringList&)> dropped_;
};

}  // namespace vimbel
