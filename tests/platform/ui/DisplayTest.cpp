/*
 * Checks when the shared display composes the screen and what each frame holds. Writes to layers
 * raise a global change count; the display compares its picture with that count at each refresh
 * slot, composes a frame if something changed or a visible animation is running, and tells its
 * observers. The tests drive this by running the loop for a given time and then reading the frame
 * count, the last image or its damaged area. The display is shared by the whole process, so it is
 * reset after each test, and again wherever frame counts must start afresh.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "RenderTestSupport.h"
#include "ViewTestSupport.h"
#include "platform/dispatch/Timer.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Display.h"
#include "platform/ui/Label.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Display;
using platform::ui::DisplayFrame;
using platform::ui::View;

namespace display_test {

class DisplayTest : public viewtest::UITest {
protected:
    void SetUp() override {
        viewtest::UITest::SetUp();
        window->setBackgroundColor(Color::rgb(1, 0, 0));
        // The frame numbers heard here are later compared with the display's own count, which
        // shows whether a frame went unannounced or was announced twice.
        display.addFrameObserver([this](const DisplayFrame& frame) { told.push_back(frame.number); });
    }
    void TearDown() override {
        // The display outlives the fixture while its observers refer to members of it, so the
        // reset comes before the base class clears up.
        display.resetForTesting();
        viewtest::UITest::TearDown();
    }
    Display& display = Display::shared();
    std::vector<std::uint64_t> told;
};

}  // namespace display_test
using namespace display_test;

TEST_F(DisplayTest, LayerWritesMoveTheChangeCountAndReadsDoNot) {
    auto view = std::make_shared<platform::ui::View>(Rect{{0, 0}, {10, 10}});
    auto before = Display::changeCount();
    (void)view->layer()->position();
    (void)view->layer()->presentationLayer();
    EXPECT_EQ(Display::changeCount(), before);
    view->layer()->setOpacity(0.5f);
    EXPECT_GT(Display::changeCount(), before);
    // Taken again so that adding the view is measured by itself and not hidden behind the opacity
    // write.
    before = Display::changeCount();
    window->addSubview(view);
    EXPECT_GT(Display::changeCount(), before) << "a new sublayer is a change";
}

TEST_F(DisplayTest, RefreshesComposeAtMostSixtyTimesASecondAndOnlyAfterChanges) {
    display.start();
    // Running for no time handles what is already due without moving on to the next refresh slot.
    run(0);
    ASSERT_EQ(display.frameCount(), 1u) << "the first refresh shows the screen";

    // A burst of writes in one turn makes one frame, on the next refresh slot.
    for (int i = 0; i < 100; ++i) window->layer()->setOpacity(i % 2 ? 1.0f : 0.9f);
    // The hundred writes happen within one turn, and the last frame was composed at this same
    // moment, so the next slot is still a sixtieth of a second away.
    run(0);
    EXPECT_EQ(display.frameCount(), 1u) << "not before a sixtieth of a second after the last";
    run(1.0 / 60);
    EXPECT_EQ(display.frameCount(), 2u);
    // Equal counts mean that the one frame took in the whole burst, not just its first write.
    EXPECT_EQ(display.shownChangeCount(), Display::changeCount());

    // Nothing changes: nothing is composed.
    run(1);
    EXPECT_EQ(display.frameCount(), 2u);

    // Writes every millisecond for half a second: about thirty frames, never more.
    auto writer = platform::dispatch::Timer::create(0.001, true, [this] { window->layer()->setOpacity(0.95f); });
    // The timer writes the same opacity every time, so frames are due for writes as such, even
    // when the value stays equal. Half a second at sixty a second is 30 frames; the limits of 25
    // and 31 leave room at both ends, and the 2 are the frames composed before.
    platform::dispatch::RunLoop::main().addTimer(writer);
    run(0.5);
    // Stopped before the counts are read, so that no further write asks for a frame and the timer
    // does not outlive the test it refers to.
    writer->invalidate();
    EXPECT_LE(display.frameCount(), 2u + 31u);
    EXPECT_GE(display.frameCount(), 2u + 25u);
    EXPECT_EQ(told.size(), display.frameCount()) << "observers hear every frame";
    // Numbers run from 1 without gaps or repeats, so an observer can use them to notice a missed
    // frame.
    for (std::size_t i = 0; i < told.size(); ++i) EXPECT_EQ(told[i], i + 1);
}

TEST_F(DisplayTest, RunningAnimationsKeepTheScreenRefreshing) {
    display.start();
    run(0);
    auto animation = platform::ui::BasicAnimation::animationWithKeyPath("opacity");
    animation->setFromValue(platform::ui::AnimationValue(0.0f));
    animation->setToValue(platform::ui::AnimationValue(1.0f));
    animation->setDuration(0.5);
    window->layer()->addAnimation_forKey(animation, "fade");
    // No layer is written during this time. Half a second holds about 30 slots, and 25 allows for
    // the start and end of the animation.
    run(0.5);
    EXPECT_GE(display.frameCount(), 25u) << "the picture moves without writes";
    const auto afterAnimation = display.frameCount();
    run(0.5);
    // One extra frame is allowed for showing the state after the animation has ended.
    EXPECT_LE(display.frameCount(), afterAnimation + 1) << "and stops with the animation";
}

// A frame that takes a while to compose keeps the beat: the next refresh is due a sixtieth of a
// second after the last one was due, not after it ended. Composing 10 ms per frame, an animation
// of half a second still gets about thirty frames, where waiting a whole period after each end
// would give about nineteen.
TEST_F(DisplayTest, SlowFramesKeepTheSixtyHertzBeat) {
    display.start();
    run(0);
    // Moves the test's clock on by 10 ms while a frame is being delivered, which stands in for
    // slow composing without really waiting.
    display.addFrameObserver([this](const DisplayFrame&) { clock->advance(0.010); });
    auto animation = platform::ui::BasicAnimation::animationWithKeyPath("opacity");
    animation->setFromValue(platform::ui::AnimationValue(0.0f));
    animation->setToValue(platform::ui::AnimationValue(1.0f));
    animation->setDuration(0.5);
    window->layer()->addAnimation_forKey(animation, "fade");
    std::vector<double> times;
    display.addFrameObserver([&times](const DisplayFrame& frame) { times.push_back(frame.time); });
    run(0.5);
    ASSERT_GE(times.size(), 28u);
    EXPECT_LE(times.size(), 31u);
    // Neighbouring frames must lie 1/60 second apart to within a microsecond. A drift from the 10
    // ms of work would show at once, as gaps of about 0.027 instead of 0.0167 seconds.
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1.0 / 60, 1e-6) << i;
}

// A spinner turns forever. Where the screen shows it, the display refreshes while it turns;
// where nothing of it can be seen (its view removed, as a dismissed progress box's is, or under
// a hidden view or window), the display composes nothing more once the change is shown, until
// the spinner is shown again.
TEST_F(DisplayTest, OnlyAnimationsTheScreenShowsKeepItRefreshing) {
    using ViewPtr = std::shared_ptr<platform::ui::View>;
    // Places the spinner's box; answers what shows it again, if anything.
    using Place = std::function<std::function<void()>(const ViewPtr& box)>;
    struct Case {
        const char* where;
        bool shown;
        Place place;
    };
    // Declared ahead of the cases because their callbacks refer to it, and it has to live as long
    // as they do.
    auto otherWindow = std::make_shared<platform::ui::Window>(Rect{{0, 0}, {320, 100}});
    const std::vector<Case> cases = {
        {"in the window", true, [&](const ViewPtr& box) {
             window->addSubview(box);
             return std::function<void()>();
         }},
        {"as the mask of a shown view", true, [&](const ViewPtr& box) {
             // The box itself never enters the window here; its layer is reached only as the mask
             // of a visible view. The animation inside it still alters the picture, so it must
             // count as shown.
             auto masked = std::make_shared<platform::ui::View>(Rect{{0, 0}, {100, 100}});
             window->addSubview(masked);
             masked->layer()->setMask(box->layer());
             return std::function<void()>();
         }},
        {"removed from the window", false, [&](const ViewPtr& box) {
             // Added and then taken out, so the spinner has been part of the window's tree once.
             // The returned callback copies the box pointer, because it runs after this call and
             // its parameter are over.
             window->addSubview(box);
             box->removeFromSuperview();
             return std::function<void()>([&, box] { window->addSubview(box); });
         }},
        {"never in a window", false, [](const ViewPtr&) { return std::function<void()>(); }},
        {"under a hidden view", false, [&](const ViewPtr& box) {
             auto cover = std::make_shared<platform::ui::View>(Rect{{0, 0}, {100, 100}});
             cover->addSubview(box);
             window->addSubview(cover);
             // The box and spinner are not hidden themselves, so visibility has to be judged
             // through their ancestors.
             cover->setHidden(true);
             return std::function<void()>([cover] { cover->setHidden(false); });
         }},
        {"in a hidden window", false, [&](const ViewPtr& box) {
             otherWindow->addSubview(box);
             otherWindow->setHidden(true);
             return std::function<void()>([otherWindow] { otherWindow->setHidden(false); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // Every row starts from a fresh display, so frames owed to the row before cannot enter its
        // counts.
        display.resetForTesting();
        display.start();
        auto box = std::make_shared<platform::ui::View>(Rect{{0, 0}, {100, 100}});
        auto spinner = std::make_shared<platform::ui::ActivityIndicatorView>();
        box->addSubview(spinner);
        // The spinner is already turning when it is placed, so the cases test where a running
        // animation sits, not whether one starts.
        spinner->startAnimating();
        const auto reveal = c.place(box);
        // Gives the placing itself time to be composed. The count taken next is the base from
        // which the following half second is measured.
        run(0.1);
        const auto settled = display.frameCount();
        run(0.5);
        EXPECT_EQ(Display::hasShownAnimations(), c.shown);
        if (c.shown) {
            EXPECT_GE(display.frameCount(), settled + 25) << "the turning spokes move the picture";
        } else {
            EXPECT_EQ(display.frameCount(), settled) << "the same picture composed again and again";
            // Empty for a box that was never in a window, where there is nothing to bring back.
            if (reveal) {
                reveal();
                run(0.5);
                EXPECT_GE(display.frameCount(), settled + 25) << "shown again, it turns on screen again";
            }
        }
        // Ends the animation before the next row, where a spinner still turning would keep the
        // display busy and spoil the counts.
        spinner->stopAnimating();
        box->removeFromSuperview();
    }
}

// Two windows overlap at the top of the screen, and the one with the higher level must be drawn in
// front. The wait must return with a frame that contains every write made before it.
TEST_F(DisplayTest, RunUntilShownWaitsForAFrameWithEveryChangeComposedByLevel) {
    auto alert = std::make_shared<platform::ui::Window>(Rect{{0, 0}, {320, 100}});
    alert->setWindowLevel(platform::ui::kWindowLevelAlert);
    alert->setBackgroundColor(Color::rgb(0, 0, 1));
    alert->setHidden(false);
    ASSERT_TRUE(display.runUntilShown(1));
    EXPECT_EQ(display.shownChangeCount(), Display::changeCount());
    ASSERT_TRUE(display.lastFrame().image);
    const auto& bitmap = *display.lastFrame().image->CGImage();
    // 320 points at two pixels each. The samples below are in pixels: row 10 is point 5, inside
    // the alert window of 100 points, while row 400 is point 200, well below it.
    EXPECT_EQ(bitmap.width(), 640);
    EXPECT_TRUE(uitest::colorNear(bitmap, 10, 10, {0, 0, 255, 255}, 2)) << "the alert level is in front";
    EXPECT_TRUE(uitest::colorNear(bitmap, 10, 400, {255, 0, 0, 255}, 2));

    window->setBackgroundColor(Color::rgb(0, 1, 0));
    ASSERT_TRUE(display.runUntilShown(1));
    // The last frame is fetched again after the wait, since the bitmap held above shows the old
    // colour.
    EXPECT_TRUE(uitest::colorNear(*display.lastFrame().image->CGImage(), 10, 400, {0, 255, 0, 255}, 2));
    EXPECT_EQ(told.size(), display.frameCount());
}

namespace display_test {

// A 2x picture of busy detail, so that resampling it at zoom 1 reads every neighbour.
std::shared_ptr<const platform::graphics::Bitmap> artwork(int width, int height, int seed) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // Every fifth diagonal is half transparent, so blending and resampling meet differing
            // alpha values between neighbours. A new seed shifts the diagonals and the colours,
            // which gives a different picture of the same size.
            const int alpha = (x + y + seed) % 5 == 0 ? 128 : 255;
            // Colours are stored already multiplied by alpha, so none may exceed it; the remainder
            // is taken first and scaled last. For x 3, y 1, seed 1, alpha is 128 and the value is
            // 123 * 128 / 255 = 61.
            p[0] = static_cast<std::uint8_t>((x * 37 + y * 11 + seed) % 256 * alpha / 255);
            p[1] = static_cast<std::uint8_t>((x * 5 + y * 53 + seed * 7) % 256 * alpha / 255);
            p[2] = static_cast<std::uint8_t>((x * y + seed * 13) % 256 * alpha / 255);
            p[3] = static_cast<std::uint8_t>(alpha);
        }
    return platform::graphics::Bitmap::create(width, height, platform::graphics::Bitmap::Format::ARGB32, std::move(pixels));
}

// A view that draws a ring in its colour, drawn again only on setNeedsDisplay.
class RingView : public View {
public:
    using View::View;
    void drawRect(const Rect& rect) override {
        (void)rect;
        auto context = platform::graphics::getCurrentContext();
        if (!context) return;
        context->setStrokeColor(color);
        context->setLineWidth(3);
        // The line is 3 wide and reaches 1.5 points to either side of its path. An inset of 4
        // therefore keeps the whole ring inside the bounds, with nothing cut off at the edge.
        context->strokeEllipseInRect(bounds().insetBy(4, 4));
    }
    // Setting this does not redraw anything; call setNeedsDisplay afterwards, or the old ring
    // stays.
    Color color = Color::rgb(1, 1, 0);
};

int largestDifference(const platform::graphics::Bitmap& a, const platform::graphics::Bitmap& b) {
    // One more than two channels can differ, so bitmaps of unequal size can never pass for equal
    // or nearly equal.
    if (a.width() != b.width() || a.height() != b.height()) return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Pixels are compared one byte at a time, alpha included, and as signed numbers so
            // that the difference cannot wrap round.
            const std::uint32_t p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(largest, std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)));
        }
    return largest;
}

}  // namespace display_test

// Each refresh draws only what changed over the picture it keeps; every frame must be the picture
// a whole composition makes, pixel for pixel, and a change to one small view must stay small.
TEST_F(DisplayTest, FramesDrawOnlyWhatChangedAndEqualAWholeComposition) {
    display.setScale(1);  // the desktop window's zoom: 2x artwork is resampled
    auto art = std::make_shared<View>(Rect{{20, 20}, {60, 60}});
    art->layer()->setContents(artwork(120, 120, 1));
    art->layer()->setContentsScale(2);
    auto shadowed = std::make_shared<View>(Rect{{130, 40}, {80, 50}});
    shadowed->setBackgroundColor(Color::rgb(0.2f, 0.6f, 0.9f));
    shadowed->layer()->setShadowOpacity(0.8f);
    shadowed->layer()->setShadowRadius(6);
    shadowed->layer()->setShadowOffset({3, 5});
    // The two parts overlap between x 40 and 70. There, fading the group as a whole gives another
    // colour than fading each part alone, so the fade is visible in the comparison.
    auto group = std::make_shared<View>(Rect{{20, 150}, {120, 80}});
    group->setAlpha(0.6f);
    for (int i = 0; i < 2; ++i) {
        auto part = std::make_shared<View>(Rect{{10.0f + 30 * i, 10.0f + 15 * i}, {60, 40}});
        part->setBackgroundColor(i ? Color::rgb(0, 0, 1) : Color::rgb(1, 1, 1));
        group->addSubview(part);
    }
    auto label = std::make_shared<platform::ui::Label>(Rect{{160, 160}, {140, 30}});
    label->setText("Sparkle 0.5 s");
    label->setTextColor(Color::rgb(0, 0, 0));
    auto ring = std::make_shared<RingView>(Rect{{40, 300}, {70, 70}});
    ring->setOpaque(false);
    ring->setBackgroundColor(std::nullopt);
    auto turned = std::make_shared<View>(Rect{{180, 300}, {60, 40}});
    turned->setBackgroundColor(Color::rgb(0.9f, 0.3f, 0.1f));
    turned->setTransform(platform::graphics::AffineTransform::makeRotation(0.3f));
    auto masked = std::make_shared<View>(Rect{{60, 430}, {90, 90}});
    masked->layer()->setContents(artwork(180, 180, 2));
    masked->layer()->setContentsScale(2);
    auto mask = platform::ui::Layer::layer();
    mask->setFrame({{10, 10}, {50, 60}});
    mask->setBackgroundColor(Color::black());
    mask->setCornerRadius(20);
    masked->layer()->setMask(mask);
    // Starts clear of the shadow. A later step moves its centre to (219, 94), so it begins 3
    // points right of the shadowed view's edge at 210: outside that view's frame, but where its
    // shadow falls.
    auto small = std::make_shared<View>(Rect{{250, 120}, {12, 12}});
    small->setBackgroundColor(Color::rgb(0.1f, 0.8f, 0.2f));
    for (const auto& view : std::vector<std::shared_ptr<View>>{art, shadowed, group, label, ring, turned, masked, small})
        window->addSubview(view);
    // Shows the finished scene once, so that the damage of later frames belongs to the changes and
    // not to building the scene.
    ASSERT_TRUE(display.runUntilShown(1));

    const double moved = 0.25;
    struct Change {
        const char* what;
        std::function<void()> apply;
        bool local;  // the frame's changed part stays within a quarter of the screen
    };
    // The steps share one scene and build on each other, so their order matters: the step that
    // removes a view takes the last subview, which is the cover added just before it. Insert new
    // steps without parting those two.
    const std::vector<Change> changes = {
        {"a view moves by a fraction of a point", [&] { art->setCenter({art->center().x + 7.3f, art->center().y + 3.1f}); }, true},
        {"an image changes", [&] { art->layer()->setContents(artwork(120, 120, 9)); }, true},
        {"a group fades", [&] { group->setAlpha(0.3f); }, true},
        {"a label changes its text", [&] { label->setText("Album 3.4 s"); }, true},
        {"an own drawing is drawn again", [&] { ring->color = Color::rgb(0, 0.5f, 1); ring->setNeedsDisplay(); }, true},
        {"a turned view turns further", [&] { turned->setTransform(platform::graphics::AffineTransform::makeRotation(0.7f)); }, true},
        {"a mask grows", [&] { mask->setFrame({{5, 5}, {70, 70}}); }, true},
        {"a small view moves into the edge of a shadow",
         [&] { small->setCenter({shadowed->frame().maxX() + 9, shadowed->frame().maxY() + 4}); }, true},
        {"a view is hidden", [&] { label->setHidden(true); }, true},
        {"a view is added over others", [&] {
             auto cover = std::make_shared<View>(Rect{{100, 60}, {50, 40}});
             cover->setBackgroundColor(Color::rgb(1, 0, 1, 0.5f));
             window->addSubview(cover);
         }, true},
        {"a view is removed", [&] { window->subviews().back()->removeFromSuperview(); }, true},
        {"an animation is half-way", [&] {
             auto animation = platform::ui::BasicAnimation::animationWithKeyPath("position");
             animation->setFromValue(platform::ui::AnimationValue(platform::graphics::Point{60, 60}));
             animation->setToValue(platform::ui::AnimationValue(platform::graphics::Point{90, 75}));
             // Twice as long as the run below, so the frame is compared in the middle of the
             // slide, when the position shown differs from the one stored in the layer.
             animation->setDuration(2 * moved);
             art->layer()->addAnimation_forKey(animation, "slide");
             run(moved);
         }, true},
        {"the window's colour changes", [&] { window->setBackgroundColor(Color::rgb(0.5f, 0.5f, 0.5f)); }, false},
    };
    const std::size_t screenPixels = std::size_t{320} * 568;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        ASSERT_TRUE(display.runUntilShown(1));
        const DisplayFrame& frame = display.lastFrame();
        ASSERT_TRUE(frame.image);
        // Composes the same state from nothing as the reference. Nothing runs between the frame
        // and this call, so both show a moving animation at the same moment.
        const auto whole = Display::composeScreen(1);
        ASSERT_TRUE(whole);
        EXPECT_EQ(largestDifference(*frame.image->CGImage(), *whole->CGImage()), 0);
        ASSERT_FALSE(frame.damage.isNull());
        // Points and pixels agree because the scale is 1. The screen has 320 * 568 = 181760
        // pixels, so a local change must stay under 45440; the 120 x 80 group, for example, takes
        // 9600.
        const auto area = static_cast<std::size_t>(frame.damage.width() * frame.damage.height());
        if (change.local) EXPECT_LT(area, screenPixels / 4) << "changed part " << frame.damage.width() << " x " << frame.damage.height();
        else EXPECT_EQ(area, screenPixels);
    }

    // A write that leaves every value as it was draws nothing.
    run(1);  // the animation has ended
    // Lets the frame that ends the slide be shown first, so its damage is not mistaken for that of
    // the two writes below.
    ASSERT_TRUE(display.runUntilShown(1));
    art->setAlpha(0.5f);
    art->setAlpha(1);
    ASSERT_TRUE(display.runUntilShown(1));
    // The two alpha writes raise the change count and so ask for a frame, but the damage comes
    // from comparing values: 1 to 0.5 and back leaves nothing to draw.
    EXPECT_TRUE(display.lastFrame().damage.isNull());
}
