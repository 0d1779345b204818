/*
 * Removes one survey, named by its batch number, from the database. Clicking a list entry only
 * copies its text into the edit field, and the deletion reads that field alone, so a typed number
 * works as well as a picked one. The number is looked up first, the operator is asked when
 * something is stored under it, and after the deletion the list is read again. load() puts the
 * database path into the shared context, where the later steps find it. Store errors from loading
 * and deleting end in a message box.
 */
#include "ui/survey_deletion_dialog.h"

#include "store/database.h"
#include "store/maintenance_steps.h"
#include "ui/maintenance_backdrop.h"
#include "window_base/busy_pointer.h"
#include "window_base/twips.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vimbel {

namespace {

// What the operator knows a survey by, for the question before it goes.
struct SurveyToDelete {
    bool stored = false;  // any row of the batch number, in any table
    QString location;
    QString date;
    QString time;
    qint64 vehicles = 0;
};

// Counts Veh_Data and Summary rows besides reading Header, so a survey without a header row is
// still asked about: with 12 vehicle rows alone, stored is true, vehicles is 12 and the texts stay
// empty.
SurveyToDelete surveyToDelete(const Database& db, const QString& batch) {
    SurveyToDelete survey;
    if (batch.isEmpty()) {
        return survey;
    }
    // Should several headers share the number, the one with the lowest rowid supplies the details.
    Statement header(db, QStringLiteral("SELECT Location, Date, Time FROM Header "
                                        "WHERE Batch_Number = ?1 ORDER BY rowid LIMIT 1"));
    header.bind(1, batch);
    if (header.step()) {
        survey.stored = true;
        survey.location = header.text(0).trimmed();
        survey.date = header.text(1).trimmed();
        survey.time = header.text(2).trimmed();
    }
    Statement rows(db,
                   QStringLiteral("SELECT (SELECT count(*) FROM Veh_Data WHERE Batch_Number = "
                                  "?1), (SELECT count(*) FROM Summary WHERE Batch_Number = ?1)"));
    // Both subqueries name the same parameter ?1, so one bind serves them.
    rows.bind(1, batch);
    if (rows.step()) {
        survey.vehicles = rows.integer(0);
        survey.stored = survey.stored || survey.vehicles > 0 || rows.integer(1) > 0;
    }
    return survey;
}

// A time is shown only together with a date. Batch 12 with no location, date 03/04, no time and
// one vehicle gives "Delete survey 12 (no location, started 03/04) with its 1 vehicle?".
QString deletionQuestion(const QString& batch, const SurveyToDelete& survey) {
    QStringList about;
    about << (survey.location.isEmpty() ? QStringLiteral("no location") : survey.location);
    if (!survey.date.isEmpty()) {
        about << QStringLiteral("started ") +
                     (survey.time.isEmpty() ? survey.date
                                            : survey.date + QStringLiteral(" at ") + survey.time);
    }
    const QString vehicles = survey.vehicles == 0 ? QStringLiteral("no vehicles")
                             : survey.vehicles == 1
                                 ? QStringLiteral("its 1 vehicle")
                                 : QStringLiteral("its %1 vehicles").arg(survey.vehicles);
    // The three texts go in through one arg call, which replaces all markers in a single pass;
    // chained calls would also replace a "%2" that stands in a location.
    return QStringLiteral(
               "Delete survey %1 (%2) with %3?\r\n"
               "A deleted survey can be brought back only from the last backup.")
        .arg(batch, about.join(QStringLiteral(", ")), vehicles);
}

}  // namespace

SurveyDeletionDialog::SurveyDeletionDialog(WindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      context_(context) {
    setObjectName(QStringLiteral("DeleteDB"));
    setWindowTitle(QStringLiteral("Delete Database"));
    // In twips, 1/1440 inch: the box ends at 240 + 3240 = 3480 and the return button spans 3720 to
    // 6360, which leaves margins of 240.
    setFixedSize(twipsSize(6600, 5400));

    auto* box = new QGroupBox(QStringLiteral("Delete Batch"), this);
    box->setObjectName(QStringLiteral("DeleteBatch"));
    placeTwips(box, 240, 240, 3240, 4920);
    choice_ = new QLineEdit(box);
    choice_->setObjectName(QStringLiteral("Choice"));
    choice_->setAccessibleName(QStringLiteral("Batch number to delete"));
    placeTwips(choice_, 180, 360, 2880, 315);
    batchList_ = new QListWidget(box);
    batchList_->setObjectName(QStringLiteral("Batch_List"));
    batchList_->setAccessibleName(QStringLiteral("Stored batch numbers"));
    placeTwips(batchList_, 180, 780, 2880, 3300);
    auto* remove = new QPushButton(QStringLiteral("Delete Selected "), box);
    remove->setObjectName(QStringLiteral("cmdDeleteSelected"));
    remove->setAccessibleName(QStringLiteral("Delete Selected"));
    placeTwips(remove, 180, 4260, 2880, 480);

    auto* back = new QPushButton(QStringLiteral("Return To Vimbel Program"), this);
    back->setObjectName(QStringLiteral("cmdReturn"));
    placeTwips(back, 3720, 4680, 2640, 480);
    // Each call links one pair, so the calls must follow the order of the chain.
    setTabOrder(choice_, batchList_);
    setTabOrder(batchList_, remove);
    setTabOrder(remove, back);

    connect(batchList_, &QListWidget::itemClicked, this,
            [this](const QListWidgetItem* item) { choice_->setText(item->text()); });
    connect(remove, &QPushButton::clicked, this, &SurveyDeletionDialog::deleteSelected);
    connect(back, &QPushButton::clicked, this, &SurveyDeletionDialog::returnRequested);
    centreOnScreen(this);
}

void SurveyDeletionDialog::load() {
    // A database address that is set wins over the path derived from the program's folder.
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
    // Cleared before the database is opened, so a failure leaves an empty list, not outdated
    // numbers. The StoreError is left to the caller to catch.
    batchList_->clear();
    const Database db = Database::open(context_.shared.databasePath);
    batchList_->addItems(storedBatchNumbers(db));
}

void SurveyDeletionDialog::deleteSelected() {
    try {
        Database db = Database::open(context_.shared.databasePath);
        // Read once, so the number asked about is the number deleted.
        const QString batch = choice_->text();
        // A survey goes only when the operator says so: it comes back from
        // the last backup alone. A batch number nothing is stored under
        // deletes nothing and is not asked about.
        const SurveyToDelete survey = surveyToDelete(db, batch);
        if (survey.stored &&
            context_.messenger.ask(deletionQuestion(batch, survey), QStringLiteral("Delete Survey"),
                                   MessageIcon::Warning, MessageButtons::YesNo,
                                   MessageAnswer::No) != MessageAnswer::Yes) {
            return;
        }
        // Created after the question, so its scope covers only the deletion and the refill.
        const BusyPointer busy;
        deleteSurvey(db, batch);
        // Closed here because refillList() opens the same database itself.
        db.close();
        refillList();
        // Reached only on success; after a StoreError the number stays in the field.
        choice_->clear();
    } catch (const StoreError& e) {
        reportFailure(e);
    }
}

void SurveyDeletionDialog::reportFailure(const StoreError& error) {
    context_.messenger.show(
        {error.message(), QString(), MessageIcon::Critical, MessageButtons::Ok});
}

}  // namespace vimbel
