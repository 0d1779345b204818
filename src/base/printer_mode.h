// The "Printer Mode" choice of the graphs tab: colours for a colour printer
// or greys for a black-and-white laser. The graphs and the reports both use it.
#pragma once

namespace vimbel {

enum class PrinterMode { Colour, BlackAndWhite };

}  // namespace vimbel
