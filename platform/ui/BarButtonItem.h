// platform::ui::BarButtonItem: stands in for the phone's bar button item (UIBarButtonItem): one
// button of a navigation bar, given as a title, an image, a view of the caller's own (customView),
// or a space.
// A fixed space (BarButtonSystemItem::FixedSpace) takes width points between its neighbours; a
// negative width pulls the next item towards the bar's edge, as callers do to put a custom button
// closer to the edge. Titled and image items are drawn by the bar as a button that calls the
// item's action on touch-up-inside.
// Main thread only. Tests: tests/platform/ui/NavigationBarTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {
class Image;
}

namespace platform::ui {

class View;

// The phone's bar button item styles and the system items this platform draws.
enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
enum class BarButtonSystemItem { None = -1, Done = 0, Cancel = 1, FlexibleSpace = 5, FixedSpace = 6 };

class BarButtonItem : public foundation::Object {
public:
    using Action = std::function<void(BarButtonItem& item)>;

    BarButtonItem() = default;
    static std::shared_ptr<BarButtonItem> itemWithTitle(std::string title, BarButtonItemStyle style, Action action);
    static std::shared_ptr<BarButtonItem> itemWithImage(std::shared_ptr<graphics::Image> image,
                                                        BarButtonItemStyle style, Action action);
    static std::shared_ptr<BarButtonItem> itemWithCustomView(std::shared_ptr<View> view);
    // Done and Cancel are titled "Done" and "Cancel"; the spaces draw nothing.
    static std::shared_ptr<BarButtonItem> itemWithBarButtonSystemItem(BarButtonSystemItem item, Action action);

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::shared_ptr<graphics::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<graphics::Image> image) { image_ = std::move(image); }
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view) { customView_ = std::move(view); }
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle style) { style_ = style; }
    BarButtonSystemItem systemItem() const { return systemItem_; }
    // The width of a fixed space (0 for other items: their own size).
    graphics::CGFloat width() const { return width_; }
    void setWidth(graphics::CGFloat width) { width_ = width; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t tag) { tag_ = tag; }
    const Action& action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }
    bool isSpace() const {
        return systemItem_ == BarButtonSystemItem::FixedSpace || systemItem_ == BarButtonSystemItem::FlexibleSpace;
    }
    // Calls the action (nothing when disabled or when there is none).
    void sendAction();

private:
    std::string title_;
    std::shared_ptr<graphics::Image> image_;
    std::shared_ptr<View> customView_;
    Action action_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    BarButtonSystemItem systemItem_ = BarButtonSystemItem::None;
    graphics::CGFloat width_ = 0;
    std::int64_t tag_ = 0;
    bool enabled_ = true;
};

}  // namespace platform::ui
