/*
 * Stores what the bar shows for one controller and reports changes. Each setter stores its value
 * first and then calls notify, so a handler that reads the item back sees the new state. The
 * single-item accessors work on the same two lists as the plural ones.
 */
#include "platform/ui/NavigationItem.h"

namespace platform::ui {

void NavigationItem::notify() {
    if (changed_) {
        // The handler may call setChangeHandler and so replace changed_ while it runs; the copy
        // keeps the running function alive.
        auto handler = changed_;
        handler();
    }
}

void NavigationItem::setTitle(std::string title) {
    title_ = std::move(title);
    notify();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
    titleView_ = std::move(view);
    notify();
}

std::shared_ptr<BarButtonItem> NavigationItem::leftBarButtonItem() const { return left_.empty() ? nullptr : left_[0]; }

std::shared_ptr<BarButtonItem> NavigationItem::rightBarButtonItem() const {
    return right_.empty() ? nullptr : right_[0];
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    setLeftBarButtonItems(item ? Items{std::move(item)} : Items{});
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    setRightBarButtonItems(item ? Items{std::move(item)} : Items{});
}

void NavigationItem::setLeftBarButtonItems(Items items) {
    // With nulls dropped, a non-empty side has a real item in slot 0, which leftBarButtonItem
    // returns.
    std::erase(items, nullptr);
    left_ = std::move(items);
    notify();
}

void NavigationItem::setRightBarButtonItems(Items items) {
    std::erase(items, nullptr);
    right_ = std::move(items);
    notify();
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    backItem_ = std::move(item);
    notify();
}

void NavigationItem::setHidesBackButton(bool hides) {
    hidesBackButton_ = hides;
    notify();
}

}  // namespace platform::ui
