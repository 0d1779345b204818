// The directions of travel and the kinds of zone a sign is set up in, as the
// import form and the field setup panel offer them. Only offers: any text
// may be typed instead.
#pragma once

#include <QStringList>

namespace vimbel {

inline QStringList directionChoices() {
    return {QStringLiteral("North"), QStringLiteral("North East"),
            QStringLiteral("East"),  QStringLiteral("South East"),
            QStringLiteral("South"), QStringLiteral("South West"),
            QStringLiteral("West"),  QStringLiteral("NW")};
}

inline QStringList zoneChoices() {
    return {
        QStringLiteral("School"),       QStringLiteral("Highway"),     QStringLiteral("Railroad"),
        QStringLiteral("Construction"), QStringLiteral("Residential"), QStringLiteral("Church"),
        QStringLiteral("Interstate"),   QStringLiteral("Hospital"),    QStringLiteral("Commercial"),
        QStringLiteral("Airport"),      QStringLiteral("Parks & Rec")};
}

}  // namespace vimbel
