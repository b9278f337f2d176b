/*
 * Builds bar button items through four factories and runs an item's action on request. The
 * factories start from a default item, enabled and not a system item, and fill in just the fields
 * their kind needs, so the kinds are told apart by which fields are set. sendAction needs the item
 * to be owned by a shared_ptr, which the factories see to.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/View.h"

namespace platform::ui {

std::shared_ptr<BarButtonItem> BarButtonItem::itemWithTitle(std::string title, BarButtonItemStyle style,
                                                            Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::itemWithImage(std::shared_ptr<graphics::Image> image,
                                                            BarButtonItemStyle style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::itemWithCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::itemWithBarButtonSystemItem(BarButtonSystemItem systemItem,
                                                                          Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->systemItem_ = systemItem;
    item->action_ = std::move(action);
    // Cancel keeps the default Plain style, and the spaces get neither title nor style.
    if (systemItem == BarButtonSystemItem::Done) {
        item->title_ = "Done";
        item->style_ = BarButtonItemStyle::Done;
    } else if (systemItem == BarButtonSystemItem::Cancel) {
        item->title_ = "Cancel";
    }
    return item;
}

void BarButtonItem::sendAction() {
    if (!enabled_ || !action_) return;
    auto keep = shared_from_this();  // the action may release the item
    // Runs a copy, since the action may call setAction on this item and so destroy the function
    // while it is still running.
    auto action = action_;
    action(*this);
}

}  // namespace platform::ui
