// The program summary on paper, for the council: the period, the totals
// (sites, surveys, vehicles, the share over the limit), one row per survey
// ranked by the share over the limit, and when asked a site's history on
// pages of its own for each site in it.
#pragma once

#include "sites/site_figures.h"

#include <QDate>
#include <vector>

namespace vimbel {

class PageBuilder;

// "Program Summary".
QString programSummaryTitle();

// Lays out the summary as a whole document; sitePages, in order, follow it.
void writeProgramSummaryDocument(PageBuilder& vp, const ProgramSummary& summary,
                                 const std::vector<SiteHistory>& sitePages, const QDate& today);

}  // namespace vimbel
