// The header correction panel of the import tab: seven boxes that overwrite
// the header values shown on the finish panel, where they are not empty.
#pragma once

#include <QFrame>
#include <QStringList>
#include <array>

class QLineEdit;

namespace vimbel {

class Messenger;

class ModifyFrame : public QFrame {
    Q_OBJECT
  public:
    explicit ModifyFrame(Messenger& messenger, QWidget* parent = nullptr);

    // Shows the panel with the seven boxes empty.
    void begin();
    // The boxes' texts, box 0 to box 6.
    QStringList boxes() const;

  signals:
    // "Apply Changes and Close": the boxes as typed; the panel is hidden.
    // A box longer than its field may be is refused with a message instead,
    // and the panel stays.
    void changesApplied(const QStringList& boxes);

  private:
    void apply();
    Messenger& messenger_;
    std::array<QLineEdit*, 7> boxes_{};
};

}  // namespace vimbel
