// Navigation bar and items: item layout with custom views and fixed spaces, titled items that
// call their action, background images per bar metrics, a bar that draws nothing but its image,
// shadow line.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "ViewTestSupport.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Image;
using platform::ui::BarButtonItem;
using platform::ui::BarButtonSystemItem;
using platform::ui::BarMetrics;
using platform::ui::NavigationBar;
using platform::ui::NavigationItem;
using platform::ui::View;
using platform::graphics::Rect;

// Lays out, draws and taps navigation bars that stand alone, without a navigation controller.
// Items are pushed onto a bar, and changes to them or to the bar show in its views after
// layoutIfNeeded(), so the tests call it before reading frames. renderBar() does that layout
// itself and then renders the layer to a bitmap whose pixels are compared with a small tolerance.
// The one-colour images made here serve as backgrounds and shadow.
std::shared_ptr<Image> solid(Color color, platform::graphics::Size size) {
    auto context = platform::graphics::BitmapContext::createImageContext(size, false, 1);
    context->setFillColor(color);
    context->fillRect(Rect{0, 0, size.width, size.height});
    return Image::imageWithCGImage(context->makeImage());
}

// Switches off the bar's own drawing, which includes the tint colour. The background image still
// shows, as it does not go through drawRect().
class NoDrawBar : public NavigationBar {
public:
    void drawRect(const Rect&) override {}
};

class NavigationBarTest : public viewtest::UITest {
protected:
    std::shared_ptr<platform::graphics::Bitmap> renderBar(const std::shared_ptr<NavigationBar>& bar) {
        // Layout comes first so that a frame or image set just before is in place when the layer
        // is rendered.
        bar->layoutIfNeeded();
        return uitest::render(*bar->layer(), bar->bounds().size);
    }
};

TEST_F(NavigationBarTest, ItemsLineUpFromTheEdgesAndANegativeSpacePullsTowardsIt) {
    auto bar = std::make_shared<NavigationBar>(Rect{0, 0, 320, 44});
    auto item = std::make_shared<NavigationItem>("Title");
    auto rightView = std::make_shared<View>(Rect{0, 0, 30, 30});
    auto space = BarButtonItem::itemWithBarButtonSystemItem(BarButtonSystemItem::FixedSpace, nullptr);
    // Right items run from the edge inwards, so a negative space listed first moves the next view
    // 10 points towards the edge.
    space->setWidth(-10);
    item->setRightBarButtonItems({space, BarButtonItem::itemWithCustomView(rightView)});
    auto leftA = std::make_shared<View>(Rect{0, 0, 20, 20});
    auto leftB = std::make_shared<View>(Rect{0, 0, 40, 24});
    item->setLeftBarButtonItems({BarButtonItem::itemWithCustomView(leftA), BarButtonItem::itemWithCustomView(leftB)});
    bar->pushNavigationItem_animated(item, false);
    bar->layoutIfNeeded();

    EXPECT_EQ(rightView->superview(), bar);
    // 320 less the 16-point margin, plus 10 for the space, less the view's width of 30 gives x =
    // 284; no gap is added after a space. Vertically the view is centred: (44 - 30) / 2 = 7.
    EXPECT_EQ(rightView->frame(), (Rect{320 - 16 + 10 - 30, 7, 30, 30}));
    EXPECT_EQ(leftA->frame(), (Rect{16, 12, 20, 20}));
    // Two views next to each other are 8 points apart, so the second starts at 16 + 20 + 8 = 44.
    EXPECT_EQ(leftB->frame(), (Rect{16 + 20 + 8, 10, 40, 24}));
    EXPECT_EQ(item->leftBarButtonItem()->customView(), leftA);
    // The single-item getter gives the first of the list, even when that is a space.
    EXPECT_EQ(item->rightBarButtonItem(), space);
    // A space has no view but keeps its slot as null, so the indexes of the views match those of
    // the items.
    EXPECT_EQ(bar->rightItemViews()[0], nullptr);

    // Title centred in the bar; a title view replaces it; items changed later reach the bar.
    auto title = bar->titleLabel();
    EXPECT_EQ(title->text(), "Title");
    EXPECT_NEAR(title->center().x, 160, 0.5);
    auto titleView = std::make_shared<View>(Rect{0, 0, 100, 30});
    item->setTitleView(titleView);
    item->setLeftBarButtonItem(nullptr);
    bar->layoutIfNeeded();
    EXPECT_EQ(title->superview(), nullptr);
    EXPECT_EQ(leftA->superview(), nullptr);
    // Centred both ways: (320 - 100) / 2 = 110 and (44 - 30) / 2 = 7.
    EXPECT_EQ(titleView->frame(), (Rect{110, 7, 100, 30}));
}

TEST_F(NavigationBarTest, TitledItemsAreButtonsThatCallTheirAction) {
    auto bar = std::make_shared<NavigationBar>(Rect{0, 0, 320, 44});
    // The bar must be in the window for an injected tap to reach it. It sits at the window's
    // origin, so the button's centre in the bar serves as the window point below.
    window->addSubview(bar);
    int taps = 0;
    auto item = std::make_shared<NavigationItem>("T");
    item->setRightBarButtonItem(BarButtonItem::itemWithTitle("Save", platform::ui::BarButtonItemStyle::Done,
                                                             [&](BarButtonItem&) { ++taps; }));
    bar->pushNavigationItem_animated(item, false);
    bar->layoutIfNeeded();
    auto button = bar->rightItemViews().at(0);
    ASSERT_NE(button, nullptr);
    EXPECT_NEAR(button->frame().origin.x + button->frame().size.width, 320 - 16, 0.01);
    platform::ui::EventInjector::tap(button->center());
    EXPECT_EQ(taps, 1);
    item->rightBarButtonItem()->setEnabled(false);
    // Calls the item directly, without a tap, so it is the item itself that refuses to act while
    // disabled.
    item->rightBarButtonItem()->sendAction();
    EXPECT_EQ(taps, 1);
}

TEST_F(NavigationBarTest, BackgroundImageFollowsTheBarMetrics) {
    auto bar = std::make_shared<NavigationBar>(Rect{0, 0, 40, 44});
    bar->setBackgroundImage_forBarMetrics(solid(Color::rgb(1, 0, 0), {4, 4}), BarMetrics::Default);
    EXPECT_NE(bar->backgroundImageForBarMetrics(BarMetrics::Default), nullptr);
    // The getter reports only what was set for these metrics; falling back to the default image
    // happens when the bar is shown.
    EXPECT_EQ(bar->backgroundImageForBarMetrics(BarMetrics::Compact), nullptr);
    EXPECT_TRUE(uitest::colorNear(*renderBar(bar), 20, 20, {255, 0, 0, 255}, 2));

    // A compact bar uses the compact image, and the default one when it has none.
    bar->setFrame(Rect{0, 0, 40, 32});
    EXPECT_TRUE(uitest::colorNear(*renderBar(bar), 20, 16, {255, 0, 0, 255}, 2));
    bar->setBackgroundImage_forBarMetrics(solid(Color::rgb(0, 0, 1), {4, 4}), BarMetrics::Compact);
    EXPECT_TRUE(uitest::colorNear(*renderBar(bar), 20, 16, {0, 0, 255, 255}, 2));

    // Without images: the tint colour, 85% opaque while translucent.
    auto plain = std::make_shared<NavigationBar>(Rect{0, 0, 40, 44});
    plain->setBarTintColor(Color::rgb(0, 1, 0));
    // 85% of 255 is 216.75, so an alpha of 217 is expected.
    EXPECT_TRUE(uitest::colorNear(*renderBar(plain), 20, 20, {0, 255, 0, 217}, 2));
    plain->setTranslucent(false);
    EXPECT_TRUE(uitest::colorNear(*renderBar(plain), 20, 20, {0, 255, 0, 255}, 2));
}

TEST_F(NavigationBarTest, SubclassThatDrawsNothingAndTheShadowLine) {
    auto bar = std::make_shared<NoDrawBar>();
    bar->setFrame(Rect{0, 0, 40, 44});
    bar->setBarTintColor(Color::rgb(0, 1, 0));
    EXPECT_TRUE(uitest::isBlank(*renderBar(bar)));
    bar->setBackgroundImage_forBarMetrics(solid(Color::rgb(1, 0, 0), {4, 4}), BarMetrics::Default);
    EXPECT_TRUE(uitest::colorNear(*renderBar(bar), 20, 20, {255, 0, 0, 255}, 2));

    // The hairline sits just under the bar; a shadow image replaces it; an empty one hides it.
    bar->layoutIfNeeded();
    // Taken by its place among the subviews, so a change in the order in which the bar adds them
    // breaks this line.
    auto line = bar->subviews().at(1);
    EXPECT_EQ(line->frame(), (Rect{0, 44, 40, 1}));
    EXPECT_FALSE(line->isHidden());
    bar->setShadowImage(solid(Color::rgb(1, 0, 0), {1, 2}));
    bar->layoutIfNeeded();
    // The line takes the height of the shadow image, here 2 points; setting null brings back the
    // 1-point hairline.
    EXPECT_EQ(line->frame(), (Rect{0, 44, 40, 2}));
    bar->setShadowImage(nullptr);
    bar->layoutIfNeeded();
    EXPECT_EQ(line->frame(), (Rect{0, 44, 40, 1}));
}

TEST_F(NavigationBarTest, PoppingStopsAtTheLastItem) {
    auto bar = std::make_shared<NavigationBar>();
    auto first = std::make_shared<NavigationItem>("One"), second = std::make_shared<NavigationItem>("Two");
    bar->setItems_animated({first, second}, false);
    EXPECT_EQ(bar->backItem(), first);
    EXPECT_EQ(bar->popNavigationItemAnimated(false), second);
    // With one item left a pop returns null and the item stays on top.
    EXPECT_EQ(bar->popNavigationItemAnimated(false), nullptr);
    EXPECT_EQ(bar->topItem(), first);
    // Changes to an item no longer on top do not reach the bar.
    second->setTitle("Gone");
    EXPECT_EQ(bar->titleLabel()->text(), "One");
}

}  // namespace
