// The decoration colour adjuster (queue discipline, zero values, colour and image mapping) and the
// colour adjustment panel (layout per screen width, pin text, hiding, reset notifications).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "FilterTestSupport.h"
#include "filters/SPXImageManualHelper.h"
#include "filters/SPXImageManualView.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "ui/SPXPinSlider.h"
#include "support/Waits.h"

using Image = platform::graphics::Image;
using Color = platform::graphics::Color;
using Rect = platform::graphics::Rect;
using RunLoop = platform::dispatch::RunLoop;

namespace spx_image_manual_test {

// Each call makes a new object, so where a test compares pointers, equality means the very same
// image and not one that looks alike.
std::shared_ptr<Image> solidImage(int r, int g, int b) {
    return Image::imageWithCGImage(gputest::makeSolid(4, 4, r, g, b));
}

// Records each adjustment it runs; the first one waits at a gate so a test can queue more
// requests behind a running one.
class HeldHelper : public SPXImageManualHelper {
public:
    // Must be set before the first request, because waiting on a shared_future without a state is
    // not allowed.
    std::shared_future<void> gate;
    std::promise<void> firstStarted;
    // Guards runs, which is filled on the helper's queue and read by the test.
    std::mutex mutex;
    std::vector<int> runs;  // hue of each run

    // Replaces the real colour work. The hue comes back as the red of the answer, so a delivered
    // image tells which request it belongs to.
    std::shared_ptr<Image> applyBrightness_hue_saturation_image(std::int32_t, std::int32_t hue, std::int32_t,
                                                                const std::shared_ptr<Image>&) override {
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            runs.push_back(hue);
            // Decided under the lock, so exactly one run counts as the first. A second set_value
            // on the promise would throw.
            first = runs.size() == 1;
        }
        if (first) {
            firstStarted.set_value();
            // The wait is outside the lock, so a held run does not keep others from the list of
            // runs.
            gate.wait();
        }
        return solidImage(hue, 0, 0);
    }
};

}  // namespace spx_image_manual_test
using namespace spx_image_manual_test;

TEST(SPXImageManualHelperTest, OfThreeQuickRequestsTheRunningOneAndTheLastCallBack) {
    auto helper = std::make_shared<HeldHelper>();
    std::promise<void> release;
    helper->gate = release.get_future().share();
    const auto original = solidImage(1, 2, 3);
    helper->setOriginalImage(original);

    std::vector<int> delivered;
    auto request = [&](int hue) {
        // The callback stores the red byte, which is the hue that was asked for.
        helper->applyBrightness_hue_saturation_completion(0, hue, 0, [&delivered](const std::shared_ptr<Image>& image) {
            delivered.push_back(gputest::pixelOf(*image->CGImage(), 0, 0).r);
        });
    };
    request(10);
    // The first request must be running before the others come. While still queued, it could be
    // replaced by them and never run.
    ASSERT_EQ(helper->firstStarted.get_future().wait_for(snapora::testing::kHangTime), std::future_status::ready);
    // Queued behind the held run and then overtaken by 30, so this one should neither run nor call
    // back.
    request(20);
    request(30);

    // The same image again does not wait for the running adjustment.
    auto same = std::async(std::launch::async, [&] { helper->setOriginalImage(original); });
    // The setter runs on another thread, so that one which blocks shows up as a timeout. This must
    // not end the test early: set_value below would be skipped, and the destructor of same would
    // wait for a setter that may be stuck.
    EXPECT_EQ(same.wait_for(snapora::testing::kHangTime), std::future_status::ready);

    release.set_value();
    RunLoop::main().runUntil([&] { return delivered.size() >= 2; }, snapora::testing::kHangLimit);
    // Once the operations have ended, the short run of the main loop gives a stray callback for 20
    // the chance to appear.
    helper->waitAllOperationFinished();
    RunLoop::main().runFor(0.05);

    EXPECT_EQ(delivered, (std::vector<int>{10, 30}));
    std::lock_guard<std::mutex> lock(helper->mutex);
    // The request for 20 was not just denied its callback, its adjustment never ran at all.
    EXPECT_EQ(helper->runs, (std::vector<int>{10, 30}));
}

TEST(SPXImageManualHelperTest, ZeroValuesAnswerTheOriginalsThemselves) {
    auto helper = std::make_shared<SPXImageManualHelper>();
    const auto original = solidImage(10, 20, 30);
    helper->setOriginalImage(original);
    // Compares pointers: with all values at 0, the image handed over comes back and no copy is
    // made.
    EXPECT_EQ(helper->applyBrightness_hue_saturation(0, 0, 0), original);
    const auto other = solidImage(1, 1, 1);
    EXPECT_EQ(helper->applyBrightness_hue_saturation_image(0, 0, 0, other), other);

    const std::vector<Color> colors{Color::rgb(0.2f, 0.4f, 0.6f, 1), Color::rgb(1, 0, 0, 1)};
    helper->setOriginalColors(colors);
    const auto unchanged = helper->changeColorWithBrightness_hue_saturation_transparency(0, 0, 0, 0);
    ASSERT_EQ(unchanged.size(), 2u);
    // The order of the colours is kept as well as their values.
    for (std::size_t i = 0; i < colors.size(); ++i) EXPECT_EQ(unchanged[i], colors[i]);

    // Queued: zero values hand back the same image objects; an empty list answers an empty list.
    std::shared_ptr<Image> single;
    // The queued form delivers through the main loop, so single stays null until the loop turns.
    helper->applyBrightness_hue_saturation_completion(0, 0, 0, [&](const std::shared_ptr<Image>& i) { single = i; });
    RunLoop::main().runUntil([&] { return single != nullptr; }, snapora::testing::kHangLimit);
    EXPECT_EQ(single, original);

    helper->setOriginalImages({original, other});
    std::vector<std::shared_ptr<Image>> images;
    helper->changeImagesWithBrightness_hue_saturation_completion(0, 0, 0, [&](const auto& list) { images = list; });
    RunLoop::main().runUntil([&] { return !images.empty(); }, snapora::testing::kHangLimit);
    EXPECT_EQ(images, (std::vector<std::shared_ptr<Image>>{original, other}));

    helper->setOriginalImages({});
    bool emptyCalled = false;
    // The values are not 0 here, so it is the empty list that is being tried. The flag takes the
    // result of list.empty(), so a callback with images in it would leave it false and the test
    // would fail.
    helper->changeImagesWithBrightness_hue_saturation_completion(5, 5, 5, [&](const auto& list) {
        emptyCalled = list.empty();
    });
    RunLoop::main().runUntil([&] { return emptyCalled; }, snapora::testing::kHangLimit);
    EXPECT_TRUE(emptyCalled);

    // Cleared in the background: the image goes.
    helper->clearHelper();
    // Clearing runs on a background queue, not on the main loop, so real time has to pass here.
    // The loop looks again every 5 ms until the image is gone or the time is up.
    const auto deadline = std::chrono::steady_clock::now() + snapora::testing::kHangTime;
    while (helper->originalImage() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(helper->originalImage(), nullptr);
}

// A panel closed and shown again at once: the clear that the close asked for reaches the
// background queue after the image was handed over again, and must leave that image.
TEST(SPXImageManualHelperTest, AClearAskedForBeforeTheImageIsHandedOverAgainKeepsTheImage) {
    auto helper = std::make_shared<SPXImageManualHelper>();
    const auto original = solidImage(10, 20, 30);
    // Which of the two arrives first depends on the threads, so the sequence is repeated to give
    // the late clear many chances.
    for (int round = 0; round < 20; ++round) {
        helper->setOriginalImage(original);
        helper->clearHelper();
        // The same object is handed over again. Even though the image has not changed, this call
        // must count as newer than the clear before it.
        helper->setOriginalImage(original);
        // What must not happen has a short fixed time to happen in: the late clear emptying it.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        // Looked at after the pause, when a clear from this round has had time to run.
        ASSERT_EQ(helper->originalImage(), original) << "round " << round;
    }
    // A clear with nothing handed over after it still empties the helper.
    helper->clearHelper();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (helper->originalImage() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(helper->originalImage(), nullptr);
}

TEST(SPXImageManualHelperTest, ColourAdjustmentTable) {
    // Each value lands on its own argument: brightness, hue, saturation, transparency.
    struct Case {
        const char* what;
        Color input;
        int brightness, hue, saturation, transparency;
        float r, g, b, a;
    };
    // Transparency 50 gives alpha 1 - 50/100 = 0.5. Brightness 100 multiplies by 1 + 100/100, so
    // 0.25 becomes 0.5. A hue of 100 is half a turn, from red to cyan. Saturation -100 turns red
    // into 0.5, midway between its largest part 1 and its smallest 0, not a weighted brightness.
    const Case cases[] = {
        {"transparency alone is a change", Color::rgb(0.2f, 0.4f, 0.6f, 1), 0, 0, 0, 50, 0.2f, 0.4f, 0.6f, 0.5f},
        {"full transparency", Color::rgb(0.2f, 0.4f, 0.6f, 1), 0, 0, 0, 100, 0.2f, 0.4f, 0.6f, 0.0f},
        {"brightness doubles a grey", Color::rgb(0.25f, 0.25f, 0.25f, 1), 100, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1},
        {"half a turn of hue makes red cyan", Color::rgb(1, 0, 0, 1), 0, 100, 0, 0, 0, 1, 1, 1},
        {"no saturation makes red grey", Color::rgb(1, 0, 0, 1), 0, 0, -100, 0, 0.5f, 0.5f, 0.5f, 1},
        {"hue leaves a grey alone", Color::rgb(0.4f, 0.4f, 0.4f, 1), 0, 100, 0, 0, 0.4f, 0.4f, 0.4f, 1},
    };
    auto helper = std::make_shared<SPXImageManualHelper>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The colour goes in twice and the second answer is the one read, so a helper that changed
        // just the first entry would fail.
        helper->setOriginalColors({c.input, c.input});
        const auto out = helper->changeColorWithBrightness_hue_saturation_transparency(c.brightness, c.hue,
                                                                                       c.saturation, c.transparency);
        ASSERT_EQ(out.size(), 2u);
        platform::graphics::CGFloat r, g, b, a;
        ASSERT_TRUE(out[1].getRed_green_blue_alpha(&r, &g, &b, &a));
        EXPECT_NEAR(r, c.r, 0.01);
        EXPECT_NEAR(g, c.g, 0.01);
        EXPECT_NEAR(b, c.b, 0.01);
        // Alpha has a tighter limit than the colour parts, because it does not go through the hue
        // and saturation arithmetic.
        EXPECT_NEAR(a, c.a, 0.001);
    }
}

TEST(SPXImageManualHelperTest, ImagesTakeHueAndBrightnessInTheirPlaces) {
    SKIP_WITHOUT_GL();
    auto helper = std::make_shared<SPXImageManualHelper>();
    // A brightness of 50 lifts grey 100 by half; a half turn of hue turns red to cyan.
    auto brighter = helper->applyBrightness_hue_saturation_image(50, 0, 0, solidImage(100, 100, 100));
    ASSERT_TRUE(brighter);
    // Reads a pixel inside the 4 by 4 image, away from its edge.
    const auto p = gputest::pixelOf(*brighter->CGImage(), 1, 1);
    // 100 * (1 + 50/100) = 150, with a few steps allowed for rounding on the way through the GPU.
    EXPECT_NEAR(p.r, 150, 4);
    EXPECT_NEAR(p.b, 150, 4);

    helper->setOriginalImage(solidImage(200, 0, 0));
    std::shared_ptr<Image> turned;
    // Hue and saturation get different values and brightness stays 0. Were hue and brightness to
    // trade places, the image would stay red and the checks below would fail.
    helper->applyBrightness_hue_saturation_completion(0, 100, 10, [&](const std::shared_ptr<Image>& i) { turned = i; });
    RunLoop::main().runUntil([&] { return turned != nullptr; }, snapora::testing::kHangLimit);
    ASSERT_TRUE(turned);
    const auto q = gputest::pixelOf(*turned->CGImage(), 1, 1);
    // Cyan has green and blue high and about equal, and red low. The checks ask for that relation
    // and not for exact bytes.
    EXPECT_GT(q.g, q.r + 60);
    EXPECT_NEAR(q.g, q.b, 6);
}

// ---- The panel ----

namespace spx_image_manual_test {

class SPXImageManualViewTest : public viewtest::UITest {
protected:
    // To be called before a panel is created, as the layout is made for the screen width in force
    // then. The skin manager is reset after the profile is replaced, so nothing it kept for the
    // former screen carries over.
    void useScreenWidth(float width) {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = width;
        // Gives the two widths in use their heights: 568 for 320 and 667 for the other one.
        profile.screenHeight = width == 320 ? 568 : 667;
        profile.screenScale = 2;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        SPXSkinManager::resetForTesting();
    }
};

// A failure is reported at a line in here, so callers set a SCOPED_TRACE to tell which width or
// slider it was.
void expectRect(const Rect& actual, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(actual.origin.x, x);
    EXPECT_FLOAT_EQ(actual.origin.y, y);
    EXPECT_FLOAT_EQ(actual.size.width, w);
    EXPECT_FLOAT_EQ(actual.size.height, h);
}

}  // namespace spx_image_manual_test

TEST_F(SPXImageManualViewTest, LayoutFollowsTheScreenWidth) {
    for (float width : {320.0f, 375.0f}) {
        SCOPED_TRACE(width);
        useScreenWidth(width);
        // The width of one slider: (320 - 40) / 2 = 140 and (375 - 40) / 2 = 167.5.
        const float c = width == 320 ? 140 : 167.5f;
        auto panel = SPXImageManualView::create(Rect(0, 0, width, 140));

        // The slider area fills the panel below its top 34 points: 34 + 106 = 140.
        expectRect(panel->sliderView()->frame(), 0, 34, width, 106);
        expectRect(panel->sliderViewFrame(), 0, 34, width, 106);
        expectRect(panel->sliderViewTop()->frame(), 0, 0, width, 2);
        // The top strip of 2 and this part of 104 make up the whole 106 of the slider area.
        expectRect(panel->sliderViewBottom()->frame(), 0, 2, width, 104);

        struct SliderCase {
            std::shared_ptr<SPXPinSlider> slider;
            float x, y, minimum;
            std::int64_t titleTag;
            const char* title;
            float titleX, titleBottom;
        };
        // Two columns with a gap of 15: at width 320 the left slider ends at 9 + 140 = 149 and the
        // right one starts at 164. Each title starts 3 to the right of its slider and ends 8 above
        // it, as in 29 - 8 = 21 and 76 - 8 = 68. Transparency starts at 0, the other three at
        // -100.
        const SliderCase sliders[] = {
            {panel->hueSlider(), 9, 29, -100, 62, "Hue", 12, 21},
            {panel->saturationSlider(), c + 24, 29, -100, 63, "Saturation", c + 27, 21},
            {panel->transparencySlider(), 9, 76, 0, 64, "Transparency", 12, 68},
            {panel->brightnessSlider(), c + 24, 76, -100, 65, "Brightness", c + 27, 68},
        };
        for (const auto& s : sliders) {
            SCOPED_TRACE(s.title);
            expectRect(s.slider->frame(), s.x, s.y, c, 10);
            EXPECT_EQ(s.slider->superview(), panel->sliderView());
            EXPECT_FLOAT_EQ(s.slider->minimumValue(), s.minimum);
            EXPECT_FLOAT_EQ(s.slider->maximumValue(), 100);
            EXPECT_TRUE(s.slider->minimumTrackImageForState(platform::ui::kControlStateNormal));
            // Titles are found by tag, so a changed tag gives a null pointer here and ends the
            // test at the next line.
            auto title = std::dynamic_pointer_cast<platform::ui::Label>(panel->sliderView()->viewWithTag(s.titleTag));
            ASSERT_TRUE(title);
            EXPECT_EQ(title->text(), s.title);
            EXPECT_FLOAT_EQ(title->frame().origin.x, s.titleX);
            // The bottom edge is checked and not the top, because the height of the label depends
            // on the font.
            EXPECT_FLOAT_EQ(title->frame().origin.y + title->frame().size.height, s.titleBottom);
            EXPECT_FLOAT_EQ(title->frame().size.width, c);
        }

        // Buttons: measured texts in the skin's button font, all hidden until a subclass shows them.
        auto font = SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(11));
        // Measured here with the same font, so the expected frames hold whatever widths the font
        // gives on this machine.
        const float t = NSStringSPXAdditions::compatibleSizeWithFont("Reset", font).width;
        const float f = NSStringSPXAdditions::compatibleSizeWithFont("Flip", font).width;
        // With a width of 0 the frames below would be checked without the part that depends on the
        // text.
        ASSERT_GT(t, 0);
        // Reset runs from 5 to t + 32, and Flip starts 5 further on at t + 37.
        expectRect(panel->manualResetButton()->frame(), 5, 0, t + 27, 30);
        expectRect(panel->imageFlipButton()->frame(), t + 37, 0, f + 38, 30);
        auto flipLabel = std::dynamic_pointer_cast<platform::ui::Label>(panel->imageFlipButton()->viewWithTag(61));
        ASSERT_TRUE(flipLabel);
        // The icon has no tag to find it by, so it is taken as the last subview. Adding another
        // view after it would break this look-up.
        auto flipIcon = std::dynamic_pointer_cast<platform::ui::ImageView>(panel->imageFlipButton()->subviews().back());
        ASSERT_TRUE(flipIcon);
        EXPECT_TRUE(flipIcon->image());
        EXPECT_EQ(flipLabel->text(), "Flip");
        // The close button ends at the right edge: at width 320 it runs from 257 to 320.
        expectRect(panel->manualCloseButton()->frame(), width - 63, 0, 63, 34);
        EXPECT_TRUE(panel->manualResetButton()->isHidden());
        EXPECT_TRUE(panel->imageFlipButton()->isHidden());
        EXPECT_TRUE(panel->manualCloseButton()->isHidden());
        // The last subview lies on top, so the close button is not covered by the others.
        EXPECT_EQ(panel->subviews().back(), panel->manualCloseButton());
    }
}

TEST_F(SPXImageManualViewTest, PinTextHidingAndResetNotifications) {
    useScreenWidth(320);
    auto panel = SPXImageManualView::create(Rect(0, 0, 320, 140));
    // A second panel, to show that notifications reach each of them and to be discarded at the
    // end.
    auto other = SPXImageManualView::create(Rect(0, 0, 320, 140));

    // Only the transparency slider asks the panel; its value is truncated, not rounded.
    EXPECT_EQ(panel->transparencySlider()->dataSource().lock().get(), panel.get());
    EXPECT_TRUE(panel->hueSlider()->dataSource().expired());
    // The order is brightness, hue, saturation, transparency. Four different values make a mix-up
    // visible.
    panel->updateSliderWithBrightness_hue_saturation_transparency(-20, 45, -70, 37.9f);
    // 37.9 becomes "37", where rounding would give "38".
    EXPECT_EQ(panel->pinTextWithValueTrackingSlider(*panel->transparencySlider()), "37");
    panel->hueSlider()->setValue(-12.7f);
    // Truncation goes towards zero: -12.7 gives "-12", where rounding down would give "-13". The
    // method answers for whichever slider it is handed.
    EXPECT_EQ(panel->pinTextWithValueTrackingSlider(*panel->hueSlider()), "-12");

    // Hidden, the sliders leave the area; shown, the same sliders return with their values.
    const auto hue = panel->hueSlider();
    panel->setHidden(true);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(hue->superview(), nullptr);
    EXPECT_EQ(panel->brightnessSlider()->superview(), nullptr);
    panel->setHidden(false);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(hue->superview(), panel->sliderView());
    // The values set before hiding are still there, so showing the panel again does not reset the
    // sliders.
    EXPECT_FLOAT_EQ(panel->brightnessSlider()->value(), -20);
    EXPECT_FLOAT_EQ(panel->saturationSlider()->value(), -70);
    EXPECT_FLOAT_EQ(panel->transparencySlider()->value(), 37.9f);

    // Every live panel follows the latest notification; the reset button stays as it was.
    EXPECT_FALSE(panel->isResetButtonEnabled());
    // Posted with a sender here and without one below. The panels follow both, so they do not
    // filter by sender.
    platform::foundation::NotificationCenter::defaultCenter().post("resetButtonEnabled", &panel);
    EXPECT_TRUE(panel->isResetButtonEnabled());
    EXPECT_TRUE(other->isResetButtonEnabled());
    // The notification changes the enabled state only. Showing the button is a separate matter.
    EXPECT_TRUE(panel->manualResetButton()->isHidden());
    platform::foundation::NotificationCenter::defaultCenter().post("resetButtonDisabled");
    EXPECT_FALSE(panel->isResetButtonEnabled());
    EXPECT_FALSE(other->isResetButtonEnabled());

    // A discarded panel stops observing.
    const auto observers = platform::foundation::NotificationCenter::defaultCenter().observerCount();
    other.reset();
    // Two fewer, matching the two notification names a panel listens to, for enabling and
    // disabling reset.
    EXPECT_EQ(platform::foundation::NotificationCenter::defaultCenter().observerCount(), observers - 2);
}
