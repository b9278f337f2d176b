// The editor's filter tool over the built-in catalogue and the real still-photo helper, on the
// virtual clock: the strip's thumbnail sizes, a pattern look chosen again, the opacity bar kept once
// on release, a late long-press preview, an overlay drag that renders without its effects and
// restores them, the manual menu's truncated values, and a render that gives no image.
#include "filters/SPXStaticFilterController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "decorations/SPXStickerCanvas.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXImageFilterEffect.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterManualRecord.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXImageFilterHelper.h"
#include "filters/SPXStaticFXMenuView.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXStateManager.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXPinSlider.h"
#include "support/Waits.h"

using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::EventInjector;
using ImagePtr = std::shared_ptr<Image>;

namespace spx_static_filter_controller_test {

// The editor as the filter tool reaches it: each call is written into `calls`.
class Editor : public SPXImageEditViewDelegate {
public:
    // Most recorded calls share this one list, so a test can check their order as well as their
    // number, for example "next off" first and "next on" last. Edit modes go to their own list,
    // and the overrides with empty bodies leave no trace.
    std::vector<std::string> calls;
    std::vector<ImagePtr> shown;
    std::vector<std::int32_t> modes;
    // Set by the fixture to the context's own stage view; while it is null, images are only
    // recorded.
    std::shared_ptr<platform::ui::ImageView> stage;
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
    void changeStagePhotoView(const ImagePtr& image) override {
        calls.push_back("changeStagePhotoView");
        shown.push_back(image);
        // Passing the image on makes the stage behave as in the editor, so tests can compare the
        // picture on it before and after a render or a preview.
        if (stage) stage->setImage(image);
    }
    void enableNextButton(bool enable) override { calls.push_back(enable ? "next on" : "next off"); }
    void checkSaveImageChanged() override { calls.push_back("checkSaveImageChanged"); }
    void setEditMode(std::int32_t mode) override { modes.push_back(mode); }
    void showCoverImageView(bool show) override { calls.push_back(show ? "covers on" : "covers off"); }
    void showNetworkErrorView() override {}
    void resetZoomScale_animated(bool, bool) override {}
    void bringCanvasViewToFront() override {}
    void bringEditMenuViewToFront() override {}
    void showDiskAlerView() override {}
    void checkStickerAtPoint(Point) override {}
    void handleEditMenuChanged() override {}
    void staticControllerdidSelectBeautyMenu(SPXStaticController*) override {}
    Size calculateEditImageSize() override { return {}; }
    std::int32_t getCurrentImageMode() override { return 0; }
    ImagePtr getDisplayImage(bool) override { return nullptr; }
    void displayCommonIcon(bool) override {}
    _SPXImageEditInfo getImageEditInfo() override { return {}; }
    void changeAlphaOfBackButton(float) override {}
    void showFilterSettingView() override { calls.push_back("showFilterSettingView"); }
    void hideFilterSettingView() override {}
    void handleRotateButton() override {}
    void handleFlipButton() override {}
    void handleResetButton() override {}
    void updateImageMode() override {}
    void updateStageWithIsReset(bool) override {}
    void updateStageViewScale(float) override {}
};

// w x h points of one grey at the given scale (pixels = points x scale).
ImagePtr photo(int w, int h, float scale = 1, std::uint8_t grey = 128) {
    // At least one pixel a side, whatever the scale. 4000 x 3000 points at 0.01 need only 40 x 30
    // pixels, and 1000 x 750 at scale 2 give 2000 x 1500.
    const int pw = std::max(1, static_cast<int>(w * scale)), ph = std::max(1, static_cast<int>(h * scale));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pw) * ph * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        // The first and third channels drift with the pixel index, so the picture is not flat and
        // filters have something to work on. With grey 128 they run from 128 up to 177 and from
        // 128 down to 89; a grey above 206 or below 39 would wrap around.
        bytes[i] = static_cast<std::uint8_t>(grey + (i / 4) % 50);
        bytes[i + 1] = grey;
        bytes[i + 2] = static_cast<std::uint8_t>(grey - (i / 4) % 40);
        bytes[i + 3] = 255;
    }
    return Image::imageWithCGImage(Bitmap::create(pw, ph, Bitmap::Format::ARGB32, std::move(bytes)), scale,
                                   platform::graphics::ImageOrientation::Up);
}

class SPXStaticFilterControllerTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // The shared managers are reset before any object of the fixture is built, so none of them
        // starts from an earlier test's state.
        SPXSkinManager::resetForTesting();
        SPXCameraStatusManager::resetForTesting();
        SPXStateManager::resetForTesting();
        SPXUtility::resetForTesting();
        // Two empty functions stand in for the progress display, so renders put nothing on the
        // screen.
        SPXImageFilterHelper::setProgressPresenterForTesting([] {}, [] {});
        owner = std::make_shared<platform::ui::ViewController>();
        window->addSubview(owner->view());
        owner->view()->setFrame(window->bounds());
        context = std::make_shared<SPXImageEditContext>();
        context->setViewController(owner);
        context->setEditViewDelegate(editor);
        // The stage is 408 high and the menu view below it 160, together the 568 points of the
        // editor view; the long-press test depends on this split.
        context->stagePhotoView = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 320, 408));
        owner->view()->addSubview(context->stagePhotoView);
        editor->stage = context->stagePhotoView;
        overlay = SPXOutFocusView::create(Rect(0, 0, 320, 408), Size{320, 240}, 1);
        owner->view()->addSubview(overlay);
        overlay->setGestureView(owner->view());
        // A hidden overlay takes no touches, so it stays out of the way of the strip, slider and
        // long-press tests. The drag test shows it itself.
        overlay->setHidden(true);
        context->outFocusView = overlay;
        // The helper's catalogue and the tool get the same manager, so an index means the same
        // look to both.
        manager = std::make_shared<SPXFilterManager>();
        helper = std::make_shared<SPXImageFilterHelper>(SPXImageFilterHelper::catalogueWithFilterManager(manager, nullptr));
        helper->initialSettings();
        // The context is filled before the tool is created and set up, because the tool works on
        // the stage, overlay and editor it finds there.
        tool = SPXStaticFilterController::create(context, nullptr);
        tool->setFilterHelper(helper);
        tool->setFilterManager(manager);
        menuView = std::make_shared<platform::ui::View>(Rect(0, 408, 320, 160));
        owner->view()->addSubview(menuView);
        tool->setupView(menuView);
        // One image object goes to the stage, the tool and the strip. Later checks against crop
        // compare pointers, so they ask for this very unfiltered photo and not just a similar one.
        crop = photo(32, 24);
        context->stagePhotoView->setImage(crop);
        tool->setCropImage(crop);
        tool->reloadFilterTableViewWithCropImage(crop);
        tool->filterStrip()->setHidden(false);
    }
    // The tool goes before the helper it renders with, and the context is cleared after both. The
    // presenter and the shared managers outlive the fixture, so they are put back for the next
    // test.
    void TearDown() override {
        tool.reset();
        helper.reset();
        context->clear();
        SPXImageFilterHelper::setProgressPresenterForTesting(nullptr, nullptr);
        SPXCameraStatusManager::resetForTesting();
        UITest::TearDown();
        SPXUtility::resetForTesting();
    }

    // Lets the helper's queue finish and its completions (and the thumbnails they start) land.
    void settle() {
        // Three rounds, because the completion of one render can start further work, such as
        // thumbnails. Each round empties the helper's queue, moves the virtual clock on, then
        // spins the main run loop for its whole 0.05 s, since the condition never becomes true. A
        // failed ASSERT here returns from settle only, and the calling test goes on.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(helper->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
            run(0.05);
            platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.05);
        }
    }
    // Tests name looks by filter id, while the strip, the tool and the thumbnails work with
    // positions in the manager's list, so ids are translated here first.
    std::int64_t indexOfFilterId(int filterId) const { return manager->filterIndexForFilterID(filterId); }
    // Selects without animation and then settles, so the look's render has landed on the stage
    // when this returns.
    void choose(std::int64_t index) {
        tool->filterStrip()->selectFilterForIndex_animated(index, false);
        settle();
    }

    std::shared_ptr<Editor> editor = std::make_shared<Editor>();
    std::shared_ptr<platform::ui::ViewController> owner;
    std::shared_ptr<SPXImageEditContext> context;
    std::shared_ptr<SPXOutFocusView> overlay;
    std::shared_ptr<SPXFilterManager> manager;
    std::shared_ptr<SPXImageFilterHelper> helper;
    std::shared_ptr<SPXStaticFilterController> tool;
    std::shared_ptr<platform::ui::View> menuView;
    ImagePtr crop;
};

}  // namespace spx_static_filter_controller_test
using namespace spx_static_filter_controller_test;

TEST_F(SPXStaticFilterControllerTest, ThumbnailSizesFollowTheStageImage) {
    // The expected short side is 65 times short over long plus 1.25: 65 x 3 / 4 + 1.25 = 50, and
    // 65 / 3 + 1.25 = 22.9167. The square stays at 65. A picture narrower than 50 is centred by
    // its side padding, (50 - 22.9167) / 2 = 13.5417; otherwise the padding is 1.5.
    struct Case {
        const char* name;
        int w, h;
        float ratio, width, height, paddingY, paddingX;
    } cases[] = {
        {"4000 x 3000", 4000, 3000, 4.0f / 3, 65, 50, 25, 1.5f},
        {"1000 x 3000", 1000, 3000, 1.0f / 3, 22.9167f, 65, 18, 13.5417f},
        {"3000 x 4000, padding never under 1.5", 3000, 4000, 3.0f / 4, 50, 65, 18, 1.5f},
        {"square", 500, 500, 1, 65, 65, 18, 1.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A small bitmap at a small scale stands for the large photo in points.
        context->stagePhotoView->setImage(photo(c.w, c.h, 0.01f));
        tool->updateThumbnailSizeWithImageRatio(c.ratio);
        const auto& strip = *tool->filterStrip();
        EXPECT_NEAR(strip.imageWidth, c.width, 1e-3);
        EXPECT_NEAR(strip.imageHeight, c.height, 1e-3);
        EXPECT_NEAR(strip.imagePaddingY, c.paddingY, 1e-3);
        EXPECT_NEAR(strip.imagePaddingX, c.paddingX, 1e-3);
    }
}

TEST_F(SPXStaticFilterControllerTest, ChoosingAPatternLookAgainRedrawsItAndCountsAsAChange) {
    const std::int64_t beam = indexOfFilterId(46);
    // Position 0 is selected from the start, so the look must lie elsewhere for the selection
    // checks to mean something.
    ASSERT_GT(beam, 0);
    auto model = manager->filterModelAtIndex(beam);
    ASSERT_TRUE(model->isPatternFilter());
    auto strip = tool->filterStrip();
    // Calls the strip's picker callback directly, without the picker having moved, so the tool's
    // index has to stay at 0. The real selection follows below.
    strip->imageScrollPickerView_didSelectAtIndex(*strip, beam);
    settle();
    EXPECT_EQ(tool->filterTableSelectedIndex(), 0) << "a tap moves the strip's selection through its own picker";
    strip->selectFilterForIndex_animated(beam, false);
    settle();
    ASSERT_EQ(tool->filterTableSelectedIndex(), beam);
    EXPECT_FALSE(tool->opacityMenu()->isHidden());
    EXPECT_EQ(editor->calls.back(), "next on");
    SPXImageEditChangeManager snapshot;
    tool->saveChangeManagerStatus(snapshot);
    // Checked straight after saving, so that the change found later can only come from choosing
    // the look again.
    EXPECT_FALSE(tool->isImageChanged(snapshot));
    // The stored thumbnail is dropped, so one found after the second choice must have been drawn
    // anew.
    helper->setThumbnailForFilterIndex(nullptr, static_cast<int>(beam));

    const int before = model->patternId();
    const int renders = editor->count("changeStagePhotoView");
    strip->imageScrollPickerView_didSelectAtIndex(*strip, beam);
    settle();
    EXPECT_NE(model->patternId(), before);
    // Exactly one more image reaches the stage: the look is redrawn, but not twice.
    EXPECT_EQ(editor->count("changeStagePhotoView"), renders + 1);
    EXPECT_TRUE(helper->thumbnailImageAtFilterIndex(static_cast<int>(beam))) << "the thumbnail shows the new pattern";
    // Only the pattern differs from the snapshot, and that is a change.
    EXPECT_EQ(snapshot.filterIndex, static_cast<std::uint32_t>(beam));
    EXPECT_TRUE(tool->isImageChanged(snapshot));

    // A look without patterns chosen again does nothing.
    const std::int64_t plain = indexOfFilterId(1);
    choose(plain);
    // The count covers every recorded editor call, so even a lone "next off" without a render
    // would be noticed.
    const std::size_t calls = editor->calls.size();
    strip->imageScrollPickerView_didSelectAtIndex(*strip, plain);
    settle();
    EXPECT_EQ(editor->calls.size(), calls);
}

TEST_F(SPXStaticFilterControllerTest, OpacityAppliesOnEveryMoveAndIsStoredOnceOnRelease) {
    const std::int64_t index = indexOfFilterId(12);
    choose(index);
    // Taken before the drag, as the reference for showing that moving the slider writes nothing to
    // the settings.
    const auto storedBefore = SPXSettings::getFilterOpacityDictionary(false);
    auto bar = tool->opacityMenu();
    ASSERT_FALSE(bar->isHidden());
    auto slider = bar->opacitySlider();
    // Touches are injected in window coordinates, so the track has to be converted out of the
    // slider's own.
    const Rect track = slider->convertRect_toView(slider->bounds(), nullptr);
    // The slider runs from 0 to 100, so the finger lands at value / 100 of the track's width: at
    // the right end for 100, in the middle for 50.
    const Point thumb(track.minX() + track.width() * slider->value() / 100, track.midY());
    const int renders = editor->count("changeStagePhotoView");
    auto touch = EventInjector::touchDown({thumb}, window);
    run(0.05);
    // Three moves take the finger 30, 60 and 90 points left of the start. Settling after each one
    // lets its render reach the stage while the finger is still down.
    for (int step = 1; step <= 3; ++step) {
        EventInjector::touchMove(touch, {Point(thumb.x - step * 30, thumb.y)});
        run(0.05);
        settle();
    }
    const int op = slider->adjustValue();
    // Guards the checks below: a value still at 100 after a drag to the left would mean that the
    // slider never took the touch.
    ASSERT_LT(op, 100);
    auto record = tool->filterDetailMenuView()->manualRecord();
    EXPECT_EQ(record->opacityForFilterID(12), op) << "the record follows the finger at once";
    EXPECT_EQ(SPXSettings::getFilterOpacityDictionary(false), storedBefore) << "nothing is stored while moving";
    // Only a lower bound, because the test does not fix how many of the three moves get a render
    // of their own.
    EXPECT_GE(editor->count("changeStagePhotoView"), renders + 1);
    EventInjector::touchUp(touch);
    settle();
    auto stored = SPXSettings::getFilterOpacityDictionary(false);
    ASSERT_TRUE(stored);
    // The settings are keyed by the filter id as text, not by the position in the strip.
    ASSERT_TRUE(stored->count("12"));
    EXPECT_EQ(stored->at("12").integerValue(), op);
    // The slider shows the kept opacity when the look is chosen again later.
    choose(0);
    choose(index);
    EXPECT_EQ(bar->opacitySlider()->adjustValue(), op);
}

TEST_F(SPXStaticFilterControllerTest, LongPressPreviewIsUndoneEvenWhenItsRenderArrivesLate) {
    choose(indexOfFilterId(12));
    auto shownBefore = context->stagePhotoView->image();
    ASSERT_TRUE(shownBefore);
    // The filtered photo must differ from the plain one, or the comparisons below could not tell a
    // restored photo from a compare view left on.
    ASSERT_NE(shownBefore, crop);
    // Another look's preview: released before its render is back on the main queue.
    tool->handleFilterThumbLongPress(indexOfFilterId(30));
    EXPECT_TRUE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());
    tool->handleFilterThumbLongPressEnd();
    ASSERT_TRUE(helper->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
    // Lets the late completion run. It must drop its image, because the press it was made for is
    // over.
    settle();
    EXPECT_EQ(context->stagePhotoView->image(), shownBefore);
    EXPECT_FALSE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());
    // An end without a begin releases nobody's ignore.
    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    tool->handleFilterThumbLongPressEnd();
    EXPECT_TRUE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());
    // Balances the test's own begin; the touches injected below need interaction back.
    platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();

    // Pressing the photo on the filter segment compares with the unfiltered photo until release;
    // a press in the bottom 160 points does nothing.
    tool->handleEditMenuChanged();
    // y 540 lies in the bottom band, since 568 - 160 = 408, so even a press of 0.6 s leaves the
    // photo alone.
    EventInjector::longPress(Point(160, 540), 0.6, window);
    run(0.1);
    EXPECT_EQ(context->stagePhotoView->image(), shownBefore);
    // The finger stays down while the clock runs, because the plain photo shows only during the
    // press; lifting it brings the filtered image back.
    auto finger = EventInjector::touchDown({Point(160, 200)}, window);
    run(0.5);
    EXPECT_EQ(context->stagePhotoView->image(), crop);
    EventInjector::touchUp(finger);
    run(0.1);
    EXPECT_EQ(context->stagePhotoView->image(), shownBefore);
    EXPECT_FALSE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());
    // The band's edge: the editor view is 568 high, so a touch is taken up to y 408 and refused below it.
    auto press = tool->longPressGesture();
    ASSERT_TRUE(press);
    // Asks the tool directly with hand-made touches, which tests the limit to half a point without
    // waiting for a press. The limit itself, 408, still counts as inside.
    for (const auto& [y, taken] : {std::pair<float, bool>{200, true}, {408, true}, {408.5f, false}, {540, false}}) {
        auto touch = std::make_shared<platform::ui::Touch>(window, Point(160, y), 0.0);
        EXPECT_EQ(tool->gestureRecognizer_shouldReceiveTouch(*press, *touch), taken) << y;
    }
    // Leaving the segment takes the press recogniser away, so it cannot act while another tool is
    // in use.
    tool->handleEditMenuPreprocessing();
    EXPECT_FALSE(tool->longPressGesture());
}

TEST_F(SPXStaticFilterControllerTest, OverlayDragRendersWithoutEffectsAndRestoresThem) {
    tool->handleEditMenuChanged(SPXEditMenuSegmentOutFocus);
    auto menu = std::dynamic_pointer_cast<SPXStaticFXMenuView>(tool->fxMenuView());
    ASSERT_TRUE(menu);
    // Goes through the menu's own handler, so the type reaches the helper's effects by way of the
    // menu's report to the tool.
    menu->handleOutFocusCircleButton();
    settle();
    EXPECT_EQ(helper->filterEffects()->outFocusingType, 0);
    EXPECT_FALSE(tool->vignetteOutFocusDetailButton()->isHidden());
    // The menu's setter sends no report, so the same value is written into the effects by hand to
    // keep the two in step.
    menu->setVignettingType(3);
    helper->filterEffects()->vignettingType = 3;
    // The overlay needs its type, its visibility and its gestures switched on before it can take
    // the drag.
    overlay->changeOutFocusingType(0);
    overlay->setHidden(false);
    overlay->setGesturesEnabled(true);
    const Rect area = overlay->imageAreaRect();
    const Point from(area.midX(), area.midY());

    // What each render was asked for: the effects copied at the request.
    editor->calls.clear();
    auto touch = EventInjector::touchDown({from}, window);
    run(0.05);
    // Moves the finger 32 points right and 16 down in small steps, with only 0.02 s between them,
    // as a real drag would.
    for (int step = 1; step <= 4; ++step) {
        EventInjector::touchMove(touch, {Point(from.x + step * 8, from.y + step * 4)});
        run(0.02);
    }
    // The finger is still down here, so the checks below see the state in the middle of the drag:
    // both effects off and the vignette's type kept aside in the tool.
    settle();
    EXPECT_EQ(helper->filterEffects()->outFocusingType, -1);
    EXPECT_EQ(helper->filterEffects()->vignettingType, -1);
    EXPECT_EQ(editor->count("covers off"), 1);
    EXPECT_GE(editor->count("changeStagePhotoView"), 1) << "the photo without blur or vignette shows while dragging";
    EXPECT_EQ(tool->prevVignettingType(), 3);
    // A pinch that begins during the drag keeps the saved vignette.
    platform::ui::PinchGestureRecognizer pinch;
    // The effects already hold -1 at this point. Saving the vignette again on a second begin would
    // replace the kept 3 with -1 and lose it for good.
    tool->outFocusView_didBeginGesture(*overlay, pinch);
    EXPECT_EQ(tool->prevVignettingType(), 3);
    EventInjector::touchUp(touch);
    run(0.05);
    settle();
    EXPECT_EQ(helper->filterEffects()->outFocusingType, 0);
    EXPECT_EQ(helper->filterEffects()->vignettingType, 3);
    // Back to -1 once the vignette is restored, which marks that nothing is kept any longer.
    EXPECT_EQ(tool->prevVignettingType(), -1);
    EXPECT_EQ(editor->count("covers on"), 1);
    // The circle moved with the finger and the effects took its geometry.
    EXPECT_GT(helper->filterEffects()->outFocusingCenter.x, 0.5f);
    // The pinch ends after the drag has already restored everything. The kept type is -1 by now,
    // so restoring a second time would wipe the vignette.
    tool->outFocusView_didEndGesture(*overlay, pinch);
    settle();
    EXPECT_EQ(helper->filterEffects()->vignettingType, 3);
    EXPECT_TRUE(tool->isFilterEdited());

    // Turning the circle off with the vignette on keeps the panel's Detail button.
    menu->handleOutFocusCircleButton();
    settle();
    EXPECT_EQ(helper->filterEffects()->outFocusingType, -1);
    EXPECT_FALSE(tool->vignetteOutFocusDetailButton()->isHidden());

    // Without an out-focus type no geometry is taken, but the photo's size in pixels is.
    const auto center = helper->filterEffects()->outFocusingCenter;
    // 1000 x 750 points at scale 2, so the helper must be given 2000 x 1500. The centre is
    // compared with the one from the drag, which has to survive while the type is -1.
    tool->setCropImage(photo(1000, 750, 2));
    tool->updateOutFocusValues();
    EXPECT_EQ(helper->originalImageSize(), Size(2000, 1500));
    EXPECT_EQ(helper->filterEffects()->outFocusingCenter, center);
}

TEST_F(SPXStaticFilterControllerTest, ManualValuesAreKeptWholeAndShownTruncated) {
    const std::int64_t index = indexOfFilterId(12);
    choose(index);
    auto menu = tool->filterDetailMenuView();
    tool->showManualMenu_animated(true, false);
    ASSERT_FALSE(menu->isHidden());
    EXPECT_EQ(menu->selectedFilterId(), 12);
    // A value with a fraction, so that the kept number (35.6) and the one shown again later (35)
    // can be told apart.
    menu->brightnessSlider()->setValue(35.6f);
    menu->changeBCS();
    EXPECT_FALSE(menu->isResetButtonEnabled()) << "a render is pending";
    // Counted before the ignored reset, so the growth checked after settling belongs to the
    // pending render.
    const auto calls = editor->calls.size();
    menu->tapManualResetButton();
    EXPECT_FLOAT_EQ(menu->brightnessSlider()->value(), 35.6f) << "reset is ignored while rendering";
    settle();
    EXPECT_GT(editor->calls.size(), calls);
    EXPECT_TRUE(menu->isResetButtonEnabled()) << "the render is shown";
    EXPECT_FLOAT_EQ(menu->manualRecord()->brightnessDic().at(12), 35.6f);
    tool->showManualMenu_animated(false, false);

    // Another look opens with its own untouched values; look 12 comes back with 35.
    choose(indexOfFilterId(1));
    EXPECT_FLOAT_EQ(menu->brightnessSlider()->value(), 0);
    EXPECT_FALSE(menu->isBcsChanged());
    choose(index);
    EXPECT_FLOAT_EQ(menu->brightnessSlider()->value(), 35);
    EXPECT_FLOAT_EQ(menu->manualRecord()->brightnessDic().at(12), 35.6f);
    // The change tracking sees a contrast-only difference.
    SPXImageEditChangeManager snapshot;
    tool->saveChangeManagerStatus(snapshot);
    // No changeBCS follows and nothing is rendered, so the comparison has to notice the moved
    // slider by itself.
    menu->contrastSlider()->setValue(-4);
    EXPECT_TRUE(tool->isImageChanged(snapshot));
}

// The largest difference of one channel between two pictures of the same size (256 when the sizes
// differ or one is missing).
namespace spx_static_filter_controller_test {
// 256 lies above the largest possible channel difference of 255, so a missing or resized picture
// can never pass for an equal one.
int largestDifference(const ImagePtr& a, const ImagePtr& b) {
    const auto x = a ? a->CGImage() : nullptr, y = b ? b->CGImage() : nullptr;
    if (!x || !y || x->width() != y->width() || x->height() != y->height()) return 256;
    int largest = 0;
    // Takes each pixel word apart a byte at a time, alpha included. For example, 0xFF102030
    // against 0xFF122030 differs by 2 in one byte and by 0 in the others, so it contributes 2.
    for (int row = 0; row < x->height(); ++row)
        for (int column = 0; column < x->width(); ++column)
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(largest, std::abs(static_cast<int>((x->pixelAt(column, row) >> shift) & 0xff) -
                                                     static_cast<int>((y->pixelAt(column, row) >> shift) & 0xff)));
    return largest;
}
}  // namespace spx_static_filter_controller_test

// Reset keeps 0, 0, 0 for the look: the photo shows the look alone again at once, and so does the
// look chosen again after another.
TEST_F(SPXStaticFilterControllerTest, ManualResetKeepsZerosThatTheLookComesBackWith) {
    const std::int64_t index = indexOfFilterId(12);
    choose(index);
    // Kept as the reference before any adjustment; both later comparisons measure against this
    // picture.
    const ImagePtr lookAlone = context->stagePhotoView->image();
    auto menu = tool->filterDetailMenuView();
    tool->showManualMenu_animated(true, false);
    menu->brightnessSlider()->setValue(30);
    menu->contrastSlider()->setValue(-20);
    menu->saturationSlider()->setValue(15);
    // The three sliders are set first and applied with a single call, which renders them together.
    menu->changeBCS();
    settle();
    menu->endUpdateBCS();
    // Proves that the adjustment is visible. Without this, the comparison after the reset would
    // also pass if the sliders had no effect at all.
    ASSERT_GT(largestDifference(context->stagePhotoView->image(), lookAlone), 8) << "the adjustment does not show";

    menu->tapManualResetButton();
    settle();
    const auto record = menu->manualRecord();
    // at() needs an entry for look 12, so these lines check that zeros are stored and not that the
    // entry was removed.
    EXPECT_EQ(record->brightnessDic().at(12), 0);
    EXPECT_EQ(record->contrastDic().at(12), 0);
    EXPECT_EQ(record->saturationDic().at(12), 0);
    EXPECT_FALSE(menu->isBcsChanged());
    // Allows one step per channel, as the photo is rendered again and not taken from the earlier
    // image.
    EXPECT_LE(largestDifference(context->stagePhotoView->image(), lookAlone), 1);
    tool->showManualMenu_animated(false, false);

    // Going to another look and back loads the values from the record again, so zeros that lived
    // only in the sliders would be found out.
    choose(indexOfFilterId(1));
    choose(index);
    EXPECT_EQ(menu->brightnessSlider()->value(), 0);
    EXPECT_EQ(menu->contrastSlider()->value(), 0);
    EXPECT_EQ(menu->saturationSlider()->value(), 0);
    EXPECT_LE(largestDifference(context->stagePhotoView->image(), lookAlone), 1);
}

TEST_F(SPXStaticFilterControllerTest, ARenderWithoutImageKeepsThePhotoAndGivesNextBack) {
    std::vector<std::string> lines;
    // The sink writes into a local list, so it has to be removed again before the test ends.
    platform::foundation::setLogSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
    // Both sources are taken away, the tool's crop and the helper's own original, so the render
    // has nothing to draw from.
    tool->setCropImage(nullptr);
    helper->clearOriginalHelper();
    choose(indexOfFilterId(12));
    platform::foundation::setLogSinkForTesting(nullptr);
    // An image of null would also have been recorded, so a count of 0 means that the stage was not
    // touched at all.
    EXPECT_EQ(editor->count("changeStagePhotoView"), 0);
    EXPECT_EQ(context->stagePhotoView->image(), crop);
    ASSERT_GE(editor->calls.size(), 2u);
    // The Next button is off while a render runs. It has to come back even when the render fails,
    // or the user could not leave the tool with a result.
    EXPECT_EQ(editor->calls.front(), "next off");
    EXPECT_EQ(editor->calls.back(), "next on");
    int noImage = 0;
    for (const auto& line : lines) noImage += line.find("gave no image") != std::string::npos;
    // Exactly one message: the failure is reported, and not once more for a repeated attempt.
    EXPECT_EQ(noImage, 1);
}

TEST_F(SPXStaticFilterControllerTest, SegmentChangesKeepTheManualMenuAndTheEditModes) {
    choose(indexOfFilterId(12));
    tool->handleEditMenuChanged();
    EXPECT_EQ(editor->modes.back(), SPXEditToolModeFilter);
    EXPECT_FALSE(tool->filterManualButton()->isHidden());
    EXPECT_FLOAT_EQ(tool->filterManualButton()->frame().minX(), 320 - 39) << "the icon-only button";
    tool->tapManualButton();
    // Gives the opening animation time to end before the mode is checked.
    run(0.5);
    EXPECT_EQ(editor->modes.back(), SPXEditToolModeFilterManual);
    // Swipes do nothing while the manual menu is open.
    const auto selected = tool->filterTableSelectedIndex();
    tool->handleSwipeLeft();
    EXPECT_EQ(tool->filterTableSelectedIndex(), selected);
    // Leaving the segment hides the manual menu but remembers that it was open, which is how the
    // return below can open it again.
    tool->handleEditMenuPreprocessing();
    EXPECT_TRUE(tool->wasManualViewShowed());
    EXPECT_TRUE(tool->filterDetailMenuView()->isHidden());
    tool->handleEditMenuChanged();
    EXPECT_FALSE(tool->filterDetailMenuView()->isHidden()) << "reopened without animation";
    EXPECT_EQ(editor->modes.back(), SPXEditToolModeFilterManual);
    // Closed without animation, so the next swipe is taken at once and moves the selection on by
    // one look.
    tool->showManualMenu_animated(false, false);
    tool->handleSwipeLeft();
    settle();
    EXPECT_EQ(tool->filterTableSelectedIndex(), selected + 1);

    // Look 0 with no effects and no manual values needs no filter step.
    choose(0);
    EXPECT_TRUE(tool->opacityMenu()->isHidden());
    EXPECT_FALSE(tool->isFilterEdited());
    EXPECT_LT(tool->filterManualButton()->frame().minX(), 320 - 39) << "the button with its label";
}

TEST_F(SPXStaticFilterControllerTest, TheDetailButtonCarriesTheStickerCanvassPressAndDrag) {
    // The fixture's record has no sticker canvas: the button keeps its tap alone.
    EXPECT_TRUE(tool->filterManualButton()->gestureRecognizers().empty());

    // With the editor's canvas in the record, a stamp under the button can still be pressed and
    // dragged: the button wears the canvas's long press (0.3 s) and pan.
    auto canvas = std::make_shared<SPXStickerCanvas>(Rect(0, 0, 320, 408));
    // Attached before the second tool is created and set up, as the button gets the canvas's
    // gestures while the tool is being built. The fixture's own tool was set up without a canvas
    // and cannot show this.
    canvas->attachToEditContext(*context);
    ASSERT_EQ(context->stickerCanvas, canvas);
    auto withCanvas = SPXStaticFilterController::create(context, nullptr);
    withCanvas->setFilterHelper(helper);
    withCanvas->setFilterManager(manager);
    withCanvas->setupView(std::make_shared<platform::ui::View>(Rect(0, 408, 320, 160)));
    const auto& gestures = withCanvas->filterManualButton()->gestureRecognizers();
    // The order is part of the check: the long press comes first, then the pan.
    ASSERT_EQ(gestures.size(), 2u);
    auto press = std::dynamic_pointer_cast<platform::ui::LongPressGestureRecognizer>(gestures[0]);
    ASSERT_TRUE(press);
    EXPECT_DOUBLE_EQ(press->minimumPressDuration(), 0.3);
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::ui::PanGestureRecognizer>(gestures[1]));
}

TEST_F(SPXStaticFilterControllerTest, OrderEditorDoneWithTheAppliedLookHiddenAppliesLookZero) {
    choose(indexOfFilterId(12));
    ASSERT_FALSE(tool->opacityMenu()->isHidden());
    // Works on copies, so the manager's own models keep look 12 visible until the edited list is
    // handed over in one step.
    SPXFilterManager::ModelList edited;
    for (const auto& model : manager->allFilterModelList()) {
        edited.push_back(model->copyWithZone());
        if (model->filterID() == 12) edited.back()->setIsFilterDisplayOn(false);
    }
    manager->updateFilterModelsWithList(edited);
    // Puts a look into the forward swipe history, so that finding it empty later proves that the
    // new order cleared it.
    SPXCameraStatusManager::sharedInstance()->swipeRandomFilterHistoryForward().push_back(manager->filterModelAtIndex(3));
    // The flag says that the visibility of some look has changed; the applied look 12 is now
    // hidden, so the tool has to fall back to look 0.
    tool->filterStrip()->filterEditTableViewControllerDidTapDoneButton_isFilterDisplayChanged(nullptr, true);
    settle();
    EXPECT_EQ(tool->filterTableSelectedIndex(), 0);
    EXPECT_EQ(tool->filterStrip()->selectedFilterId(), 0);
    EXPECT_TRUE(tool->opacityMenu()->isHidden());
    // The last image sent to the stage has the photo's size, so the fallback really showed a
    // picture and did not just move the selection.
    EXPECT_EQ(editor->shown.back()->size(), crop->size());
    EXPECT_TRUE(SPXCameraStatusManager::sharedInstance()->swipeRandomFilterHistoryForward().empty());
}

TEST_F(SPXStaticFilterControllerTest, SavedWithTheUnfilteredLookAfterAnOpacityMoveCountsAsUnchanged) {
    choose(indexOfFilterId(12));
    auto slider = tool->opacityMenu()->opacitySlider();
    // No finger moves the slider here, so both its value and its adjusted value are set by hand
    // before the opacity is applied.
    slider->setValue(35);
    slider->setAdjustValue(35);
    tool->applyOpacity();
    settle();
    SPXImageEditChangeManager snapshot;
    tool->saveChangeManagerStatus(snapshot);
    EXPECT_EQ(snapshot.filterOpacity, 35);
    EXPECT_FALSE(tool->isImageChanged(snapshot));

    // The opacity bar hides on look 0 but keeps the last look's value; the snapshot must not take it.
    choose(0);
    ASSERT_TRUE(tool->opacityMenu()->isHidden());
    // Writes into the same snapshot, which still holds 35 from look 12, so an opacity left over
    // from the first save would also show up as a change.
    tool->saveChangeManagerStatus(snapshot);
    EXPECT_FALSE(tool->isImageChanged(snapshot));
}

TEST_F(SPXStaticFilterControllerTest, EveryRenderOfASaveUsesTheLookTakenWithItsEffectCopy) {
    choose(indexOfFilterId(12));
    // Taken while look 12 is chosen. The copy has to carry that look with it, because the strip
    // moves on before the first render.
    auto effect = tool->filterEffectCopy();
    // The user moves on before the save's render runs; a save that renders twice (its first
    // output could not be kept) must not pick up the new look the second time.
    choose(indexOfFilterId(1));
    // Copies the pixels out, so the pictures are compared by content and not by object. A missing
    // image gives an empty list.
    auto bytesOf = [](const ImagePtr& image) {
        auto bitmap = image ? image->CGImage() : nullptr;
        return bitmap ? std::vector<std::uint8_t>(bitmap->data(), bitmap->data() + bitmap->dataSize())
                      : std::vector<std::uint8_t>{};
    };
    const auto first = bytesOf(tool->getFilteredSourceImage_filterEffect(crop, effect));
    const auto second = bytesOf(tool->getFilteredSourceImage_filterEffect(crop, effect));
    // Two failed renders would both be empty and therefore equal, so an empty first result has to
    // stop the test here.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    // A new copy takes the look now chosen, which draws otherwise.
    const auto now = bytesOf(tool->getFilteredSourceImage_filterEffect(crop, tool->filterEffectCopy()));
    // Shows that the two looks do draw differently; otherwise the equality above would hold even
    // if the copy were ignored.
    EXPECT_NE(now, first);
}
