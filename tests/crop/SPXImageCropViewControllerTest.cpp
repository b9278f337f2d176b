// The crop page on 320 x 568 (image area 320 x 471 below the 44-point title bar): starting
// ratios and rectangles, handle places, fixed and free resizing with their limits and alert,
// moving, the cut in pixels, result sizes and the result flows with a recording delegate, a
// library photo cut at full resolution (also by a Share before its load ends) and from the part
// framed whichever way the phone stored it, one the library does not know, and the beauty entry's
// edit mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "crop/SPXImageCropViewController.h"
#include "editor/EditorStageTestSupport.h"
#include "foundation/SPXAlbumManager.h"
#include "foundation/SPXImageMetadataHelper.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/UINavigationSPXAdditions.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/photos/Asset.h"
#include "platform/photos/PhotoFixtures.h"
#include "platform/photos/PhotoStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"
#include "support/Waits.h"

using namespace editorstage;
using platform::graphics::Bitmap;
using platform::ui::EventInjector;
using Crop = SPXImageCropViewController;

namespace {

ImagePtr photo(int width, int height) {
    return platform::graphics::Image::imageWithCGImage(Bitmap::createFilled(width, height, 0xff336699u), 1);
}

class Recorder : public SPXImageCropViewControllerDelegate {
public:
    std::vector<std::string> sends;
    ImagePtr first, second;
    bool beauty = false;
    std::thread::id mainThread = std::this_thread::get_id();
    bool resolutionOnMain = true;
    ImagePtr resolution;
    std::mutex mutex;
    void imageCropViewController_didFinishCropImage_withResolutionImage_isBeautyButtonTapped(
        SPXImageCropViewController*, const ImagePtr& a, const ImagePtr& b, bool tapped) override {
        std::lock_guard lock(mutex);
        sends.push_back("finish");
        first = a;
        second = b;
        beauty = tapped;
    }
    void imageCropViewController_didFinishResolutionImage(SPXImageCropViewController*,
                                                          const ImagePtr& image) override {
        std::lock_guard lock(mutex);
        sends.push_back("resolution");
        resolution = image;
        resolutionOnMain = std::this_thread::get_id() == mainThread;
    }
    void imageCropViewController_shareImageWithoutEditing_resolutionImage_previewHeight(
        SPXImageCropViewController*, const ImagePtr& image, const ImagePtr&, float) override {
        std::lock_guard lock(mutex);
        sends.push_back("share");
        first = image;
    }
};

class SPXImageCropViewControllerTest : public EditorUITest {
protected:
    std::shared_ptr<Crop> open(const ImagePtr& image, std::optional<int> code = std::nullopt,
                               bool fromBackground = false) {
        page = Crop::create();
        page->setDelegate(recorder);
        page->setOriginalImage(image);
        if (code) page->setCropRatioCode(*code);
        page->setFromBackground(fromBackground);
        navigation = std::make_shared<platform::ui::NavigationController>();
        navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
        window->setRootViewController(navigation);
        navigation->pushViewController_animated(page, false);
        run(0.5);
        return page;
    }

    // A touch on a handle marks it; the drag is then driven step by step in page coordinates.
    void pressHandle(Crop::Handle handle) {
        const Rect area = page->touchArea(handle)->frame();
        auto touches = EventInjector::touchDown({Point(area.midX(), area.midY() + 44)}, window);
        EventInjector::touchUp(touches);
    }
    void dragFrom(Point start, std::initializer_list<Point> steps) {
        page->beginPan(start);
        for (const Point& p : steps) page->changePan(p);
        page->endPan();
    }
    Point handleCentre(Crop::Handle handle) const {
        const Rect area = page->touchArea(handle)->frame();
        return Point(area.midX(), area.midY() + 44);
    }

    void TearDown() override {
        page.reset();
        TapsyTracker::resetForTesting();
        EditorUITest::TearDown();
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<Crop> page;
    std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(SPXImageCropViewControllerTest, StartingRatioFollowsThePhotosShape) {
    const float screen = 320.0f / 568;
    struct Case {
        float w, h;
        int code;
    };
    for (const Case& c : {Case{900, 1600, 4}, Case{500, 500, 0}, Case{1330, 1000, 2}, Case{1230, 1000, 7},
                          Case{750, 1000, 1}, Case{3000, 1000, 5}, Case{1000, 800, 5}}) {
        SCOPED_TRACE(c.w / c.h);
        EXPECT_EQ(Crop::startingRatioForSize(Size(c.w, c.h), screen), c.code);
    }
}

TEST_F(SPXImageCropViewControllerTest, TheFreeRatioStartsWithinSixteenByNine) {
    struct Case {
        int w, h;
        float k;
    };
    for (const Case& c : {Case{1500, 500, 16.0f / 9}, Case{300, 900, 9.0f / 16}, Case{1000, 800, 1.25f}}) {
        SCOPED_TRACE(c.w);
        open(photo(c.w, c.h));
        ASSERT_EQ(page->currentRatio(), 5);
        const Rect frame = page->cropFrame();
        EXPECT_NEAR(frame.size.width / frame.size.height, c.k, 0.01);
        EXPECT_NEAR(frame.midX(), page->fitImageFrame().size.width / 2, 0.01);
        EXPECT_NEAR(frame.midY(), page->fitImageFrame().size.height / 2, 0.01);
        EXPECT_TRUE(frame.size.width == page->fitImageFrame().size.width ||
                    frame.size.height == page->fitImageFrame().size.height);
    }
    EXPECT_FALSE(page->isImageCropRectChanged());  // a photo inside the limits starts whole
}

TEST_F(SPXImageCropViewControllerTest, HandlesSitOnTheCornersForFixedRatiosAndOnTheEdgesForFree) {
    open(photo(1000, 1000));
    EXPECT_EQ(page->fitImageFrame(), Rect(0, 75.5f, 320, 320));
    EXPECT_EQ(page->touchArea(Crop::LeftTop)->frame(), Rect(-15, 60.5f, 40, 40));
    EXPECT_EQ(page->touchArea(Crop::RightTop)->frame(), Rect(295, 60.5f, 40, 40));
    EXPECT_EQ(page->touchArea(Crop::LeftBottom)->frame(), Rect(-15, 370.5f, 40, 40));
    EXPECT_EQ(page->touchArea(Crop::Top)->frame(), Rect(140, 55.5f, 40, 40));
    EXPECT_FALSE(page->touchArea(Crop::LeftTop)->isHidden());
    EXPECT_TRUE(page->touchArea(Crop::Top)->isHidden());
    page->tapCropRatioButton();
    EXPECT_TRUE(page->isRatioPopupShown());
    page->tapCropRatioPopupRow(3);
    EXPECT_FALSE(page->isRatioPopupShown());
    EXPECT_EQ(page->currentRatio(), 5);
    EXPECT_TRUE(page->touchArea(Crop::LeftTop)->isHidden());
    EXPECT_FALSE(page->touchArea(Crop::Right)->isHidden());
    EXPECT_EQ(clickCount("cmr_crp", "rationfreebutton"), 1);
}

TEST_F(SPXImageCropViewControllerTest, FixedRatiosShrinkToTheMinimumAndGrowToThePhoto) {
    open(photo(1000, 1000));  // fit 320 x 320, MIN = 48
    EXPECT_FLOAT_EQ(page->minimumLength(), 48);
    // 1:1 dragged far inwards: MIN x MIN about the proposal's centre.
    pressHandle(Crop::RightBottom);
    const Point start = handleCentre(Crop::RightBottom);
    dragFrom(start, {Point(start.x - 150, start.y - 150)});
    EXPECT_EQ(page->cropFrame(), Rect(136, 136, 48, 48));
    // Growing diagonally counts the larger component: 10 points out on x and 4 in on y.
    pressHandle(Crop::LeftTop);
    const Point lt = handleCentre(Crop::LeftTop);
    dragFrom(lt, {Point(lt.x - 10, lt.y + 4)});
    EXPECT_EQ(page->cropFrame(), Rect(126, 126, 68, 68));

    // 4:3 shrunk, then grown past the width: the photo's width, 0.75 of it high, centred on the
    // previous rectangle.
    page->tapCropRatioPopupRow(2);
    pressHandle(Crop::RightBottom);
    const Point rb = handleCentre(Crop::RightBottom);
    dragFrom(rb, {Point(rb.x - 40, rb.y)});
    EXPECT_NEAR(page->cropFrame().size.height, 160, 1e-3);
    pressHandle(Crop::RightBottom);
    const Point rb2 = handleCentre(Crop::RightBottom);
    dragFrom(rb2, {Point(rb2.x + 200, rb2.y)});
    EXPECT_EQ(page->cropFrame(), Rect(0, 40, 320, 240));

    // 16:13 shrinks until its height reaches MIN, then MIN wide and 13/16 MIN high.
    page->tapCropRatioPopupRow(5);
    pressHandle(Crop::LeftTop);
    const Point t = handleCentre(Crop::LeftTop);
    dragFrom(t, {Point(t.x + 200, t.y)});
    EXPECT_FLOAT_EQ(page->cropFrame().size.width, 48);
    EXPECT_FLOAT_EQ(page->cropFrame().size.height, 39);
}

TEST_F(SPXImageCropViewControllerTest, TheFreeLimitAlertsAtTheSecondGestureOnly) {
    open(photo(1000, 1000));
    page->tapCropRatioPopupRow(3);  // free, the whole square photo
    auto squeeze = [&] {
        pressHandle(Crop::Top);
        const Point top = handleCentre(Crop::Top);
        dragFrom(top, {Point(top.x, top.y + 100), Point(top.x, top.y + 200)});
    };
    auto alertShown = [&] {
        for (const auto& view : window->subviews())
            if (std::dynamic_pointer_cast<SPXCustomAlertView>(view)) return true;
        return false;
    };
    squeeze();
    EXPECT_EQ(page->ratioLimitViolationCount(), 1);
    EXPECT_NEAR(page->cropFrame().size.height, 320 * 9.0f / 16, 0.01);  // clamped to 16:9
    EXPECT_FALSE(alertShown());
    squeeze();
    EXPECT_EQ(page->ratioLimitViolationCount(), 2);
    EXPECT_TRUE(alertShown());
    for (const auto& view : window->subviews())
        if (auto alert = std::dynamic_pointer_cast<SPXCustomAlertView>(view)) alert->hideAlerView();
    run(0.5);
    squeeze();
    EXPECT_EQ(page->ratioLimitViolationCount(), 3);
    EXPECT_FALSE(alertShown());
    page->tapCropRatioPopupRow(3);
    EXPECT_EQ(page->ratioLimitViolationCount(), 0);
}

TEST_F(SPXImageCropViewControllerTest, MovingStopsAtThePhotosEdgesAndIgnoresTinySteps) {
    open(photo(1000, 1000));
    page->tapCropRatioPopupRow(2);  // 4:3, 320 x 240 at y 40
    const Rect before = page->cropFrame();
    const Point inside(160, 44 + 75.5f + 160);
    auto touches = EventInjector::touchDown({inside}, window);
    EventInjector::touchUp(touches);
    page->beginPan(inside);
    Point p = inside;
    for (int i = 0; i < 10; ++i) {
        p.y += 0.4f;
        page->changePan(p);
    }
    EXPECT_EQ(page->cropFrame(), before);
    page->changePan(Point(p.x, p.y + 30));
    EXPECT_EQ(page->cropFrame(), Rect(0, 70, 320, 240));
    page->changePan(Point(p.x, p.y + 500));
    EXPECT_EQ(page->cropFrame(), Rect(0, 80, 320, 240));  // flush with the bottom
    page->endPan();
}

TEST_F(SPXImageCropViewControllerTest, TheCutMapsTheRectangleToPixels) {
    open(photo(1000, 1000));
    page->tapCropRatioPopupRow(2);  // 320 x 240 at (0, 40): pixels (0, 125, 1000, 750)
    auto cut = page->cropOriginalImage(photo(1000, 1000));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->CGImage()->width(), 1000);
    EXPECT_EQ(cut->CGImage()->height(), 750);
    // Sizes of the results on this screen.
    EXPECT_EQ(page->previewSizeForCut(Size(1000, 750)), Size(408, 306));
    page->tapCropRatioPopupRow(1);
    EXPECT_EQ(page->previewSizeForCut(Size(750, 1000)), Size(306, 408));
    page->tapCropRatioPopupRow(0);
    EXPECT_EQ(page->previewSizeForCut(Size(500, 500)), Size(320, 320));
    auto small = page->resizeCroppedResolutionImage(photo(500, 500));
    EXPECT_EQ(small->size(), Size(640, 640));
}

TEST_F(SPXImageCropViewControllerTest, FreeFullResolutionAndThumbnailSizes) {
    open(photo(3000, 2000));
    ASSERT_EQ(page->currentRatio(), 5);
    auto full = page->resizeCroppedResolutionImage(photo(3000, 2000));
    EXPECT_EQ(full->size(), Size(1280, 853));
    auto preview = photo(640, 640);
    auto thumbnail = page->createPhotoButtonThumbnailImage(preview);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->CGImage()->width(), 70);
    EXPECT_EQ(thumbnail->CGImage()->height(), 66);
}

TEST_F(SPXImageCropViewControllerTest, ASmallWideFreeCutGrowsToSixHundredFortyAcross) {
    open(photo(500, 300));
    ASSERT_EQ(page->currentRatio(), 5);
    EXPECT_EQ(page->resizeCroppedResolutionImage(photo(500, 300))->size(), Size(640, 384));
}

TEST_F(SPXImageCropViewControllerTest, ASmallTallFreeCutGrowsToSixHundredFortyHigh) {
    open(photo(300, 500));
    ASSERT_EQ(page->currentRatio(), 5);
    EXPECT_EQ(page->resizeCroppedResolutionImage(photo(300, 500))->size(), Size(384, 640));
}

TEST_F(SPXImageCropViewControllerTest, DesignSendsThePreviewOnMainThenTheFullPhotoFromABackgroundQueue) {
    open(photo(1000, 1000));
    page->tapDesignButton();
    auto& loop = platform::dispatch::RunLoop::main();
    loop.runUntil([&] {
        std::lock_guard lock(recorder->mutex);
        return recorder->sends.size() >= 2;
    }, snapora::testing::kHangLimit);
    std::lock_guard lock(recorder->mutex);
    ASSERT_EQ(recorder->sends, (std::vector<std::string>{"finish", "resolution"}));
    EXPECT_FALSE(recorder->beauty);
    EXPECT_EQ(recorder->second, nullptr);
    ASSERT_TRUE(recorder->first);
    EXPECT_EQ(recorder->first->size(), Size(320, 320));
    EXPECT_FALSE(recorder->resolutionOnMain);
    EXPECT_EQ(recorder->resolution->size(), Size(1000, 1000));
}

TEST_F(SPXImageCropViewControllerTest, DoneSendsTheThumbnailAndThePreview) {
    open(photo(1000, 1000), 6, true);
    EXPECT_EQ(page->currentRatio(), 6);
    EXPECT_FALSE(page->cropRatioButton());
    ASSERT_TRUE(page->doneButton());
    page->tapHomeSettingBackgroundButton();
    platform::dispatch::RunLoop::main().runUntil([&] {
        std::lock_guard lock(recorder->mutex);
        return !recorder->sends.empty();
    }, snapora::testing::kHangLimit);
    std::lock_guard lock(recorder->mutex);
    ASSERT_EQ(recorder->sends, std::vector<std::string>{"finish"});
    ASSERT_TRUE(recorder->first && recorder->second);
    EXPECT_EQ(recorder->second->size(), Size(320, 548));
    EXPECT_EQ(recorder->first->CGImage()->width(), 74);
    EXPECT_EQ(recorder->first->CGImage()->height(), 70);
}

TEST_F(SPXImageCropViewControllerTest, APhotoUnder200PixelsAlertsAndReturnsToTheRoot) {
    open(photo(199, 400));
    SPXCustomAlertView* alert = nullptr;
    for (const auto& view : window->subviews())
        if (auto a = std::dynamic_pointer_cast<SPXCustomAlertView>(view)) alert = a.get();
    ASSERT_TRUE(alert);
    alert->tapSingleButton(nullptr);
    run(0.6);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(SPXImageCropViewControllerTest, ShareSendsTheCutAtItsSize) {
    open(photo(1000, 1000));
    page->tapCropRatioPopupRow(2);
    page->tapShareButton();
    ASSERT_EQ(recorder->sends, std::vector<std::string>{"share"});
    EXPECT_EQ(recorder->first->CGImage()->width(), 1000);
    EXPECT_EQ(recorder->first->CGImage()->height(), 750);
}

// A library photo: the page shows the screen-size photo and cuts the full one, loaded in the
// background; Share right after the page appears waits for that load rather than cutting the
// small photo.
TEST_F(SPXImageCropViewControllerTest, ALibraryPhotoIsCutAtFullResolutionEvenByAnEarlyShare) {
    snapora::testing::photos::EmptyPhotoLibrary library;
    using snapora::testing::photos::makeJpeg;
    snapora::testing::photos::writeBytes(platform::photos::PhotoStore::defaultRoot() / "big.jpg",
                                         makeJpeg(1600, 1200));
    auto assets = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
    ASSERT_EQ(assets->count(), 1u);
    for (const bool share : {false, true}) {
        SCOPED_TRACE(share ? "Share" : "Design");
        {
            std::lock_guard lock(recorder->mutex);
            recorder->sends.clear();
        }
        page = Crop::create();
        page->setDelegate(recorder);
        page->setAsset(assets->objectAtIndex(0));
        page->setFullScreenImage(photo(640, 480));
        navigation = std::make_shared<platform::ui::NavigationController>();
        navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
        window->setRootViewController(navigation);
        navigation->pushViewController_animated(page, false);
        if (share) {
            page->tapShareButton();
            std::lock_guard lock(recorder->mutex);
            ASSERT_EQ(recorder->sends, std::vector<std::string>{"share"});
            EXPECT_EQ(recorder->first->CGImage()->width(), 1600);
            EXPECT_EQ(recorder->first->CGImage()->height(), 1200);
            continue;
        }
        run(0.5);
        EXPECT_EQ(page->currentRatio(), 2);
        page->tapDesignButton();
        platform::dispatch::RunLoop::main().runUntil([&] {
            std::lock_guard lock(recorder->mutex);
            return recorder->sends.size() >= 2;
        }, snapora::testing::kHangLimit);
        std::lock_guard lock(recorder->mutex);
        ASSERT_EQ(recorder->sends, (std::vector<std::string>{"finish", "resolution"}));
        EXPECT_EQ(recorder->first->size(), Size(408, 306));
        // The full cut at the editor's 1280-pixel limit, not the 640 x 480 one shown meanwhile.
        EXPECT_EQ(recorder->resolution->size(), Size(1280, 960));
    }
}

// A small cut of a large library photo is taken from the photo's own pixels: a cut of a 4000 x
// 3000 photo between 640 and 1280 pixels across keeps its size (from a 2560 copy it would come
// out 1.56 times smaller, or at the 640 floor).
// The page also hands the photo's metadata to the album manager for a later save.
TEST_F(SPXImageCropViewControllerTest, ASmallCutOfALargeLibraryPhotoKeepsItsPixelsAndTheMetadataIsKept) {
    snapora::testing::photos::EmptyPhotoLibrary library;
    using snapora::testing::photos::makeJpeg;
    snapora::testing::photos::writeBytes(platform::photos::PhotoStore::defaultRoot() / "large.jpg",
                                         makeJpeg(4000, 3000, snapora::testing::photos::shotProperties("2020:01:02 03:04:05", 35, 139)));
    auto assets = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
    ASSERT_EQ(assets->count(), 1u);
    const auto album = SPXAlbumManager::getSharedInstance();
    album->imageMetadataHelper()->initializeImageMetadata();
    page = Crop::create();
    page->setDelegate(recorder);
    page->setAsset(assets->objectAtIndex(0));
    page->setFullScreenImage(photo(640, 480));
    navigation = std::make_shared<platform::ui::NavigationController>();
    navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
    window->setRootViewController(navigation);
    navigation->pushViewController_animated(page, false);
    run(0.5);
    EXPECT_EQ(page->originalImageSize(), Size(4000, 3000));
    const auto kept = album->imageMetadataHelper()->originalImageMetadata();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->count("{GPS}")) << "the source photo's metadata is not kept for the save";
    // 4:3 shrunk from the right-bottom corner to a quarter of the photo's width.
    ASSERT_EQ(page->currentRatio(), 2);
    const float fullWidth = page->cropFrame().size.width;
    pressHandle(Crop::RightBottom);
    const Point rb = handleCentre(Crop::RightBottom);
    dragFrom(rb, {Point(rb.x - 85, rb.y)});
    // The cut in photo pixels: between 640 and 1280 across, so the full photo is kept at its size.
    const float cutWidth = page->cropFrame().size.width * 4000 / fullWidth;
    ASSERT_GT(cutWidth, 700) << page->cropFrame().size.width;
    ASSERT_LT(cutWidth, 1280) << page->cropFrame().size.width;
    page->tapDesignButton();
    platform::dispatch::RunLoop::main().runUntil([&] {
        std::lock_guard lock(recorder->mutex);
        return recorder->sends.size() >= 2;
    }, snapora::testing::kHangLimit);
    std::lock_guard lock(recorder->mutex);
    ASSERT_EQ(recorder->sends, (std::vector<std::string>{"finish", "resolution"}));
    EXPECT_NEAR(recorder->resolution->size().width, cutWidth, 3);
    EXPECT_NEAR(recorder->resolution->size().height, cutWidth * 3 / 4, 3);
}

// The photo a phone stores for an upright photo held in one of its eight EXIF orientations: the
// stored pixels are the upright ones turned or mirrored so that a reader applying the tag shows
// them upright again.
platform::foundation::Data storedJpeg(const Bitmap& upright, int orientation) {
    const int w = upright.width(), h = upright.height();
    const bool sideways = orientation >= 5;
    const int width = sideways ? h : w, height = sideways ? w : h;
    const std::size_t stride = Bitmap::strideForWidth(width, Bitmap::Format::ARGB32);
    std::vector<std::uint8_t> bytes(stride * height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Where the upright pixel (x, y) is stored.
            const int places[9][2] = {{0, 0},         {x, y},         {w - 1 - x, y},
                                      {w - 1 - x, h - 1 - y}, {x, h - 1 - y}, {y, x},
                                      {y, w - 1 - x}, {h - 1 - y, w - 1 - x}, {h - 1 - y, x}};
            const auto [sx, sy] = places[orientation];
            const std::uint32_t argb = upright.pixelAt(x, y);
            std::memcpy(&bytes[sy * stride + sx * 4], &argb, 4);
        }
    auto stored = Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
    const auto jpeg = platform::graphics::JpegCodec::encode(*stored, 0.95f);
    return *platform::graphics::ImageMetadata::write(
        *jpeg, {{platform::graphics::kImagePropertyOrientation, platform::foundation::Value(orientation)}});
}

bool nearColour(std::uint32_t argb, std::uint32_t rgb) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((argb >> shift) & 0xff) - int((rgb >> shift) & 0xff)) > 40) return false;
    return true;
}

// A library photo taken in each of the eight orientations, shown upright as four coloured
// quadrants: a rectangle framed on one quadrant cuts that quadrant's colour, in the preview and in
// the full-resolution photo. Two corners are cut because each orientation but the first leaves one
// corner where it was (a transposed photo its top-left, a transversed one its bottom-left).
TEST_F(SPXImageCropViewControllerTest, EveryOrientationCutsTheCornerThatWasFramed) {
    snapora::testing::photos::EmptyPhotoLibrary library;
    const auto upright = quadrantImage(1200, 900);
    struct Corner {
        const char* name;
        float left, top;  // in halves of the photo
        std::uint32_t colour;
    };
    const Corner corners[] = {{"top-left", 0, 0, 0xff0000}, {"bottom-left", 0, 1, 0x0000ff}};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const auto folder = platform::photos::PhotoStore::defaultRoot();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        platform::photos::PhotoLibrary::resetForTesting();
        platform::photos::PhotoStore::resetForTesting();
        snapora::testing::photos::writeBytes(folder / ("turned-" + std::to_string(orientation) + ".jpg"),
                                             storedJpeg(*upright->CGImage(), orientation));
        auto assets = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
        ASSERT_EQ(assets->count(), 1u);
        for (const Corner& corner : corners) {
            SCOPED_TRACE(corner.name);
            {
                std::lock_guard lock(recorder->mutex);
                recorder->sends.clear();
            }
            page = Crop::create();
            page->setDelegate(recorder);
            page->setAsset(assets->objectAtIndex(0));
            page->setFullScreenImage(quadrantImage(640, 480));
            navigation = std::make_shared<platform::ui::NavigationController>();
            navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
            window->setRootViewController(navigation);
            navigation->pushViewController_animated(page, false);
            run(0.5);
            ASSERT_EQ(page->originalImageSize(), Size(1200, 900));
            // A free rectangle well inside the quadrant.
            page->tapCropRatioPopupRow(3);
            const Size fit = page->fitImageFrame().size;
            page->setCropFrame(Rect(fit.width * (corner.left / 2 + 0.05f), fit.height * (corner.top / 2 + 0.05f),
                                    fit.width * 0.4f, fit.height * 0.4f));
            page->tapDesignButton();
            platform::dispatch::RunLoop::main().runUntil([&] {
                std::lock_guard lock(recorder->mutex);
                return recorder->sends.size() >= 2;
            }, snapora::testing::kHangLimit);
            std::lock_guard lock(recorder->mutex);
            ASSERT_EQ(recorder->sends, (std::vector<std::string>{"finish", "resolution"}));
            for (const ImagePtr& result : {recorder->first, recorder->resolution}) {
                ASSERT_TRUE(result && result->CGImage());
                const auto& pixels = *result->CGImage();
                const int width = pixels.width(), height = pixels.height();
                EXPECT_GT(width, height) << "the cut is not the upright photo's shape";
                for (const auto& [fx, fy] : {std::pair{0.1f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.5f}, {0.1f, 0.9f}, {0.9f, 0.9f}})
                    EXPECT_TRUE(nearColour(pixels.pixelAt(int(fx * width), int(fy * height)), corner.colour))
                        << std::hex << pixels.pixelAt(int(fx * width), int(fy * height)) << " at " << fx << ", " << fy;
            }
        }
    }
}

// Each appearance takes the bar texts from the string tables again; Cancel takes the
// navigation bar's background image off as the page leaves.
TEST_F(SPXImageCropViewControllerTest, AppearingRefreshesTheTextsAndCancelClearsTheBarsBackground) {
    open(photo(1000, 1000), 6, true);
    ASSERT_TRUE(page->doneLabel());
    page->doneLabel()->setText("stale");
    page->titleLabel()->setText("stale");
    page->viewWillAppear(false);
    EXPECT_EQ(page->doneLabel()->text(), SPXLocalizedString("Done"));
    EXPECT_EQ(page->titleLabel()->text(), SPXLocalizedString("crop_title"));
    UINavigationBarSPXAdditions::setImage(*navigation->navigationBar(), photo(10, 10));
    page->tapCancelButton();
    run(0.6);
    EXPECT_FALSE(UINavigationBarSPXAdditions::image(*navigation->navigationBar()));
}

// A library photo the library cannot find: the lookup gives up, and the screen-size photo shown
// meanwhile is what Design cuts and hands on as the full-resolution photo.
TEST_F(SPXImageCropViewControllerTest, AnUnknownLibraryPhotoCutsTheScreenSizePhoto) {
    platform::photos::AssetRecord record;
    record.localIdentifier = "no-such-photo/L0/001";
    record.storedWidth = 4000;
    record.storedHeight = 3000;
    page = Crop::create();
    page->setDelegate(recorder);
    page->setAsset(std::make_shared<platform::photos::Asset>(record));
    page->setFullScreenImage(photo(640, 480));
    navigation = std::make_shared<platform::ui::NavigationController>();
    navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
    window->setRootViewController(navigation);
    navigation->pushViewController_animated(page, false);
    run(0.5);
    EXPECT_FALSE(page->hasImageFromAsset());
    EXPECT_EQ(page->currentRatio(), 2);
    page->tapDesignButton();
    platform::dispatch::RunLoop::main().runUntil([&] {
        std::lock_guard lock(recorder->mutex);
        return recorder->sends.size() >= 2;
    }, snapora::testing::kHangLimit);
    std::lock_guard lock(recorder->mutex);
    ASSERT_EQ(recorder->sends, (std::vector<std::string>{"finish", "resolution"}));
    ASSERT_TRUE(recorder->resolution);
    EXPECT_EQ(recorder->resolution->size(), Size(640, 480));
}

// Opened from the beauty entry (start type 5) the page counts as beauty editing ("bty") until
// Cancel; from elsewhere it leaves the mode alone.
TEST_F(SPXImageCropViewControllerTest, TheBeautyEntryMarksBeautyEditingUntilCancel) {
    for (std::int64_t startType : {5, 3}) {
        SCOPED_TRACE(startType);
        TapsyTracker::updateEditMode(0);
        SPXSettings::setCameraStartType_isSync(startType, true);
        open(photo(1000, 1000));
        EXPECT_EQ(TapsyTracker::editMode(), startType == 5 ? 1 : 0);
        page->tapCancelButton();
        run(0.6);
        EXPECT_EQ(TapsyTracker::editMode(), 0);
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
    }
    SPXSettings::setCameraStartType_isSync(0, true);
}

}  // namespace
