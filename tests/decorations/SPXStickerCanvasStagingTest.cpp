// The sticker canvas's staging by item kind (over the real stamp and brush histories), loading a layer
// back, and the adjustment position a detail panel moves the selected layer to and back from.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "catalogue/SPXCamStampModels.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/StampHistoryTestSupport.h"
#include "foundation/SPXUtility.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayerAnimationEngine.h"

namespace A = SPXStickerLayerAttributes;
using platform::foundation::DeviceProfile;
using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Application;
using platform::ui::Layer;
using platform::ui::Transform3D;

namespace {

// Checks the canvas on its own, without a window or a panel: what each kind of item leaves staged,
// how a placed layer is read back into the pending change, and how the selected layer travels to
// the adjustment position and returns. The fixture puts in a manual clock and fresh shared
// histories before it makes the canvas, since these are process-wide. Tests choose a screen with
// useScreen() because start scales and offsets depend on it, add layers with place() and let
// animations finish with run(). The recorder logs the two adjustment callbacks in order.
constexpr float kPi = 3.14159265358979f;

// A height of 0 stands for "same as the width", so one argument gives a square.
std::shared_ptr<Image> square(int w, int h = 0) {
    return Image::imageWithCGImage(Bitmap::createFilled(w, h ? h : w, 0xff00ff00));
}

// Logs the ends of the two moves only, so the length of the list also shows when a move sent no
// callback.
struct AdjustRecorder : SPXStickerCanvasDelegate {
    std::vector<std::string> events;
    void stickerCanvas_didFinishGoToAdjustmentLayer(SPXStickerCanvas*, const LayerPtr&) override {
        events.push_back("goTo");
    }
    void stickerCanvas_didFinishComeBackAdjustmentLayer(SPXStickerCanvas*, const LayerPtr&) override {
        events.push_back("comeBack");
    }
};

class SPXStickerCanvasStagingTest : public ::testing::Test {
protected:
    // The clock is replaced first, so that whatever is created afterwards starts on the manual
    // time.
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        Application::sharedApplication().resetForTesting();
        // The shared disk cache starts in this test's home (an earlier test's may still be held).
        TQDiskCache::resetForTesting();
        stamps = stamphistorytest::freshSharedHistory();
        brushes = stamphistorytest::freshSharedBrushHistory();
        canvas = SPXStickerCanvas::create(Rect(0, 0, 320, 408));
        canvas->setDelegate(recorder);
    }
    // The canvas goes while the histories, cache and run loop it worked with are still there. The
    // rest is process-wide state that would otherwise leak into the next test.
    void TearDown() override {
        canvas.reset();
        SPXPostStampHistory::resetSharedHistoryForTesting();
        SPXPostBrushHistory::resetSharedHistoryForTesting();
        TQDiskCache::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        Application::sharedApplication().resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }
    // Starts from the current profile so that fields other than the screen's keep their values.
    // The utility is reset after the override, so nothing it kept from the previous screen is used
    // for the new one.
    static void useScreen(float width, float height, float scale) {
        DeviceProfile profile = DeviceProfile::current();
        profile.screenWidth = width;
        profile.screenHeight = height;
        profile.screenScale = scale;
        DeviceProfile::overrideForTesting(profile);
        SPXUtility::resetForTesting();
    }
    void run(double seconds) { platform::dispatch::RunLoop::main().runFor(seconds); }
    // With a start scale of 1 the layer's bounds equal the image's pixel size, which lets tests
    // state sizes directly. The new layer is on top, hence back(). This recorder does not set the
    // kind on creation, so it is set here.
    std::shared_ptr<Layer> place(Point at, int w, int h) {
        canvas->setOriginalStickerScale(1);
        canvas->createNewLayerWithImage_atPoint_animation(square(w, h), at, false);
        auto layer = canvas->stickerLayers().back();
        A::setString(*layer, A::kType, std::string(A::kTypeStamp));
        return layer;
    }
    // Begin calls not yet matched by an end; 0 means that touches get through again.
    int ignoring() const { return Application::sharedApplication().ignoringInteractionEventsCountForTesting(); }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<SPXPostStampHistory> stamps;
    std::shared_ptr<SPXPostBrushHistory> brushes;
    std::shared_ptr<AdjustRecorder> recorder = std::make_shared<AdjustRecorder>();
    std::shared_ptr<SPXStickerCanvas> canvas;
};

TEST_F(SPXStickerCanvasStagingTest, EachKindStagesItsImageNameScaleAndFlags) {
    useScreen(320, 568, 2);
    auto stamp = std::make_shared<SPXCamStampV2>();
    stamp->name = "heart";
    stamp->sectionId = 12;
    stamp->scale = 1.0f;
    stamp->isDetailControlEnabled = false;
    auto cache = TQDiskCache::sharedDiskCache();
    cache->addScope(std::string("TQURLImage/Stamp"));
    // The image is stored under the stamp's own URL and in a scope added beforehand, so staging
    // the stamp finds it in the cache.
    ASSERT_TRUE(cache->setImage_forRemoteURL_scope(square(40), stamp->originalURL(), std::string("TQURLImage/Stamp")));
    // A photo stamp stores its scale; an external stamp (handed over by another app) has none.
    const auto scaled = stamps->addPhotoStampImage_withScale(square(20), 0.8f).value_or(-1);
    // A failed store becomes -1 through value_or and stops the test here, before the id is used in
    // the table.
    ASSERT_GT(scaled, 0);
    stamps->addExternalStampImage_withSectionTitle_withBundleId(square(22), std::nullopt, "other.app");
    ASSERT_EQ(stamps->externalStampList(SPXPostStampHistory::kCommonSectionId).size(), 1u);
    const auto unscaled = stamps->externalStampList(SPXPostStampHistory::kCommonSectionId).front();
    // An id that neither of the two stamps added above received, for the row where the history has
    // no image.
    const auto missing = unscaled + 1000;
    const auto brush = stamphistorytest::addBrushStamp(*brushes, 30);
    ASSERT_GT(brush, 0);
    auto text = square(64);
    auto photo = square(300);

    // One row of the staging table: the call to make and the canvas state expected right after it.
    // The kinds are 0 for stamps and photos, 1 for brush stamps and 2 for text.
    struct Case {
        const char* what;
        std::function<void()> stage;
        float scale;
        std::optional<std::string> name;
        int kind;
        bool changed, detailDisabled, hasImage, keepsStamp;
    };
    // On this 2x screen an item without a scale of its own starts at 0.5 / 2 = 0.25. Ids are
    // staged as their decimal text, and a new photo, which has no id, is named by the address of
    // its image object. A history miss still sets name and scale but leaves no image.
    const Case cases[] = {
        {"catalogue stamp", [&] { canvas->updateWithStamp(stamp); }, 0.67f, stamp->originalURL()->absoluteString(), 0,
         false, true, true, true},
        {"text", [&] { canvas->updateWithTextStamp_textImage(31, text); }, 0.25f, "31", 2, true, true, true, false},
        {"brush stamp", [&] { canvas->updateWithBrushStamp(brush); }, 0.5f, std::to_string(brush), 1, false, false, true,
         false},
        {"history with a stored scale", [&] { canvas->updateWithPhotoStampInHistory(scaled); }, 0.8f,
         std::to_string(scaled), 0, false, false, true, false},
        {"history without a scale", [&] { canvas->updateWithPhotoStampInHistory(unscaled); }, 0.25f,
         std::to_string(unscaled), 0, false, false, true, false},
        {"history miss", [&] { canvas->updateWithPhotoStampInHistory(missing); }, 0.25f, std::to_string(missing), 0,
         false, false, false, false},
        {"new photo stamp", [&] { canvas->updateWithPhotoStamp_scale(photo, 0.4f); }, 0.4f,
         std::to_string(reinterpret_cast<std::uintptr_t>(photo.get())), 0, false, false, true, false},
    };
    // All rows run on one canvas with no reset between them, so the order matters. Each row also
    // shows that leftovers are overwritten: the text row must drop the catalogue stamp, the brush
    // row must clear the changed and detail-disabled flags, and the miss must clear the image of
    // the row before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.stage();
        EXPECT_FLOAT_EQ(canvas->originalStickerScale(), c.scale);
        EXPECT_EQ(canvas->stickerName(), c.name);
        EXPECT_EQ(canvas->currentLayerType(), c.kind);
        EXPECT_EQ(canvas->isChanged(), c.changed);
        EXPECT_EQ(canvas->isDetailControlDisabled(), c.detailDisabled);
        EXPECT_EQ(canvas->stickerImage() != nullptr, c.hasImage);
        EXPECT_EQ(canvas->mStamp() == stamp, c.keepsStamp);
    }
    // The brush stamp's image is its stored one.
    canvas->updateWithBrushStamp(brush);
    ASSERT_TRUE(canvas->stickerImage());
    // The widths 30 and 40 differ, so an image left over from another item would not pass.
    EXPECT_EQ(canvas->stickerImage()->size().width, 30);
    // The catalogue stamp's image is the cached full-size one.
    canvas->updateWithStamp(stamp);
    ASSERT_TRUE(canvas->stickerImage());
    EXPECT_EQ(canvas->stickerImage()->size().width, 40);
    // A stored scale wins on any screen; without one the screen decides.
    useScreen(375, 667, 3);
    canvas->updateWithPhotoStampInHistory(scaled);
    EXPECT_FLOAT_EQ(canvas->originalStickerScale(), 0.8f);
    canvas->updateWithPhotoStampInHistory(unscaled);
    // The same photo gave 0.25 on the 2x screen; at 3x it is 0.5 / 3, about 0.167.
    EXPECT_FLOAT_EQ(canvas->originalStickerScale(), 0.5f / 3);
}

TEST_F(SPXStickerCanvasStagingTest, LoadingALayerBackTurnsItUprightAndKeepsOtherKinds) {
    // Loading needs something staged; the end of this test shows that it does nothing otherwise.
    canvas->setStickerImage(square(10));
    auto item = place(Point(100, 100), 80, 40);
    // The stretch is applied first and the quarter turn after it, so the factor 2 belongs to the
    // item's own width even though that axis now runs vertically on screen.
    item->setTransform(Transform3D::makeScale(2, 1, 1).concat(Transform3D::makeRotation(kPi / 2, 0, 0, 1)));
    // The angle to undo is read from this attribute, not worked out from the transform, so a test
    // has to keep the two in step itself.
    A::setFloat(*item, A::kRotationAngle, kPi / 2);
    A::setFloat(*item, A::kHue, 30);
    item->setOpacity(0.6f);
    A::setString(*item, A::kType, std::string(A::kTypeText));
    canvas->resetLayerName(item);
    const auto& t = canvas->pendingChange().transform;
    // The scales are exchanged in ratio before the turn back by -pi/2, so the upright item keeps
    // its own stretch: twice as wide as high along the image's axes.
    EXPECT_NEAR(t.rotationZ(), 0, 1e-5);
    EXPECT_NEAR(t.scaleX(), 2, 1e-5);
    EXPECT_NEAR(t.scaleY(), 1, 1e-5);
    EXPECT_FLOAT_EQ(canvas->pendingChange().hue, 30);
    EXPECT_FLOAT_EQ(canvas->pendingChange().transparency, 0.6f);
    EXPECT_EQ(canvas->currentLayerType(), 2);
    EXPECT_TRUE(canvas->isChanged());

    // An angle of pi only turns back; an angle of 0 leaves the transform as it is.
    const Transform3D plain = Transform3D::makeScale(2, 1, 1).concat(Transform3D::makeRotation(0.3f, 0, 0, 1));
    // The total turn is 0.3 + pi. Taking back the stored pi leaves 0.3, the tilt that belongs to
    // the item itself.
    item->setTransform(plain.concat(Transform3D::makeRotation(kPi, 0, 0, 1)));
    A::setFloat(*item, A::kRotationAngle, kPi);
    canvas->resetLayerName(item);
    EXPECT_NEAR(canvas->pendingChange().transform.scaleX(), 2, 1e-5);
    EXPECT_NEAR(canvas->pendingChange().transform.rotationZ(), 0.3f, 1e-5);
    item->setTransform(plain);
    A::setFloat(*item, A::kRotationAngle, 0);
    canvas->resetLayerName(item);
    // Compared exactly, without a tolerance: with a stored angle of 0 the transform has to come
    // through untouched.
    EXPECT_TRUE(canvas->pendingChange().transform == plain);

    // A collage photo keeps the kind staged before; nothing staged means nothing loads.
    A::setString(*item, A::kType, std::string(A::kTypeCollage));
    // The text load above left the kind at 2, so 0 is put in first to show that a collage load
    // writes no kind of its own.
    canvas->setCurrentLayerType(0);
    canvas->resetLayerName(item);
    EXPECT_EQ(canvas->currentLayerType(), 0);
    canvas->setStickerImage(nullptr);
    // Earlier loads set this flag. It is cleared so that a load going ahead without a staged image
    // would show.
    canvas->setIsChanged(false);
    canvas->resetLayerName(item);
    EXPECT_FALSE(canvas->isChanged());
}

TEST_F(SPXStickerCanvasStagingTest, StampOffsetFollowsTheScreenHeight) {
    const struct {
        // Only the 568-point height gives 74; the shorter and the taller screen both give 80, so
        // the offset does not simply grow with the height.
        float width, height, expected;
    } cases[] = {{320, 568, 74}, {320, 480, 80}, {375, 667, 80}};
    for (const auto& c : cases) {
        useScreen(c.width, c.height, 2);
        EXPECT_FLOAT_EQ(SPXStickerCanvas::stampOffsetY(), c.expected) << c.height;
    }
}

// Asks for the target transform without moving the layer, for a wide item, a very wide one and a
// small one.
TEST_F(SPXStickerCanvasStagingTest, AdjustmentTransformShrinksToTheBounds) {
    useScreen(320, 568, 2);
    const struct {
        int halfWidth, halfHeight;
        float expected;
    } cases[] = {{200, 100, 0.74f}, {400, 100, 0.74f * 150 / 296}, {60, 50, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.halfWidth);
        auto item = place(Point(160, 200), 2 * c.halfWidth, 2 * c.halfHeight);
        // A turn that must not survive: the result is checked to be upright whatever angle the
        // layer has.
        item->setTransform(Transform3D::makeRotation(0.5f, 0, 0, 1));
        canvas->selectLayer(item);
        const Transform3D t = canvas->calcAdjustmentLayer(item);
        EXPECT_NEAR(t.scaleX(), c.expected, 1e-4);
        EXPECT_NEAR(t.scaleY(), c.expected, 1e-4);
        EXPECT_NEAR(t.rotationZ(), 0, 1e-6);  // upright
    }
    EXPECT_TRUE(canvas->calcAdjustmentLayer(nullptr) == Transform3D::identity());
}

TEST_F(SPXStickerCanvasStagingTest, AdjustmentMoveRaisesTheLayerAndComesBackBetweenItsNeighbours) {
    useScreen(320, 568, 2);
    // The height the panel takes from the bottom of the canvas; it decides where the lifted layer
    // is centred.
    canvas->setAdjustmentDetailMarginHeight(140);
    auto low = place(Point(100, 100), 60, 60);
    auto middle = place(Point(120, 100), 60, 60);
    auto high = place(Point(140, 100), 60, 60);
    // The bottom layer is chosen so that both the raise and the return change the order.
    canvas->selectLayer(low);
    const Point home = low->position();

    // The test plays the caller, which blocks touches before the move and hands over the release
    // through the second argument.
    Application::sharedApplication().beginIgnoringInteractionEvents();
    canvas->goToAdjustmentLayer_isRequireReleaseIgnoringEvent(true, true);
    // The order changes as the move starts, not when its animation ends.
    EXPECT_EQ(canvas->stickerLayers().back(), low);
    EXPECT_TRUE(canvas->handlerImageView()->isHidden());
    // x is 320 / 2 = 160 and y is (408 - 140) / 2 = 134. The position already has its final value
    // although the animation has not run.
    EXPECT_EQ(low->position(), Point(160, 134));  // middle of the area above the panel
    EXPECT_EQ(ignoring(), 1);                     // still blocked during the move
    // Long enough for the move to end, which is when the callback arrives and the ignoring is
    // released.
    run(0.4);
    EXPECT_EQ(recorder->events, std::vector<std::string>{"goTo"});
    EXPECT_EQ(ignoring(), 0);

    Application::sharedApplication().beginIgnoringInteractionEvents();
    canvas->comeBackAdjustmentLayer_selectAfterFinished_isRequireReleaseIgnoringEvent(true, true, true);
    EXPECT_EQ(ignoring(), 1);
    run(0.4);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"goTo", "comeBack"}));
    EXPECT_EQ(ignoring(), 0);
    EXPECT_EQ(low->position(), home);
    // The layer is back below both neighbours, not left on top, and the placeholder for its old
    // place in the order is gone.
    EXPECT_EQ(canvas->stickerLayers(), (SPXStickerCanvas::Layers{low, middle, high}));
    EXPECT_EQ(canvas->layerZpositionTempHolder(), nullptr);
    EXPECT_FALSE(canvas->handlerImageView()->isHidden());

    // Top-most already: nothing moves in the order; unanimated moves send no callback and
    // release at once; the come-back with select shows only the rotate handle.
    canvas->selectLayer(high);
    canvas->goToAdjustmentLayer_isRequireReleaseIgnoringEvent(false, false);
    EXPECT_EQ(canvas->stickerLayers(), (SPXStickerCanvas::Layers{low, middle, high}));
    // The value a flip leaves behind. A come-back that kept it would draw this layer above the
    // others whatever the order of the list.
    high->setZPosition(1818);  // lifted by a flip in the detail panel
    Application::sharedApplication().beginIgnoringInteractionEvents();
    canvas->comeBackAdjustmentLayer_selectAfterFinished_isRequireReleaseIgnoringEvent(false, true, true);
    // Checked without run(): an unanimated return has to release within the call, since there is
    // no animation end to do it.
    EXPECT_EQ(ignoring(), 0);
    EXPECT_EQ(high->zPosition(), 0);  // back among the others, as after the animated return
    EXPECT_FALSE(canvas->handlerImageView()->isHidden());
    EXPECT_TRUE(canvas->widthResizingView()->isHidden());
    // Still the two events of the animated round trip.
    EXPECT_EQ(recorder->events.size(), 2u);

    // Without a selected layer a move only ends the ignoring it was asked to end.
    canvas->deselectLayer();
    Application::sharedApplication().beginIgnoringInteractionEvents();
    // Animation is asked for, but with nothing to move no end would ever come. The release must
    // happen at once, or touches would stay blocked.
    canvas->goToAdjustmentLayer_isRequireReleaseIgnoringEvent(true, true);
    EXPECT_EQ(ignoring(), 0);
}

}  // namespace
