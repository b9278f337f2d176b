// The gallery's shared view pieces: pausing and resuming a layer's time, the scale animation with
// its block and completion, the check box's states, touch area and pop, and the moment header's
// labels.
#include <gtest/gtest.h>

#include "gallery/SPXGalleryAssetCell.h"
#include "gallery/SPXGalleryCheckButton.h"
#include "gallery/SPXGalleryViewUtil.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "platform/dispatch/Clock.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Transition.h"
#include "platform/ui/Window.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

using platform::graphics::Rect;

class SPXGalleryViewUtilTest : public viewtest::UITest {};

// The application delegate whose window the window operations reach.
class WindowOwner : public platform::ui::ApplicationDelegate {
public:
    explicit WindowOwner(std::shared_ptr<platform::ui::Window> window) : window_(std::move(window)) {}
    std::shared_ptr<platform::ui::Window> window() const override { return window_; }

private:
    std::shared_ptr<platform::ui::Window> window_;
};

class StopCount : public platform::ui::AnimationDelegate {
public:
    int finished = 0;
    void animationDidStop_finished(const std::shared_ptr<platform::ui::Animation>&, bool done) override {
        finished += done ? 1 : 0;
    }
};

TEST_F(SPXGalleryViewUtilTest, APausedLayerContinuesFromWhereItStopped) {
    auto layer = std::make_shared<platform::ui::Layer>();
    const auto localNow = [&] { return layer->convertTime_fromLayer(platform::dispatch::Clock::now(), nullptr); };
    clock->advance(5);
    const double before = localNow();
    SPXGalleryViewUtil::pauseLayer(*layer);
    EXPECT_EQ(layer->speed(), 0);
    clock->advance(2);
    EXPECT_NEAR(localNow(), before, 1e-9) << "time stands still while paused";
    SPXGalleryViewUtil::resumeLayer(*layer);
    EXPECT_EQ(layer->speed(), 1);
    EXPECT_NEAR(localNow(), before, 1e-9) << "not two seconds further";
    clock->advance(1);
    EXPECT_NEAR(localNow(), before + 1, 1e-9);
}

TEST_F(SPXGalleryViewUtilTest, TheWindowSlidesFromTheLeftOrTheRightUnderItsKey) {
    // Without an application window nothing is added anywhere.
    SPXGalleryViewUtil::addLeftTransitionAnimationToWindowLayer({});
    EXPECT_TRUE(window->layer()->animationKeys().empty());

    platform::ui::Application::sharedApplication().setDelegate(std::make_shared<WindowOwner>(window));
    auto stops = std::make_shared<StopCount>();
    struct Case {
        void (*add)(std::weak_ptr<platform::ui::AnimationDelegate>);
        const char* key;
        const char* subtype;
    };
    const Case cases[] = {
        {&SPXGalleryViewUtil::addLeftTransitionAnimationToWindowLayer, "slideLeft", platform::ui::kTransitionFromLeft},
        {&SPXGalleryViewUtil::addRightTransitionAnimationToWindowLayer, "slideRight", platform::ui::kTransitionFromRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.add(stops);
        auto push = std::dynamic_pointer_cast<platform::ui::Transition>(window->layer()->animationForKey(c.key));
        ASSERT_TRUE(push);
        EXPECT_EQ(push->type(), platform::ui::kTransitionPush);
        EXPECT_EQ(push->subtype(), c.subtype);
        EXPECT_DOUBLE_EQ(push->duration(), 0.5);
        EXPECT_TRUE(push->pictureLayer()) << "the window's old picture slides out";
        run(0.6);
        EXPECT_EQ(window->layer()->animationForKey(c.key), nullptr);
        EXPECT_FALSE(push->pictureLayer() && push->pictureLayer()->superlayer());
    }
    EXPECT_EQ(stops->finished, 2);
    platform::ui::Application::sharedApplication().setDelegate(nullptr);
}

TEST_F(SPXGalleryViewUtilTest, TheScaleAnimationRunsItsBlockAlongAndItsCompletionWhenInterrupted) {
    auto view = std::make_shared<platform::ui::View>(Rect(0, 0, 40, 40));
    window->addSubview(view);
    bool completed = false;
    SPXGalleryViewUtil::transformWithView_scale_duration_delay_option_animationBlock_completion(
        view, 0.5f, 1.0f, 0, 0, [&] { view->setAlpha(0.3f); }, [&] { completed = true; });
    EXPECT_FLOAT_EQ(view->transform().a, 0.5f);
    EXPECT_FLOAT_EQ(view->alpha(), 0.3f);
    EXPECT_FALSE(completed);
    run(1.5);
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(view->transform().a, 0.5f);
    // Interrupted: the completion runs all the same and leaves the target scale.
    completed = false;
    SPXGalleryViewUtil::transformWithView_scale_duration_delay_completion(view, 2.0f, 1.0f, 0, [&] { completed = true; });
    run(0.1);
    view->layer()->removeAllAnimations();
    run(0.1);
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(view->transform().a, 2.0f);
}

TEST_F(SPXGalleryViewUtilTest, ACrossFadeNeedsAPositiveDurationAndBarItemsCallTheirAction) {
    auto view = std::make_shared<platform::ui::View>(Rect(0, 0, 40, 40));
    window->addSubview(view);
    view->setBackgroundColor(platform::graphics::Color::rgb(1, 0, 0));
    const auto layers = view->layer()->sublayers().size();
    SPXGalleryViewUtil::addTransitionAnimationWithDuration_inView(0, view);
    EXPECT_EQ(view->layer()->sublayers().size(), layers) << "no fade";
    SPXGalleryViewUtil::addTransitionAnimationWithDuration_inView(0.2f, view);
    EXPECT_EQ(view->layer()->sublayers().size(), layers + 1) << "the old picture fades out over the new";
    run(0.5);
    EXPECT_EQ(view->layer()->sublayers().size(), layers) << "and goes";

    int closed = 0;
    auto item = SPXGalleryViewUtil::closeButtonItemWithTarget_action([&] { ++closed; });
    auto button = std::dynamic_pointer_cast<platform::ui::Button>(item->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->contentEdgeInsets().left, 10);
    button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(closed, 1);
}

TEST_F(SPXGalleryViewUtilTest, TheCheckBoxReachesFurtherLeftAndDownAndPopsOnlyOnAChange) {
    auto box = SPXGalleryCheckButton::create();
    auto image = box->imageForState(platform::ui::kControlStateNormal);
    auto checked = box->imageForState(platform::ui::kControlStateSelected);
    ASSERT_TRUE(image && checked);
    EXPECT_NE(image, checked);
    const Rect frame = box->frame();
    EXPECT_FLOAT_EQ(frame.size.width, image->size().width + 17);
    EXPECT_FLOAT_EQ(frame.size.height, image->size().height + 22);
    EXPECT_EQ(box->imageEdgeInsets().left, 17);
    EXPECT_EQ(box->imageEdgeInsets().bottom, 22);
    // A finger on an unchecked box already shows it checked, and the other way round.
    EXPECT_EQ(box->imageForState(platform::ui::kControlStateHighlighted), checked);
    EXPECT_EQ(box->imageForState(platform::ui::kControlStateHighlighted | platform::ui::kControlStateSelected), image);

    window->addSubview(box);
    box->setSelected_animated(false, true);  // already unchecked: nothing
    EXPECT_EQ(box->frame(), frame);
    box->setSelected_animated(true, true);
    EXPECT_TRUE(box->isSelected());
    // The frame is scaled while it pops: its bounds and centre tell the untransformed place.
    EXPECT_FLOAT_EQ(box->bounds().size.height, image->size().height) << "shrunk to the image while it pops";
    EXPECT_FLOAT_EQ(box->center().x + box->bounds().size.width / 2, frame.maxX()) << "keeping its right edge";
    EXPECT_FLOAT_EQ(box->center().y - box->bounds().size.height / 2, frame.origin.y) << "and its top";
    run(1.0);
    EXPECT_EQ(box->frame(), frame) << "the touch area comes back";
    EXPECT_EQ(box->imageEdgeInsets().left, 17);
    EXPECT_TRUE(box->transform().isIdentity());
}

TEST_F(SPXGalleryViewUtilTest, TheHeaderPutsTheWeekdayAfterTheDateOnTheBottom) {
    auto header = SPXGalleryAssetsSectionHeaderView::create(Rect(0, 0, 320, 40));
    EXPECT_FLOAT_EQ(header->dateLabel()->font()->pointSize(), 17);
    EXPECT_FLOAT_EQ(header->weakDayLabel()->font()->pointSize(), 11);
    EXPECT_FLOAT_EQ(header->countLabel()->font()->pointSize(), 11);
    header->updateWithInfo(platform::foundation::Dictionary{{"date", platform::foundation::Value("07. 15/Tue")},
                                                            {"count", platform::foundation::Value(3)}});
    header->layoutIfNeeded();
    EXPECT_EQ(header->dateLabel()->text(), "07. 15");
    EXPECT_EQ(header->weakDayLabel()->text(), "Tue");
    EXPECT_FALSE(header->weakDayLabel()->isHidden());
    const Rect date = header->dateLabel()->frame(), weekday = header->weakDayLabel()->frame(),
               count = header->countLabel()->frame();
    EXPECT_FLOAT_EQ(date.origin.x, 10);
    EXPECT_FLOAT_EQ(date.maxY(), 35);
    EXPECT_FLOAT_EQ(weekday.origin.x, date.maxX() + 5);
    EXPECT_FLOAT_EQ(weekday.maxY(), 34);
    EXPECT_FLOAT_EQ(count.maxX(), 310);
    // A date without a weekday, then no information at all.
    header->updateWithInfo(platform::foundation::Dictionary{{"date", platform::foundation::Value("2014. 07. 15")}});
    EXPECT_TRUE(header->weakDayLabel()->isHidden());
    EXPECT_FALSE(header->dateLabel()->isHidden());
    header->updateWithInfo(std::nullopt);
    EXPECT_TRUE(header->dateLabel()->isHidden());
    EXPECT_TRUE(header->countLabel()->isHidden());
}

}  // namespace
