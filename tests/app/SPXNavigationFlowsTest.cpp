// The router's flows on test-double screens: home entries, album picks by start type, the beauty
// shot, the editor's results, settings returns and cameras asked for by other apps.
#include "AppTestSupport.h"
#include "beauty/SPXBeautyImageEditViewController.h"
#include "crop/SPXImageCropViewController.h"
#include "foundation/UINavigationSPXAdditions.h"
#include "gallery/SPXGalleryLocaleManager.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Application.h"
#include "support/Waits.h"

namespace {

using apptest::RouterTest;
using Names = std::vector<std::string>;

// Starts every flow from home alone: with the welcome choice made and start type 2, the router
// opens no camera. A test that needs another start type stores it itself or taps the home entry
// that does.
class FlowTest : public RouterTest {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        // Both settings have to be stored before startRouter, which builds the launch stack from
        // them.
        SPXSettings::setWelcomeSkinSelectDisable();
        SPXSettings::setCameraStartType_isSync(2, true);
        startRouter();
    }
    // The raw pointer is the form the router's tap methods take. It is valid only as long as the
    // home controller lives, so it is fetched anew for each call and not kept.
    SPXHomeViewController* home() { return router->homeViewController().get(); }
    // The top controller is used without a null check, so the router's stack must not be empty.
    std::string top() const { return router->topViewController()->className(); }
};

TEST_F(FlowTest, HomeEntriesWriteTheirStartTypeAndOpenTheirScreen) {
    struct Entry {
        const char* name;
        // A pointer to the router's member function lets a single loop drive all the home taps.
        // Each row names the method, the start type it must store and what it must open.
        void (SPXNavigationController::*tap)(SPXHomeViewController*);
        std::int64_t startType;
        bool statusBarHidden;
        const char* opened;  // the top screen, or the gallery's launch line
    };
    const std::vector<Entry> entries = {
        {"camera", &SPXNavigationController::homeViewControllerDidTapCamera, 1, true, "SPXCameraViewController"},
        {"album", &SPXNavigationController::homeViewControllerDidTapAlbum, 3, true, "gallery launch hidden 1 skipCrop 1"},
        {"beauty", &SPXNavigationController::homeViewControllerDidTapBeauty, 4, true, "SPXCameraViewController"},
        {"beauty album", &SPXNavigationController::homeViewControllerDidTapBeautyFromAlbum, 5, true,
         "gallery launch hidden 1 skipCrop 1"},
        {"draw", &SPXNavigationController::homeViewControllerDidTapDraw, 6, true, "SPXBoardSelectionViewController"},
        {"collage", &SPXNavigationController::homeViewControllerDidTapCollage, 8, true,
         "SPXCollageImageEditViewController"},
        {"settings", &SPXNavigationController::homeViewControllerDidTapSettings, 9, false, "SettingsPageViewController"},
        {"direct camera", &SPXNavigationController::homeViewControllerDidTapDirectCamera, 10, true,
         "SPXCameraViewController"},
    };
    auto& application = platform::ui::Application::sharedApplication();
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        // Each row starts again from home with the status bar shown, so a hidden bar at the end is
        // the work of this tap. The journal is cleared because the album and beauty album rows
        // expect the same gallery line: the album's line would otherwise satisfy the later row.
        router->popToRootViewControllerAnimated(false);
        run(0.5);
        application.setStatusBarHidden(false);
        journal->clear();
        (router.get()->*entry.tap)(home());
        run(1.0);
        EXPECT_EQ(SPXSettings::getCameraStartType(), entry.startType);
        EXPECT_EQ(application.isStatusBarHidden(), entry.statusBarHidden);
        // Searching from position 0 only makes this a test for the prefix "gallery". The gallery
        // does not go on the router's stack, so these rows look for its launch line in the journal
        // and expect home to be still on top.
        if (std::string(entry.opened).rfind("gallery", 0) == 0) {
            EXPECT_TRUE(journalHas(entry.opened));
            EXPECT_EQ(top(), "SPXHomeViewController");
        } else {
            EXPECT_EQ(top(), entry.opened);
        }
    }
}

// Going back to home does not make the first camera reusable: the next tap must build another. The
// local pointer keeps the first one alive, so the new camera cannot sit at the same address and
// pass for the old one.
TEST_F(FlowTest, TappingCameraTwiceMakesTwoCameras) {
    router->homeViewControllerDidTapCamera(home());
    run(0.5);
    auto first = camera();
    router->popToRootViewControllerAnimated(false);
    run(0.5);
    router->homeViewControllerDidTapCamera(home());
    run(0.5);
    EXPECT_NE(camera(), first);
    EXPECT_EQ(stack(), (Names{"SPXHomeViewController", "SPXCameraViewController"}));
}

TEST_F(FlowTest, AGalleryPickOpensTheEditorOrTheCamerasCropPageByStartType) {
    // This pick and the JPEG further down carry the same kind of picture, 800 by 600 in one
    // colour, and differ in their file names. The transparent background expected for one and not
    // for the other therefore has to come from the name.
    auto png = std::make_shared<apptest::TestMediaInfo>(apptest::solidImage(800, 600), "IMG_1.PNG");
    // Start type 1: the held camera crops the photo.
    router->homeViewControllerDidTapCamera(home());
    run(0.5);
    router->galleryController_didFinishPickingMediaWithInfos(nullptr, {png});
    EXPECT_FALSE(journalHas("camera1 goToCropView")) << "the pick is handled on the next turn";
    run(0.1);
    EXPECT_TRUE(journalHas("camera1 goToCropView"));
    EXPECT_EQ(top(), "SPXCameraViewController");

    // Start type 10: straight to the editor, transparent for a PNG, the camera dropped.
    SPXSettings::setCameraStartType_isSync(10, true);
    router->galleryController_didFinishPickingMediaWithInfos(nullptr, {png});
    run(0.5);
    ASSERT_EQ(stack(), (Names{"SPXHomeViewController", "SPXImageEditViewController"}));
    auto editor = std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController());
    EXPECT_TRUE(editor->isTransparentBackground());
    EXPECT_TRUE(editor->isAlbumImage());
    EXPECT_EQ(router->cameraViewController(), nullptr);
    // The router keeps the pick itself, compared here by pointer, and not just the image taken
    // from it.
    EXPECT_EQ(router->mediaInfo(), png);

    // The second pick arrives while the first editor is on top. The top controller is read again
    // afterwards, since the old pointer would still show the PNG's transparent background.
    auto jpeg = std::make_shared<apptest::TestMediaInfo>(apptest::solidImage(800, 600), "IMG_2.JPG");
    router->galleryController_didFinishPickingMediaWithInfos(nullptr, {jpeg});
    run(0.5);
    editor = std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController());
    EXPECT_FALSE(editor->isTransparentBackground());
}

// Design! on a photo whose file cannot be decoded: the picker stays and the person is told the
// photo cannot be opened, in an alert (the activity indicator is not up on this road).
TEST_F(FlowTest, APickedPhotoThatCannotBeOpenedIsToldAndNothingOpens) {
    SPXSettings::setCameraStartType_isSync(10, true);
    // The stack is copied before the pick, so the check below covers the whole stack and not just
    // its top screen.
    const auto before = stack();
    // The media info has a file name but a null image, which plays the part of a photo that cannot
    // be decoded.
    auto broken = std::make_shared<apptest::TestMediaInfo>(nullptr, "IMG_3.JPG");
    router->galleryController_didFinishPickingMediaWithInfos(nullptr, {broken});
    run(0.5);
    EXPECT_EQ(stack(), before);
    const auto told = SPXGalleryLocaleManager::localizedStringForKey("gallery_photo_cannot_be_opened");
    // The lookup can come back empty, so the text is checked for presence before it is
    // dereferenced. Comparing the English words as well keeps a raw key from passing as the
    // message.
    ASSERT_TRUE(told);
    EXPECT_EQ(*told, "This photo cannot be opened.");
    const auto texts = apptest::customAlertTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), *told), texts.end());
    // The alert is taken down by hand so that it does not stay up into the tests that follow.
    SPXCustomAlertView::hideAllCustomAlertView();
}

TEST_F(FlowTest, CancellingTheGalleryTellsTheGestureOfTheScreenUnderIt) {
    router->homeViewControllerDidTapCamera(home());
    run(0.5);
    // This tap stores start type 5 while the camera opened by the tap before is still held. The
    // cancel must follow the start type and tell home's gesture, although a camera exists.
    router->homeViewControllerDidTapBeautyFromAlbum(home());
    ASSERT_NE(router->galleryController(), nullptr);
    router->galleryControllerDidCancel(router->galleryController().get());
    run(0.5);
    EXPECT_TRUE(journalHas("home gesture handleGalleryDismiss")) << "start type 5: home's, even with a camera held";
    EXPECT_EQ(router->galleryController(), nullptr);

    // With start type 1 back in the settings and the same camera held, the cancel goes to the
    // camera's gesture. The argument is null this time, as the router has already let go of its
    // gallery, so the choice cannot rest on it.
    SPXSettings::setCameraStartType_isSync(1, true);
    router->galleryControllerDidCancel(nullptr);
    EXPECT_TRUE(journalHas("camera gesture handleGalleryDismiss"));
}

TEST_F(FlowTest, TheBeautyCameraStopsAfterOneShotAndOpensTheEditor) {
    auto shot = apptest::solidImage(300, 400);
    router->homeViewControllerDidTapCamera(home());
    run(0.5);
    // With start type 1 the camera is told to go on, and the finished picture must not open an
    // editor: the camera is still on top after the next turns.
    EXPECT_TRUE(router->cameraViewController_shouldCountinueAfterCapture(camera().get(), shot));
    router->cameraViewController_didFinishResolutionCapturedImage(camera().get(), shot);
    run(0.1);
    EXPECT_EQ(top(), "SPXCameraViewController") << "start type 1 keeps shooting";

    // The beauty entry stores start type 4 and makes the second camera. The same two calls now
    // answer the other way: shooting stops, and the picture opens the editor in the camera's
    // place.
    router->homeViewControllerDidTapBeauty(home());
    run(0.5);
    EXPECT_FALSE(router->cameraViewController_shouldCountinueAfterCapture(camera().get(), shot));
    router->cameraViewController_didFinishResolutionCapturedImage(camera().get(), shot);
    run(0.1);
    ASSERT_EQ(stack(), (Names{"SPXHomeViewController", "SPXImageEditViewController"}));
    auto editor = std::dynamic_pointer_cast<SPXImageEditViewController>(router->topViewController());
    // Both checks compare pointers: the shot itself is the image to edit and the source to save,
    // with no copy and no resizing in between.
    EXPECT_EQ(editor->cropImage(), shot);
    EXPECT_EQ(editor->saveSourceImage(), shot);
    EXPECT_EQ(router->cameraViewController(), nullptr);

    // Closing that editor brings a new camera.
    router->imageEditViewControllerDidClose_isAnimated(editor.get(), true);
    run(0.5);
    EXPECT_EQ(stack(), (Names{"SPXHomeViewController", "SPXCameraViewController"}));
    // The serial counts the cameras made: the first by the camera tap, the second by the beauty
    // tap, the third when the editor closed. A reused camera would show a lower number.
    EXPECT_EQ(camera()->serial, 3);
}

TEST_F(FlowTest, EditorResultsLeadToTheSharePageOrBackToTheCamera) {
    auto image = apptest::solidImage(200, 300);
    auto editor = std::make_shared<apptest::TestEditor>(journal);
    // The source is 10 by 10 and the result 200 by 300, two separate images, so the share page
    // cannot mix up before and after unnoticed.
    editor->setSaveSourceImage(apptest::solidImage(10, 10));
    router->pushViewController_animated(editor, false);
    run(0.5);

    // With the share page setting at 1 a finished edit opens the share page. Further down it is 2,
    // and the same call goes back to the camera instead.
    SPXSettings::setSharePageEnabled_isSync(1, true);
    router->imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(editor.get(), image, image, true);
    run(0.5);
    auto share = std::dynamic_pointer_cast<SPXSharePageViewController>(router->topViewController());
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->afterShareImage(), image);
    EXPECT_EQ(share->beforeShareImage(), editor->saveSourceImage());
    EXPECT_FLOAT_EQ(share->previewImageHeightForPick(), 300);
    // Popping the share page brings the editor back on top, so the next result starts from the
    // same stack as the first.
    router->popViewControllerAnimated(false);
    run(0.5);
    // Only the edited flag differs from the first call. The editor still holds its source image,
    // so the missing before image must come from the flag.
    router->imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(editor.get(), image, image, false);
    run(0.5);
    share = std::dynamic_pointer_cast<SPXSharePageViewController>(router->topViewController());
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->beforeShareImage(), nullptr) << "an unedited photo has no before image";
    router->popViewControllerAnimated(false);
    run(0.5);

    SPXSettings::setSharePageEnabled_isSync(2, true);
    SPXSettings::setCameraStartType_isSync(10, true);
    router->imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(editor.get(), image, image, true);
    run(0.5);
    EXPECT_EQ(stack(), (Names{"SPXHomeViewController", "SPXCameraViewController"}));

    // The display image is null while the full-resolution one is given, and that alone must be
    // enough to change nothing. The editor has left the stack by now, but the local pointer keeps
    // it alive for the call.
    router->imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(editor.get(), nullptr, image, true);
    run(0.5);
    EXPECT_EQ(stack(), (Names{"SPXHomeViewController", "SPXCameraViewController"})) << "no display image: nothing";
}

TEST_F(FlowTest, TheBeautyScreenIsPresentedOverTheEditorWhileTouchesWait) {
    auto editor = std::make_shared<apptest::TestEditor>(journal);
    editor->setCropImage(apptest::solidImage(100, 100));
    router->pushViewController_animated(editor, false);
    run(0.5);
    auto& application = platform::ui::Application::sharedApplication();
    // Touch blocks are counted, so the count is compared and not just the flag. Coming back to the
    // starting number shows that the block taken for opening was ended exactly once.
    const int ignoreBefore = application.ignoringInteractionEventsCountForTesting();
    router->imageEditViewControllerDidSelectBeautyMode(editor.get());
    EXPECT_TRUE(application.isIgnoringInteractionEvents());
    EXPECT_EQ(router->presentedViewController(), nullptr) << "made one turn later, after the indicator shows";
    run(0.5);
    auto beauty = std::dynamic_pointer_cast<SPXBeautyImageEditViewController>(router->presentedViewController());
    ASSERT_NE(beauty, nullptr);
    // This editor has no beauty bridge: the screen cannot open and ends the block itself.
    EXPECT_TRUE(beauty->isOpeningFinished());
    EXPECT_EQ(application.ignoringInteractionEventsCountForTesting(), ignoreBefore);
    // The beauty screen is dismissed so that it is not left presented over the router when the
    // test ends.
    router->dismissViewControllerAnimated_completion(false);
    run(0.5);
}

TEST_F(FlowTest, ClosingSettingsReturnsByStartType) {
    struct Case {
        // The start type is the one stored when Settings closes; the camera mode is the one the
        // held camera was made for. The two can differ: {2, 1} keeps its camera, {2, 10} drops it
        // and goes home, and {10, 1} ends on a camera in mode 10.
        std::int64_t startType;
        std::int64_t cameraMode;  // 0: no camera held
        Names expected;
    };
    const std::vector<Case> cases = {
        {1, 1, {"SPXHomeViewController", "SPXCameraViewController"}},
        {4, 4, {"SPXHomeViewController", "SPXCameraViewController"}},
        {2, 1, {"SPXHomeViewController", "SPXCameraViewController"}},
        {2, 10, {"SPXHomeViewController"}},
        {10, 0, {"SPXHomeViewController", "SPXCameraViewController"}},
        {10, 1, {"SPXHomeViewController", "SPXCameraViewController"}},
        {9, 0, {"SPXHomeViewController"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("start type " + std::to_string(c.startType) + " camera mode " + std::to_string(c.cameraMode));
        // Popping clears the stack and the next line clears the camera the router holds. Both are
        // needed because rows follow each other on one router: {9, 0} comes right after a row that
        // ends on a camera, yet expects none to be held.
        router->popToRootViewControllerAnimated(false);
        router->setCameraViewController(nullptr);
        run(0.5);
        Names before = {"SPXHomeViewController"};
        if (c.cameraMode) {
            // A camera takes its mode from the stored start type when it is made. So the row's
            // camera mode is stored first, the camera is built, and only then does the row's own
            // start type replace it below.
            SPXSettings::setCameraStartType_isSync(c.cameraMode, true);
            router->setupCameraViewController();
            router->pushViewController_animated(router->cameraViewController(), false);
        }
        SPXSettings::setCameraStartType_isSync(c.startType, true);
        auto settings = std::make_shared<apptest::TestSettingsPage>();
        router->pushViewController_animated(settings, false);
        run(0.5);
        router->didTapBack(settings.get());
        run(1.0);
        EXPECT_EQ(stack(), c.expected);
        EXPECT_TRUE(router->isNavigationBarHidden());
        // The stack shows a camera both before and after this row, so it cannot tell whether
        // anything changed. The mode of the camera does: it was made for 1 and must now be 10.
        if (c.startType == 10 && c.cameraMode == 1) { EXPECT_EQ(camera()->cameraStartType(), 10) << "switched to direct"; }
        // These are the rows that expect home alone. The router must also give up its own
        // reference, or a camera no longer on the stack would stay held.
        if (c.startType == 9 || (c.startType == 2 && c.cameraMode == 10)) {
            EXPECT_EQ(router->cameraViewController(), nullptr);
        }
    }
}

TEST_F(FlowTest, ASkinChangeInSettingsWithTheDirectCameraHeldGoesHome) {
    SPXSettings::setCameraStartType_isSync(10, true);
    // The camera is made while start type 10 is stored and then only held, not pushed. The type
    // goes back to 2 before Settings opens, the same pair as the {2, 10} row above, but closed
    // through the skin change call, which must also reload home's skin.
    router->setupCameraViewController();
    SPXSettings::setCameraStartType_isSync(2, true);
    auto settings = std::make_shared<apptest::TestSettingsPage>();
    router->pushViewController_animated(settings, false);
    run(0.5);
    router->settingsPageViewController_willCloseWithSkinChange(settings.get(), true);
    run(0.5);
    EXPECT_TRUE(journalHas("home reloadHomeSkin"));
    EXPECT_EQ(stack(), Names{"SPXHomeViewController"});
    EXPECT_EQ(router->cameraViewController(), nullptr);
}

TEST_F(FlowTest, TheRouterOpensTheHomeDesignForSettingsAndTheSettingsForTheSharePage) {
    // The settings root's home design row: the router pushes the screen, the page hears of its close.
    auto settings = std::make_shared<apptest::TestSettingsPage>();
    router->pushViewController_animated(settings, false);
    run(0.5);
    journal->clear();
    // Row 3 is called directly instead of through a touch. The page cannot push the screen by
    // itself here; the router does, and names the page as the screen's delegate.
    settings->actionRow(3);
    run(1.0);
    EXPECT_TRUE(journalHas("make SPXSkinSettingViewController"));
    auto design = std::dynamic_pointer_cast<SPXSkinSettingViewController>(router->topViewController());
    ASSERT_TRUE(design);
    // The page is cast to the delegate type before comparing, because a base class part of an
    // object may have another address than the object itself.
    EXPECT_EQ(design->delegate().get(), static_cast<SPXSkinSettingViewControllerDelegate*>(settings.get()));

    // The share page's settings button: the settings root, marked as opened from the share page.
    auto opener = std::make_shared<SPXSettingsPageViewControllerDelegate>();
    router->pushSettingsPageViewControllerFromShare(opener);
    run(1.0);
    auto root = std::dynamic_pointer_cast<SettingsPageViewController>(router->topViewController());
    ASSERT_TRUE(root);
    // The first Settings page is still further down the stack. The share page must get a page of
    // its own, with the opener as its delegate, and not the one already there.
    EXPECT_NE(root, settings);
    EXPECT_EQ(root->delegate(), opener);
    EXPECT_TRUE(root->isFromeShare());
}

// Settings opened on another stack than the router's (the gallery picker's, under the share page
// opened from the photo viewer): its home design row still opens the home design screen, on that
// stack, and the screen's close returns to Settings there.
TEST_F(FlowTest, TheHomeDesignRowWorksOnSettingsOnAnotherStack) {
    auto picker = std::make_shared<platform::ui::NavigationController>();
    picker->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
    // The picker is presented over the router and so has a stack of its own. Pages pushed on it
    // must leave the router's stack as it was.
    router->presentViewController_animated_completion(picker, false);
    run(0.5);
    auto opener = std::make_shared<SPXSettingsPageViewControllerDelegate>();
    // The second argument names the stack to push on. The test above leaves it out, and there the
    // page lands on the router's stack.
    router->pushSettingsPageViewControllerFromShare(opener, picker);
    run(1.0);
    auto settings = std::dynamic_pointer_cast<SettingsPageViewController>(picker->topViewController());
    ASSERT_TRUE(settings);
    // The router's stack is noted once Settings is open, so a difference later can only come from
    // the home design row.
    const Names routerStack = stack();
    journal->clear();
    settings->actionRow(3);
    run(1.0);
    EXPECT_TRUE(journalHas("make SPXSkinSettingViewController"));
    auto design = std::dynamic_pointer_cast<SPXSkinSettingViewController>(picker->topViewController());
    ASSERT_TRUE(design) << "the home design row opened nothing on the picker's stack";
    EXPECT_EQ(design->delegate().get(), static_cast<SPXSkinSettingViewControllerDelegate*>(settings.get()));
    EXPECT_EQ(stack(), routerStack) << "the home design screen went on the router's stack";
    // The close is reported to the page as the design screen's delegate. Settings must then be
    // back on top of the picker, which shows that the pop happened on that stack too.
    settings->skinSettingViewController_didCloseMenuView(design.get(), false);
    run(1.0);
    EXPECT_EQ(picker->topViewController(), settings);
}

TEST_F(FlowTest, CamerasAskedForByOtherApps) {
    // From home with start type 10: the direct camera.
    SPXSettings::setCameraStartType_isSync(10, true);
    router->ExternalCalledToCamera(false);
    run(1.0);
    EXPECT_EQ(stack(), (Names{"SPXHomeViewController", "SPXCameraViewController"}));
    EXPECT_TRUE(router->isCameraViewControllerVisible());

    // The beauty profile camera with the camera visible: only the camera's mode changes.
    SPXSettings::setBeautyCameraStartType_isSync(3, true);
    router->ExternalCalledToBeautyProfileCamera(false);
    run(0.5);
    EXPECT_TRUE(journalHas("camera1 changeBeautyCameraMode"));
    EXPECT_EQ(SPXSettings::getBeautyCameraStartType(), 3) << "nothing stored while the camera is visible";

    // From an editor: back to home, then the beauty camera with its stored modes.
    auto editor = std::make_shared<apptest::TestEditor>(journal);
    // The editor takes the camera's place above home, so the camera is no longer visible and the
    // next call has to take the long road.
    UINavigationControllerSPXAdditions::popToRootAndPushViewController_animated(*router, editor, false);
    run(0.5);
    router->ExternalCalledToBeautyProfileCamera(false);
    run(0.5);
    // The stored 3 has become 1, and the start type is 4, the same one the beauty entry on home
    // writes. The editor must be gone from the stack, with the camera directly over home.
    EXPECT_EQ(SPXSettings::getBeautyCameraStartType(), 1);
    EXPECT_EQ(SPXSettings::getCameraStartType(), 4);
    EXPECT_EQ(stack(), (Names{"SPXHomeViewController", "SPXCameraViewController"}));
}

}  // namespace

namespace {

// The picker road through the real crop page: the picked 4:3 photo starts at 4:3, Beauty hands
// the editor the screen-size preview and the crop rectangle, the beauty screen opens over the
// editor, and the full-resolution photo becomes the editor's save source.
TEST_F(FlowTest, PickedPhotoGoesThroughTheCropPageToTheEditorAndBeauty) {
    router->imagePickerController_didFinishSelectImage(nullptr, apptest::solidImage(1200, 900));
    run(1);
    auto page = std::dynamic_pointer_cast<SPXImageCropViewController>(router->topViewController());
    ASSERT_TRUE(page);
    // The photo is 1200 by 900, which reduces to 4:3, so the page must start with that ratio
    // selected and not a square or a free one.
    EXPECT_EQ(page->currentRatio(), 2);
    EXPECT_TRUE(page->shareButton());
    page->tapBeautyButton();
    auto& loop = platform::dispatch::RunLoop::main();
    // Asks the router again on every call and gives null until the beauty screen is presented, so
    // it serves both as the condition to wait for and as the check afterwards.
    auto beauty = [&] {
        return std::dynamic_pointer_cast<SPXBeautyImageEditViewController>(router->presentedViewController());
    };
    // The wait ends when the screen is there instead of after a fixed time, with the hang limit as
    // its bound. The editor is read only after this, because it is the screen that the beauty
    // screen opens over.
    loop.runUntil([&] { return beauty() != nullptr; }, snapora::testing::kHangLimit);
    auto editor = std::dynamic_pointer_cast<apptest::TestEditor>(router->topViewController());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->cropImage());
    // Preview and canvas both keep the photo's 4:3: 408 x 3/4 = 306 and 320 x 3/4 = 240. Neither
    // has the size of the full photo, which comes separately.
    EXPECT_EQ(editor->cropImage()->size(), (platform::graphics::Size{408, 306}));
    EXPECT_EQ(editor->initialCanvasRect().size, (platform::graphics::Size{320, 240}));
    EXPECT_TRUE(beauty());
    // The full-resolution photo may arrive later than the preview, so it gets its own wait. Its
    // 1200 by 900 is the whole picked photo, as the crop was not changed.
    loop.runUntil([&] { return editor->saveSourceImage() != nullptr; }, snapora::testing::kHangLimit);
    ASSERT_TRUE(editor->saveSourceImage());
    EXPECT_EQ(editor->saveSourceImage()->size(), (platform::graphics::Size{1200, 900}));
    // A touch block is ended by hand, since the application object is shared and one left over
    // would reach the tests that follow.
    platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
}

}  // namespace
