/*
 * Shows a stack of navigation items: the last one gives the title and the side buttons, the one
 * before it the back button. Changing the items, the tint or the watched top item ends in
 * rebuildItemViews, which drops the old item views and makes new ones. The setters for the bar's
 * look mostly just mark it for drawing or layout. Positions are worked out later in
 * layoutSubviews, from the views the last rebuild left behind. A bar must be owned by a shared_ptr
 * before it gets its first item, because the rebuild then calls shared_from_this.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

namespace {

const Color kHairline = Color::white(0, 0.3);
const Color kDefaultTint = Color::rgb(0, 0.478, 1);

}  // namespace

NavigationBar::NavigationBar() : NavigationBar(Rect{0, 0, Screen::mainScreen()->bounds().size.width, kHeight}) {}

// The helper views are only created here. layoutSubviews adds the background, backdrop and shadow
// when it first needs them, and rebuildItemViews adds the title label.
NavigationBar::NavigationBar(const Rect& frame) : View(frame), tintColor_(kDefaultTint) {
    setOpaque(false);
    setAutoresizingMask(kViewAutoresizingFlexibleWidth);
    // Starts at the bar's full height, so the line lies outside the bounds, just under the bottom
    // edge.
    shadowView_ = std::make_shared<ImageView>(Rect{0, frame.size.height, frame.size.width, 1});
    shadowView_->setBackgroundColor(kHairline);
    shadowView_->setUserInteractionEnabled(false);
    backgroundView_ = std::make_shared<ImageView>(Rect{0, 0, frame.size.width, frame.size.height});
    backgroundView_->setUserInteractionEnabled(false);
    statusBackdrop_ = std::make_shared<ImageView>(Rect{0, 0, frame.size.width, 0});
    statusBackdrop_->setUserInteractionEnabled(false);
    statusBackdrop_->setHidden(true);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(graphics::Font::boldSystemFontOfSize(17));
    titleLabel_->setTextAlignment(graphics::TextAlignment::Center);
    titleLabel_->setTextColor(Color::black());
}

NavigationBar::~NavigationBar() = default;

// Looks up exactly the metrics asked for and gives nullptr when none is set; the fallback to the
// default image is in currentBackgroundImage.
std::shared_ptr<graphics::Image> NavigationBar::backgroundImageForBarMetrics(BarMetrics metrics) const {
    auto found = backgroundImages_.find(metrics);
    return found == backgroundImages_.end() ? nullptr : found->second;
}

void NavigationBar::setBackgroundImage_forBarMetrics(std::shared_ptr<graphics::Image> image, BarMetrics metrics) {
    if (image) backgroundImages_[metrics] = std::move(image);
    else backgroundImages_.erase(metrics);
    // Both are needed: drawRect paints the fill only when there is no image, and layoutSubviews
    // hands the image to the background view and the backdrop.
    setNeedsDisplay();
    setNeedsLayout();
}

void NavigationBar::setShadowImage(std::shared_ptr<graphics::Image> image) {
    // Layout alone is enough, since the shadow is a subview that drawRect does not touch.
    shadowImage_ = std::move(image);
    setNeedsLayout();
}

void NavigationBar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    setNeedsDisplay();
    setNeedsLayout();
}

void NavigationBar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    // Only this style touches the flag; the other styles leave translucency as it was.
    if (style == BarStyle::BlackTranslucent) translucent_ = true;
    // A title colour set by the caller wins over the style's own colour.
    if (!titleColor_) titleLabel_->setTextColor(style == BarStyle::Default ? Color::black() : Color::white(1));
    setNeedsDisplay();
    setNeedsLayout();
}

void NavigationBar::setBarTintColor(std::optional<Color> color) {
    barTintColor_ = color;
    setNeedsDisplay();
    setNeedsLayout();
}

void NavigationBar::setTintColor(Color color) {
    tintColor_ = color;
    // Buttons receive the tint when they are made, so a new tint means new buttons. Button
    // pointers fetched earlier then no longer belong to the bar.
    rebuildItemViews();
}

void NavigationBar::setTitleColor(std::optional<Color> color) {
    titleColor_ = color;
    // The label outlives rebuilds, so it is coloured directly. Passing no colour goes back to the
    // one the bar style implies.
    titleLabel_->setTextColor(color ? *color : (barStyle_ == BarStyle::Default ? Color::black() : Color::white(1)));
}

// ---- Items ----

void NavigationBar::setItems_animated(std::vector<std::shared_ptr<NavigationItem>> items, bool animated) {
    (void)animated;
    // Null entries must go first, as the code below and the next call use every item without a
    // check.
    std::erase(items, nullptr);
    // Items that leave must no longer rebuild this bar. The new top item gets its handler again in
    // watchTopItem.
    for (auto& item : items_) item->setChangeHandler(nullptr);
    items_ = std::move(items);
    rebuildItemViews();
}

void NavigationBar::pushNavigationItem_animated(const std::shared_ptr<NavigationItem>& item, bool animated) {
    if (!item) return;
    auto items = items_;
    items.push_back(item);
    setItems_animated(std::move(items), animated);
}

std::shared_ptr<NavigationItem> NavigationBar::popNavigationItemAnimated(bool animated) {
    // The bottom item stays: with items A and B this returns B and leaves A, and a second call
    // returns nullptr.
    if (items_.size() < 2) return nullptr;
    auto items = items_;
    auto popped = items.back();
    items.pop_back();
    setItems_animated(std::move(items), animated);
    return popped;
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const { return items_.empty() ? nullptr : items_.back(); }

std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

std::vector<std::shared_ptr<View>> NavigationBar::leftItemViews() const {
    std::vector<std::shared_ptr<View>> views;
    for (auto& entry : left_) views.push_back(entry.view);
    return views;
}

std::vector<std::shared_ptr<View>> NavigationBar::rightItemViews() const {
    std::vector<std::shared_ptr<View>> views;
    for (auto& entry : right_) views.push_back(entry.view);
    return views;
}

void NavigationBar::backTapped() {
    if (backHandler_) {
        // Runs a copy, because the handler may lead to setBackButtonHandler on this bar, which
        // would destroy the stored function while it is still running.
        auto handler = backHandler_;
        handler();
    } else {
        popNavigationItemAnimated(true);
    }
}

// Makes one entry per item in the same order. A custom view is used as it is, without tint or
// sizing; a space gets an entry without a view.
std::vector<NavigationBar::ItemView> NavigationBar::makeItemViews(
    const std::vector<std::shared_ptr<BarButtonItem>>& items) {
    std::vector<ItemView> made;
    for (auto& item : items) {
        ItemView entry{item, nullptr};
        if (item->customView()) {
            entry.view = item->customView();
        } else if (!item->isSpace()) {
            auto button = std::make_shared<Button>();
            if (!item->title().empty()) button->setTitle_forState(item->title(), kControlStateNormal);
            button->setTitleColor_forState(tintColor_, kControlStateNormal);
            button->setTitleColor_forState(tintColor_.withAlpha(0.3), kControlStateHighlighted);
            if (item->image()) button->setImage_forState(item->image(), kControlStateNormal);
            // Read once: the button shows a later change of the item only after the next rebuild.
            button->setEnabled(item->isEnabled());
            // The button holds its item weakly, so a tap on a button that outlived its item does
            // nothing.
            std::weak_ptr<BarButtonItem> weakItem = item;
            button->addTarget_action_forControlEvents(
                {}, "barButtonTapped",
                [weakItem](Control&, Event*) {
                    if (auto strong = weakItem.lock()) strong->sendAction();
                },
                kControlEventTouchUpInside);
            // Must follow the title and image, since layoutSubviews takes each view's size from
            // its frame.
            button->sizeToFit();
            entry.view = button;
        }
        made.push_back(std::move(entry));
    }
    return made;
}

// Only the top item is watched, so a new title on the item below reaches the back button at the
// next rebuild. The handler is stored in the item and holds the bar weakly, so the item does not
// keep the bar alive.
void NavigationBar::watchTopItem() {
    auto top = topItem();
    if (!top) return;
    std::weak_ptr<View> weakSelf = std::static_pointer_cast<View>(shared_from_this());
    top->setChangeHandler([weakSelf] {
        if (auto bar = std::static_pointer_cast<NavigationBar>(weakSelf.lock())) bar->rebuildItemViews();
    });
}

void NavigationBar::rebuildItemViews() {
    for (auto* side : {&left_, &right_}) {
        for (auto& entry : *side) {
            // A custom view may have been moved to another parent meanwhile; it is taken out only
            // if it is still in this bar.
            if (entry.view && entry.view->superview().get() == this) entry.view->removeFromSuperview();
        }
        side->clear();
    }
    if (backButton_) backButton_->removeFromSuperview();
    backButton_.reset();
    if (titleView_ && titleView_->superview().get() == this) titleView_->removeFromSuperview();
    titleView_.reset();
    // Being a subview of the bar is what tells layoutSubviews to show the label, so it is removed
    // here and added again only when there is no title view.
    titleLabel_->removeFromSuperview();

    auto top = topItem();
    if (!top) {
        setNeedsLayout();
        return;
    }
    watchTopItem();
    left_ = makeItemViews(top->leftBarButtonItems());
    right_ = makeItemViews(top->rightBarButtonItems());
    // left_ also holds spaces, so a top item whose only left item is a space gets no back button
    // either.
    if (auto back = backItem(); back && left_.empty() && !top->hidesBackButton()) {
        // A back bar button item decides the title even when its own is empty. With the item below
        // titled "Inbox" the button reads "< Inbox"; with an untitled back bar button item it
        // reads "< Back".
        std::string title = back->backBarButtonItem() ? back->backBarButtonItem()->title() : back->title();
        if (title.empty()) title = "Back";
        backButton_ = std::make_shared<Button>();
        backButton_->setTitle_forState("< " + title, kControlStateNormal);
        backButton_->setTitleColor_forState(tintColor_, kControlStateNormal);
        backButton_->setTitleColor_forState(tintColor_.withAlpha(0.3), kControlStateHighlighted);
        std::weak_ptr<View> weakSelf = std::static_pointer_cast<View>(shared_from_this());
        backButton_->addTarget_action_forControlEvents(
            {}, "backTapped",
            [weakSelf](Control&, Event*) {
                if (auto bar = std::static_pointer_cast<NavigationBar>(weakSelf.lock())) bar->backTapped();
            },
            kControlEventTouchUpInside);
        backButton_->sizeToFit();
        addSubview(backButton_);
    }
    for (auto* side : {&left_, &right_}) {
        for (auto& entry : *side) {
            if (entry.view) addSubview(entry.view);
        }
    }
    if (top->titleView()) {
        titleView_ = top->titleView();
        addSubview(titleView_);
    } else {
        titleLabel_->setText(top->title());
        addSubview(titleLabel_);
    }
    setNeedsLayout();
}

// ---- View ----

Size NavigationBar::sizeThatFits(Size size) const { return Size{size.width, kHeight}; }

std::shared_ptr<graphics::Image> NavigationBar::currentBackgroundImage() const {
    // A 32-point bar takes the compact image, or the default one if no compact image is set; a
    // 44-point bar takes the default image.
    auto image = backgroundImageForBarMetrics(bounds().size.height <= 40 ? BarMetrics::Compact : BarMetrics::Default);
    return image ? image : backgroundImageForBarMetrics(BarMetrics::Default);
}

void NavigationBar::drawRect(const Rect& rect) {
    (void)rect;
    if (currentBackgroundImage()) return;  // the background view shows it
    auto context = graphics::getCurrentContext();
    if (!context) return;
    context->setFillColor(fillColour());
    context->fillRect(bounds());
}

// Shared by drawRect and the status backdrop so that the two areas match. Translucency scales the
// colour's own alpha: a tint with alpha 0.5 ends at 0.425.
Color NavigationBar::fillColour() const {
    Color fill = barTintColor_ ? *barTintColor_
                               : (barStyle_ == BarStyle::Default ? Color::white(0.97) : Color::white(0.07));
    if (translucent_) fill = fill.withAlpha(fill.alpha() * 0.85);
    return fill;
}

void NavigationBar::layoutStatusBackdrop() {
    const CGFloat above = frame().origin.y;
    const CGFloat statusHeight = Application::sharedApplication().statusBarFrame().size.height;
    // The bar's top edge must meet the bottom of the status bar within half a point. With a
    // 20-point status bar, a bar at y 20 has a backdrop and one at 0 or 64 has none.
    const bool attached = above > 0 && statusHeight > 0 && std::fabs(above - statusHeight) < 0.5;
    statusBackdrop_->setHidden(!attached);
    if (!attached) return;
    // Reaches upwards from the bar: at y 20 it runs from -20 to 0 in the bar's own coordinates.
    statusBackdrop_->setFrame(Rect{0, -above, bounds().size.width, above});
    if (auto image = currentBackgroundImage()) {
        // Each branch clears what the other one sets, so no old image or colour stays behind after
        // a change of look.
        statusBackdrop_->setBackgroundColor(std::nullopt);
        statusBackdrop_->setContentMode(ContentMode::ScaleToFill);
        statusBackdrop_->setImage(image);
    } else {
        statusBackdrop_->setImage(nullptr);
        statusBackdrop_->setBackgroundColor(fillColour());
    }
    if (statusBackdrop_->superview().get() != this) insertSubview_atIndex(statusBackdrop_, 0);
}

void NavigationBar::layoutSubviews() {
    const Rect box = bounds();
    const CGFloat width = box.size.width;
    const CGFloat height = box.size.height;

    // The background image, behind everything.
    auto image = currentBackgroundImage();
    backgroundView_->setImage(image);
    backgroundView_->setHidden(image == nullptr);
    backgroundView_->setFrame(box);
    // Sent back on each pass because the backdrop is also inserted at index 0 and would otherwise
    // stay beneath it.
    if (backgroundView_->superview().get() != this) insertSubview_atIndex(backgroundView_, 0);
    else sendSubviewToBack(backgroundView_);
    layoutStatusBackdrop();

    // Shadow line under the bottom edge.
    if (shadowImage_) {
        shadowView_->setBackgroundColor(std::nullopt);
        shadowView_->setImage(shadowImage_);
        // An image without pixel data counts as 0 by 0, which hides the line below.
        const Size size = shadowImage_->CGImage() ? shadowImage_->size() : Size{0, 0};
        shadowView_->setFrame(Rect{0, height, width, size.height});
        shadowView_->setHidden(size.height <= 0 || size.width <= 0);
    } else {
        shadowView_->setImage(nullptr);
        shadowView_->setBackgroundColor(kHairline);
        shadowView_->setFrame(Rect{0, height, width, 1});
        shadowView_->setHidden(false);
    }
    if (shadowView_->superview().get() != this) addSubview(shadowView_);

    // Keeps the view's size and centres it vertically: a 30-point view in a 44-point bar gets y 7.
    // A taller view sticks out equally above and below.
    auto place = [height](const std::shared_ptr<View>& view, CGFloat x) {
        const Size size = view->frame().size;
        view->setFrame(Rect{x, (height - size.height) / 2, size.width, size.height});
    };

    CGFloat left = kEdgeMargin;
    bool first = true;
    if (backButton_) {
        place(backButton_, left);
        left += backButton_->frame().size.width;
        first = false;
    }
    for (auto& entry : left_) {
        if (!entry.view) {
            // A space only moves the cursor and adds no gap. A space of -10 followed by a 40-point
            // button puts the button at 6, and the next button at 46 + 8 = 54.
            left += entry.item->width();
            continue;
        }
        if (!first) left += kItemSpacing;
        place(entry.view, left);
        left += entry.view->frame().size.width;
        first = false;
    }

    // Works inwards from the right edge, so the first right item is the outermost. In a 320-point
    // bar a 30-point button lands at 274 and a 50-point one after it at 216.
    CGFloat right = width - kEdgeMargin;
    first = true;
    for (auto& entry : right_) {
        if (!entry.view) {
            right -= entry.item->width();
            continue;
        }
        if (!first) right -= kItemSpacing;
        const CGFloat itemWidth = entry.view->frame().size.width;
        place(entry.view, right - itemWidth);
        right -= itemWidth;
        first = false;
    }

    // The title, centred in the bar, kept between the sides.
    std::shared_ptr<View> title = titleView_;
    if (!title && titleLabel_->superview().get() == this) {
        // Measured afresh on each pass, so a width cut down earlier does not stick.
        titleLabel_->sizeToFit();
        title = titleLabel_;
    }
    if (title) {
        Size size = title->frame().size;
        const CGFloat lowest = left + kItemSpacing;
        const CGFloat highest = right - kItemSpacing;
        // Cut to the room between the sides, and to zero when they meet. With width 320, left 100
        // and right 304 the room runs from 108 to 296, so a 200-point title shrinks to 188.
        size.width = std::max<CGFloat>(0, std::min(size.width, highest - lowest));
        CGFloat x = (width - size.width) / 2;
        // That title would be centred at 66 and is moved to 108, while an 80-point one stays at
        // 120. The inner max keeps the upper limit from falling below the lower one, which
        // std::clamp does not allow.
        x = std::clamp(x, lowest, std::max(lowest, highest - size.width));
        title->setFrame(Rect{x, (height - size.height) / 2, size.width, size.height});
    }
}

}  // namespace platform::ui
