// The survey deletion dialog "DeleteDB": removes one survey, chosen from the
// stored batch numbers or typed, from the survey database.
#pragma once

#include "ui/window_context.h"

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace vimbel {

class StoreError;

class SurveyDeletionDialog : public QDialog {
    Q_OBJECT
  public:
    explicit SurveyDeletionDialog(WindowContext& context, QWidget* parent = nullptr);

    // Points DatabasePath at the application's folder and lists the stored
    // batch numbers.
    void load();

  signals:
    // "Return To Vimbel Program"
    void returnRequested();

  protected:
    // No control box: Escape does not close the dialog either.
    void reject() override {}

  private:
    // Throws StoreError when the database cannot be read.
    void refillList();
    void deleteSelected();
    void reportFailure(const StoreError& error);

    WindowContext& context_;
    QLineEdit* choice_ = nullptr;
    QListWidget* batchList_ = nullptr;
};

}  // namespace vimbel
