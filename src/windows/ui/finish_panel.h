// The finish panel of the import tab: the header values of the download, the
// fields the operator fills in, and the button that stores the survey.
#pragma once

#include "stats/survey_import.h"
#include "survey/download_format.h"
#include "survey/import.h"
#include "ui/window_context.h"

#include <QFrame>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vimbel {

class TableCursor;

class FinishPanel : public QFrame {
    Q_OBJECT
  public:
    // radar is the data source on the Radar table that the mode box is bound to.
    FinishPanel(WindowContext& context, TableCursor* radar, QWidget* parent = nullptr);

    // Shows the header of a processed or loaded download: batch date, batch
    // number with the chosen trailer letter, location code, start date and
    // time, posted speed, cut-off, alarm and the sign's fixed radar range.
    void fillFromHeader(const SignHeader& header);
    // The "Modify The Header Information" button and its red marker.
    void showModifyButton(bool shown);
    // Overwrites the seven header values with the boxes that are not empty:
    // start date, start time, batch number, location code, posted speed,
    // cut-off, alarm.
    void applyCorrections(const QStringList& boxes);
    // Starting over: empties the header values, the location and the posted
    // speed. Direction, zone, radar mode and trailer letter keep their
    // values, since the next survey is often taken at the same kind of site.
    void clearDownloadFields();

    // The panel's values as the import reads them.
    ImportInputs inputs() const;

    // The agency's sites read afresh into the site list, the one chosen
    // staying chosen while it is kept. Done each time the list takes the
    // keyboard or the mouse, so that it offers the sites as they are now.
    void listSites();
    // The site the survey is to be linked to; empty for none.
    QString chosenSite() const;

  signals:
    void modifyRequested();
    void downloadAnotherRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void processToDatabase();
    void chooseTrailer();
    void chooseSite();

    WindowContext& context_;
    QLabel* batchDate_;
    QLabel* startTime_;
    QComboBox* radarMode_;
    QComboBox* trailer_;
    QLabel* batchNumber_;
    QLabel* locationCode_;
    QLineEdit* location_;
    QComboBox* site_;
    // What the last site chosen put in the location box: a later choice
    // replaces it, but never a location the operator typed.
    QString locationFromSite_;
    QComboBox* direction_;
    QComboBox* zone_;
    QLineEdit* postedSpeed_;
    QLabel* minSpeed_;
    QLabel* maxSpeed_;
    QLabel* cutoff_;
    QLabel* alarm_;
    QLabel* hiddenBatchDate_;
    QFrame* marker_;
    QPushButton* modify_;
};

}  // namespace vimbel
