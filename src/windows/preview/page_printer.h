// A laid-out Document on a printer: the one part of the page path that needs
// the print support library, kept here beside the preview that prints.
#pragma once

#include "pages/document.h"

#include <functional>

class QPrinter;

namespace vimbel {

// Paints every page of the document onto a printer (or the preview's
// printer), one sheet each, through PageRenderer::paintPage, fitted whole
// onto the printer's paper (placeOnPaper). beforePage is
// asked before each page (1-based) and may stop the run by returning false;
// then the printer is told to abort and false is returned.
bool printDocument(const Document& document, QPrinter& printer,
                   const std::function<bool(int page)>& beforePage = {});

}  // namespace vimbel
