// The shades of a heat map (the hours of the week by how much happens in
// each), the same on the screen and on paper: from white for nothing to a
// deep red for the most, with the text on each shade black or white,
// whichever stands out more (at least 4.5:1 on every shade).
#pragma once

#include <QColor>

namespace vimbel {

struct HeatShade {
    QColor fill;
    QColor text;
};

// The shade of a cell whose value is the given share (0 to 1) of the
// largest value shown; a share outside 0 to 1 is taken as its nearest end.
HeatShade heatShade(double share);

}  // namespace vimbel
