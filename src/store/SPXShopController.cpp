/*
 * Covers the owning screen with a loading overlay while holding that screen only weakly. The
 * screen must be set before the overlay is built: without it setup returns early and both overlay
 * getters stay null.
 */
#include "store/SPXShopController.h"

#include "foundation/UIColorSPXAdditions.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

using platform::graphics::Point;
using platform::graphics::Rect;

SPXShopController::~SPXShopController() {
    viewController_.reset();
    delegate_.reset();
}

void SPXShopController::setupIndicatorView() {
    auto owner = viewController();
    if (!owner) return;
    auto view = owner->view();
    const Rect bounds = view->bounds();
    // Leaves 44 points free at the top and the bottom: a view 480 high gets an overlay 392 high.
    mIndicatorView_ = std::make_shared<platform::ui::View>(Rect(0, 44, bounds.size.width, bounds.size.height - 88));
    mIndicatorView_->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0xF3F3F3));
    mIndicatorView_->setHidden(true);
    view->addSubview(mIndicatorView_);
    mIndicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
    const Rect overlay = mIndicatorView_->frame();
    // The centre is in the overlay's own coordinates, so the 44 offset plays no part.
    mIndicator_->setCenter(Point(overlay.size.width / 2, overlay.size.height / 2));
    mIndicatorView_->addSubview(mIndicator_);
}
