// The "Sites" window: the agency's sites listed with their street, place on
// the map, limit and number of surveys; a site added, edited or removed
// through its dialog; and the sites saved for the agency's GIS as GeoJSON
// or KML.
#pragma once

#include "sites/sites.h"
#include "ui/csv_export.h"
#include "ui/window_context.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QTableWidget;

namespace vimbel {

// One site's fields to fill in: every field of a site under its caption.
// "OK" hands what was typed to `keep`; a refusal (its reason told through
// the messenger) leaves the dialog open with the text as typed.
class SiteDialog : public QDialog {
    Q_OBJECT
  public:
    // Keeps the site; throws SiteRefused or StoreError when it cannot.
    using Keep = std::function<void(const Site&)>;
    SiteDialog(WindowContext& context, const QString& title, const Site& site, Keep keep,
               QWidget* parent = nullptr);

    // The site as typed; the reason in `why` when a field cannot be read.
    std::optional<Site> typedSite(QString& why) const;
    // "OK": the site read, checked and kept; false (with the reason told)
    // when it is refused.
    bool keepTyped();

  private:
    WindowContext& context_;
    Keep keep_;
    QLineEdit* name_;
    QLineEdit* street_;
    QLineEdit* crossStreet_;
    QLineEdit* direction_;
    QLineEdit* latitude_;
    QLineEdit* longitude_;
    QLineEdit* limit_;
    QLineEdit* angle_;
    QLineEdit* zoneLimit_;
    QLineEdit* zoneHours_;
    QLineEdit* note_;
};

class SitesWindow : public QWidget {
    Q_OBJECT
  public:
    explicit SitesWindow(WindowContext& context, QWidget* parent = nullptr);

    // The sites read afresh into the list; the site named stays chosen.
    void listSites(const QString& chosen = {});
    // "Add..." and "Edit...": the site's dialog, shown (window-modal) and
    // returned; nothing for "Edit..." with no site chosen.
    SiteDialog* addSite();
    SiteDialog* editSite();
    // "Remove": the chosen site removed once the operator says yes.
    void removeSite();
    // "Export GeoJSON..." and "Export KML...": the sites into a file the
    // operator names, written whole; true when it was written.
    bool exportGeoJson();
    bool exportKml();
    // Where the GIS files are saved; tests answer instead of the dialog.
    void setFileChooser(SaveFileChooser chooser) { chooseFile_ = std::move(chooser); }

    // The name of the site chosen in the list; empty with none.
    QString chosenSite() const;

  signals:
    // A site was added, edited or removed: the lists of sites elsewhere are
    // to be read again.
    void sitesChanged();

  private:
    bool exportMap(const QString& caption, const QString& suffix, const QString& filter,
                   QByteArray (*make)(const Database&));

    WindowContext& context_;
    QTableWidget* table_;
    SaveFileChooser chooseFile_;
};

// Street and cross street as a survey's location reads them ("Elm Street at
// Oak Avenue"); the street alone without a cross street.
QString siteLocationText(const Site& site);

}  // namespace vimbel
