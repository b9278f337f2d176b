/*
 * Keeps a cell's background, selected background and content view stacked, sized to the cell and
 * in step with its selected and highlighted flags. The content view is created with the cell but
 * joins the view tree only through ensureParts, which contentView, layoutSubviews and
 * willMoveToSuperview call. Until then the background setters just store their view, and
 * ensureParts later inserts whatever is stored.
 */
#include "platform/ui/CollectionViewCell.h"

namespace platform::ui {

CollectionViewCell::CollectionViewCell() : CollectionViewCell(Rect()) {}

CollectionViewCell::CollectionViewCell(const Rect& frame) : CollectionReusableView(frame) {
    contentView_ = std::make_shared<View>(Rect({}, frame.size));
    contentView_->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
}

CollectionViewCell::~CollectionViewCell() = default;

void CollectionViewCell::ensureParts() {
    // While the constructor runs, or when no shared_ptr owns the cell, the weak pointer is
    // expired; the flag stays false so that a later call tries again.
    if (partsInPlace_ || weak_from_this().expired()) return;
    partsInPlace_ = true;
    // Bottom to top: background, selected background, content; views added by callers go above.
    std::size_t index = 0;
    // The index advances only for parts that exist: with no backgrounds the content view goes to
    // 0, with both it goes to 2.
    for (const auto& part : {backgroundView_, selectedBackgroundView_, contentView_})
        if (part) insertSubview_atIndex(part, index++);
    updateSelectionLook();
    setNeedsLayout();
}

void CollectionViewCell::willMoveToSuperview(const std::shared_ptr<View>& newSuperview) {
    ensureParts();
    CollectionReusableView::willMoveToSuperview(newSuperview);
}

std::shared_ptr<View> CollectionViewCell::contentView() {
    ensureParts();
    return contentView_;
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_ && partsInPlace_) insertSubview_atIndex(backgroundView_, 0);
    setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    // Placed relative to the content view because its index depends on whether a background view
    // exists.
    if (selectedBackgroundView_ && partsInPlace_) insertSubview_belowSubview(selectedBackgroundView_, contentView_);
    updateSelectionLook();
    setNeedsLayout();
}

void CollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    updateSelectionLook();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateSelectionLook();
}

void CollectionViewCell::updateSelectionLook() {
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
}

void CollectionViewCell::prepareForReuse() {
    CollectionReusableView::prepareForReuse();
    // Goes through the virtual setters, so subclass overrides run too, but only for a state that
    // is on.
    if (selected_) setSelected(false);
    if (highlighted_) setHighlighted(false);
}

void CollectionViewCell::layoutSubviews() {
    ensureParts();
    CollectionReusableView::layoutSubviews();
    const Rect b = bounds();
    contentView_->setFrame(b);
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
}

}  // namespace platform::ui
