// A site's history on paper: the site's details, one row per survey by date,
// a trend chart of the 85th percentile and the share over the limit by
// survey date, and a comparison of two of its surveys when one was made. The
// program summary's page for each site is the same history.
#pragma once

#include "sites/site_figures.h"

#include <QDate>
#include <QString>

namespace vimbel {

class PageBuilder;

// "Site History".
QString siteHistoryTitle();

// A comparison shown with the history, under its heading ("Compare First
// and Latest", "Compare Before and After").
struct HistoryComparison {
    QString title;
    const SpotComparison* comparison = nullptr;
};

// Lays out the history as a whole document.
void writeSiteHistoryDocument(PageBuilder& vp, const SiteHistory& history,
                              const HistoryComparison& comparison, const QDate& today);

// The history from the cursor of an open document, on pages of its own from
// a new one: for the program summary's site pages. The margins are the
// document's.
void writeSiteHistoryPages(PageBuilder& vp, const SiteHistory& history,
                           const HistoryComparison& comparison);

// What the reports of sites share: a figure to one place (empty for none).
QString figureText(const std::optional<double>& value);
// The document begun with the margins the reports of sites have; false
// when no page can be begun.
bool beginSiteDocument(PageBuilder& vp, const QString& title);
// The running line (issue date, what the document is, page N of M) and
// the document ended.
void endSiteDocument(PageBuilder& vp, const QDate& today, const QString& identification,
                     int pages);
void writeSiteTitle(PageBuilder& vp, const QString& title, const QString& subtitle);

}  // namespace vimbel
