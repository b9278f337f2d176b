// View categories: frame accessors, positions through scroll views, searches, transform readers,
// the blink animation, shadow border removal, top-screen replacement and the bar's image.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/UINavigationSPXAdditions.h"
#include "foundation/UIViewTTCategory.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/RenderSnapshot.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

using platform::graphics::AffineTransform;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::View;
namespace tt = UIViewTTCategory;

class UIViewCategoriesTest : public viewtest::UITest {};

TEST_F(UIViewCategoriesTest, FrameAccessorsKeepWhatTheyDoNotSet) {
    // Each setter works on the frame left by the one before, so the expected values form a chain
    // and a step can't be moved without recomputing the later ones. Setting the right edge to 100
    // gives x = 100 - 30 = 70, and the bottom edge gives y = 100 - 40 = 60.
    auto view = std::make_shared<View>(Rect{5, 6, 30, 40});
    tt::setRight(view.get(), 100);
    EXPECT_EQ(view->frame(), (Rect{70, 6, 30, 40}));
    tt::setBottom(view.get(), 100);
    EXPECT_EQ(view->frame(), (Rect{70, 60, 30, 40}));
    // The y centre stays at 60 + 40 / 2 = 80, while x becomes 10 - 30 / 2 = -5.
    tt::setCenterX(view.get(), 10);
    EXPECT_EQ(view->center(), (Point{10, 80}));
    // Widening keeps the origin at -5, so the view grows to the right and its centre moves.
    tt::setWidth(view.get(), 50);
    EXPECT_EQ(view->frame(), (Rect{-5, 60, 50, 40}));
    tt::setSize(view.get(), Size{2, 3});
    tt::setOrigin(view.get(), Point{1, 1});
    EXPECT_EQ(view->frame(), (Rect{1, 1, 2, 3}));
    EXPECT_EQ(tt::right(view.get()), 3);
    EXPECT_EQ(tt::bottom(view.get()), 4);
    // Null views read as 0 and a setter ignores them, so callers need no check of their own.
    EXPECT_EQ(tt::left(nullptr), 0);
    EXPECT_EQ(tt::bottom(nullptr), 0);
    tt::setLeft(nullptr, 5);  // harmless
}

TEST_F(UIViewCategoriesTest, ScreenPositionsTakeOffScrollOffsets) {
    auto scroll = std::make_shared<platform::ui::ScrollView>(Rect{0, 20, 100, 100});
    // The content is larger than the 100 x 100 scroll view, which makes an offset of (50, 30) lie
    // within the scrolling range.
    scroll->setContentSize(Size{400, 400});
    auto view = std::make_shared<View>(Rect{10, 5, 10, 10});
    scroll->addSubview(view);
    window->addSubview(scroll);
    scroll->setContentOffset(Point{50, 30});
    // The screenView readers add up the origins and subtract the scroll offset: 10 + 0 - 50 = -40
    // across and 5 + 20 - 30 = -5 down. The ttScreen readers below leave the offset out, giving 10
    // and 25. The two families therefore agree only where nothing is scrolled.
    EXPECT_EQ(tt::screenViewX(view.get()), -40);
    EXPECT_EQ(tt::screenViewY(view.get()), 5 + 20 - 30);
    EXPECT_EQ(tt::ttScreenX(view.get()), 10);
    EXPECT_EQ(tt::ttScreenY(view.get()), 25);
    EXPECT_EQ(tt::screenFrame(view.get()), (Rect{-40, -5, 10, 10}));
}

TEST_F(UIViewCategoriesTest, SearchesGoDepthFirstInSubviewOrder) {
    auto root = std::make_shared<View>();
    auto first = std::make_shared<View>(), second = std::make_shared<View>();
    auto deep = std::make_shared<platform::ui::Label>(), shallow = std::make_shared<platform::ui::Label>();
    root->addSubview(first);
    root->addSubview(second);
    first->addSubview(std::make_shared<View>());
    // The label under the first child sits three levels down and the one under the second child
    // two levels down. A breadth-first search would return the shallow one, so the expected result
    // fixes the order.
    first->subviews()[0]->addSubview(deep);
    second->addSubview(shallow);
    EXPECT_EQ(tt::descendantOrSelfWithClass<platform::ui::Label>(root), deep);
    EXPECT_EQ(tt::descendantOrSelfWithClass<platform::ui::ScrollView>(root), nullptr);
    // The search starts with the view itself, so a label is its own match; from the second child
    // upwards there are only plain views, hence null.
    EXPECT_EQ(tt::ancestorOrSelfWithClass<platform::ui::Label>(shallow), shallow);
    EXPECT_EQ(tt::ancestorOrSelfWithClass<platform::ui::Label>(second), nullptr);
    tt::removeAllSubviews(root.get());
    EXPECT_TRUE(root->subviews().empty());
    EXPECT_EQ(first->superview(), nullptr);
}

TEST_F(UIViewCategoriesTest, TransformReaders) {
    auto view = std::make_shared<View>(Rect{0, 0, 10, 10});
    view->setTransform(AffineTransform::makeRotation(M_PI / 6).scaledBy(2, 3));
    EXPECT_NEAR(tt::angle(view.get()), M_PI / 6, 1e-6);
    // The expected scales are computed from the matrix, scaleX as the length of (a, c) and scaleY
    // as that of (b, d), rather than written as the factors 2 and 3.
    const auto t = view->transform();
    EXPECT_NEAR(tt::scaleX(view.get()), std::sqrt(t.a * t.a + t.c * t.c), 1e-9);
    EXPECT_NEAR(tt::scaleY(view.get()), std::sqrt(t.b * t.b + t.d * t.d), 1e-9);
    // The two factors differ so that swapped axes would show.
    view->setTransform(AffineTransform::makeScale(2, 0.5));
    EXPECT_FLOAT_EQ(tt::layerScaleX(view.get()), 2.f);
    EXPECT_FLOAT_EQ(tt::layerScaleY(view.get()), 0.5f);
}

TEST_F(UIViewCategoriesTest, BlinkIsAddedOnceAndStaysAfterItsCycles) {
    auto view = std::make_shared<View>(Rect{0, 0, 10, 10});
    window->addSubview(view);
    tt::blinkAnimation(view.get(), true);
    auto blink = view->layer()->animationForKey(tt::kBlinkAnimationKey);
    ASSERT_NE(blink, nullptr);
    // A repeated request must keep the running animation; comparing the pointers shows it was
    // neither restarted nor replaced.
    tt::blinkAnimation(view.get(), true);
    EXPECT_EQ(view->layer()->animationForKey(tt::kBlinkAnimationKey), blink);
    EXPECT_EQ(view->layer()->animationKeys().size(), 1u);
    // The animated value is read from the presentation layer, since an animation does not change
    // the model layer's opacity.
    run(0.8);  // half a cycle: dimmed
    EXPECT_LT(view->layer()->presentationLayer()->opacity(), 0.5f);
    // In total 8.8 s have passed, which is 5.5 cycles of 1.6 s. A blink still running would be
    // dimmed again at this point, so full opacity shows that the cycles have ended while the
    // animation remains attached under its key.
    run(8.0);
    EXPECT_TRUE(tt::hasBlinkAnimation(view.get()));
    EXPECT_FLOAT_EQ(view->layer()->presentationLayer()->opacity(), 1.f);
    tt::removeBlinkAnimation(view.get());
    EXPECT_FALSE(tt::hasBlinkAnimation(view.get()));
    // Passing false is a second way to remove the blink, equivalent here to removeBlinkAnimation.
    tt::blinkAnimation(view.get(), true);
    tt::blinkAnimation(view.get(), false);
    EXPECT_FALSE(tt::hasBlinkAnimation(view.get()));
}

TEST_F(UIViewCategoriesTest, ShadowAndShadowBorderViews) {
    auto view = std::make_shared<View>(Rect{0, 0, 20, 10});
    tt::applyShadow(view.get());
    auto& layer = view->layer();
    ASSERT_TRUE(layer->shadowPath().has_value());
    // The shadow path is the 20 x 10 bounds inset by one point on each side, which leaves 18 x 8
    // at (1, 1).
    EXPECT_EQ(layer->shadowPath()->boundingBox(), (Rect{1, 1, 18, 8}));
    EXPECT_FLOAT_EQ(layer->shadowOpacity(), 0.8f);
    EXPECT_NEAR(layer->shadowRadius(), 1.8, 1e-6);

    std::vector<std::shared_ptr<View>> views;
    // Tag 1001 marks a top border view and 2001 a bottom one. Each tag occurs twice to show what
    // happens with duplicates.
    for (int tag : {1001, 2001, 1001, 2001}) {
        views.push_back(std::make_shared<View>());
        views.back()->setTag(tag);
        view->addSubview(views.back());
    }
    // One call removes at most one view per requested edge, the first with that tag: views[0] goes
    // and views[2], also tagged 1001, stays.
    UIViewSPXAdditions::removeShadowBorderViewsAtTop_bottom(view.get(), true, false);
    EXPECT_EQ(view->subviews(), (std::vector<std::shared_ptr<View>>{views[1], views[2], views[3]}));
    // Now the first remaining view of each tag goes, views[2] for the top and views[1] for the
    // bottom, so only the second bottom view is left.
    UIViewSPXAdditions::removeShadowBorderViewsAtTop_bottom(view.get(), true, true);
    EXPECT_EQ(view->subviews(), (std::vector<std::shared_ptr<View>>{views[3]}));
}

TEST_F(UIViewCategoriesTest, TopScreenReplacementAndTheBarImage) {
    auto root = std::make_shared<platform::ui::ViewController>();
    auto a = std::make_shared<platform::ui::ViewController>(), b = std::make_shared<platform::ui::ViewController>();
    auto c = std::make_shared<platform::ui::ViewController>();
    auto navigation = platform::ui::NavigationController::initWithRootViewController(root);
    window->setRootViewController(navigation);
    navigation->pushViewController_animated(a, false);
    // Only the top controller is exchanged, so the stack goes from root, a to root, b, and the
    // replaced one loses its parent.
    UINavigationControllerSPXAdditions::popAndPushViewController_animated(*navigation, b, false);
    EXPECT_EQ(navigation->viewControllers(), (platform::ui::NavigationController::Stack{root, b}));
    EXPECT_EQ(a->parentViewController(), nullptr);
    UINavigationControllerSPXAdditions::popToRootAndPushViewController_animated(*navigation, c, true);
    // The animated change needs time to finish before the stack and the new screen's visibility
    // are checked.
    run(1);
    EXPECT_EQ(navigation->viewControllers(), (platform::ui::NavigationController::Stack{root, c}));
    EXPECT_TRUE(c->isVisible());

    // The app's bar shows its image and nothing it would draw itself.
    auto bar = std::make_shared<SPXNavigationBar>(Rect{0, 0, 20, 44});
    // The green tint is a probe: if the bar painted its own background, the first render would not
    // be fully transparent.
    bar->setBarTintColor(platform::graphics::Color::rgb(0, 1, 0));
    EXPECT_EQ(UINavigationBarSPXAdditions::image(*bar), nullptr);
    auto context = platform::graphics::BitmapContext::createImageContext(Size{2, 2}, false, 1);
    context->setFillColor(platform::graphics::Color::rgb(1, 0, 0));
    context->fillRect(Rect{0, 0, 2, 2});
    auto image = platform::graphics::Image::imageWithCGImage(context->makeImage());
    // Layout runs first so that pending changes to the bar take effect, and a fresh context for
    // each call keeps one render from showing in the next.
    auto render = [&] {
        bar->layoutIfNeeded();
        auto out = platform::graphics::BitmapContext::createImageContext(Size{20, 44}, false, 1);
        platform::ui::RenderSnapshot::capture(*bar->layer(), platform::ui::LayerValues::Model)->render(*out);
        return out->makeImage()->pixelAt(10, 20);
    };
    EXPECT_EQ(render(), 0u);
    UINavigationBarSPXAdditions::setImage(*bar, image);
    EXPECT_EQ(UINavigationBarSPXAdditions::image(*bar), image);
    // The image is only 2 x 2 while the bar is 20 x 44. Centred at its own size it would cover
    // rows 21 and 22 and miss the sampled row 20, so it has to be spread over the bar.
    EXPECT_EQ(render(), 0xFFFF0000u);
}

}  // namespace
