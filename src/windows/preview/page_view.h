// The preview's sheets on screen: one sheet per page of a laid-out
// Document, each painted through PageRenderer only when it comes into view,
// so a report of a hundred pages shows its first page at once. Zoomed in
// and out, fitted to the window or its width, one page, two facing pages or
// all of them at a time.
#pragma once

#include "pages/document.h"

#include <QSizeF>
#include <QWidget>
#include <vector>

class QGraphicsScene;
class QGraphicsView;

namespace vimbel {

class PageView : public QWidget {
    Q_OBJECT
  public:
    enum class ViewMode { SinglePage, FacingPages, AllPages };
    enum class ZoomMode { Custom, FitToWidth, FitInView };

    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    // The pages shown; the document must stay until the next call (nullptr
    // shows none, while a report is laid out anew). Call again once the
    // document has changed: the sheets are laid out afresh and the view goes
    // back to the first page.
    void setDocument(const Document* document);
    int pageCount() const;

    // 1 shows a sheet at its size on paper.
    qreal zoomFactor() const { return zoom_; }
    void setZoomFactor(qreal factor);
    void zoomIn(qreal factor = 1.1);
    void zoomOut(qreal factor = 1.1);
    // The page in the middle of the view, 1-based; 0 without pages.
    int currentPage() const;
    void setCurrentPage(int page);
    // The current page (both facing pages; all of them in AllPages) whole in
    // the view, or as wide as the view; kept so as the window changes size.
    void fitInView();
    void fitToWidth();
    ZoomMode zoomMode() const { return zoomMode_; }
    // All pages at once are fitted into the view.
    void setViewMode(ViewMode mode);
    ViewMode viewMode() const { return viewMode_; }

    QGraphicsView* view() const { return view_; }

  signals:
    // A page (1-based) was painted on screen.
    void pagePainted(int page);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class Sheet;
    void layOutSheets();
    QRectF fitTarget() const;
    void applyFit();
    void applyZoom(qreal factor);

    QGraphicsScene* scene_ = nullptr;
    QGraphicsView* view_ = nullptr;
    const Document* document_ = nullptr;
    std::vector<Sheet*> sheets_;  // owned by the scene
    // Each sheet is US Letter, the preview's paper: a page of another size
    // is fitted onto it as on a printer's (placeOnPaper).
    QSizeF paper_;
    qreal zoom_ = 1.0;
    ZoomMode zoomMode_ = ZoomMode::FitInView;
    ViewMode viewMode_ = ViewMode::SinglePage;
};

}  // namespace vimbel
