/*
 * Places items on either side of a navigation bar and reads them back, keeping the edge spacer out
 * of the callers' sight. The setters build a list with the spacer first and the getters skip it,
 * both by the same version test, so the two must change together. Buttons take one step more: each
 * goes into a holder view that becomes an item's custom view, and that item passes through the
 * same setters.
 */
#include "foundation/UINavigationItemSPXAdditions.h"

#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"

namespace UINavigationItemSPXAdditions {

using platform::ui::BarButtonItem;
using platform::ui::NavigationItem;

namespace {

NavigationItem::Items withSpacer(std::shared_ptr<BarButtonItem> item) {
    // An empty list clears the side, so a null item takes away the spacer along with the old item.
    if (!item) return {};
    if (!SPXUtility::isOSVersionOverIOS7()) return {std::move(item)};
    auto space = BarButtonItem::itemWithBarButtonSystemItem(platform::ui::BarButtonSystemItem::FixedSpace, nullptr);
    space->setWidth(kEdgeSpace);
    return {space, std::move(item)};
}

std::shared_ptr<BarButtonItem> afterSpacer(const NavigationItem::Items& items) {
    if (SPXUtility::isOSVersionOverIOS7()) return items.size() > 1 ? items[1] : nullptr;
    return items.empty() ? nullptr : items[0];
}

std::shared_ptr<platform::ui::View> wrap(const std::shared_ptr<platform::ui::Button>& button, double x) {
    const auto size = button->frame().size;
    auto holder = std::make_shared<platform::ui::View>(platform::graphics::Rect{x, 0, size.width, size.height});
    // The position now belongs to the holder, so the button restarts at its corner; keeping its
    // old origin would shift it inside the holder.
    button->setFrame(platform::graphics::Rect{0, 0, size.width, size.height});
    holder->addSubview(button);
    return holder;
}

}  // namespace

void setCompatibleLeftItem(NavigationItem& navigationItem, std::shared_ptr<BarButtonItem> item) {
    navigationItem.setLeftBarButtonItems(withSpacer(std::move(item)));
}

void setCompatibleRightItem(NavigationItem& navigationItem, std::shared_ptr<BarButtonItem> item) {
    navigationItem.setRightBarButtonItems(withSpacer(std::move(item)));
}

std::shared_ptr<BarButtonItem> compatibleLeftItem(const NavigationItem& navigationItem) {
    return afterSpacer(navigationItem.leftBarButtonItems());
}

std::shared_ptr<BarButtonItem> compatibleRightItem(const NavigationItem& navigationItem) {
    return afterSpacer(navigationItem.rightBarButtonItems());
}

void setCompatibleLeftButton(NavigationItem& navigationItem, const std::shared_ptr<platform::ui::Button>& button) {
    if (!button) return;
    setCompatibleLeftItem(navigationItem, BarButtonItem::itemWithCustomView(wrap(button, 0)));
}

void setCompatibleRightButton(NavigationItem& navigationItem, const std::shared_ptr<platform::ui::Button>& button) {
    if (!button) return;
    // On a 320-point screen a 50-point button gives x = 320 - 50 - 5 = 265.
    const double x = SPXUtility::screenWidth() - button->frame().size.width - 5;
    setCompatibleRightItem(navigationItem, BarButtonItem::itemWithCustomView(wrap(button, x)));
}

}  // namespace UINavigationItemSPXAdditions
