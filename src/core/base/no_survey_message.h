// What the operator is told when a graph or a flow table is asked for and
// there is nothing to draw it from.
#pragma once

#include <QString>

namespace vimbel {

inline QString noSurveyMessage() {
    return QStringLiteral(
        "The Database is empty OR you have to select a SURVEY on the second tab.");
}

}  // namespace vimbel
