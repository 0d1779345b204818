/*
 * Shows a document's pages as sheets in a scene measured in twips, so the layout is in paper units
 * and only the view's transform depends on the screen. setDocument and setViewMode rebuild the
 * sheets; the scene owns them, while sheets_ holds plain pointers with page n at index n - 1, so
 * the two are cleared together. A fit mode lasts: applyFit runs again on a resize or a new
 * document until the mode turns Custom. Sheets read document_ whenever they paint, so it has to
 * outlive them or be replaced through setDocument first.
 */
#include "preview/page_view.h"

#include "pages/page_renderer.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPageSize>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vimbel {

namespace {

constexpr double kTwipsPerInch = 1440.0;
// Between sheets and around them, and the shadow under each.
constexpr double kGap = 360.0;
constexpr double kShadow = 60.0;
// Zoom stays within these, as on a printer's preview.
constexpr qreal kLeastZoom = 0.02;
constexpr qreal kMostZoom = 40.0;

}  // namespace

// One sheet of the preview. Painted by the scene only when some of it is in
// view, which is what keeps a long report quick to show.
class PageView::Sheet : public QGraphicsItem {
  public:
    Sheet(PageView& owner, int page, const QSizeF& paper)
        : owner_(owner), page_(page), paper_(paper) {}

    int page() const { return page_; }
    QRectF paperRect() const { return QRectF(QPointF(0, 0), paper_); }
    // Takes in the shadow, since the scene repaints an item only within this rectangle and would
    // leave traces of anything drawn outside it.
    QRectF boundingRect() const override { return paperRect().adjusted(0, 0, kShadow, kShadow); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
        const QRectF sheet = paperRect();
        painter->save();
        painter->setClipRect(option->exposedRect);
        painter->fillRect(sheet.translated(kShadow, kShadow), QColor(96, 96, 96));
        painter->fillRect(sheet, Qt::white);
        // A pen of width 0 stays one pixel wide at any zoom.
        painter->setPen(QPen(QColor(128, 128, 128), 0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(sheet);
        if (const Document* document = owner_.document_) {
            // At 1440 dots to the inch one dot is one scene unit, so the page fills the sheet
            // without further scaling.
            PageRenderer::paintPage(*painter, *document, page_, kTwipsPerInch, kTwipsPerInch,
                                    paper_);
        }
        painter->restore();
        // Sent for each repaint, partial ones included, so one page may be reported many times.
        emit owner_.pagePainted(page_);
    }

  private:
    PageView& owner_;
    int page_;
    QSizeF paper_;
};

// Letter is 612 by 792 points, which at 20 twips to the point makes each sheet 12240 by 15840
// scene units.
PageView::PageView(QWidget* parent)
    : QWidget(parent), paper_(QPageSize(QPageSize::Letter).size(QPageSize::Point) * 20.0) {
    scene_ = new QGraphicsScene(this);
    view_ = new QGraphicsView(scene_, this);
    view_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    view_->setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    view_->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                          QPainter::SmoothPixmapTransform);
    view_->setBackgroundBrush(Qt::gray);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    applyZoom(zoom_);
}

PageView::~PageView() {
    // The sheets read the document while painting; none paints after this.
    scene_->clear();
    sheets_.clear();
}

void PageView::setDocument(const Document* document) {
    document_ = document;
    layOutSheets();
    if (zoomMode_ != ZoomMode::Custom) {
        applyFit();
    }
    view_->horizontalScrollBar()->setValue(
        (view_->horizontalScrollBar()->minimum() + view_->horizontalScrollBar()->maximum()) / 2);
    // applyFit centres on a sheet, so going back to the top has to come after it.
    view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->minimum());
}

int PageView::pageCount() const {
    return int(sheets_.size());
}

void PageView::layOutSheets() {
    scene_->clear();
    sheets_.clear();
    const int pages = document_ ? document_->pageCount() : 0;
    int columns = 1;
    if (viewMode_ == ViewMode::FacingPages) {
        columns = 2;
    } else if (viewMode_ == ViewMode::AllPages) {
        // The smallest square grid that holds all pages: 10 pages give 4 columns and fill 3 rows.
        columns = std::max(1, int(std::ceil(std::sqrt(double(pages)))));
    }
    for (int i = 0; i < pages; ++i) {
        auto* sheet = new Sheet(*this, i + 1, paper_);
        // Without this flag exposedRect is the whole bounding rectangle, and the clip in paint
        // would save nothing.
        sheet->setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
        sheet->setPos((i % columns) * (paper_.width() + kGap),
                      (i / columns) * (paper_.height() + kGap));
        scene_->addItem(sheet);
        sheets_.push_back(sheet);
    }
    const QRectF all = scene_->itemsBoundingRect();
    // The items' bounds already include the shadow at the right and bottom, so 360 - 60 is added
    // there to leave the same 360 from the paper on all four sides.
    scene_->setSceneRect(
        all.isEmpty() ? QRectF() : all.adjusted(-kGap, -kGap, kGap - kShadow, kGap - kShadow));
}

void PageView::applyZoom(qreal factor) {
    zoom_ = std::clamp(factor, kLeastZoom, kMostZoom);
    // Pixels per twip: at 96 dpi and zoom 1, a sheet 12240 wide takes 816 pixels, or 8.5 inches.
    const qreal scale = zoom_ * view_->logicalDpiX() / kTwipsPerInch;
    view_->setTransform(QTransform::fromScale(scale, scale));
}

void PageView::setZoomFactor(qreal factor) {
    // Leaves the fit mode, or the next resize would undo the chosen zoom.
    zoomMode_ = ZoomMode::Custom;
    applyZoom(factor);
}

void PageView::zoomIn(qreal factor) {
    setZoomFactor(zoom_ * factor);
}

void PageView::zoomOut(qreal factor) {
    setZoomFactor(zoom_ / factor);
}

int PageView::currentPage() const {
    if (sheets_.empty()) {
        return 0;
    }
    const QPointF middle = view_->mapToScene(view_->viewport()->rect().center());
    // Squared distance from the middle of the view to the sheet, 0 when the point lies on it. In a
    // gap the nearest sheet wins, and on a tie the lower page, since min_element returns the
    // first.
    const auto distance = [&middle](const Sheet* sheet) {
        const QRectF r = sheet->mapRectToScene(sheet->paperRect());
        const qreal dx = std::max({r.left() - middle.x(), 0.0, middle.x() - r.right()});
        const qreal dy = std::max({r.top() - middle.y(), 0.0, middle.y() - r.bottom()});
        return dx * dx + dy * dy;
    };
    const auto nearest = std::min_element(
        sheets_.begin(), sheets_.end(),
        [&distance](const Sheet* a, const Sheet* b) { return distance(a) < distance(b); });
    return (*nearest)->page();
}

void PageView::setCurrentPage(int page) {
    // A page out of range is ignored, including the 0 that setViewMode passes on when there are no
    // pages.
    if (page >= 1 && page <= pageCount()) {
        const Sheet* sheet = sheets_[size_t(page - 1)];
        view_->centerOn(sheet->mapRectToScene(sheet->paperRect()).center());
    }
}

QRectF PageView::fitTarget() const {
    const int page = currentPage();
    if (page == 0) {
        return {};
    }
    if (viewMode_ == ViewMode::AllPages) {
        return scene_->sceneRect();
    }
    const Sheet* sheet = sheets_[size_t(page - 1)];
    QRectF target = sheet->mapRectToScene(sheet->paperRect());
    if (viewMode_ == ViewMode::FacingPages) {
        // The two pages of the row, the second when there is one.
        const size_t first = size_t(page - 1) / 2 * 2;
        // For page 4, first is 2, so pages 3 and 4 are joined; the bound leaves a last odd page on
        // its own.
        for (size_t i = first; i < std::min(first + 2, sheets_.size()); ++i) {
            target |= sheets_[i]->mapRectToScene(sheets_[i]->paperRect());
        }
    }
    return target.adjusted(-kGap / 2, -kGap / 2, kGap / 2, kGap / 2);
}

void PageView::applyFit() {
    const QRectF target = fitTarget();
    const QSizeF room = view_->viewport()->size();
    // Avoids dividing by zero without pages or room. The mode stays set, so a later resize makes
    // the fit.
    if (target.isEmpty() || room.isEmpty()) {
        return;
    }
    const qreal across = room.width() / target.width();
    const qreal scale = zoomMode_ == ZoomMode::FitToWidth
                            ? across
                            : std::min(across, room.height() / target.height());
    // The scale is in pixels per twip; this turns it into a zoom factor, the reverse of what
    // applyZoom does.
    applyZoom(scale * kTwipsPerInch / view_->logicalDpiX());
    view_->centerOn(target.center());
}

void PageView::fitInView() {
    zoomMode_ = ZoomMode::FitInView;
    applyFit();
}

void PageView::fitToWidth() {
    zoomMode_ = ZoomMode::FitToWidth;
    applyFit();
}

void PageView::setViewMode(ViewMode mode) {
    // Read before layOutSheets, which deletes the sheets it is worked out from.
    const int page = currentPage();
    viewMode_ = mode;
    layOutSheets();
    setCurrentPage(page);
    if (mode == ViewMode::AllPages) {
        fitInView();
        // fitInView has set its own mode; Custom makes this a single fit, so later resizes keep
        // the zoom.
        zoomMode_ = ZoomMode::Custom;
    } else if (zoomMode_ != ZoomMode::Custom) {
        applyFit();
    }
}

void PageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (zoomMode_ != ZoomMode::Custom) {
        applyFit();
    }
}

}  // namespace vimbel
