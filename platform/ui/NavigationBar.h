// platform::ui::NavigationBar: stands in for the phone's navigation bar (UINavigationBar): the
// 44-point strip at the top of a navigation controller that shows the top navigation item (title
// or title view, bar button items) and a back button to the item below it.
// Look: a background view at the back shows the background image for the bar's metrics (compact
//   when the bar is at most 40 points high, falling back to the default image); without an image
//   drawRect fills the bounds with the bar tint colour (white by default, black for the black
//   styles), made 85% opaque while translucent. A subclass whose drawRect draws nothing shows only
//   its background image and background colour. Under the bar's bottom edge lies a
//   shadow line: the shadow image when one is set (an empty image hides it), else a 1-point grey
//   hairline. A bar that sits right under the status bar (a navigation controller's bar) carries
//   its look up behind the status bar, as the phone's bars attached to the screen's top do: a
//   backdrop view above the bar's top edge shows the same background image or fill.
// Layout (layoutSubviews, virtual so subclasses can move item views afterwards): left items from
//   16 points off the left edge inwards, right items from 16 points off the right edge, 8 points
//   apart, each centred vertically; a fixed space adds its width (a negative one pulls the next
//   item towards the edge). The back button stands first on the left when there is an item below
//   the top one, the top item has no left items and does not hide it. The title (bold 17 points)
//   or the title view is centred in the bar, kept between the two sides.
// Main thread only. Tests: tests/platform/ui/NavigationBarTest.cpp
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {

class BarButtonItem;
class Button;
class ImageView;
class Label;
class NavigationItem;

// The phone's bar metrics (UIBarMetrics) and bar styles (UIBarStyle).
enum class BarMetrics { Default = 0, Compact = 1, DefaultPrompt = 101, CompactPrompt = 102 };
enum class BarStyle { Default = 0, Black = 1, BlackTranslucent = 2 };

class NavigationBar : public View {
public:
    static constexpr CGFloat kHeight = 44;
    static constexpr CGFloat kEdgeMargin = 16;
    static constexpr CGFloat kItemSpacing = 8;

    NavigationBar();
    explicit NavigationBar(const Rect& frame);
    ~NavigationBar() override;

    // ---- Look ----
    std::shared_ptr<graphics::Image> backgroundImageForBarMetrics(BarMetrics metrics) const;
    void setBackgroundImage_forBarMetrics(std::shared_ptr<graphics::Image> image, BarMetrics metrics);
    const std::shared_ptr<graphics::Image>& shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<graphics::Image> image);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    std::optional<Color> barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<Color> color);
    // The colour of titled bar buttons and the back button.
    Color tintColor() const { return tintColor_; }
    void setTintColor(Color color);
    // The title's colour (black, white for the black styles, when unset).
    std::optional<Color> titleColor() const { return titleColor_; }
    void setTitleColor(std::optional<Color> color);

    // ---- Items ----
    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
    void setItems_animated(std::vector<std::shared_ptr<NavigationItem>> items, bool animated);
    void pushNavigationItem_animated(const std::shared_ptr<NavigationItem>& item, bool animated);
    // The item popped; nullptr when only one (or no) item is left.
    std::shared_ptr<NavigationItem> popNavigationItemAnimated(bool animated);
    std::shared_ptr<NavigationItem> topItem() const;
    std::shared_ptr<NavigationItem> backItem() const;
    // Called instead of popping the item when the back button is tapped (a navigation controller
    // pops its controller).
    void setBackButtonHandler(std::function<void()> handler) { backHandler_ = std::move(handler); }

    // The views standing for the top item's bar button items (custom views or the bar's own
    // buttons, nullptr for spaces), side by side with the items; and the back button (nullptr when
    // none is shown).
    std::vector<std::shared_ptr<View>> leftItemViews() const;
    std::vector<std::shared_ptr<View>> rightItemViews() const;
    std::shared_ptr<Button> backButton() const { return backButton_; }
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }

    // ---- View ----
    void drawRect(const Rect& rect) override;
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

private:
    struct ItemView {
        std::shared_ptr<BarButtonItem> item;
        std::shared_ptr<View> view;  // nullptr for spaces
    };
    void rebuildItemViews();
    std::vector<ItemView> makeItemViews(const std::vector<std::shared_ptr<BarButtonItem>>& items);
    void watchTopItem();
    std::shared_ptr<graphics::Image> currentBackgroundImage() const;
    Color fillColour() const;
    void layoutStatusBackdrop();
    void backTapped();

    std::map<BarMetrics, std::shared_ptr<graphics::Image>> backgroundImages_;
    std::shared_ptr<graphics::Image> shadowImage_;
    std::shared_ptr<ImageView> shadowView_;
    std::shared_ptr<ImageView> backgroundView_;
    std::shared_ptr<ImageView> statusBackdrop_;
    std::optional<Color> barTintColor_;
    std::optional<Color> titleColor_;
    Color tintColor_;
    BarStyle barStyle_ = BarStyle::Default;
    bool translucent_ = true;

    std::vector<std::shared_ptr<NavigationItem>> items_;
    std::vector<ItemView> left_;
    std::vector<ItemView> right_;
    std::shared_ptr<Button> backButton_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<View> titleView_;
    std::function<void()> backHandler_;
};

}  // namespace platform::ui
