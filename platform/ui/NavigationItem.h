// platform::ui::NavigationItem: stands in for the phone's navigation item (UINavigationItem):
// what the navigation bar shows while a controller is on top: a title or a title view, and bar
// button items on the left and on the right.
// The single-item setters replace the whole side with that one item (nullptr empties it); the
// single-item getters answer the first item of the side. Items are laid out from the bar's edge
// inwards in array order. The bar that shows the item is told of every change.
// Main thread only. Tests: tests/platform/ui/NavigationBarTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/ui/BarButtonItem.h"

namespace platform::ui {

class View;

class NavigationItem : public foundation::Object {
public:
    using Items = std::vector<std::shared_ptr<BarButtonItem>>;

    NavigationItem() = default;
    explicit NavigationItem(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    // Shown in place of the title when set.
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view);

    std::shared_ptr<BarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
    const Items& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(Items items);
    const Items& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(Items items);

    // The back item shown by the next controller's bar (nullptr: one titled with this title).
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return backItem_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides);

    // ---- Used by the navigation bar ----
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    void notify();

    std::string title_;
    std::shared_ptr<View> titleView_;
    Items left_;
    Items right_;
    std::shared_ptr<BarButtonItem> backItem_;
    std::function<void()> changed_;
    bool hidesBackButton_ = false;
};

}  // namespace platform::ui
