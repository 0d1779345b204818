#include "ui/survey_deletion_dialog.h"

#include "store/maintenance_steps.h"
#include "ui/maintenance_backdrop.h"
#include "window_base/busy_pointer.h"
#include "window_base/twips.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vimbel {

SurveyDeletionDialog::SurveyDeletionDialog(WindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      context_(context) {
    setObjectName(QStringLiteral("DeleteDB"));
    setWindowTitle(QStringLiteral("Delete Database"));
    setFixedSize(twipsSize(6600, 5400));

    auto* box = new QGroupBox(QStringLiteral("Delete Batch"), this);
    box->setObjectName(QStringLiteral("DeleteBatch"));
    placeTwips(box, 240, 240, 3240, 4920);
    choice_ = new QLineEdit(box);
    choice_->setObjectName(QStringLiteral("Choice"));
    placeTwips(choice_, 180, 360, 2880, 315);
    batchList_ = new QListWidget(box);
    batchList_->setObjectName(QStringLiteral("Batch_List"));
    placeTwips(batchList_, 180, 780, 2880, 3300);
    auto* remove = new QPushButton(QStringLiteral("Delete Selected "), box);
    remove->setObjectName(QStringLiteral("cmdDeleteSelected"));
    placeTwips(remove, 180, 4260, 2880, 480);

    auto* back = new QPushButton(QStringLiteral("Return To Vimbel Program"), this);
    back->setObjectName(QStringLiteral("cmdReturn"));
    placeTwips(back, 3720, 4680, 2640, 480);

    connect(batchList_, &QListWidget::itemClicked, this,
            [this](const QListWidgetItem* item) { choice_->setText(item->text()); });
    connect(remove, &QPushButton::clicked, this, &SurveyDeletionDialog::deleteSelected);
    connect(back, &QPushButton::clicked, this, &SurveyDeletionDialog::returnRequested);
    centreOnScreen(this);
}

void SurveyDeletionDialog::load() {
    context_.shared.databasePath = context_.databaseAddress.isEmpty()
                                       ? databasePathIn(context_.appFolder)
                                       : context_.databaseAddress;
    try {
        refillList();
    } catch (const StoreError& e) {
        reportFailure(e);
    }
}

void SurveyDeletionDialog::refillList() {
    batchList_->clear();
    const Database db = Database::open(context_.shared.databasePath);
    batchList_->addItems(storedBatchNumbers(db));
}

void SurveyDeletionDialog::deleteSelected() {
    BusyPointer busy;
    try {
        Database db = Database::open(context_.shared.databasePath);
        deleteSurvey(db, choice_->text());
        db.close();
        refillList();
        choice_->clear();
    } catch (const StoreError& e) {
        busy.restore();
        reportFailure(e);
    }
}

void SurveyDeletionDialog::reportFailure(const StoreError& error) {
    context_.messenger.show(
        {error.message(), QString(), MessageIcon::Critical, MessageButtons::Ok});
}

}  // namespace vimbel
