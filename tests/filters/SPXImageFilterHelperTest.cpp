// The still-photo helper on the virtual clock: newest request wins, the delayed HUD, touches,
// the thumbnail cache, thumbnail sizes and the effect's change test; and concurrent still runs.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <map>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "FilterTestSupport.h"
#include "filters/FilterFioro.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterManualRecord.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXImageFilterHelper.h"
#include "foundation/SPXCameraStatusManager.h"
#include "gpu/RastelContext.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "support/Waits.h"

using namespace filtertest;
using Image = platform::graphics::Image;
using RunLoop = platform::dispatch::RunLoop;

namespace spx_image_filter_helper_test {

// Stands in for the filter catalogue with a row list that a test can edit at any time. The first
// number of a row is its filter id, so row 1 is id 51 and row 2 is id 36. The tests below count on
// these positions, so a new row belongs at the end.
class TestCatalogue : public SPXImageFilterHelper::Catalogue {
public:
    std::vector<SPXImageFilterHelper::Row> rows{{0, 0}, {51, 0}, {36, 0}, {17, 0}};
    std::map<int, SPXImageFilterHelper::ManualValues> values;

    int numberOfFilters() const override { return static_cast<int>(rows.size()); }
    // A row outside the list throws from at() and does not answer an empty optional, unlike
    // ReorderedCatalogue further down.
    std::optional<SPXImageFilterHelper::Row> filterModelAtIndex(int row) const override { return rows.at(row); }
    // An id with no entry in values gets default manual values, so a test fills in just the ids it
    // wants adjusted.
    SPXImageFilterHelper::ManualValues manualValuesForFilterID(int filterId) const override {
        auto it = values.find(filterId);
        return it == values.end() ? SPXImageFilterHelper::ManualValues{} : it->second;
    }
};

// Colour parts run from 0 to 1 and end up as bytes: 0.2 is read back as 0.2 * 255 = 51.
std::shared_ptr<Image> picture(int w, int h, RGB c) { return Image::imageWithCGImage(solid(w, h, c)); }

// Reads the top left pixel alone, which speaks for the whole image only when that image has a
// single colour.
int redOf(const std::shared_ptr<Image>& image) { return gputest::pixelOf(*image->CGImage(), 0, 0).r; }

// Gives each test a new helper over its own small catalogue, a clock moved by hand and a HUD that
// is only counted.
class SPXImageFilterHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_GL();
        // The manual clock goes in before the helper exists, so no delay the helper starts is
        // timed by the real clock.
        platform::dispatch::Clock::setClock(std::make_shared<platform::dispatch::ManualClock>());
        // The two callbacks replace the HUD and capture this fixture, so they must be taken out
        // again before it dies.
        SPXImageFilterHelper::setProgressPresenterForTesting([this] { ++shown; }, [this] { ++dismissed; });
        catalogue = std::make_shared<TestCatalogue>();
        helper = std::make_shared<SPXImageFilterHelper>(catalogue);
        helper->initialSettings();
    }
    void TearDown() override {
        // The helper goes first, while the counting callbacks and the manual clock are still in
        // place. If SetUp stopped early the pointer is null, and resetting it does nothing.
        helper.reset();
        SPXImageFilterHelper::setProgressPresenterForTesting(nullptr, nullptr);
        platform::dispatch::Clock::resetForTesting();
    }

    // Raised by the presenter callbacks, once for each time the HUD is shown or dismissed.
    int shown = 0, dismissed = 0;
    std::shared_ptr<TestCatalogue> catalogue;
    std::shared_ptr<SPXImageFilterHelper> helper;
};

}  // namespace spx_image_filter_helper_test
using namespace spx_image_filter_helper_test;

TEST_F(SPXImageFilterHelperTest, ThumbnailSizeFollowsTheShape) {
    struct Case {
        std::shared_ptr<Image> image;
        float width, height;
    };
    // The longer side gets 65 and the shorter one 49.95. That is not the picture's own ratio,
    // which for 400 by 300 would give 65 * 0.75 = 48.75. A square or a null image gets 65 both
    // ways.
    const Case cases[] = {{picture(400, 300, {0, 0, 0}), 65, 49.95f},
                          {picture(300, 400, {0, 0, 0}), 49.95f, 65},
                          {picture(50, 50, {0, 0, 0}), 65, 65},
                          {nullptr, 65, 65}};
    for (const Case& c : cases) {
        // One helper takes the cases in turn, so each call has to replace the size left by the one
        // before.
        helper->changeImageMode(c.image);
        EXPECT_NEAR(helper->thumbSize().width, c.width, 1e-4);
        EXPECT_NEAR(helper->thumbSize().height, c.height, 1e-4);
    }
}

TEST_F(SPXImageFilterHelperTest, EffectChangeTest) {
    auto base = std::make_shared<SPXImageFilterEffect>();
    struct Case {
        const char* name;
        std::function<void(SPXImageFilterEffect&, SPXImageFilterEffect&)> setUp;
        bool changed;
    };
    // Each case alters the second effect and asks whether the first sees a change. Where a field
    // counts only while its type is on, both sides get the same type first, so that the type
    // itself is not the difference. Setting outFocusingType to 0 is a change, so 0 is not the
    // default and does not mean off.
    const Case cases[] = {
        {"its own copy", [](auto&, auto&) {}, false},
        {"vignetting power with no vignette", [](auto&, auto& o) { o.vignettingPower = 40; }, false},
        {"vignetting power with a vignette",
         [](auto& e, auto& o) { e.vignettingType = o.vignettingType = 3; o.vignettingPower = 40; }, true},
        {"out-focus type", [](auto&, auto& o) { o.outFocusingType = 0; }, true},
        {"circle radius", [](auto& e, auto& o) { e.outFocusingType = o.outFocusingType = 0; o.outFocusingRadius = 0.2f; }, true},
        {"band points of another count",
         [](auto& e, auto& o) {
             // The first point is equal on both sides, so only the count tells the lists apart. A
             // comparison that stopped at the shorter list would miss it.
             e.outFocusingType = o.outFocusingType = 1;
             e.outFocusingPoints = {{0, 0}, {1, 1}};
             o.outFocusingPoints = {{0, 0}};
         },
         true},
        {"out-focus power while off", [](auto&, auto& o) { o.outFocusingPower = 50; }, false},
        {"out-focus power while on", [](auto& e, auto& o) { e.outFocusingType = o.outFocusingType = 1; o.outFocusingPower = 50; }, true},
        {"vignetting size", [](auto&, auto& o) { o.vignettingSize = {1, 1}; }, true},
    };
    for (const Case& c : cases) {
        auto effect = std::make_shared<SPXImageFilterEffect>();
        auto other = std::make_shared<SPXImageFilterEffect>();
        c.setUp(*effect, *other);
        // This case is picked by its name, because setUp gets references and cannot swap the
        // object. Renaming the case here or in the table alone would leave it comparing two
        // separately built effects.
        if (std::string(c.name) == "its own copy") other = effect->copy();
        EXPECT_EQ(effect->isImageChanged(other), c.changed) << c.name;
    }
    // With nothing to compare against, the answer is "not changed".
    EXPECT_FALSE(base->isImageChanged(nullptr));
}

TEST_F(SPXImageFilterHelperTest, TheNewestFullSizeRequestWinsAndOriginalHasNoLook) {
    helper->setOriginalImage(picture(8, 8, {0.2, 0.4, 0.6}));
    // Results of the first request are stored with 1000 added, so the two looks cannot be
    // confused: Negative gives 1000 + 204 and Original gives 51.
    std::vector<int> delivered;
    // Row 1 is Negative; row 0 is "Original" (119: no look).
    helper->applyFilterWithIndex_completion(1, 0, 0, 0, 100, [&](const auto& image) { delivered.push_back(1000 + redOf(image)); },
                                            nullptr, false);
    helper->applyFilterWithIndex_completion(0, 0, 0, 0, 100, [&](const auto& image) { delivered.push_back(redOf(image)); },
                                            nullptr, false);
    // This waits for the operations only. Their callbacks arrive through the main run loop, which
    // the next lines have to turn.
    ASSERT_TRUE(helper->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
    RunLoop::main().runUntil([&] { return !delivered.empty(); }, snapora::testing::kHangLimit);
    // Extra time after the first delivery, so that a late result of the older request would still
    // land in the list and show up as its last entry.
    RunLoop::main().runFor(0.1);
    ASSERT_FALSE(delivered.empty());
    EXPECT_EQ(delivered.back(), std::lround(0.2 * 255));
    // The first request may have been dropped or may have finished before the second replaced it.
    // Both are right, so one or two deliveries pass as long as the newest comes last.
    EXPECT_LE(delivered.size(), 2u);
    if (delivered.size() == 2) {
        // Negative turns red 0.2 into 1 - 0.2 = 0.8, which is 204 as a byte.
        EXPECT_EQ(delivered.front(), 1000 + std::lround(0.8 * 255));
    }
}

TEST_F(SPXImageFilterHelperTest, ClearingTheCacheLetsTheRenderQueuedBeforeItFindItsSource) {
    helper->setOriginalImage(picture(8, 8, {0.2, 0.4, 0.6}));
    int delivered = 0;
    // A callback with a null image adds nothing, so a count of 1 means that the render really
    // produced a picture.
    helper->applyFilterWithIndex_completion(1, 0, 0, 0, 100, [&](const auto& image) { delivered += image ? 1 : 0; },
                                            nullptr, false);
    // Called while the render may still be waiting. The clear has to take its turn behind it, or
    // the render would find no source image.
    helper->clearOriginalCache();
    // Waits for both outcomes together, since the picture arrives through the main loop and the
    // source goes at a moment of its own.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delivered > 0 && !helper->originalImage(); }, snapora::testing::kHangLimit))
        << "the render ran on its source, and the source was dropped after it";
    EXPECT_EQ(delivered, 1);
}

TEST_F(SPXImageFilterHelperTest, ProgressShowsOnlyPastHalfASecondAndTouchesAreReleased) {
    helper->setOriginalImage(picture(8, 8, {0.5, 0.5, 0.5}));
    auto& application = platform::ui::Application::sharedApplication();
    // Quick work (done before the main loop turns again): no HUD.
    bool done = false;
    // With both trailing flags set, the request blocks touches and may bring up the HUD.
    helper->applyFilterWithIndex_completion(1, 0, 0, 0, 100, [&](const auto&) { done = true; }, nullptr, true, true);
    ASSERT_TRUE(helper->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
    RunLoop::main().runUntil([&] { return done && !application.isIgnoringInteractionEvents(); }, snapora::testing::kHangLimit);
    // Runs well past the half second, so a HUD timer that was not cancelled when the work ended
    // would fire here and make shown 1.
    RunLoop::main().runFor(1.0);
    EXPECT_TRUE(done);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(application.isIgnoringInteractionEvents());

    // Slow work (held at the engine's GL queue): the HUD appears after 0.5 s and goes with the result.
    std::promise<void> release;
    // Occupies the processing queue until release is set, so the render queued next cannot finish.
    // The future is shared because a plain one could only be moved into the callable, and a
    // callable that is stored may have to be copied.
    RastelRunOnProcessingQueueAsync([held = release.get_future().share()] { held.wait(); });
    done = false;
    helper->applyFilterWithIndex_completion(1, 0, 0, 0, 100, [&](const auto&) { done = true; }, nullptr, true, true);
    // 0.4 s is still short of the delay, and the 0.2 s added below brings the clock to 0.6 s, just
    // past it.
    RunLoop::main().runFor(0.4);
    EXPECT_EQ(shown, 0);
    // Touches are blocked from the request on and do not wait for the HUD.
    EXPECT_TRUE(application.isIgnoringInteractionEvents());
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(shown, 1);
    release.set_value();
    RunLoop::main().runUntil([&] { return done; }, snapora::testing::kHangLimit);
    // Turns the loop a little longer, as the end of the touch blocking may come after the
    // completion callback.
    RunLoop::main().runFor(0.1);
    EXPECT_TRUE(done);
    EXPECT_FALSE(application.isIgnoringInteractionEvents());

    // A row out of range delivers nothing but still ends the blocking and the HUD.
    const int dismissedBefore = dismissed;
    bool called = false;
    helper->applyFilterWithIndex_completion(99, 0, 0, 0, 100, [&](const auto&) { called = true; }, nullptr, true, true);
    ASSERT_TRUE(helper->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
    RunLoop::main().runUntil([&] { return dismissed >= dismissedBefore + 2; }, snapora::testing::kHangLimit);
    EXPECT_FALSE(called);
    EXPECT_FALSE(application.isIgnoringInteractionEvents());
}

TEST_F(SPXImageFilterHelperTest, ThumbnailsAreCachedByIdAndDroppedByAMemoryWarning) {
    helper->setThumbnailImage(picture(40, 30, {0.2, 0.4, 0.6}));
    // Without the force flag this is a plain cache look-up: it answers null and renders nothing.
    EXPECT_FALSE(helper->thumbnailImageAtFilterIndex(1));
    // The force flag renders at once on the calling thread's behalf and hands the image back
    // without touching the cache.
    auto forced = helper->thumbnailImageAtFilterIndex(1, true);
    ASSERT_TRUE(forced);
    EXPECT_FALSE(helper->thumbnailImageAtFilterIndex(1)) << "a forced thumbnail is not stored";
    std::vector<int> reloaded;
    // The queued way: the thumbnail is rendered, stored, and then its row is reported through the
    // main loop, so the callback is the sign that the cache can be read.
    helper->applyThumbnailAtIndex(1, [&](int row) { reloaded.push_back(row); });
    RunLoop::main().runUntil([&] { return !reloaded.empty(); }, snapora::testing::kHangLimit);
    ASSERT_EQ(reloaded, std::vector<int>{1});
    auto cached = helper->thumbnailImageAtFilterIndex(1);
    ASSERT_TRUE(cached);
    // A difference of 0 means that the queued and the forced way give the same pixels.
    EXPECT_EQ(gputest::maxDifference(*cached->CGImage(), *forced->CGImage()), 0);
    // Another row order keeps the entry: the key is the filter id.
    catalogue->rows = {{51, 0}, {0, 0}};
    // Id 51 moved from row 1 to row 0, and the thumbnail made for it is found there without a new
    // render.
    EXPECT_TRUE(helper->thumbnailImageAtFilterIndex(0));
    platform::foundation::NotificationCenter::defaultCenter().post(platform::ui::kUIApplicationDidReceiveMemoryWarningNotification);
    // The entry need not be gone when post returns, so the loop is turned until the look-up comes
    // back empty.
    RunLoop::main().runUntil([&] { return !helper->thumbnailImageAtFilterIndex(0); }, snapora::testing::kHangLimit);
    EXPECT_FALSE(helper->thumbnailImageAtFilterIndex(0));
}

// A catalogue whose order the test changes as the order editor's Done does. Look-ups off the main
// thread are counted and held at a gate until the test opens it, so a job that read its look at
// run time would read the changed order.
class ReorderedCatalogue : public SPXImageFilterHelper::Catalogue {
public:
    // Taken under the lock, so a look-up on another thread sees either the whole old order or the
    // whole new one.
    void setRows(std::vector<SPXImageFilterHelper::Row> rows) {
        std::lock_guard<std::mutex> lock(mutex_);
        rows_ = std::move(rows);
    }
    void setGateOpen(bool open) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = open;
        }
        // The flag was changed under the mutex, so a waiter cannot miss it. Notifying after the
        // lock is released spares the woken thread from running into a held mutex.
        opened_.notify_all();
    }
    int numberOfFilters() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(rows_.size());
    }
    std::optional<SPXImageFilterHelper::Row> filterModelAtIndex(int row) const override {
        std::unique_lock<std::mutex> lock(mutex_);
        // Look-ups on the main thread go straight through. Only the others are counted and held.
        if (!platform::dispatch::DispatchQueue::main()->isCurrent()) {
            ++lookupsOffMain;
            // Waiting gives up the mutex, so setRows can change the order while this look-up is
            // held. The time limit ends the wait even if the gate stays shut.
            opened_.wait_for(lock, snapora::testing::kHangTime, [this] { return open_; });
        }
        // The range is checked after the wait, because the list may have been replaced in the
        // meantime.
        if (row < 0 || row >= static_cast<int>(rows_.size())) return std::nullopt;
        return rows_[static_cast<std::size_t>(row)];
    }
    SPXImageFilterHelper::ManualValues manualValuesForFilterID(int) const override { return {}; }
    // Mutable because look-ups are const, and atomic because the test reads it without taking the
    // mutex.
    mutable std::atomic<int> lookupsOffMain{0};

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable opened_;
    // Open from the start, so look-ups made before a test shuts the gate are not held up.
    bool open_ = true;
    std::vector<SPXImageFilterHelper::Row> rows_;
};

TEST_F(SPXImageFilterHelperTest, QueuedJobsRenderTheLookAskedForWhenTheOrderChangesBeforeTheyRun) {
    auto reordered = std::make_shared<ReorderedCatalogue>();
    reordered->setRows({{0, 0}, {51, 0}, {36, 0}});
    // A helper of its own, since the one in the fixture is tied to the other catalogue.
    auto local = std::make_shared<SPXImageFilterHelper>(reordered);
    local->setOriginalImage(Image::imageWithCGImage(ramp(48, 32)));
    local->setThumbnailImage(Image::imageWithCGImage(ramp(48, 32)));
    const auto effect = local->filterEffects()->copy();
    // These four images are made before the order changes and serve as the reference for both
    // looks, in full size and as thumbnails.
    auto negative = local->applyFilterWithIndex(1, 0, 0, 0, 100, effect);
    auto cool = local->applyFilterWithIndex(2, 0, 0, 0, 100, effect);
    auto negativeThumb = local->thumbnailImageAtFilterIndex(1, true);
    auto coolThumb = local->thumbnailImageAtFilterIndex(2, true);
    ASSERT_TRUE(negative && cool && negativeThumb && coolThumb);
    // If the two looks were nearly alike, the exact comparisons below could not tell which one was
    // rendered.
    ASSERT_GT(gputest::maxDifference(*negative->CGImage(), *cool->CGImage()), 8) << "the two looks must differ";

    // Row 1 (Negative) is asked for, full size and as a thumbnail; the order editor's Done then
    // swaps the two looks before either job may read anything.
    reordered->lookupsOffMain = 0;
    reordered->setGateOpen(false);
    std::shared_ptr<Image> full;
    std::vector<int> reloaded;
    local->applyFilterWithIndex_completion(1, 0, 0, 0, 100, [&](const auto& image) { full = image; }, nullptr, false);
    local->applyThumbnailAtIndex(1, [&](int row) { reloaded.push_back(row); });
    // Ids 51 and 36 trade places while the gate is shut, so any job that looks up row 1 from now
    // on would get the wrong look.
    reordered->setRows({{0, 0}, {36, 0}, {51, 0}});
    reordered->setGateOpen(true);
    RunLoop::main().runUntil([&] { return full && !reloaded.empty(); }, snapora::testing::kHangLimit);
    ASSERT_TRUE(full);
    // The callback names the row as it was asked for, even though that look now sits at row 2.
    ASSERT_EQ(reloaded, std::vector<int>{1});

    EXPECT_EQ(reordered->lookupsOffMain.load(), 0) << "jobs are handed their look; the catalogue is the main thread's";
    EXPECT_EQ(gputest::maxDifference(*full->CGImage(), *negative->CGImage()), 0) << "the stage shows the look asked for";
    auto stored = local->thumbnailImageAtFilterIndex(2);
    ASSERT_TRUE(stored) << "stored under the look it was made for, now at row 2";
    EXPECT_EQ(gputest::maxDifference(*stored->CGImage(), *negativeThumb->CGImage()), 0);
    // No thumbnail was asked for the look that is now at row 1, so none is needed here. If there
    // is one, it must be that look's own.
    if (auto other = local->thumbnailImageAtFilterIndex(1)) {
        EXPECT_EQ(gputest::maxDifference(*other->CGImage(), *coolThumb->CGImage()), 0) << "another look's image under row 1";
    }
}

TEST_F(SPXImageFilterHelperTest, ThumbnailsFullSizeAndForcedRunsTogetherEqualSerialRuns) {
    // Id 36 is row 2. Thumbnails get these values through the catalogue, while the full size calls
    // below are passed the same numbers directly.
    catalogue->values[36] = {10, -20, 30, 70};
    helper->setOriginalImage(Image::imageWithCGImage(ramp(48, 32)));
    helper->setThumbnailImage(Image::imageWithCGImage(ramp(48, 32)));
    // Serial results first.
    std::map<int, std::shared_ptr<const Bitmap>> serialThumbs;
    // Forced thumbnails are not stored, so these references leave the cache empty for the queued
    // run.
    for (int row = 0; row < 4; ++row) serialThumbs[row] = helper->thumbnailImageAtFilterIndex(row, true)->CGImage();
    auto serialFull = helper->applyFilterWithIndex(2, 10, -20, 30, 70, helper->filterEffects()->copy());
    ASSERT_TRUE(serialFull);

    std::vector<int> reloaded;
    std::shared_ptr<Image> full;
    for (int row = 0; row < 4; ++row) helper->applyThumbnailAtIndex(row, [&](int r) { reloaded.push_back(r); });
    // Queued while thumbnails may still be rendering, and followed by a forced one, so the three
    // kinds of work can overlap.
    helper->applyFilterWithIndex_completion(2, 10, -20, 30, 70, [&](const auto& image) { full = image; }, nullptr, false);
    auto forced = helper->thumbnailImageAtFilterIndex(3, true);
    RunLoop::main().runUntil([&] { return full != nullptr; }, snapora::testing::kHangLimit);
    ASSERT_TRUE(full);
    EXPECT_EQ(gputest::maxDifference(*full->CGImage(), *serialFull->CGImage()), 0);
    ASSERT_TRUE(forced);
    EXPECT_EQ(gputest::maxDifference(*forced->CGImage(), *serialThumbs[3]), 0);
    // applyThumbnailAtIndex cancels the queued ones before it: the last row always arrives.
    RunLoop::main().runUntil([&] { return !reloaded.empty() && reloaded.back() == 3; }, snapora::testing::kHangLimit);
    // Requests that were cancelled are simply not in the list. Each row that was reported must be
    // cached and match its serial image exactly.
    for (int row : reloaded) {
        auto cached = helper->thumbnailImageAtFilterIndex(row);
        ASSERT_TRUE(cached) << row;
        EXPECT_EQ(gputest::maxDifference(*cached->CGImage(), *serialThumbs[row]), 0) << row;
    }
}

TEST(FilterFioroConcurrencyTest, AStillRunWhileTheLiveChainIsRebuiltEqualsTheSerialRun) {
    SKIP_WITHOUT_GL();
    ResourceFolder resources;
    // The greys in each pair lie far apart, 100 against 200 and 40 against 160, so a picture
    // picked up from the other chain would show in the pixels.
    resources.writeImage("FilterFioro.bundle/images/vignette/vignette3.jpg", *grey(16, 16, 100));
    resources.writeImage("FilterFioro.bundle/images/vignette/vignette5.jpg", *grey(16, 16, 200));
    resources.writeImage("FilterFioro.bundle/images/blend/snow/snow_pattern1.jpg", *grey(16, 16, 40));
    resources.writeImage("FilterFioro.bundle/images/blend/snow/snow_pattern2.jpg", *grey(16, 16, 160));
    auto image = Image::imageWithCGImage(ramp(32, 24));
    _tFiterFioroParam still;
    still.vignetteType = 3;
    still.vignettingPower = 0.8f;
    still.patternId = 0;
    still.filterPower = 60;
    still.brightness = 20;
    auto stillEngine = std::make_shared<FilterFioro>();
    // The reference is rendered before the camera thread starts, with nothing running beside it.
    auto serial = stillEngine->applyBaseFioroFilterToImage_filterType_filerParam(image, 47, still);
    ASSERT_TRUE(serial);

    // The live chain has an engine of its own, so whatever the two runs share lies outside the
    // FilterFioro objects.
    auto live = std::make_shared<FilterFioro>();
    auto frames = RastelMake<gputest::TestImageSource>(ramp(64, 48));
    std::atomic<bool> stop{false};
    std::thread camera([&] {
        // Even passes use vignette 3 with pattern 0 and odd ones vignette 5 with pattern 8, so
        // each pass builds a chain that differs from the last.
        for (int i = 0; !stop; ++i) {
            _tFiterFioroParam param;
            param.frameBufferSize = param.screenPixelSize = {64, 48};
            param.vignetteType = i % 2 ? 5 : 3;
            param.patternId = i % 2 ? 8 : 0;
            std::promise<void> built;
            live->setFioroFilter_filerParam_completion(47, &param, [&](const auto& start, const auto&) {
                // The source is cut off from the previous chain first. Otherwise it would go on
                // feeding that chain as well as the new one.
                frames->removeAllTargets();
                frames->addTarget(std::dynamic_pointer_cast<RastelInput>(start));
                built.set_value();
            });
            // The callback uses param and built by reference, and both live only for this pass, so
            // the thread has to wait before it goes on.
            built.get_future().wait();
            frames->processFrame();
            param.zoomScale = 1.5f;
            live->updateFioroFilter_async_completion(&param, false);
            frames->processFrame();
        }
    });
    // Several runs, so that the still work meets the rebuilding at different points.
    for (int run = 0; run < 6; ++run) {
        auto result = stillEngine->applyBaseFioroFilterToImage_filterType_filerParam(image, 47, still);
        ASSERT_TRUE(result);
        EXPECT_EQ(gputest::maxDifference(*result->CGImage(), *serial->CGImage()), 0) << run;
    }
    stop = true;
    // The thread uses live, frames and stop by reference, so it must have ended before they go out
    // of scope.
    camera.join();
}

TEST(SPXImageFilterHelperCatalogueTest, RowsAndManualValuesComeFromTheFilterCatalogue) {
    SPXCameraStatusManager::resetForTesting();
    auto manager = std::make_shared<SPXFilterManager>();
    auto record = std::make_shared<SPXFilterManualRecord>();
    auto catalogue = SPXImageFilterHelper::catalogueWithFilterManager(manager, record);
    // Makes sure that row 1, used below, exists.
    ASSERT_GT(manager->numberOfFilters(), 2);
    EXPECT_EQ(catalogue->numberOfFilters(), manager->numberOfFilters());
    for (int row = 0; row < manager->numberOfFilters(); ++row) {
        EXPECT_EQ(catalogue->filterModelAtIndex(row)->filterID, manager->filterModelAtIndex(row)->filterID()) << row;
    }
    // The first index past the end answers an empty optional.
    EXPECT_FALSE(catalogue->filterModelAtIndex(manager->numberOfFilters()));
    const int id = manager->filterModelAtIndex(1)->filterID();
    // Only brightness and saturation are entered for this id, so the contrast read back below must
    // be 0.
    record->brightnessDic()[id] = 25;
    record->saturationDic()[id] = -10;
    const auto values = catalogue->manualValuesForFilterID(id);
    EXPECT_FLOAT_EQ(values.brightness, 25);
    EXPECT_FLOAT_EQ(values.contrast, 0);
    EXPECT_FLOAT_EQ(values.saturation, -10);
    EXPECT_EQ(values.opacity, record->opacityForFilterID(id).value_or(100));
    // Shows that the 100 in the next check comes from the default and not from a stored entry.
    ASSERT_EQ(record->opacityForFilterID(id), std::nullopt) << "the record was never loaded";
    EXPECT_EQ(values.opacity, 100) << "a filter without an opacity entry reads full strength";
    // Drops the test's hold on the manager. The catalogue must not keep it alive, and answers 0
    // rows once it is gone.
    manager.reset();
    EXPECT_EQ(catalogue->numberOfFilters(), 0) << "the catalogue is held weakly";
}
