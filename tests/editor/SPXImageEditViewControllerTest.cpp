// The editor screen's roads: Next on an untouched, turned and mirrored photo, a second Next, low
// storage, a writer failure, the hand-back to a calling app, and leaving.
#include "editor/SPXImageEditViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "app/AppDelegate.h"
#include "app/SPXNavigationController.h"
#include "beauty/SPXImageBeautyHelper.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/StampHistoryTestSupport.h"
#include "decorations/brush/SPXStaticBrushController.h"
#include "decorations/brush/SPXBrushSizeMenuView.h"
#include "decorations/brush/SPXStaticBrushDrawMenuView.h"
#include "decorations/text/SPXStaticTextController.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditUtils.h"
#include "editkit/SPXImageFilterEffect.h"
#include "editkit/SPXOperationModel.h"
#include "editor/SPXStaticController.h"
#include "editor/SPXStaticStageController.h"
#include "editor/SPXStaticStageMenuView.h"
#include "filters/SPXFilterEditTableViewController.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXImageFilterHelper.h"
#include "filters/SPXOutFocusView.h"
#include "filters/SPXStaticFXMenuView.h"
#include "filters/SPXStaticFilterController.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXStateManager.h"
#include "foundation/SPXUtility.h"
#include "foundation/SPXPHAssetWriter.h"
#include "foundation/UIImageSPXAdditions.h"
#include "frames/SPXImageFrameHelper.h"
#include "frames/SPXStaticFrameController.h"
#include "frames/SPXStaticFrameTableView.h"
#include "net/SPXDiskCache.h"
#include "gallery/SPXAsset.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryMediaInfo.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"
#include "platform/photos/Asset.h"
#include "platform/photos/FetchResult.h"
#include "platform/photos/PhotoFixtures.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoStore.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "stats/TapsyTracker.h"
#include "support/TestSupport.h"
#include "support/UnwritablePhotoLibrary.h"
#include "skin/SPXSkinManager+Editor.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXProgressView.h"
#include "ui/SPXStrokeLabel.h"
#include "support/Waits.h"

using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::ui::Application;

namespace {

struct Handed {
    std::shared_ptr<Image> editing, result;
    bool isEdited = false;
};

class Owner : public SPXImageEditViewControllerDelegate {
public:
    std::vector<Handed> handed;
    int closed = 0;
    void imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(Editor*, const ImagePtr& image,
                                                                               const ImagePtr& resolution,
                                                                               bool edited) override {
        handed.push_back({image, resolution, edited});
    }
    void imageEditViewControllerDidClose_isAnimated(Editor*, bool) override { ++closed; }
    std::vector<std::shared_ptr<SPXFilterManager>> filterSettings;
    void imageEditViewControllerDidTapFilterSettingButton_filterManager_filterTableView(
        Editor*, const std::shared_ptr<SPXFilterManager>& manager,
        const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>&) override {
        filterSettings.push_back(manager);
    }
};

// A sticker canvas holding the layers a test puts in it.
class Canvas : public SPXStickerCanvas {
public:
    using SPXStickerCanvas::SPXStickerCanvas;
    std::vector<LayerPtr> items;
    std::vector<LayerPtr> stickerLayersIncludeBrushDraw() const override { return items; }
    bool handleUnderTouch = false;
    bool checkHandleLayerAtPoint(platform::graphics::Point) override { return handleUnderTouch; }
};

// An editor whose stage takes the sticker canvas the test makes, and its out-focus overlay when
// the test makes one.
class Editor : public SPXImageEditViewController {
public:
    using CanvasMaker = std::function<std::shared_ptr<SPXStickerCanvas>(const platform::graphics::Rect&)>;
    using OverlayMaker = std::function<std::shared_ptr<SPXOutFocusView>(
        const platform::graphics::Rect&, platform::graphics::Size, platform::graphics::CGFloat)>;
    using HubMaker =
        std::function<std::shared_ptr<SPXStaticController>(const std::shared_ptr<SPXImageEditContext>&, std::int32_t)>;
    Editor(CanvasMaker makeCanvas, OverlayMaker makeOverlay, HubMaker makeHub)
        : makeCanvas_(std::move(makeCanvas)), makeOverlay_(std::move(makeOverlay)), makeHub_(std::move(makeHub)) {}

protected:
    std::shared_ptr<SPXStickerCanvas> newStickerCanvas(const platform::graphics::Rect& frame) override {
        return makeCanvas_(frame);
    }
    std::shared_ptr<SPXOutFocusView> newOutFocusView(const platform::graphics::Rect& frame,
                                                     platform::graphics::Size imageSize,
                                                     platform::graphics::CGFloat imageScale) override {
        if (auto overlay = makeOverlay_(frame, imageSize, imageScale)) return overlay;
        return SPXImageEditViewController::newOutFocusView(frame, imageSize, imageScale);
    }
    std::shared_ptr<SPXStaticController> newStaticController(const std::shared_ptr<SPXImageEditContext>& context,
                                                             std::int32_t editMode) override {
        if (auto hub = makeHub_(context, editMode)) return hub;
        return SPXImageEditViewController::newStaticController(context, editMode);
    }

private:
    CanvasMaker makeCanvas_;
    OverlayMaker makeOverlay_;
    HubMaker makeHub_;
};

// A photo of four colour quadrants (red, green / blue, yellow), w x h pixels.
std::shared_ptr<Image> photo(int w, int h) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool top = y < h / 2, left = x < w / 2;
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = top ? 0 : (left ? 220 : 0);             // B
            p[1] = top ? (left ? 0 : 200) : (left ? 0 : 200);  // G
            p[2] = top ? (left ? 220 : 0) : (left ? 0 : 220);  // R
            p[3] = 255;
        }
    }
    return Image::imageWithCGImage(Bitmap::create(w, h, Bitmap::Format::ARGB32, std::move(bytes)));
}

int alertsOnScreen() {
    int count = 0;
    for (const auto& window : platform::ui::Application::sharedApplication().windows()) {
        for (const auto& view : window->subviews()) {
            if (std::dynamic_pointer_cast<SPXCustomAlertView>(view) && !view->isHidden()) ++count;
        }
    }
    return count;
}

// The texts of the labels of the alerts on screen.
std::vector<std::string> alertTexts() {
    std::vector<std::string> texts;
    std::function<void(const platform::ui::View&)> collect = [&](const platform::ui::View& view) {
        if (auto label = dynamic_cast<const platform::ui::Label*>(&view)) texts.push_back(label->text());
        for (const auto& sub : view.subviews()) collect(*sub);
    };
    for (const auto& window : platform::ui::Application::sharedApplication().windows()) {
        for (const auto& view : window->subviews()) {
            if (std::dynamic_pointer_cast<SPXCustomAlertView>(view) && !view->isHidden()) collect(*view);
        }
    }
    return texts;
}

std::size_t libraryCount() { return platform::photos::Asset::fetchAssetsWithOptions(nullptr)->count(); }

class SPXImageEditViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        platform::system::Pasteboard::resetForTesting();
        makeCanvas = [this](const platform::graphics::Rect& frame) {
            canvas = std::make_shared<Canvas>(frame);
            canvas->init();
            return canvas;
        };
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        editor.reset();
        window.reset();
        if (auto app = AppDelegate::shared()) app->setCallbackURL(std::nullopt);
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }

    // An editor whose sticker canvas comes from makeCanvas.
    std::shared_ptr<SPXImageEditViewController> newEditor() {
        return std::make_shared<Editor>(
            [this](const platform::graphics::Rect& frame) { return makeCanvas(frame); },
            [this](const platform::graphics::Rect& frame, platform::graphics::Size size, platform::graphics::CGFloat scale) {
                return makeOverlay ? makeOverlay(frame, size, scale) : nullptr;
            },
            [this](const std::shared_ptr<SPXImageEditContext>& context, std::int32_t mode) {
                return makeHub ? makeHub(context, mode) : nullptr;
            });
    }
    // Opens an 800 x 600 library photo as the router's library entry does.
    void open() { open(photo(800, 600), photo(320, 240)); }
    // Opens the photo with the working image the router makes for it.
    void open(const std::shared_ptr<Image>& source) {
        open(source, UIImageSPXAdditions::resizeImageFitInEditView(source));
    }
    void open(const std::shared_ptr<Image>& source, const std::shared_ptr<Image>& working) {
        editor = newEditor();
        editor->init();
        editor->setDelegate(owner);
        editor->setIsAlbumImage(true);
        editor->setSaveSourceImage(source);
        editor->setCropImage(working);
        window->setRootViewController(editor);
        editor->loadViewIfNeeded();
        settle();
    }
    // Lets animations end and the stage's renders (on its own queue) report.
    void settle() {
        run(1.0);
        platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.3);
        run(0.5);
    }
    void rotate() {
        editor->handleRotateButton();
        settle();
    }
    void flip() {
        editor->handleFlipButton();
        settle();
    }
    // An application delegate that holds the calling app's state.
    std::shared_ptr<AppDelegate> useAppDelegate() {
        auto app = std::make_shared<AppDelegate>();
        Application::sharedApplication().setDelegate(app);
        return app;
    }
    void run(double seconds) { platform::dispatch::RunLoop::main().runFor(seconds); }
    // Next, then waits for the photo to reach the owner (or for the road to end otherwise).
    void next(std::size_t handedBefore) {
        // The photo goes to the router, or to a calling app that takes it instead (an URL opened).
        const std::size_t openedBefore = Application::sharedApplication().openedURLs().size();
        auto handedOver = [&] {
            return owner->handed.size() > handedBefore ||
                   Application::sharedApplication().openedURLs().size() > openedBefore;
        };
        editor->handleNext();
        // The saved look, the pause and the hand-over, or the road's end otherwise. The fixture's
        // clock is moved on in steps while waiting: an idle wait on the main loop alone has been
        // seen to sit out the whole hang limit in the middle of a save.
        snapora::testing::pollUntil(
            [&] { return handedOver() || !Application::sharedApplication().isIgnoringInteractionEvents(); },
            [&] { run(0.25); });
        snapora::testing::pollUntil(handedOver, [&] { run(0.25); });
        run(1.0);
    }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<Canvas> canvas;
    std::shared_ptr<SPXStickerCanvas> realCanvas;
    Editor::CanvasMaker makeCanvas;
    Editor::OverlayMaker makeOverlay;
    Editor::HubMaker makeHub;
    std::shared_ptr<SPXImageEditViewController> editor;
};

}  // namespace

TEST_F(SPXImageEditViewControllerTest, UntouchedPhotoIsHandedOverUnwritten) {
    open();
    EXPECT_FALSE(editor->isSaveImageChanged());
    next(0);
    ASSERT_EQ(owner->handed.size(), 1u);
    EXPECT_FALSE(owner->handed[0].isEdited);
    ASSERT_TRUE(owner->handed[0].result);
    EXPECT_EQ(owner->handed[0].result->CGImage()->width(), 800);
    EXPECT_EQ(libraryCount(), 0u);
    EXPECT_FALSE(Application::sharedApplication().isIgnoringInteractionEvents());
}

TEST_F(SPXImageEditViewControllerTest, TurnedPhotoIsComposedWrittenOnceAndKept) {
    open();
    rotate();
    EXPECT_FLOAT_EQ(editor->rotatedAngle(), float(-M_PI / 2));
    EXPECT_TRUE(editor->isSaveImageChanged());
    next(0);
    ASSERT_EQ(owner->handed.size(), 1u);
    EXPECT_TRUE(owner->handed[0].isEdited);
    // A 3:4 crop of 800 x 600 pixels is 450 x 600, raised to 640 on its longer side.
    auto result = owner->handed[0].result->CGImage();
    EXPECT_EQ(result->width(), 480);
    EXPECT_EQ(result->height(), 640);
    // Turned counter-clockwise: the top-right green quadrant is now at the top left.
    const std::uint32_t corner = result->pixelAt(10, 10);
    EXPECT_GT((corner >> 8) & 0xFF, 150u) << std::hex << corner;
    EXPECT_EQ(libraryCount(), 1u);
    EXPECT_TRUE(editor->isAleadyShared());
    EXPECT_FALSE(editor->isSaveImageChanged());
    EXPECT_EQ(Application::sharedApplication().ignoringInteractionEventsCountForTesting(), 0);

    // A second Next without changes hands the photo over again and writes nothing.
    next(1);
    ASSERT_EQ(owner->handed.size(), 2u);
    EXPECT_EQ(libraryCount(), 1u);
    EXPECT_EQ(Application::sharedApplication().ignoringInteractionEventsCountForTesting(), 0);
}

// From the check mark on, the photo is one a quit waits for, though it is still being composed
// off the main thread and the writer has not been called: the quit's wait alone (which serves the
// main loop) brings it into the library.
TEST_F(SPXImageEditViewControllerTest, AQuitRightAfterNextWaitsForTheComposeAndTheSave) {
    open();
    rotate();
    ASSERT_EQ(SPXAssetWriter::pendingPhotoCount(), 0u);
    editor->handleNext();
    EXPECT_EQ(SPXAssetWriter::pendingPhotoCount(), 1u) << "the photo being composed holds no quit";
    EXPECT_TRUE(SPXAssetWriter::waitForPendingPhotos(30));
    EXPECT_EQ(libraryCount(), 1u);
    // The hand-over that follows the save, so the editor ends at rest.
    snapora::testing::pollUntil([&] { return !owner->handed.empty(); }, [&] { run(0.25); });
}

TEST_F(SPXImageEditViewControllerTest, QuarterTurnsAndMirrorsKeepTheirFlags) {
    open();
    EXPECT_TRUE(editor->isFirstStagePhotoAction());
    // A wide photo turned once is tall, and the state manager, where the frame tool reads it, says so.
    const std::int32_t wide = editor->getCurrentImageMode();
    ASSERT_EQ(wide, 2);
    rotate();
    EXPECT_EQ(editor->getCurrentImageMode(), 1);
    EXPECT_EQ(SPXStateManager::sharedInstance()->imageEditMode(), 1);
    rotate();
    EXPECT_EQ(SPXStateManager::sharedInstance()->imageEditMode(), 2);
    editor->handleResetButton();
    settle();
    // The flag holds until the stage itself starts a transform (a gesture on it).
    EXPECT_TRUE(editor->isFirstStagePhotoAction());
    editor->editContext()->stageEditPhotoView->preProcessing();
    editor->editContext()->stageEditPhotoView->postProcessing();
    settle();
    EXPECT_FALSE(editor->isFirstStagePhotoAction());
    editor->handleResetButton();
    settle();
    // A mirror on an even turn is left-right, after a quarter turn top-bottom.
    flip();
    EXPECT_TRUE(editor->isHorizontalFlippedImage());
    rotate();
    flip();
    EXPECT_TRUE(editor->isVerticalFlippedImage());
    EXPECT_TRUE(editor->isHorizontalFlippedImage());
    editor->handleResetButton();
    settle();
    EXPECT_FALSE(editor->isHorizontalFlippedImage() || editor->isVerticalFlippedImage());
    EXPECT_FALSE(editor->isSaveImageChanged());

    // Four quarter turns come back to exactly 0 and to the unchanged road.
    for (int i = 0; i < 4; ++i) rotate();
    EXPECT_EQ(editor->rotatedAngle(), 0.0f);
    EXPECT_EQ(editor->rotationCount(), 4);
    next(0);
    ASSERT_EQ(owner->handed.size(), 1u);
    EXPECT_FALSE(owner->handed[0].isEdited);
    EXPECT_EQ(libraryCount(), 0u);
}

TEST_F(SPXImageEditViewControllerTest, MirroredSaveKeepsTheMirrorOnTheNextNext) {
    open();
    flip();
    next(0);
    ASSERT_EQ(owner->handed.size(), 1u);
    auto first = owner->handed[0].result->CGImage();
    // Mirrored: green (top right of the photo) shows at the top left.
    EXPECT_GT((first->pixelAt(5, 5) >> 8) & 0xFF, 150u);
    next(1);
    ASSERT_EQ(owner->handed.size(), 2u);
    auto second = owner->handed[1].result->CGImage();
    EXPECT_GT((second->pixelAt(5, 5) >> 8) & 0xFF, 150u) << "the unchanged road lost the mirror";
    EXPECT_EQ(libraryCount(), 1u);
}

TEST_F(SPXImageEditViewControllerTest, LowStorageAlertsAndStillHandsOver) {
    // Below 20 MB (whole megabytes) the photo is handed over unwritten with the alert; at 20 MB
    // it is written.
    const std::pair<std::uint64_t, bool> cases[] = {{20ull * 1048576 - 1, false}, {20ull * 1048576, true}};
    for (const auto& [bytes, written] : cases) {
        SCOPED_TRACE(bytes);
        platform::foundation::DeviceProfile::update([bytes = bytes](auto& profile) { profile.freeDiskBytes = bytes; });
        const std::size_t library = libraryCount(), handed = owner->handed.size();
        open();
        rotate();
        next(handed);
        ASSERT_EQ(owner->handed.size(), handed + 1);
        EXPECT_EQ(libraryCount(), library + (written ? 1 : 0));
        run(0.5);
        EXPECT_EQ(alertsOnScreen(), written ? 0 : 1);
        EXPECT_FALSE(Application::sharedApplication().isIgnoringInteractionEvents());
        SPXCustomAlertView::hideAllCustomAlertView();
        run(0.5);
    }
}

TEST_F(SPXImageEditViewControllerTest, WriterFailureAlertsAndKeepsTheEdit) {
    snapora::testing::UnwritablePhotoLibrary refusing;
    open();
    rotate();
    editor->handleNext();
    platform::dispatch::RunLoop::main().runUntil([&] { return alertsOnScreen() > 0; }, snapora::testing::kHangLimit);
    refusing.makeWritable();
    run(1.0);
    EXPECT_EQ(alertsOnScreen(), 1);
    // No cause to name (the folder is missing, not read-only or full); the writer kept the photo.
    const auto texts = alertTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        SPXLocalizedString("Unable to save image") + "\n" + SPXLocalizedString("save_failure_photo_kept")),
              texts.end());
    EXPECT_TRUE(owner->handed.empty());
    EXPECT_FLOAT_EQ(editor->rotatedAngle(), float(-M_PI / 2));
    EXPECT_FALSE(editor->isAleadyShared());
    EXPECT_EQ(Application::sharedApplication().ignoringInteractionEventsCountForTesting(), 0);
}

// ✓ again after a save the library refused (its folder could not be made), once the folder can
// be written: the new save replaces the photo the first one left kept, so the library gets one
// photo, not the kept one and a second copy.
TEST_F(SPXImageEditViewControllerTest, ARefusedSaveAndNextAgainGiveOnePhoto) {
    std::filesystem::remove_all(SPXPHAssetWriter::stagingFolder());
    snapora::testing::UnwritablePhotoLibrary refusing;
    auto kept = [] { return snapora::testing::photos::filesBelow(SPXPHAssetWriter::stagingFolder()).size(); };
    open();
    rotate();
    editor->handleNext();
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return alertsOnScreen() > 0; }, snapora::testing::kHangLimit));
    run(1.0);
    EXPECT_EQ(kept(), 1u) << "the refused photo was not kept";
    SPXCustomAlertView::hideAllCustomAlertView();
    run(0.5);

    refusing.makeWritable();
    ASSERT_TRUE(editor->isSaveImageChanged()) << "the refused photo counts as saved";
    next(0);
    ASSERT_EQ(owner->handed.size(), 1u);
    EXPECT_EQ(libraryCount(), 1u);
    EXPECT_EQ(kept(), 0u);
}

// A save whose edit changes no size (a mirror) keeps every row and column of the photo, and so
// does a save of that saved photo edited again; only the saved size's limits change it (640 at
// least on the longer side, the edited-resolution limit at most).
TEST_F(SPXImageEditViewControllerTest, AMirroredPhotoKeepsItsSizeAtEverySave) {
    ASSERT_EQ(SPXImageEditUtils::editedResolutionSaveMaxLength(), 2560);
    const struct {
        int width, height, savedWidth, savedHeight;
    } rows[] = {
        {1500, 1000, 1500, 1000}, {1499, 997, 1499, 997},  {1000, 1500, 1000, 1500},
        {1201, 1201, 1201, 1201}, {3000, 2000, 2560, 1707}, {500, 333, 640, 426},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        std::shared_ptr<Image> source = photo(row.width, row.height);
        for (int save = 1; save <= 2; ++save) {
            SCOPED_TRACE(save);
            owner->handed.clear();
            open(source);
            flip();
            ASSERT_TRUE(editor->isSaveImageChanged());
            next(0);
            ASSERT_EQ(owner->handed.size(), 1u);
            ASSERT_TRUE(owner->handed[0].result);
            source = owner->handed[0].result;
            EXPECT_EQ(source->CGImage()->width(), row.savedWidth);
            EXPECT_EQ(source->CGImage()->height(), row.savedHeight);
        }
    }
}

TEST_F(SPXImageEditViewControllerTest, CallingAppTakesThePhotoInsteadOfTheRouter) {
    auto app = useAppDelegate();
    struct Row {
        const char* callback;
        const char* opened;
        const char* pasteboard;
    } rows[] = {
        {"velmoapp://done?vomocallback=1&from=chat", nullptr, "messenger"},
        {"otherapp://edited?id=7", "otherapp://edited?id=7", "general"},
    };
    Application::sharedApplication().installURLScheme("vomo");
    Application::sharedApplication().installURLScheme("otherapp");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.callback);
        owner->handed.clear();
        app->setCallbackURL(platform::foundation::URL::URLWithString(row.callback));
        open();
        next(0);
        EXPECT_TRUE(owner->handed.empty()) << "the router was told about a photo the calling app took";
        ASSERT_FALSE(Application::sharedApplication().openedURLs().empty());
        const std::string opened = Application::sharedApplication().openedURLs().back();
        const std::string expected =
            row.opened ? std::string(row.opened)
                       : "vomo://msg/image/paste=" + SPXImageEditViewController::messengerPasteboardName() +
                             "&vomocallback=1&from=chat";
        EXPECT_EQ(opened, expected);
        auto pasteboard = std::string(row.pasteboard) == "general"
                              ? platform::system::Pasteboard::generalPasteboard()
                              : platform::system::Pasteboard::pasteboardWithName_create(
                                    SPXImageEditViewController::messengerPasteboardName(), false);
        ASSERT_TRUE(pasteboard);
        EXPECT_TRUE(pasteboard->dataForPasteboardType("public.jpeg").has_value());
        EXPECT_FALSE(app->callbackURL().has_value());
    }
}

TEST(SPXImageEditQueryTest, QueryIsSplitBeforeDecoding) {
    using Map = std::map<std::string, std::string>;
    const struct {
        const char* query;
        Map expected;
    } rows[] = {
        {"a=1&b=two+words", {{"a", "1"}, {"b", "two words"}}},
        {"isNoSave=YES&x=%3D", {{"isNoSave", "YES"}, {"x", "="}}},
        {"v=a%3Db", {{"v", "a=b"}}},
        {"decommentId=&loose&a=1&a=2", {{"decommentId", ""}, {"a", "2"}}},
        {"", {}},
        {"k%26=v%26w", {{"k&", "v&w"}}},
    };
    for (const auto& row : rows) EXPECT_EQ(SPXImageEditViewController::queryToDictionary(row.query), row.expected) << row.query;
}

TEST_F(SPXImageEditViewControllerTest, NoSaveRequestFollowsTheCallersQuery) {
    auto app = useAppDelegate();
    const struct {
        const char* callback;
        bool noSave;
    } rows[] = {{"otherapp://r?isNoSave=YES", true},
                {"otherapp://r?isNoSave=NO", false},
                {"otherapp://r?decommentId=", true},
                {"otherapp://r?other=1", false}};
    for (const auto& row : rows) {
        app->setCallbackURL(platform::foundation::URL::URLWithString(row.callback));
        auto fresh = newEditor();
        fresh->init();
        fresh->setCropImage(photo(32, 24));
        EXPECT_EQ(fresh->isNoSave(), row.noSave) << row.callback;
    }
}

TEST_F(SPXImageEditViewControllerTest, BackAsksOnlyWhenThePhotoChanged) {
    open();
    editor->handleBack();
    EXPECT_EQ(alertsOnScreen(), 0);
    rotate();
    editor->handleBack();
    run(0.5);
    EXPECT_EQ(alertsOnScreen(), 1);
}

TEST(SPXImageEditZoomTest, TapsStepToTheNextHalf) {
    const struct {
        float zoom, in, out;
    } rows[] = {{1.0f, 1.5f, 0.5f}, {1.2f, 1.5f, 1.0f}, {1.5f, 2.0f, 1.0f}, {1.7f, 2.0f, 1.5f},
                {2.0f, 2.5f, 1.5f}, {3.3f, 3.5f, 3.0f}, {3.9f, 4.0f, 3.5f}};
    for (const auto& row : rows) {
        EXPECT_FLOAT_EQ(SPXImageEditViewController::zoomInTarget(row.zoom), row.in) << row.zoom;
        EXPECT_FLOAT_EQ(SPXImageEditViewController::zoomOutTarget(row.zoom), row.out) << row.zoom;
    }
}

TEST_F(SPXImageEditViewControllerTest, ZoomBoxStepsTheCanvasAndNextZoomsBack) {
    open();
    editor->setEditMode(SPXEditToolModeStamp);
    auto scroll = editor->editContext()->canvasScrollView;
    ASSERT_TRUE(scroll);
    EXPECT_FALSE(editor->zoomOutButton()->isEnabled());
    editor->handleZoomInOut(true);
    run(0.5);
    editor->handleZoomInOut(true);
    run(0.5);
    EXPECT_FLOAT_EQ(scroll->zoomScale(), 2.0f);
    EXPECT_EQ(editor->zoomScaleLabel()->text(), "x2.0");
    EXPECT_TRUE(editor->zoomOutButton()->isEnabled());
    // The label hides a second after the zoom ends.
    run(1.5);
    EXPECT_TRUE(editor->zoomScaleLabel()->isHidden());
    editor->resetZoomScale(true);
    run(0.5);
    EXPECT_FLOAT_EQ(scroll->zoomScale(), 1.0f);
    // A tool that resets the zoom already at 1 (the text tool opening its pages) shows no label.
    run(1.5);
    editor->resetZoomScale_animated(false, false);
    run(2.0);
    EXPECT_TRUE(editor->zoomScaleLabel()->isHidden() || editor->zoomScaleLabel()->alpha() == 0);
}

// Next on a canvas that was never zoomed (or is back at 1) zooms nothing back: the scale label
// does not flash "x1.0" over the photo while it is saved, nor when a tool changes.
TEST_F(SPXImageEditViewControllerTest, NextAndAToolChangeAtScaleOneShowNoZoomLabel) {
    open();
    editor->setEditMode(SPXEditToolModeStamp);
    auto scroll = editor->editContext()->canvasScrollView;
    ASSERT_TRUE(scroll);
    ASSERT_FLOAT_EQ(scroll->zoomScale(), 1.0f);
    const auto label = editor->zoomScaleLabel();
    const auto shown = [&] { return !label->isHidden() && label->alpha() > 0; };
    ASSERT_FALSE(shown());
    editor->resetZoomScale_animated(false, true);  // as a tool change does
    EXPECT_FALSE(platform::dispatch::RunLoop::main().runUntil(shown, 1.0)) << label->text();
    editor->handleNext();
    EXPECT_FALSE(platform::dispatch::RunLoop::main().runUntil(shown, 1.0)) << label->text();
    platform::dispatch::RunLoop::main().runUntil([&] { return !owner->handed.empty(); }, snapora::testing::kHangLimit);
}

TEST_F(SPXImageEditViewControllerTest, TheOutFocusOverlayFollowsTheCropAndADoubleTapWorksFitAndFill) {
    // An overlay that records every new image area it is given.
    struct Overlay : SPXOutFocusView {
        using SPXOutFocusView::SPXOutFocusView;
        using SPXOutFocusView::init;
        std::vector<std::pair<platform::graphics::Rect, bool>> fits;
        void updateOutFocusViewWithRect_isReset(const platform::graphics::Rect& rect, bool isReset) override {
            fits.emplace_back(rect, isReset);
        }
    };
    std::shared_ptr<Overlay> overlay;
    makeOverlay = [&overlay](const platform::graphics::Rect& frame, platform::graphics::Size imageSize,
                             platform::graphics::CGFloat imageScale) {
        overlay = std::make_shared<Overlay>(frame);
        overlay->init(imageSize, imageScale);
        return overlay;
    };
    open();
    ASSERT_TRUE(overlay);
    auto grid = editor->editContext()->stagePhotoGridView;
    ASSERT_TRUE(grid);

    // The reset rebuilds the stage: the overlay returns to its committed areas on the crop.
    overlay->fits.clear();
    editor->handleResetButton();
    settle();
    ASSERT_FALSE(overlay->fits.empty());
    EXPECT_EQ(overlay->fits.back(), std::make_pair(grid->cropRect(), true));
    // A crop-grid drag ends: the overlay keeps its areas on the new crop.
    overlay->fits.clear();
    const auto before = grid->cropRect();
    editor->stagePhotoGridLayerDidEndGesture_withFromGridRect_toGridRect(*grid, before, before);
    ASSERT_EQ(overlay->fits.size(), 1u);
    EXPECT_EQ(overlay->fits.back(), std::make_pair(grid->cropRect(), false));

    // A double tap on the stage is a tap on the transform menu's fit and fill button.
    auto transformTool = editor->staticController()->staticStageController();
    ASSERT_TRUE(transformTool && transformTool->menuView());
    const auto mode = transformTool->menuView()->scalingButtonMode();
    ASSERT_TRUE(editor->editContext()->stageEditPhotoView);
    editor->stageEditPhotoViewDidDoubleTap(*editor->editContext()->stageEditPhotoView);
    EXPECT_NE(transformTool->menuView()->scalingButtonMode(), mode);
    editor->stageEditPhotoViewDidDoubleTap(*editor->editContext()->stageEditPhotoView);
    EXPECT_EQ(transformTool->menuView()->scalingButtonMode(), mode);
}

TEST_F(SPXImageEditViewControllerTest, NextAfterAZoomPutsTheStageBackWhereItWas) {
    // The stage still has the transform tool's shrink when the zoom starts: the zoom replaces it,
    // and zooming back leaves the stage at its full-size place.
    open();
    ASSERT_FALSE(editor->stageView()->transform().isIdentity());
    const platform::graphics::Size size = editor->stageView()->bounds().size;
    const platform::graphics::Point centre = editor->stageView()->center();
    editor->setEditMode(SPXEditToolModeStamp);
    auto scroll = editor->editContext()->canvasScrollView;
    ASSERT_TRUE(scroll);
    const platform::graphics::Rect stage(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
    const auto grid = editor->editContext()->stagePhotoGridView->frame();
    editor->handleZoomInOut(true);
    run(0.5);
    editor->handleZoomInOut(true);
    run(0.5);
    ASSERT_FLOAT_EQ(scroll->zoomScale(), 2.0f);
    next(owner->handed.size());
    ASSERT_EQ(owner->handed.size(), 1u);
    run(1.5);
    EXPECT_FLOAT_EQ(scroll->zoomScale(), 1.0f);
    EXPECT_EQ(scroll->contentOffset(), platform::graphics::Point(0, 0));
    EXPECT_EQ(editor->stageView()->frame(), stage);
    EXPECT_EQ(editor->editContext()->stagePhotoGridView->frame(), grid);
    EXPECT_TRUE(editor->zoomScaleLabel()->isHidden() || editor->zoomScaleLabel()->alpha() == 0) << editor->zoomScaleLabel()->text();
}

TEST_F(SPXImageEditViewControllerTest, NextNamesWhereThePhotoCameFromInItsClick) {
    for (const auto& [from, document] : {std::pair<std::int64_t, const char*>{0, "cameraroll"}, {2, "drawmode"}}) {
        SCOPED_TRACE(document);
        open();
        editor->setEditSaveFromType(from);
        rotate();
        next(owner->handed.size());
        auto tracker = TapsyTracker::sharedInstance();
        tracker->waitUntilIdleForTesting(5);
        const auto lines = tracker->clickArray();
        ASSERT_FALSE(lines.empty());
        const std::string expected = std::string("cmr_mnu.savebutton&i=") + document + "&";
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(expected) != std::string::npos; }))
            << expected;
    }
}

TEST_F(SPXImageEditViewControllerTest, BeautifiedPhotoBecomesTheNewSourceAndShareReturnCountsAsSaved) {
    open();
    rotate();
    flip();
    const std::string firstSource = editor->sourceImagePath();

    // Cancelled: nothing of the edit changes.
    editor->beautyImageEditViewController_didFinishBeautifyingImage(nullptr, nullptr);
    EXPECT_EQ(editor->rotationCount(), 1);
    EXPECT_TRUE(editor->isVerticalFlippedImage());

    auto beautified = photo(600, 600);
    editor->beautyImageEditViewController_didFinishBeautifyingImage(nullptr, beautified);
    settle();
    EXPECT_EQ(editor->cropImage(), beautified);
    EXPECT_EQ(editor->rotationCount(), 0);
    EXPECT_EQ(editor->rotatedAngle(), 0.0f);
    EXPECT_FALSE(editor->isHorizontalFlippedImage() || editor->isVerticalFlippedImage());
    EXPECT_EQ(editor->saveSourceImageSize().width, 600);
    const std::string kept = editor->editSourceImagePath();
    ASSERT_FALSE(kept.empty());
    // The before image is the stage's source from before the first beauty pass; a second pass keeps it.
    editor->beautyImageEditViewController_didFinishBeautifyingImage(nullptr, photo(500, 500));
    EXPECT_EQ(editor->editSourceImagePath(), kept);
    ASSERT_TRUE(editor->editSourceImage());
    EXPECT_EQ(editor->editSourceImage()->CGImage()->width(), 320);

    editor->dismissSharePageViewController(nullptr);
    EXPECT_TRUE(editor->isAleadyShared());
    EXPECT_FALSE(editor->isSaveImageChanged());
}

TEST_F(SPXImageEditViewControllerTest, TheBeautyBridgeRetouchesTheWorkingImageInItsFace) {
    // The portrait opened from the library.
    auto portrait = platform::graphics::Image::imageWithContentsOfFile(
        snapora::testing::fixturePath("camera/portrait-astronaut.png").string());
    ASSERT_TRUE(portrait);
    editor = newEditor();
    editor->init();
    editor->setDelegate(owner);
    editor->setIsAlbumImage(true);
    editor->setSaveSourceImage(portrait);
    editor->setCropImage(portrait);
    window->setRootViewController(editor);
    editor->loadViewIfNeeded();
    settle();
    const auto& helper = editor->imageBeautyHelper();
    ASSERT_TRUE(helper);
    EXPECT_EQ(editor->beautyHelper(), helper);
    EXPECT_EQ(helper->canvasSize(), SPXImageEditUtils::canvasSize());
    const auto working = editor->cropImageForBeauty();
    ASSERT_EQ(helper->setImage(working), 0);
    // Detection with the build's cascades (found through the main bundle). On this working
    // image (the portrait at 640 pixels) the stock smile cascade also fires inside a larger
    // false face, which the detection then keeps and reports without eyes; the screens then
    // let the user place the marks, as here (the portrait's features, in canvas points).
    helper->setFitImageSize({320, 320});
    if (!helper->faceRecognize()) {
        // A detection that misses a feature leaves the face unset.
        EXPECT_EQ(helper->facePosition().face, platform::graphics::Rect{});
        const float k = working->size().width * working->scale() / 512.0f;
        auto mark = [&](int x, int y, int w, int h) {
            return helper->applyScreenSize({int(x * k), int(y * k), int(w * k), int(h * k)});
        };
        helper->setFaceRecognize({mark(165, 45, 116, 136), mark(190, 95, 25, 15), mark(234, 95, 27, 17),
                                  mark(198, 155, 52, 13), mark(197, 131, 52, 27)});
    }
    _tagCOEFFECTRect face{}, r{};
    ASSERT_EQ(BeautyEngineFacePosition(&face, &r, &r, &r, &r), 0);

    auto model = std::make_shared<SPXOperationModel>();
    model->setLeftLevel_rightLevel_forOperationType(0, 40, SPXBeautyOperationTypeSmoothing);
    model->setLeftLevel_rightLevel_forOperationType(0, 20, SPXBeautyOperationTypeWhitening);
    std::shared_ptr<platform::graphics::Image> rendered;
    bool done = false;
    helper->applyFilterForOpertion_touchCached_completionBlock(model, false, [&](auto image, int) {
        rendered = image;
        done = true;
    });
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return done; }, snapora::testing::kHangLimit));
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->size(), working->size());
    const auto before = SPXFilterHelper::bitmapFromImage_alphaPremultiply(working, false);
    const auto after = SPXFilterHelper::bitmapFromImage_alphaPremultiply(rendered, false);
    ASSERT_EQ(before.size(), after.size());
    const int width = static_cast<int>(working->size().width * working->scale());
    long changedInFace = 0;
    for (int y = face.y; y < face.y + face.height; ++y)
        for (int x = face.x; x < face.x + face.width; ++x)
            changedInFace += before[(std::size_t(y) * width + x) * 4 + 1] != after[(std::size_t(y) * width + x) * 4 + 1];
    EXPECT_GT(changedInFace, face.width * face.height / 2);
    BeautyEngineSetImage(nullptr, 0, 0, 0, 0, 0);
}

TEST_F(SPXImageEditViewControllerTest, RouterLibraryEntryOpensTheEditorOnTheTransformSegment) {
    auto router = std::make_shared<SPXNavigationController>();
    window->setRootViewController(router);
    run(0.5);
    router->moveToEditViewWithImage_pickerController(photo(800, 600), nullptr);
    settle();
    auto opened = std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isAlbumImage());
    EXPECT_EQ(opened->saveSourceImageSize().width, 800);
    ASSERT_TRUE(opened->staticController());
    EXPECT_EQ(opened->staticController()->currentSegment(), SPXEditMenuSegmentTransform);
    EXPECT_FALSE(opened->editContext()->stageEditPhotoView->isHidden());
    EXPECT_FALSE(opened->isSaveImageChanged());
    window->setRootViewController(nullptr);
}

// The frame tool opened before the filter tool: its no-frame thumbnail is the photo, not blank
// (the filter renderer gets its thumbnail source only when the filter tool opens).
TEST_F(SPXImageEditViewControllerTest, FrameStripShowsThePhotoBeforeTheFilterToolWasOpened) {
    open();
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentFrame);
    settle();
    auto tool = std::dynamic_pointer_cast<SPXStaticFrameController>(editor->staticController()->staticFrameController());
    ASSERT_TRUE(tool && tool->frameTableView());
    auto header = tool->frameTableView()->originalThumbnailView();
    ASSERT_TRUE(header);
    auto thumbnailView = std::dynamic_pointer_cast<platform::ui::ImageView>(header->viewWithTag(100));
    ASSERT_TRUE(thumbnailView);
    ASSERT_TRUE(thumbnailView->image()) << "the strip's photo without frame is blank";
    auto bitmap = thumbnailView->image()->CGImage();
    // The photo's top-left quadrant is red, its top-right green.
    const std::uint32_t topLeft = bitmap->pixelAt(2, 2);
    const std::uint32_t topRight = bitmap->pixelAt(bitmap->width() - 3, 2);
    EXPECT_GT((topLeft >> 16) & 0xFF, 150u) << std::hex << topLeft;
    EXPECT_LT((topLeft >> 8) & 0xFF, 80u) << std::hex << topLeft;
    EXPECT_GT((topRight >> 8) & 0xFF, 150u) << std::hex << topRight;
}

// A frame image the decoration cache could not write, reported from the writing thread: the
// low-storage alert on the frame segment only, and only for an image of a catalogue frame.
TEST_F(SPXImageEditViewControllerTest, AFrameImageTheCacheCouldNotWriteAlertsOnTheFrameSegment) {
    SPXPostDecoList::resetSharedObjectForTesting();
    const auto value = platform::foundation::JSONSerialization::JSONObjectWithData(
        R"({"categories":[{"id":"SIMPLE","sectionSummaries":[{"sectionId":31,"downloadType":"AUTO","frames":[{"name":"fa"}]}]}]})");
    ASSERT_TRUE(value);
    SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
    open();
    std::shared_ptr<SPXCamFrameV4> frame;
    for (const auto& category : SPXPostDecoList::sharedObject()->frameCategoryArray())
        for (const auto& section : category ? category->sectionList : decltype(category->sectionList){})
            if (!frame && section && section->frameList && !section->frameList->empty()) frame = section->frameList->front();
    ASSERT_TRUE(frame) << "the catalogue holds no frame";
    const std::int32_t mode = editor->getCurrentImageMode();
    struct Case {
        const char* label;
        std::int32_t segment;
        std::string url;
        int alerts;
    };
    const Case cases[] = {
        {"thumbnail", SPXEditMenuSegmentFrame, frame->thumbnailURL(mode)->absoluteString(), 1},
        {"full size", SPXEditMenuSegmentFrame, frame->originalURL(mode)->absoluteString(), 1},
        {"not a frame's", SPXEditMenuSegmentFrame, "https://res.example/stamp/1/a_o.png", 0},
        {"other segment", SPXEditMenuSegmentFilter, frame->thumbnailURL(mode)->absoluteString(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        editor->staticController()->updateSelectedMainMenuIndexWithIndex(c.segment);
        settle();
        ASSERT_EQ(editor->staticController()->currentSegment(), c.segment);
        std::thread writer([url = c.url] {
            platform::foundation::NotificationCenter::defaultCenter().post(
                SPXDiskCache::kWriteFailedNotification, nullptr, {{"url", platform::foundation::Value(url)}});
        });
        writer.join();
        run(0.5);
        EXPECT_EQ(alertsOnScreen(), c.alerts);
        SPXCustomAlertView::hideAllCustomAlertView();
        run(0.5);
    }
    SPXPostDecoList::resetSharedObjectForTesting();
}

TEST_F(SPXImageEditViewControllerTest, OpeningTurnsOnlyACameraPhotoWiderThanTall) {
    const struct {
        bool album;
        int width, height;
        bool turnedAtStart;
    } rows[] = {{false, 800, 600, true}, {true, 800, 600, false}, {false, 600, 800, false}};
    for (const auto& row : rows) {
        editor = newEditor();
        editor->init();
        editor->setDelegate(owner);
        editor->setIsAlbumImage(row.album);
        editor->setCropImage(photo(row.width / 2, row.height / 2));
        editor->setInitialCanvasRect({{0, 100}, {320, 240}});
        window->setRootViewController(editor);
        editor->loadViewIfNeeded();
        auto view = editor->editContext()->stagePhotoView;
        // What the screen shows as the opening animation starts.
        run(0.01);
        const auto start = view->layer()->presentationLayer()->transform();
        EXPECT_EQ(std::fabs(start.m12) > 0.01f, row.turnedAtStart) << row.album << " " << row.width;
        settle();
        EXPECT_TRUE(view->transform().isIdentity()) << row.album << " " << row.width;
        EXPECT_TRUE(view->layer()->presentationLayer()->transform().isIdentity());
        EXPECT_EQ(editor->canvasView()->frame().origin.y, 0);
    }
}

TEST_F(SPXImageEditViewControllerTest, FloatingControlsDodgeADraggedStickerAndGoHomeOnAToolChange) {
    open();
    editor->setEditMode(SPXEditToolModeStamp);
    auto zoomBox = editor->zoomBox();
    auto back = editor->backButton();
    ASSERT_TRUE(zoomBox && back && canvas);
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // A point of the editor's view as the sticker canvas reports it.
    auto drag = [&](platform::graphics::Point inView) {
        editor->checkStickerAtPoint(canvas->convertPoint_fromView(inView, editor->view().get()));
        run(0.5);
    };

    zoomBox->setHidden(true);
    drag({width - 50, 20});
    EXPECT_EQ(zoomBox->frame().origin.x, width - 83) << "a hidden zoom box stays";
    zoomBox->setHidden(false);

    // Under the zoom box (within its 20-point margin below): it swaps to the left.
    drag({width - 50, 55});
    EXPECT_EQ(zoomBox->frame().origin.x, 46);
    EXPECT_EQ(back->frame().origin.x, 7);
    // Under the back button: the button moves right and the zoom box goes home.
    drag({20, 20});
    EXPECT_EQ(back->frame().origin.x, width - 122);
    EXPECT_EQ(zoomBox->frame().origin.x, width - 83);
    // Under the moved back button again: it goes home.
    drag({width - 110, 20});
    EXPECT_EQ(back->frame().origin.x, 7);
    EXPECT_EQ(zoomBox->frame().origin.x, width - 83);
    // Far from both: nothing moves.
    drag({width / 2, 200});
    EXPECT_EQ(back->frame().origin.x, 7);
    EXPECT_EQ(zoomBox->frame().origin.x, width - 83);

    drag({width - 50, 20});
    ASSERT_EQ(zoomBox->frame().origin.x, 46);
    editor->handleEditMenuChanged();
    EXPECT_EQ(zoomBox->frame(), platform::graphics::Rect(width - 83, 7, 76, 32));
    EXPECT_EQ(back->frame(), platform::graphics::Rect(7, 7, 32, 32));
}

// A closed editor goes with everything it made: nothing it handed out (its sticker canvas, tool
// panels, button actions, timers) holds it. One that stayed kept its photos for the rest of the run.
TEST_F(SPXImageEditViewControllerTest, AClosedEditorIsDestroyedWithItsStickerCanvas) {
    std::weak_ptr<SPXStickerCanvas> weakCanvas;
    makeCanvas = [&weakCanvas](const platform::graphics::Rect& frame) {
        std::shared_ptr<SPXStickerCanvas> made = SPXStickerCanvas::create(frame);
        weakCanvas = made;
        return made;
    };
    open();
    editor->setEditMode(SPXEditToolModeStamp);
    settle();
    editor->showFilterSettingView();
    settle();
    ASSERT_FALSE(weakCanvas.expired()) << "the editor made no sticker canvas";
    std::weak_ptr<SPXImageEditViewController> weakEditor = editor;
    std::weak_ptr<platform::ui::View> weakView = editor->view();
    window->setRootViewController(std::make_shared<platform::ui::ViewController>());
    editor.reset();
    settle();
    EXPECT_TRUE(weakEditor.expired()) << "the closed editor is still held";
    EXPECT_TRUE(weakView.expired()) << "the closed editor's view is still held";
    EXPECT_TRUE(weakCanvas.expired()) << "the closed editor's sticker canvas is still held";
}

// The gallery that the stamp menu's Photo button opens offers the photo-stamp history; a stamp
// chosen there comes back to the editor, which places it and closes the gallery.
TEST_F(SPXImageEditViewControllerTest, APhotoStampChosenInTheGallerysHistoryIsPlacedAndTheGalleryCloses) {
    auto history = stamphistorytest::freshSharedHistory();
    const auto older = stamphistorytest::addPhotoStamp(*history);
    ASSERT_GE(older, 0);
    ASSERT_GE(stamphistorytest::addPhotoStamp(*history), 0);
    ASSERT_NE(history->photoStampHistoryList().front(), older);
    makeCanvas = [this](const platform::graphics::Rect& frame) {
        std::shared_ptr<SPXStickerCanvas> made = SPXStickerCanvas::create(frame);
        realCanvas = made;
        return made;
    };
    open();
    ASSERT_TRUE(realCanvas);
    // On the stamp tool, whose Photo button opened the gallery.
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settle();
    auto gallery = std::make_shared<platform::ui::ViewController>();
    editor->presentViewController_animated_completion(gallery, false, nullptr);
    settle();
    ASSERT_EQ(editor->presentedViewController(), gallery);
    const auto before = realCanvas->layersCount();

    auto receiver = std::dynamic_pointer_cast<SPXPostStampHistoryTableViewControllerDelegate>(editor);
    ASSERT_TRUE(receiver) << "the editor does not take a stamp from the history";
    receiver->postPhotoStampHistoryTableViewController_didFinishWithPhotoStamp(nullptr, older);
    settle();
    EXPECT_EQ(history->photoStampHistoryList().front(), older) << "the chosen stamp does not lead the history";
    EXPECT_EQ(realCanvas->layersCount(), before + 1) << "no stamp was placed";
    EXPECT_EQ(editor->presentedViewController(), nullptr) << "the gallery stayed open";
    editor.reset();
    SPXPostStampHistory::resetSharedHistoryForTesting();
}

TEST_F(SPXImageEditViewControllerTest, OwnerRequestsAndPanelsOfTheTools) {
    open();
    // The filter settings carry the editor's filter manager.
    editor->showFilterSettingView();
    ASSERT_EQ(owner->filterSettings.size(), 1u);
    EXPECT_TRUE(owner->filterSettings[0]);

    // The network-error panel shows its message for three seconds.
    auto panel = editor->networkErrorView();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->superview(), editor->view());
    editor->showNetworkErrorView();
    run(1.0);
    EXPECT_EQ(panel->progressType(), 2);
    EXPECT_EQ(panel->stateMessage()->text(), "Network Error");
    EXPECT_GT(panel->alpha(), 0.9f);
    run(3.0);
    EXPECT_LT(panel->alpha(), 0.1f);

    // On the transform segment the zoom box does not follow the back button.
    const bool zoomBoxHidden = editor->zoomBox()->isHidden();
    editor->displayCommonIcon(false);
    EXPECT_TRUE(editor->backButton()->isHidden());
    EXPECT_EQ(editor->zoomBox()->isHidden(), zoomBoxHidden);
    editor->displayCommonIcon(true);
    EXPECT_FALSE(editor->backButton()->isHidden());
}

// A filter tool whose strip has the first filter chosen.
class ChosenFilterTool : public SPXStaticFilterController {
public:
    using SPXStaticFilterController::SPXStaticFilterController;
    std::int32_t filterTableSelectedIndex() const override { return 1; }
};

// A hub whose filter tool is a ChosenFilterTool.
class ChosenFilterHub : public SPXStaticController {
public:
    using SPXStaticController::SPXStaticController;

protected:
    std::shared_ptr<SPXStaticFilterController> newFilterController(
        const std::shared_ptr<SPXImageEditContext>& context) override {
        return std::make_shared<ChosenFilterTool>(context, std::static_pointer_cast<SPXStaticController>(shared_from_this()));
    }
};

TEST_F(SPXImageEditViewControllerTest, ShareReturnReappliesTheFilterToTheWorkingImage) {
    makeHub = [](const std::shared_ptr<SPXImageEditContext>& context, std::int32_t mode) {
        auto hub = std::make_shared<ChosenFilterHub>(mode);
        hub->init(context);
        return hub;
    };
    open();
    auto helper = editor->filterHelper();
    ASSERT_TRUE(helper && editor->staticController()->staticFilterController());
    auto working = photo(320, 240);
    editor->setCropImage(working);
    helper->setOriginalImage(photo(40, 30));

    editor->dismissSharePageViewController(nullptr);
    // The job runs on the helper's queue; touches are ignored until its result is back on main.
    auto& loop = platform::dispatch::RunLoop::main();
    loop.runUntil([&] { return helper->originalImage() == working; }, snapora::testing::kHangLimit);
    run(0.1);
    loop.runUntil([] { return !Application::sharedApplication().isIgnoringInteractionEvents(); }, snapora::testing::kHangLimit);
    EXPECT_EQ(helper->originalImage(), working);
    EXPECT_FALSE(Application::sharedApplication().isIgnoringInteractionEvents());
}

// A held zoom button shows its pressed look while it zooms, and its own look again when let go.
TEST_F(SPXImageEditViewControllerTest, AHeldZoomButtonLooksPressedWhileItZooms) {
    open();
    editor->setEditMode(SPXEditToolModeStamp);
    auto scroll = editor->editContext()->canvasScrollView;
    auto plus = editor->zoomInButton();
    ASSERT_TRUE(scroll && plus);
    editor->zoomBox()->setHidden(false);
    editor->view()->bringSubviewToFront(editor->zoomBox());
    auto pixels = [&] {
        auto image = plus->imageForState(platform::ui::kControlStateNormal);
        return image && image->CGImage() ? image->CGImage()->copyData() : std::vector<std::uint8_t>{};
    };
    const auto normal = pixels();
    ASSERT_FALSE(normal.empty());
    const auto center = plus->convertPoint_toView({19, 16}, nullptr);
    auto touches = platform::ui::EventInjector::touchDown({center}, window);
    run(0.5);
    EXPECT_GT(scroll->zoomScale(), 1.0f) << "the hold zooms";
    EXPECT_NE(pixels(), normal) << "no pressed look while held";
    platform::ui::EventInjector::touchUp(touches);
    run(0.2);
    EXPECT_EQ(pixels(), normal) << "the pressed look stayed after the hold";
    const float held = scroll->zoomScale();
    run(0.5);
    EXPECT_FLOAT_EQ(scroll->zoomScale(), held) << "the zoom goes on after the hold";
}

TEST_F(SPXImageEditViewControllerTest, BackButtonHeldOverAStickerHandleLetsGoOfItsHighlight) {
    open();
    auto back = editor->backButton();
    back->setHidden(false);
    editor->view()->bringSubviewToFront(back);
    const auto center = back->convertPoint_toView({16, 16}, nullptr);
    for (const bool onHandle : {false, true}) {
        canvas->handleUnderTouch = onHandle;
        auto touches = platform::ui::EventInjector::touchDown({center}, window);
        run(0.1);
        EXPECT_TRUE(back->isHighlighted()) << onHandle;
        run(0.4);
        EXPECT_EQ(back->isHighlighted(), !onHandle) << "after the long press began, handle under it: " << onHandle;
        platform::ui::EventInjector::touchCancel(touches);
        run(0.5);
    }
    EXPECT_EQ(owner->closed, 0);
}

// The filter tool fills its slot: the chosen look with its opacity and manual brightness reaches
// the saved photo as the engine's own still run of the same record would make it.
class SPXImageEditFilterRoadTest : public SPXImageEditViewControllerTest {
protected:
    void SetUp() override {
        SPXImageEditViewControllerTest::SetUp();
    }
    void TearDown() override {
        SPXImageEditViewControllerTest::TearDown();
    }
    std::shared_ptr<SPXStaticFilterController> filterTool() {
        return std::dynamic_pointer_cast<SPXStaticFilterController>(editor->staticController()->staticFilterController());
    }
    void waitForFilter() {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(editor->filterHelper()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
            run(0.1);
            platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.05);
        }
    }
};

TEST_F(SPXImageEditFilterRoadTest, SavedLookMatchesTheEnginesStillRunOfTheSameRecord) {
    open();
    auto tool = filterTool();
    ASSERT_TRUE(tool);
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentFilter);
    settle();
    auto manager = tool->filterManager();
    const int beam = manager->filterIndexForFilterID(46);
    tool->filterStrip()->selectFilterForIndex_animated(beam, false);
    waitForFilter();
    tool->opacityMenu()->opacitySlider()->setValue(60);
    tool->applyOpacity();
    tool->saveOpacity();
    waitForFilter();
    tool->showManualMenu_animated(true, false);
    auto menu = tool->filterDetailMenuView();
    menu->brightnessSlider()->setValue(30);
    menu->changeBCS();
    menu->endUpdateBCS();
    waitForFilter();
    EXPECT_TRUE(editor->isSaveImageChanged());
    EXPECT_TRUE(editor->staticController()->nextButton()->isEnabled());
    const int pattern = manager->filterModelAtIndex(beam)->patternId();

    next(0);
    ASSERT_EQ(owner->handed.size(), 1u);
    EXPECT_TRUE(owner->handed[0].isEdited);
    EXPECT_EQ(libraryCount(), 1u);
    auto saved = owner->handed[0].result;
    ASSERT_TRUE(saved && saved->CGImage());

    // The same record on the engine: the source as the editor keeps it (JPEG at full quality).
    auto kept = Image::imageWithData(*platform::graphics::imageJPEGRepresentation(*photo(800, 600), 1.0f));
    SPXImageFilterHelper engine;
    auto expected = engine.applyFilterWithFilterID_patternID_sourceImage(46, pattern, kept, 30, 0, 0, 60,
                                                                        std::make_shared<SPXImageFilterEffect>());
    ASSERT_TRUE(expected && expected->CGImage());
    auto asJPEG = [](const std::shared_ptr<Image>& image) {
        return Image::imageWithData(*platform::graphics::imageJPEGRepresentation(*image, 0.9f))->CGImage();
    };
    auto a = asJPEG(saved), b = asJPEG(expected);
    ASSERT_EQ(a->width(), b->width());
    ASSERT_EQ(a->height(), b->height());
    double sum = 0;
    for (int y = 0; y < a->height(); ++y) {
        for (int x = 0; x < a->width(); ++x) {
            const std::uint32_t p = a->pixelAt(x, y), q = b->pixelAt(x, y);
            for (int shift : {0, 8, 16}) sum += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
        }
    }
    const double mean = sum / (3.0 * a->width() * a->height());
    EXPECT_LT(mean, 2.0) << "mean difference per channel";
    // The look is really there: the saved photo is not the unfiltered source.
    auto plain = asJPEG(kept);
    double off = 0;
    for (int y = 0; y < a->height(); y += 7)
        for (int x = 0; x < a->width(); x += 7)
            off += std::abs(int((a->pixelAt(x, y) >> 8) & 0xFF) - int((plain->pixelAt(x, y) >> 8) & 0xFF));
    EXPECT_GT(off, 0);
}

TEST_F(SPXImageEditFilterRoadTest, EffectSegmentShowsTheOverlayWithTheEffectsTypes) {
    open();
    auto tool = filterTool();
    ASSERT_TRUE(tool);
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentOutFocus);
    settle();
    auto menu = std::dynamic_pointer_cast<SPXStaticFXMenuView>(tool->fxMenuView());
    auto overlay = std::dynamic_pointer_cast<SPXOutFocusView>(editor->editContext()->outFocusView);
    ASSERT_TRUE(menu && overlay);
    menu->handleOutFocusCircleButton();
    waitForFilter();
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_EQ(overlay->outFocusingType(), 0);
    EXPECT_TRUE(overlay->gesturesEnabled());
    EXPECT_TRUE(editor->isSaveImageChanged());
    // Vignette alone: the overlay takes its type and hides (the filter canvas mode).
    menu->handleOutFocusCircleButton();
    menu->handleVignettingButton();
    waitForFilter();
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_EQ(overlay->vignettingType(), menu->vignettingType());
    EXPECT_EQ(editor->filterHelper()->filterEffects()->vignettingType, menu->vignettingType());
}

TEST_F(SPXImageEditViewControllerTest, BackInTheForegroundTheDecorationImagesArePreloadedAgain) {
    SPXPostDecoList::resetSharedObjectForTesting();
    SPXPostDecoList::setAvailableDiskSpaceMByteForTesting(1000);
    auto store = SPXPostDecoList::sharedObject();
    store->setPreloadQueueSuspendedForTesting(true);  // queued, not run
    open();
    auto& center = platform::foundation::NotificationCenter::defaultCenter();
    const auto before = store->preloadOperationCountForTesting();
    center.post(platform::ui::kUIApplicationDidBecomeActiveNotification);
    EXPECT_EQ(store->preloadOperationCountForTesting(), before + 1);

    window->setRootViewController(nullptr);
    settle();
    center.post(platform::ui::kUIApplicationDidBecomeActiveNotification);
    EXPECT_EQ(store->preloadOperationCountForTesting(), before + 1) << "no longer listening once gone";
    SPXPostDecoList::setAvailableDiskSpaceMByteForTesting(std::nullopt);
    SPXPostDecoList::resetSharedObjectForTesting();
}

namespace {

// The photo as a person sees it, sampled on a grid of cells (mean colour of each), so that photos
// of different sizes compare.
std::vector<double> cellMeans(const Bitmap& bitmap, bool mirrored = false) {
    constexpr int kCells = 6;
    std::vector<double> means;
    for (int cy = 0; cy < kCells; ++cy) {
        for (int cx = 0; cx < kCells; ++cx) {
            const int x0 = cx * bitmap.width() / kCells, x1 = (cx + 1) * bitmap.width() / kCells;
            const int y0 = cy * bitmap.height() / kCells, y1 = (cy + 1) * bitmap.height() / kCells;
            double sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const std::uint32_t p = bitmap.pixelAt(mirrored ? bitmap.width() - 1 - x : x, y);
                    for (int c = 0; c < 3; ++c) sum[c] += (p >> (16 - 8 * c)) & 0xFF;
                }
            }
            const double n = std::max(1, (x1 - x0) * (y1 - y0));
            for (double v : sum) means.push_back(v / n);
        }
    }
    return means;
}

double meanDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double total = 0;
    for (std::size_t i = 0; i < a.size(); ++i) total += std::abs(a[i] - b[i]);
    return total / static_cast<double>(a.size());
}

// The pixels to store so that a viewer honouring EXIF orientation `exif` shows `upright`.
std::shared_ptr<Bitmap> storedForOrientation(const Bitmap& upright, int exif) {
    const int w = upright.width(), h = upright.height();
    const bool quarter = exif == 6 || exif == 8;
    const int sw = quarter ? h : w, sh = quarter ? w : h;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(sw) * sh * 4);
    for (int v = 0; v < sh; ++v) {
        for (int u = 0; u < sw; ++u) {
            int x = u, y = v;
            if (exif == 3) x = w - 1 - u, y = h - 1 - v;
            if (exif == 6) x = w - 1 - v, y = u;  // shown turned clockwise
            if (exif == 8) x = v, y = h - 1 - u;  // shown turned counter-clockwise
            const std::uint32_t p = upright.pixelAt(x, y);
            std::memcpy(&bytes[(static_cast<std::size_t>(v) * sw + u) * 4], &p, 4);
        }
    }
    return Bitmap::create(sw, sh, Bitmap::Format::ARGB32, std::move(bytes));
}

}  // namespace

// A library photo stored turned, with the EXIF orientation that shows it upright, reaches the
// editor upright through the gallery's full-resolution request, and a mirrored save writes it
// upright with EXIF pixel dimensions equal to the saved pixels.
TEST_F(SPXImageEditViewControllerTest, LibraryPhotosOfEveryOrientationOpenAndAreSavedUpright) {
    auto png = platform::foundation::FileManager::defaultManager().contentsAtPath(
        snapora::testing::fixturePath("camera/coffee.png").string());
    ASSERT_TRUE(png);
    auto upright = platform::graphics::PngCodec::decode(png->data(), png->size());
    ASSERT_TRUE(upright);
    const auto uprightCells = cellMeans(*upright);
    const auto mirroredCells = cellMeans(*upright, true);
    ASSERT_GT(meanDifference(uprightCells, mirroredCells), 20) << "the photo must show a mirror";

    for (int exif : {1, 3, 6, 8}) {
        SCOPED_TRACE("EXIF orientation " + std::to_string(exif));
        TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(platform::photos::PhotoStore::defaultRoot(), ignored);
        SetUp();
        owner = std::make_shared<Owner>();
        const auto root = platform::photos::PhotoLibrary::sharedPhotoLibrary()->store()->root();
        std::filesystem::create_directories(root);
        auto stored = storedForOrientation(*upright, exif);
        auto jpeg = platform::graphics::JpegCodec::encode(*stored, 0.95f);
        ASSERT_TRUE(jpeg);
        auto tagged = platform::graphics::ImageMetadata::write(
            platform::foundation::Data(jpeg->begin(), jpeg->end()), platform::foundation::Dictionary{{"Orientation", exif}});
        ASSERT_TRUE(tagged);
        ASSERT_TRUE(platform::foundation::FileManager::defaultManager().writeDataAtomically((root / "IMG_0001.JPG").string(),
                                                                                           *tagged));
        auto asset = platform::photos::Asset::fetchAssetsWithOptions(nullptr)->firstObject();
        ASSERT_TRUE(asset);

        std::shared_ptr<Image> picked;
        SPXGalleryHelper::fullResolutionImageFromAsset_progressHandler_completionBlock(
            asset, nullptr, [&](std::shared_ptr<Image> image, const auto&) { picked = std::move(image); });
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->size().width * picked->scale(), upright->width());
        EXPECT_EQ(picked->size().height * picked->scale(), upright->height());
        auto shown = UIImageSPXAdditions::fixOrientation(picked);
        ASSERT_TRUE(shown && shown->CGImage());
        EXPECT_LT(meanDifference(cellMeans(*shown->CGImage()), uprightCells), 8) << "not upright in the editor";

        // Into the editor as the router's library entry puts it, mirrored and saved.
        editor = newEditor();
        editor->init();
        editor->setDelegate(owner);
        editor->setIsAlbumImage(true);
        auto limited = UIImageSPXAdditions::resizeImageMaximum2560(picked);
        editor->setSaveSourceImage(limited);
        editor->setCropImage(UIImageSPXAdditions::resizeImageFitInEditView(limited));
        window->setRootViewController(editor);
        editor->loadViewIfNeeded();
        settle();
        flip();
        next(0);
        ASSERT_EQ(owner->handed.size(), 1u);
        auto assets = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
        ASSERT_EQ(assets->count(), 2u);
        std::filesystem::path saved;
        for (std::size_t i = 0; i < assets->count(); ++i) {
            auto file = platform::photos::PhotoLibrary::sharedPhotoLibrary()->store()->fileOfAsset(
                assets->objectAtIndex(i)->record());
            if (file.filename() != "IMG_0001.JPG") saved = file;
        }
        ASSERT_FALSE(saved.empty());
        auto bytes = platform::foundation::FileManager::defaultManager().contentsAtPath(saved.string());
        ASSERT_TRUE(bytes);
        auto pixels = platform::graphics::JpegCodec::decode(bytes->data(), bytes->size());
        ASSERT_TRUE(pixels);
        EXPECT_EQ(platform::graphics::ImageMetadata::orientation(bytes->data(), bytes->size()), 1);
        EXPECT_LT(meanDifference(cellMeans(*pixels), mirroredCells), 8) << "the saved photo is not the upright one mirrored";
        auto metadata = platform::graphics::ImageMetadata::read(bytes->data(), bytes->size());
        ASSERT_TRUE(metadata);
        platform::foundation::Value exifGroup = platform::foundation::Value(*metadata)["{Exif}"];
        EXPECT_EQ(exifGroup["PixelXDimension"].integerValue(), pixels->width());
        EXPECT_EQ(exifGroup["PixelYDimension"].integerValue(), pixels->height());
        EXPECT_NEAR(double(pixels->width()) / pixels->height(), double(upright->width()) / upright->height(), 0.02);
    }
    std::error_code ignored;
    std::filesystem::remove_all(platform::photos::PhotoStore::defaultRoot(), ignored);
}

namespace {

// Where a view stands among its superview's subviews (-1: not there).
int stackIndex(const std::shared_ptr<platform::ui::View>& parent, const std::shared_ptr<platform::ui::View>& child) {
    const auto& subviews = parent->subviews();
    const auto found = std::find(subviews.begin(), subviews.end(), child);
    return found == subviews.end() ? -1 : static_cast<int>(found - subviews.begin());
}

// A stamp tool that counts the new-mark checks the hub sends it.
class CountingStampTool : public SPXStaticStampController {
public:
    using SPXStaticStampController::SPXStaticStampController;
    int newMarkChecks = 0;
    void checkNewMark() override {
        ++newMarkChecks;
        SPXStaticStampController::checkNewMark();
    }
};

class CountingStampHub : public SPXStaticController {
public:
    using SPXStaticController::SPXStaticController;
    std::shared_ptr<CountingStampTool> stampTool;

protected:
    std::shared_ptr<SPXStaticStampController> newStampController(const std::shared_ptr<SPXImageEditContext>& context) override {
        stampTool = std::make_shared<CountingStampTool>(context, std::static_pointer_cast<SPXStaticController>(shared_from_this()));
        stampTool->initStickerController();
        return stampTool;
    }
};

}  // namespace

// Handling a stamp brings the canvas over the menus: the text colours, the zoom box and the back
// button come back above it in that order, and the zoom label stays above the hub's menus.
// Unzoomed, the stamp may reach past the canvas, and a wide cover below the photo goes away.
TEST_F(SPXImageEditViewControllerTest, TheCanvasComingForwardKeepsTheFloatingControlsAboveIt) {
    open();
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
    settle();
    auto text = editor->staticController()->staticTextController();
    ASSERT_TRUE(text);
    text->handleColorButton(nullptr);
    settle();
    editor->setEditMode(SPXEditToolModeStamp);
    const auto root = editor->view();
    const auto colours = text->textColorMenuView();
    ASSERT_TRUE(colours);
    ASSERT_FALSE(editor->zoomBox()->isHidden());
    auto scroll = editor->editContext()->canvasScrollView;

    editor->bringCanvasViewToFront();
    const int canvasAt = stackIndex(root, editor->canvasView());
    EXPECT_LT(canvasAt, stackIndex(root, colours));
    EXPECT_LT(stackIndex(root, colours), stackIndex(root, editor->zoomBox()));
    EXPECT_LT(stackIndex(root, editor->zoomBox()), stackIndex(root, editor->backButton()));
    EXPECT_EQ(stackIndex(root, editor->backButton()), static_cast<int>(root->subviews().size()) - 1);
    EXPECT_FALSE(scroll->clipsToBounds());
    // The 4:3 photo's covers lie above and below it: wider than tall.
    EXPECT_TRUE(editor->rightBottomCoverImageView()->isHidden());

    // Zoomed in, the canvas clips and the covers stay.
    editor->setEditMode(SPXEditToolModeStamp);
    scroll->setZoomScale_animated(2.0f, false);
    editor->showCoverImageView(true);
    editor->bringCanvasViewToFront();
    EXPECT_TRUE(scroll->clipsToBounds());
    EXPECT_FALSE(editor->rightBottomCoverImageView()->isHidden());

    editor->bringEditMenuViewToFront();
    EXPECT_GT(stackIndex(root, editor->zoomScaleLabel()), stackIndex(root, editor->staticController()->editMenuView()));
    EXPECT_GT(stackIndex(root, editor->zoomScaleLabel()), stackIndex(root, colours));
}

// The router hands a followed shop link to the editor on screen: the stamp tool opens its list,
// and so does the frame tool.
TEST_F(SPXImageEditViewControllerTest, AShopLinkWhileTheEditorShowsOpensTheToolsList) {
    open();
    SPXStampTableState stamps;
    stamps.isMaintainPosition = true;
    editor->presentStampList(stamps);
    settle();
    EXPECT_TRUE(editor->presentedViewController()) << "the stamp list did not open";
    editor->dismissViewControllerAnimated_completion(false);
    settle();
    ASSERT_FALSE(editor->presentedViewController());

    SPXFrameTableState frames;
    frames.isMaintainPosition = true;
    editor->presentFrameList(frames);
    settle();
    EXPECT_TRUE(editor->presentedViewController()) << "the frame list did not open";
}

// The tools check their new marks as the editor opens, on a photo and on a drawing board; the
// board's filter tool gets the photo a moment later, as the photo's does.
TEST_F(SPXImageEditViewControllerTest, TheOpeningChecksTheToolsNewMarks) {
    std::shared_ptr<CountingStampHub> hub;
    makeHub = [&hub](const std::shared_ptr<SPXImageEditContext>& context, std::int32_t mode) {
        hub = std::make_shared<CountingStampHub>(mode);
        hub->init(context);
        return hub;
    };
    for (const bool board : {false, true}) {
        editor = newEditor();
        editor->init();
        editor->setDelegate(owner);
        editor->setIsAlbumImage(!board);
        editor->setIsBoardMode(board);
        auto image = photo(320, 240);
        editor->setCropImage(image);
        window->setRootViewController(editor);
        editor->loadViewIfNeeded();
        ASSERT_TRUE(hub && hub->stampTool) << board;
        settle();
        EXPECT_GE(hub->stampTool->newMarkChecks, 1) << (board ? "board" : "photo");
        EXPECT_EQ(hub->staticFilterController()->cropImage(), image) << board;
        editor.reset();
        settle();
    }
}

// The zoom box wears the close button's rounded plate, stretched by its caps, not a flat colour.
TEST_F(SPXImageEditViewControllerTest, TheZoomBoxWearsTheCloseButtonsPlate) {
    open();
    auto box = editor->zoomBox();
    ASSERT_TRUE(box->image()) << "the zoom box has no plate";
    EXPECT_EQ(box->image()->capInsets(), (platform::graphics::EdgeInsets{12, 12, 12, 12}));
    auto plate = editor->backButton()->backgroundImageForState(platform::ui::kControlStateNormal);
    ASSERT_TRUE(plate && plate->CGImage() && box->image()->CGImage());
    EXPECT_EQ(box->image()->CGImage()->pixelAt(box->image()->CGImage()->width() / 2, box->image()->CGImage()->height() / 2),
              plate->CGImage()->pixelAt(plate->CGImage()->width() / 2, plate->CGImage()->height() / 2));
    EXPECT_FALSE(box->backgroundColor() && box->backgroundColor()->alpha() > 0) << "the zoom box is still a flat square";

    EXPECT_EQ(SPXSkinManager::getEditOutlineColor(), SPXSkinManager::colorFromColorKey(10));
    EXPECT_EQ(SPXSkinManager::getEditControlLineColor(), SPXSkinManager::colorFromColorKey(68));
}

// The beauty screen is handed the hub's filter tool, which re-applies the chosen filter there.
TEST_F(SPXImageEditViewControllerTest, TheBeautyScreenGetsTheFilterTool) {
    open();
    auto tool = editor->staticController()->staticFilterController();
    ASSERT_TRUE(tool);
    EXPECT_EQ(std::dynamic_pointer_cast<SPXStaticFilterController>(editor->staticFilterController()), tool);
}

// The crop's shape is kept where the frame tool reads it: at opening and after a crop change.
TEST_F(SPXImageEditViewControllerTest, TheImageModeIsKeptForTheFrameTool) {
    auto state = SPXStateManager::sharedInstance();
    state->setImageEditMode(0);
    open();  // 4:3
    EXPECT_EQ(state->imageEditMode(), 2);
    state->setImageEditMode(0);
    auto grid = editor->editContext()->stagePhotoGridView;
    grid->updateCropRectWithCropMode_isForce(SPXStageCropModePortrait, true);
    editor->updateImageMode();
    EXPECT_EQ(state->imageEditMode(), 1);
}

// The opening's last steps: the back button waits for the photo to settle, a photo with
// transparent areas is flattened onto the stage's background, and the first editor after the
// launch preloads the decoration images some seconds later.
TEST_F(SPXImageEditViewControllerTest, TheOpeningFlattensATransparentPhotoAndPreloadsLater) {
    SPXPostDecoList::resetSharedObjectForTesting();
    SPXPostDecoList::setAvailableDiskSpaceMByteForTesting(1000);
    auto store = SPXPostDecoList::sharedObject();
    store->setPreloadQueueSuspendedForTesting(true);
    const auto before = store->preloadOperationCountForTesting();

    editor = newEditor();
    editor->init();
    editor->setDelegate(owner);
    editor->setIsAlbumImage(true);
    editor->setIsTransparentBackground(true);
    editor->setIsStartPreload(true);
    editor->setInitialCanvasRect({{0, 100}, {320, 240}});
    // A photo whose right half is transparent.
    std::vector<std::uint8_t> bytes(320 * 240 * 4, 0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 160; ++x) bytes[(y * 320 + x) * 4 + 2] = 200, bytes[(y * 320 + x) * 4 + 3] = 255;
    editor->setCropImage(Image::imageWithCGImage(Bitmap::create(320, 240, Bitmap::Format::ARGB32, std::move(bytes))));
    window->setRootViewController(editor);
    editor->loadViewIfNeeded();
    run(0.05);
    EXPECT_TRUE(editor->backButton()->isHidden()) << "the back button shows while the photo settles";
    settle();
    EXPECT_FALSE(editor->backButton()->isHidden());

    auto flat = editor->cropImage() ? editor->cropImage()->CGImage() : nullptr;
    ASSERT_TRUE(flat);
    const std::uint32_t right = flat->pixelAt(flat->width() * 3 / 4, flat->height() / 2);
    EXPECT_EQ(right >> 24, 0xFFu) << "the transparent half stayed transparent";

    EXPECT_EQ(store->preloadOperationCountForTesting(), before) << "the preload starts at once";
    run(7.0);
    EXPECT_EQ(store->preloadOperationCountForTesting(), before + 1);
    editor.reset();
    SPXPostDecoList::setAvailableDiskSpaceMByteForTesting(std::nullopt);
    SPXPostDecoList::resetSharedObjectForTesting();
}

// Stamps are masked by the covers on the stamp segment; a brush stroke is drawn above them.
TEST_F(SPXImageEditViewControllerTest, CoversMaskStampsButNotAStrokeBeingDrawn) {
    open();
    auto stage = editor->stageView();
    auto brush = editor->editContext()->brushDrawingCanvas;
    auto cover = editor->rightBottomCoverImageView();
    editor->setEditMode(SPXEditToolModeStamp);
    EXPECT_GT(stackIndex(stage, cover), stackIndex(stage, canvas));
    EXPECT_GT(stackIndex(stage, editor->editContext()->stagePhotoGridView), stackIndex(stage, cover));
    for (const auto mode : {SPXEditToolModeBrush, SPXEditToolModeBrushNoBack, SPXEditToolModeBrushClosed}) {
        editor->setEditMode(mode);
        EXPECT_GT(stackIndex(stage, canvas), stackIndex(stage, cover)) << mode;
        EXPECT_GT(stackIndex(stage, brush), stackIndex(stage, canvas)) << mode;
    }
}

// The thumbnail the drawn-stamp maker shows behind the drawing is the photo as the stage shows
// it, stamps included, 65 points high.
TEST_F(SPXImageEditViewControllerTest, TheDisplayImageShowsTheStampsAlreadyPlaced) {
    open();
    auto sticker = std::make_shared<platform::ui::Layer>();
    const auto canvasSize = SPXImageEditUtils::canvasSize();
    sticker->setFrame({{canvasSize.width / 2 - 30, canvasSize.height / 2 - 30}, {60, 60}});
    sticker->setBackgroundColor(platform::graphics::Color::rgb(0, 0, 1, 1));
    canvas->layer()->addSublayer(sticker);
    canvas->items = {sticker};

    auto thumb = editor->getDisplayImage(true);
    ASSERT_TRUE(thumb && thumb->CGImage());
    EXPECT_NEAR(thumb->size().height, 65, 1);
    EXPECT_NEAR(thumb->size().width, 65 * 4.0 / 3, 1.5);
    const auto& bitmap = *thumb->CGImage();
    const std::uint32_t middle = bitmap.pixelAt(bitmap.width() / 2, bitmap.height() / 2);
    EXPECT_GT(middle & 0xFF, 180u) << std::hex << middle << ": the stamp is not in the picture";
    EXPECT_LT((middle >> 16) & 0xFF, 60u) << std::hex << middle;
    // The photo around it is still the photo (red top-left quadrant).
    const std::uint32_t corner = bitmap.pixelAt(bitmap.width() / 8, bitmap.height() / 8);
    EXPECT_GT((corner >> 16) & 0xFF, 150u) << std::hex << corner;
}

// The frame strip keeps its place when it next lays out turned thumbnails: after a quarter turn,
// a reset that undoes an odd count of turns, and a beauty return that drops an odd count.
TEST_F(SPXImageEditViewControllerTest, TheFrameStripIsMarkedForTurningWhenThePhotosShapeTurns) {
    open();
    auto strip = editor->staticFrameTool() ? editor->staticFrameTool()->frameTableView() : nullptr;
    ASSERT_TRUE(strip);
    strip->setRotateFrame(false);
    editor->handleRotateButton();
    EXPECT_TRUE(strip->rotateFrame()) << "a quarter turn";
    settle();

    const struct {
        int turns;
        bool byBeauty;
        bool marked;
    } rows[] = {{2, false, false}, {3, false, true}, {2, true, false}, {1, true, true}};
    for (const auto& row : rows) {
        editor->updateStageWithIsReset(true);
        settle();
        for (int i = 0; i < row.turns; ++i) rotate();
        strip->setRotateFrame(false);
        if (row.byBeauty) {
            editor->beautyImageEditViewController_didFinishBeautifyingImage(nullptr, photo(320, 240));
        } else {
            editor->updateStageWithIsReset(true);
        }
        EXPECT_EQ(strip->rotateFrame(), row.marked) << row.turns << " turns, " << (row.byBeauty ? "beauty" : "reset");
        settle();
    }
}

// Back hides the zoom label whose delayed hide it cancels: after Back then Cancel it is gone.
TEST_F(SPXImageEditViewControllerTest, BackHidesTheZoomLabel) {
    open();
    rotate();  // changed: Back asks first
    editor->setEditMode(SPXEditToolModeStamp);
    editor->handleZoomInOut(true);
    // The zoom has ended; the label's hide is due a second later.
    run(0.5);
    ASSERT_EQ(editor->editContext()->canvasScrollView->zoomScale(), 1.5f);
    ASSERT_FALSE(editor->zoomScaleLabel()->isHidden());
    editor->handleBack();
    run(2.0);
    EXPECT_TRUE(editor->zoomScaleLabel()->isHidden());
}

// Back from the share page on the brush segment, the brush's size menu that was open shows again.
TEST_F(SPXImageEditViewControllerTest, TheBrushSubMenuComesBackAfterTheSharePage) {
    open();
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentBrush);
    settle();
    auto brush = editor->staticController()->staticBrushController();
    auto menu = brush ? brush->staticBrushDrawMenuView() : nullptr;
    ASSERT_TRUE(menu);
    menu->showBrushSizeMenuView_animated_keepEraserMode(true, false, false);
    ASSERT_TRUE(menu->isSubmenuShown());
    menu->hideSubmenu();
    settle();
    ASSERT_TRUE(menu->brushSizeMenuView()->isHidden());
    editor->dismissSharePageViewController(nullptr);
    settle();
    EXPECT_FALSE(menu->brushSizeMenuView()->isHidden());
}

// Leaving the screen writes the frame marks and folds; a memory warning empties the frame tool's
// thumbnail cache.
TEST_F(SPXImageEditViewControllerTest, LeavingWritesTheFrameStateAndAMemoryWarningReachesTheTools) {
    open();
    auto frame = editor->staticFrameTool();
    ASSERT_TRUE(frame && frame->imageFrameHelper());
    frame->imageFrameHelper()->setFrameThumb("a", photo(8, 8));
    ASSERT_GT(frame->imageFrameHelper()->frameThumbsCount(), 0u);
    editor->didReceiveMemoryWarning();
    EXPECT_EQ(frame->imageFrameHelper()->frameThumbsCount(), 0u);

    SPXStateManager::sharedInstance()->setFrameFoldState_fold("editor-leaves", false);
    window->setRootViewController(std::make_shared<platform::ui::ViewController>());
    settle();
    SPXStateManager::resetForTesting();
    EXPECT_FALSE(SPXStateManager::sharedInstance()->isFrameFolded("editor-leaves")) << "the fold state was not written";
}

// Each canvas mode shows or hides the back button and the zoom box: the box only where the stage
// scrolls for stamps and strokes, the back button everywhere but the full-screen panels and the
// brush without back.
TEST_F(SPXImageEditViewControllerTest, EachCanvasModeShowsItsOwnFloatingControls) {
    open();
    auto overlay = std::dynamic_pointer_cast<SPXOutFocusView>(editor->editContext()->outFocusView);
    auto effects = editor->filterHelper() ? editor->filterHelper()->filterEffects() : nullptr;
    ASSERT_TRUE(overlay && effects);
    struct Row {
        std::int32_t mode;
        bool overlayOnTheEffectsVignette;  // only mode 4 reads it
        bool backShown, zoomShown;
    };
    const Row rows[] = {
        {SPXEditToolModeNone, true, true, false},         {SPXEditToolModeTransform, true, true, false},
        {SPXEditToolModeFilter, true, true, false},       {SPXEditToolModeFilterManual, true, false, false},
        {SPXEditToolModeOutFocus, true, true, false},     {SPXEditToolModeOutFocus, false, true, false},
        {SPXEditToolModeFrame, true, true, false},        {SPXEditToolModeFrameDetail, true, false, false},
        {SPXEditToolModeStamp, true, true, true},         {SPXEditToolModeDetailPanel, true, false, false},
        {SPXEditToolModeBrush, true, true, true},         {SPXEditToolModeBrushNoBack, true, false, false},
        {SPXEditToolModeBrushClosed, true, true, true},   {12, true, true, false},
    };
    for (const auto& row : rows) {
        // Each row starts from the opposite of what it expects, so the mode alone decides.
        editor->backButton()->setHidden(row.backShown);
        editor->zoomBox()->setHidden(row.zoomShown);
        overlay->setVignettingType(row.overlayOnTheEffectsVignette ? effects->vignettingType : effects->vignettingType + 1);
        editor->setEditMode(row.mode);
        EXPECT_EQ(!editor->backButton()->isHidden(), row.backShown) << "mode " << row.mode;
        EXPECT_EQ(!editor->zoomBox()->isHidden(), row.zoomShown) << "mode " << row.mode;
    }

    // A tool hiding the common icons takes the zoom box along only on the stamp, brush and text
    // segments.
    for (const std::int32_t segment : {SPXEditMenuSegmentTransform, SPXEditMenuSegmentFilter, SPXEditMenuSegmentStamp,
                                       SPXEditMenuSegmentBrush, SPXEditMenuSegmentText}) {
        editor->staticController()->updateSelectedMainMenuIndexWithIndex(segment);
        settle();
        ASSERT_EQ(editor->staticController()->currentSegment(), segment);
        const bool follows = segment >= SPXEditMenuSegmentStamp;
        editor->backButton()->setHidden(false);
        editor->zoomBox()->setHidden(false);
        editor->displayCommonIcon(false);
        EXPECT_TRUE(editor->backButton()->isHidden()) << "segment " << segment;
        EXPECT_EQ(editor->zoomBox()->isHidden(), follows) << "segment " << segment;
        editor->zoomBox()->setHidden(true);
        editor->displayCommonIcon(true);
        EXPECT_FALSE(editor->backButton()->isHidden()) << "segment " << segment;
        EXPECT_EQ(!editor->zoomBox()->isHidden(), follows) << "segment " << segment;
    }
}

namespace {

// A photo whose top half is fully transparent and whose bottom half is green at half alpha, as
// a PNG with transparency decodes (premultiplied).
std::shared_ptr<Image> halfTransparentPhoto(int w, int h) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h * 4, 0);
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * w + x) * 4];
            p[1] = 128;  // G, premultiplied
            p[3] = 128;  // A
        }
    return Image::imageWithCGImage(Bitmap::create(w, h, Bitmap::Format::ARGB32, std::move(bytes)));
}

// The mean colour of the saved file's pixels in the rectangle, as {r, g, b}.
std::vector<double> meanRGB(const Bitmap& bitmap, int x0, int y0, int x1, int y1) {
    std::vector<double> sum(3, 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = bitmap.pixelAt(x, y);
            sum[0] += (p >> 16) & 0xFF, sum[1] += (p >> 8) & 0xFF, sum[2] += p & 0xFF;
        }
    for (double& c : sum) c /= double(x1 - x0) * (y1 - y0);
    return sum;
}

}  // namespace

// A photo with transparent and half-transparent parts is saved as the stage showed it, not over
// the black a JPEG of the raw pixels gives. The stage shows the photo over its background (white
// until a tap on the stage turns it black), with or without the transparent flag of a PNG or GIF
// picked in the gallery: the working image flattened onto white when the editor opened is
// rendered again over black by the tap. Half-transparent green blends into light green over
// white and dark green over black. (A drawing board is saved by the same steps from its board
// image.)
TEST_F(SPXImageEditViewControllerTest, TransparentPartsAreSavedAsTheStageShowedThem) {
    struct Row {
        const char* name;
        bool transparentFlag;  // the router's flag for a PNG or GIF picked in the gallery
        bool blackStage;       // the stage's background tapped to black before Next
        double clear;          // the grey of the transparent part in the file
        double halfRedBlue;    // the red and blue, and the green, of the half-transparent part
        double halfGreen;
    };
    const Row rows[] = {
        {"photo opened without the flag (crop page, another app)", false, false, 255, 127, 255},
        {"gallery PNG opened with the transparent flag", true, false, 255, 127, 255},
        {"without the flag, over the stage tapped to black", false, true, 0, 0, 128},
        {"flattened at opening, over the stage tapped to black", true, true, 0, 0, 128},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(platform::photos::PhotoStore::defaultRoot(), ignored);
        SetUp();
        owner = std::make_shared<Owner>();
        editor = newEditor();
        editor->init();
        editor->setDelegate(owner);
        editor->setIsAlbumImage(true);
        editor->setIsTransparentBackground(row.transparentFlag);
        auto source = halfTransparentPhoto(800, 600);
        editor->setSaveSourceImage(source);
        editor->setCropImage(UIImageSPXAdditions::resizeImageFitInEditView(source));
        window->setRootViewController(editor);
        editor->loadViewIfNeeded();
        settle();
        rotate();
        if (row.blackStage) {
            auto stage = editor->editContext()->stageEditPhotoView;
            ASSERT_TRUE(stage);
            stage->preProcessing();
            stage->updateBGColorViewColor();
            stage->postProcessing();
            settle();
        }
        // What the stage shows: the working image, turned, its transparent half on the left.
        auto shown = editor->editContext()->stagePhotoView->image();
        ASSERT_TRUE(shown && shown->CGImage());
        const auto shownClear = meanRGB(*shown->CGImage(), shown->CGImage()->width() / 16, shown->CGImage()->height() / 4,
                                        shown->CGImage()->width() * 3 / 8, shown->CGImage()->height() * 3 / 4);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(shownClear[c], row.clear, 6) << "channel " << c << " shown on the stage";
        next(0);
        ASSERT_EQ(owner->handed.size(), 1u);
        auto assets = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
        ASSERT_EQ(assets->count(), 1u);
        const auto file = platform::photos::PhotoLibrary::sharedPhotoLibrary()->store()->fileOfAsset(
            assets->objectAtIndex(0)->record());
        auto bytes = platform::foundation::FileManager::defaultManager().contentsAtPath(file.string());
        ASSERT_TRUE(bytes);
        auto saved = platform::graphics::JpegCodec::decode(bytes->data(), bytes->size());
        ASSERT_TRUE(saved);
        // Turned a quarter counter-clockwise: the transparent top half is now the left half.
        // Samples stay clear of the seam, where JPEG's blocks mix the halves.
        const int w = saved->width(), h = saved->height();
        const auto clear = meanRGB(*saved, w / 16, h / 4, w * 3 / 8, h * 3 / 4);
        const auto half = meanRGB(*saved, w * 5 / 8, h / 4, w * 15 / 16, h * 3 / 4);
        // Within JPEG's error.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(clear[c], row.clear, 6) << "channel " << c << " of the transparent part";
        EXPECT_NEAR(half[0], row.halfRedBlue, 8);
        EXPECT_NEAR(half[1], row.halfGreen, 8);
        EXPECT_NEAR(half[2], row.halfRedBlue, 8);
        // The share page's photo is the saved one.
        auto after = owner->handed[0].result ? owner->handed[0].result->CGImage() : nullptr;
        ASSERT_TRUE(after);
        EXPECT_TRUE(after->isOpaque()) << "the share page shows the photo over another background than the file";
    }
}

// The share page's photos of a photo with transparent parts show them as the stage did, whatever
// way they come: the "before" photo (the stage's source, or the file kept when beauty finished)
// and the photo handed over untouched by the check mark, which the source file, written over the
// stage's background of its time, would show white after a tap turned the stage black. The
// photo is larger than the working image, so the stage does not show it at its own size.
TEST_F(SPXImageEditViewControllerTest, TheSharePagesPhotosShowTransparentPartsAsTheStageDid) {
    struct Row {
        const char* name;
        bool transparentFlag;
        bool blackStage;
        double clear;  // the grey of the transparent part
        double halfRedBlue;
        double halfGreen;
    };
    const Row rows[] = {
        {"white stage", false, false, 255, 127, 255},
        {"stage tapped to black", false, true, 0, 0, 128},
        {"flattened at opening, stage tapped to black", true, true, 0, 0, 128},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        owner = std::make_shared<Owner>();
        editor = newEditor();
        editor->init();
        editor->setDelegate(owner);
        editor->setIsAlbumImage(true);
        editor->setIsTransparentBackground(row.transparentFlag);
        auto source = halfTransparentPhoto(1600, 1200);  // the working image is 1280 x 960
        editor->setSaveSourceImage(source);
        editor->setCropImage(UIImageSPXAdditions::resizeImageFitInEditView(source));
        window->setRootViewController(editor);
        editor->loadViewIfNeeded();
        settle();
        if (row.blackStage) {
            auto stage = editor->editContext()->stageEditPhotoView;
            ASSERT_TRUE(stage);
            stage->preProcessing();
            stage->updateBGColorViewColor();
            stage->postProcessing();
            settle();
        }
        // The transparent top half and the half-transparent bottom half, clear of the seam.
        auto expectShown = [&](const std::shared_ptr<Image>& image, const char* what) {
            SCOPED_TRACE(what);
            ASSERT_TRUE(image && image->CGImage());
            const Bitmap& bitmap = *image->CGImage();
            EXPECT_TRUE(bitmap.isOpaque() || !bitmap.hasAlpha()) << "shown over another background than the stage's";
            const int w = bitmap.width(), h = bitmap.height();
            const auto clear = meanRGB(bitmap, w / 4, h / 16, w * 3 / 4, h * 3 / 8);
            const auto half = meanRGB(bitmap, w / 4, h * 5 / 8, w * 3 / 4, h * 15 / 16);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(clear[c], row.clear, 6) << "channel " << c << " of the transparent part";
            EXPECT_NEAR(half[0], row.halfRedBlue, 8);
            EXPECT_NEAR(half[1], row.halfGreen, 8);
            EXPECT_NEAR(half[2], row.halfRedBlue, 8);
        };
        expectShown(editor->editSourceImage(), "before, no beauty");
        next(0);
        ASSERT_EQ(owner->handed.size(), 1u);
        EXPECT_FALSE(owner->handed[0].isEdited);
        expectShown(owner->handed[0].result, "after, untouched");
        // Beauty hands back an opaque photo; the photo from before it is kept in a file.
        editor->beautyImageEditViewController_didFinishBeautifyingImage(nullptr, photo(640, 480));
        settle();
        ASSERT_FALSE(editor->editSourceImagePath().empty());
        expectShown(editor->editSourceImage(), "before, after beauty");
    }
}

// A PNG with transparent parts picked in the gallery, as the window opens it: the router loads
// the library file at full resolution and opens the editor with the transparent flag. The stage
// is tapped (black, or twice: white again), a look may be applied, and the check mark saves.
// The saved file, the share page's "after" and its "before" show the transparent parts as the
// stage showed them at the check mark, whatever the photo's size beside the working image (a
// photo larger than it is composed from the source, a smaller one from the stage's image).
TEST_F(SPXImageEditFilterRoadTest, APickedTransparentPngIsSavedAsTheStageShowedIt) {
    struct Row {
        const char* name;
        int width, height;
        int taps;  // on the stage: one turns its background black, a second white again
        bool look;
    };
    const Row rows[] = {
        {"larger than the working image, black stage, a look", 1600, 1200, 1, true},
        {"larger than the working image, black stage, no look", 1600, 1200, 1, false},
        {"larger than the working image, white again, a look", 1600, 1200, 2, true},
        {"as large as the working image, black stage, a look", 600, 800, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(platform::photos::PhotoStore::defaultRoot(), ignored);
        SetUp();
        owner = std::make_shared<Owner>();
        // The top half clear, the bottom half green at half alpha.
        auto pixels = halfTransparentPhoto(row.width, row.height)->CGImage();
        auto png = platform::graphics::PngCodec::encode(*pixels);
        ASSERT_TRUE(png);
        std::filesystem::create_directories(platform::photos::PhotoStore::defaultRoot());
        {
            std::ofstream out(platform::photos::PhotoStore::defaultRoot() / "IMG_0001.PNG", std::ios::binary);
            out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
        }
        auto picked = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
        ASSERT_EQ(picked->count(), 1u);
        auto info = std::make_shared<SPXGalleryMediaInfo>();
        info->setSpxAsset(std::make_shared<SPXAsset>(picked->objectAtIndex(0), std::nullopt));

        auto router = std::make_shared<SPXNavigationController>();
        window->setRootViewController(router);
        run(0.5);
        router->imagePickerController_didFinishSelectGalleryMediaInfo_withFullScreenImage(nullptr, info, nullptr);
        ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
            [&] { return std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController()) != nullptr; }, snapora::testing::kHangLimit));
        editor = std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController());
        settle();
        ASSERT_TRUE(editor->isTransparentBackground()) << "the router opened the PNG without the transparent flag";
        ASSERT_EQ(editor->staticController()->currentSegment(), SPXEditMenuSegmentTransform);
        editor->setDelegate(owner);

        auto stage = editor->editContext()->stageEditPhotoView;
        ASSERT_TRUE(stage);
        const auto centre = stage->convertPoint_toView({stage->bounds().midX(), stage->bounds().midY()}, nullptr);
        for (int tap = 0; tap < row.taps; ++tap) {
            platform::ui::EventInjector::tap(centre, window);
            settle();
        }
        if (row.look) {
            auto tool = filterTool();
            ASSERT_TRUE(tool);
            editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentFilter);
            settle();
            tool->filterStrip()->selectFilterForIndex_animated(tool->filterManager()->filterIndexForFilterID(46), false);
            waitForFilter();
            settle();
        }
        // What the stage shows: the photo view's image over the stage's background.
        auto shownImage = editor->editContext()->stagePhotoView->image();
        ASSERT_TRUE(shownImage && shownImage->CGImage());
        const auto shownFlat = UIImageSPXAdditions::imageFlattenedOntoColor(
            shownImage, stage->bgColorView()->backgroundColor().value_or(platform::graphics::Color::whiteColor()));
        const Bitmap& s = *shownFlat->CGImage();
        const auto shownClear = meanRGB(s, s.width() / 4, s.height() / 16, s.width() * 3 / 4, s.height() * 3 / 8);
        const auto shownHalf = meanRGB(s, s.width() / 4, s.height() * 5 / 8, s.width() * 3 / 4, s.height() * 15 / 16);
        const bool black = row.taps % 2 == 1;
        for (int c = 0; c < 3; ++c) {
            if (black) EXPECT_LT(shownClear[c], 90) << "the stage does not show the clear part dark";
            else EXPECT_GT(shownClear[c], 160) << "the stage does not show the clear part light";
        }

        auto expectAsShown = [&](const Bitmap& bitmap, const char* what) {
            SCOPED_TRACE(what);
            const int w = bitmap.width(), h = bitmap.height();
            const auto clear = meanRGB(bitmap, w / 4, h / 16, w * 3 / 4, h * 3 / 8);
            const auto half = meanRGB(bitmap, w / 4, h * 5 / 8, w * 3 / 4, h * 15 / 16);
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(clear[c], shownClear[c], 12) << "channel " << c << " of the transparent part";
                EXPECT_NEAR(half[c], shownHalf[c], 12) << "channel " << c << " of the half-transparent part";
            }
        };
        auto before = editor->editSourceImage();
        ASSERT_TRUE(before && before->CGImage());
        if (!row.look) expectAsShown(*before->CGImage(), "the share page's before");

        next(0);
        ASSERT_EQ(owner->handed.size(), 1u);
        auto after = owner->handed[0].result;
        ASSERT_TRUE(after && after->CGImage());
        expectAsShown(*after->CGImage(), "the share page's after");
        // An untouched photo is handed over, not saved again.
        auto assets = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
        ASSERT_EQ(assets->count(), row.look ? 2u : 1u);
        if (!row.look) continue;
        std::shared_ptr<const Bitmap> saved;
        for (std::size_t i = 0; i < assets->count(); ++i) {
            const auto file = platform::photos::PhotoLibrary::sharedPhotoLibrary()->store()->fileOfAsset(
                assets->objectAtIndex(i)->record());
            if (file.extension() == ".PNG") continue;
            auto bytes = platform::foundation::FileManager::defaultManager().contentsAtPath(file.string());
            ASSERT_TRUE(bytes);
            saved = platform::graphics::JpegCodec::decode(bytes->data(), bytes->size());
        }
        ASSERT_TRUE(saved) << "the saved photo is not a JPEG";
        expectAsShown(*saved, "the saved file");
    }
}
