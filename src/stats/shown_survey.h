// The selected survey as the reports tab shows it: the batch number in its
// choice box and the Header and Summary texts of its labels. Graphs, grids
// and reports read these texts and recompute nothing.
#pragma once

#include <QHash>
#include <QString>

namespace vimbel {

struct ShownSurvey {
    // False until a survey has been picked from the list.
    bool selected = false;
    QString batchChoice = QStringLiteral("Choice");
    // Field name as stored -> text shown; a field without a row is empty.
    QHash<QString, QString> header;
    QHash<QString, QString> summary;
    QString agency;   // "Report Prepared For:"
    QString officer;  // "Report Prepared By:"

    QString headerText(const QString& field) const { return header.value(field); }
    QString summaryText(const QString& field) const { return summary.value(field); }
    QString radarMode() const { return headerText(QStringLiteral("Radar_Mode")); }
};

}  // namespace vimbel
