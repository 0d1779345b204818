// The "Printer Mode" choice: colours for a colour printer or for a laser.
// The graphs colour their bars by it and the reports hand it on, so both
// layers share this one type.
#pragma once

namespace vimbel {

enum class PrinterMode { Colour, BlackAndWhite };

}  // namespace vimbel
