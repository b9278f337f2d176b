// Doubles of the screens and services the router and the application delegate reach through
// contract slots, and a fixture that fills the slots with them on a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "app/SPXNavigationController.h"
#include "camera/SPXCameraViewController.h"
#include "catalogue/SPXCamStoreList.h"
#include "crop/SPXImageCropViewController.h"
#include "decorations/SPXPostShopViewController.h"
#include "editor/SPXBoardSelectionViewController.h"
#include "editor/SPXCollageImageEditViewController.h"
#include "editor/SPXImageEditViewController.h"
#include "foundation/SPXSettings.h"
#include "gallery/SPXGalleryController.h"
#include "gallery/SPXPhotoAlbumAlertView.h"
#include "home/SPXHomeViewController.h"
#include "home/SPXSkinSettingViewController.h"
#include "home/SPXWelcomeSkinViewController.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "settings/SettingsPageViewController.h"
#include "share/SPXSharePageViewController.h"
#include "store/SPXFontDownloadViewController.h"
#include "store/SPXFrameDownloadViewController.h"
#include "store/SPXStampDownloadViewController.h"
#include "store/SPXStampStoreTableViewController.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"

namespace apptest {

using Journal = std::shared_ptr<std::vector<std::string>>;
using ImagePtr = std::shared_ptr<platform::graphics::Image>;

// Serves the main loop until the predicate holds or `seconds` of real time passed: work that
// other threads post (global queues, the network) arrives in real time, whatever the clock.
inline bool waitReally(const std::function<bool()>& predicate, double seconds) {
    // The deadline is taken from the steady clock and not from the platform clock, because the
    // fixture installs a manual clock there, which says nothing about how long another thread has
    // really been working.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The predicate is tested before the deadline, so a condition that already holds gives true
    // even when seconds is 0. The deadline is looked at between rounds, so a wait can run over by
    // about one round.
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // The loop is served in short slices so that control keeps coming back to the real
        // deadline above. A true result means the predicate came to hold while the loop was being
        // served.
        if (platform::dispatch::RunLoop::main().runUntil(predicate, 0.05)) return true;
        // A pause between slices leaves the processor to the threads whose work is awaited.
        // Without it this would be a busy loop whenever the slice returns at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A solid image of size points at scale.
inline ImagePtr solidImage(float width, float height, float scale = 1.0f) {
    // The scope owns the drawing context, so the fill and the reading of the image must both
    // happen before it ends with the function.
    platform::graphics::ImageContextScope scope({width, height}, true, scale);
    scope.context()->setFillColor(platform::graphics::Color::rgb(1, 0, 0));
    // The rectangle is given in points like the size of the context, so it covers the whole image
    // whatever the scale is.
    scope.context()->fillRect({0, 0, width, height});
    return scope.image();
}

// The texts of every label in the custom alerts shown over the application's windows.
inline std::vector<std::string> customAlertTexts() {
    std::vector<std::string> texts;
    // The walk is held in a std::function because a lambda needs a name to call itself. It
    // captures itself and the result by reference, which is sound since it is called only while
    // this function runs.
    std::function<void(const platform::ui::View&)> collect = [&](const platform::ui::View& view) {
        // Labels with an empty text are left out, so a caller that compares the whole list need
        // not count blank lines.
        if (auto label = dynamic_cast<const platform::ui::Label*>(&view); label && !label->text().empty())
            texts.push_back(label->text());
        // Children are visited after their parent and in subview order, so the texts come out in a
        // fixed order: a label comes before those nested in it.
        for (const auto& child : view.subviews()) collect(*child);
    };
    // Only the direct subviews of each window are checked for being an alert; an alert placed
    // deeper in a view tree is not found. Once an alert is found, its whole tree is walked.
    for (const auto& window : platform::ui::Application::sharedApplication().windows())
        for (const auto& view : window->subviews())
            if (std::dynamic_pointer_cast<SPXCustomAlertView>(view)) collect(*view);
    // The texts of several alerts are joined into one list with no mark between them. An empty
    // list means that no alert is up, or that none of its labels has a text.
    return texts;
}

// The home screen as the router drives it, its view a plain screen view (no tiles, no requests).
class TestHome : public SPXHomeViewController {
public:
    explicit TestHome(Journal journal) : journal_(std::move(journal)) {}
    // The qualified call goes straight to the base screen and passes over what
    // SPXHomeViewController does at this point. The three appearance methods below do the same, so
    // the base screen still sees its full life cycle.
    void viewDidLoad() override { SPXBaseViewController::viewDidLoad(); }
    void viewWillAppear(bool animated) override { SPXBaseViewController::viewWillAppear(animated); }
    void viewDidAppear(bool animated) override { SPXBaseViewController::viewDidAppear(animated); }
    void viewWillDisappear(bool animated) override { SPXBaseViewController::viewWillDisappear(animated); }
    void reloadHomeSkin() override { journal_->push_back("home reloadHomeSkin"); }
    // Answers the field below, which is null until somebody sets it; RouterTest::newHome fills it
    // before the router sees the screen.
    std::shared_ptr<KXGestureController> galleryGestureController() override { return gesture; }
    std::shared_ptr<KXGestureController> gesture;

private:
    Journal journal_;
};

// A gesture controller that records the dismissal of the gallery. The owner's name leads the line,
// so a test can tell whether the home screen's or the camera's controller was told, as in "home
// gesture handleGalleryDismiss".
class TestGesture : public KXGestureController {
public:
    TestGesture(std::string owner, Journal journal) : owner_(std::move(owner)), journal_(std::move(journal)) {}
    void handleGalleryDismiss() override { journal_->push_back(owner_ + " gesture handleGalleryDismiss"); }

private:
    std::string owner_;
    Journal journal_;
};

// The first-launch chooser, not initialised (the status bar stays) and without its carousel
// (the previews would switch the current skin).
class TestWelcome : public SPXWelcomeSkinViewController {
public:
    // Calls the base screen directly, so the chooser's own loading, which would build the
    // carousel, does not run; viewDidAppear below passes over the chooser in the same way.
    void viewDidLoad() override { SPXBaseViewController::viewDidLoad(); }
    void viewDidAppear(bool animated) override { SPXBaseViewController::viewDidAppear(animated); }
};

// The share page holding what the router hands it; its view stays a plain screen view (no
// targets, no samples from the server).
class TestSharePage : public SPXSharePageViewController {
public:
    // Each of these four steps runs the base screen's version in place of the share page's.
    // Whatever the router stores in the page through other methods is kept by the real class.
    void viewDidLoad() override { SPXBaseViewController::viewDidLoad(); }
    void viewWillAppear(bool animated) override { SPXBaseViewController::viewWillAppear(animated); }
    void viewDidAppear(bool animated) override { SPXBaseViewController::viewDidAppear(animated); }
    void viewWillDisappear(bool animated) override { SPXBaseViewController::viewWillDisappear(animated); }
};

// The board chooser without its strip of boards.
class TestBoardSelection : public SPXBoardSelectionViewController {
public:
    // Only the loading step is replaced; the appearance methods are still those of the real board
    // chooser and run without the views its loading would have made.
    void viewDidLoad() override { SPXBaseViewController::viewDidLoad(); }
};

// The camera as the router drives it. Its view stays a plain screen view: no capture session.
class TestCamera : public SPXCameraViewController {
public:
    // The start type is read from the settings once, when the camera is made. A test that wants
    // another mode must change the setting before the router makes the camera, since a later
    // change does not reach this object.
    TestCamera(int serial, Journal journal)
        : serial(serial), startType(SPXSettings::getCameraStartType()), journal_(std::move(journal)) {}
    void viewDidLoad() override { SPXBaseViewController::viewDidLoad(); }
    void viewWillAppear(bool animated) override { SPXBaseViewController::viewWillAppear(animated); }
    void viewDidAppear(bool animated) override { SPXBaseViewController::viewDidAppear(animated); }
    void viewWillDisappear(bool animated) override { SPXBaseViewController::viewWillDisappear(animated); }
    void viewDidDisappear(bool animated) override { SPXBaseViewController::viewDidDisappear(animated); }
    void didReceiveMemoryWarning() override { SPXBaseViewController::didReceiveMemoryWarning(); }
    // Answers the public field, not the settings, so the mode changes below and a direct
    // assignment by a test are both visible to whoever asks.
    std::int64_t cameraStartType() const override { return startType; }
    // A bool turns into 0 or 1 in std::to_string, so the first camera told to skip writes "camera1
    // skip 1".
    void setIsSkipAVCaptureSessionStartRunning(bool skip) override { note("skip " + std::to_string(skip)); }
    void changeBeautyCameraMode() override {
        // The field is changed along with the journal line, so that code asking cameraStartType()
        // after the switch gets the new mode, as it would from a working camera.
        startType = 4;
        note("changeBeautyCameraMode");
    }
    void changeDirectCameraMode() override {
        // As with the other mode switch, the new value must be stored and not just noted, or a
        // later question about the mode would get the old answer.
        startType = 10;
        note("changeDirectCameraMode");
    }
    // The picked media and the picker are ignored: the line proves that the camera was asked to
    // open the crop view, not with which picture.
    void goToCropView_imagePickerController(const std::shared_ptr<SPXGalleryMediaInfo>&,
                                            const std::shared_ptr<platform::ui::NavigationController>&) override {
        note("goToCropView");
    }
    void loadAssetLibrary() override { note("loadAssetLibrary"); }
    std::shared_ptr<KXGestureController> galleryGestureController() override { return gesture; }
    // The tab and the section are both written out, because they say where the list should open.
    // Tab 1 and section 7 on the first camera give "camera1 presentStampList tab 1 section 7".
    void presentStampList(const SPXStampTableState& state) override {
        note("presentStampList tab " + std::to_string(state.selectedTabIndex) + " section " +
             std::to_string(state.moveToSectionId));
    }
    void presentFrameList(const SPXFrameTableState& state) override {
        note("presentFrameList tab " + std::to_string(state.selectedTabIndex));
    }
    void hideMenuView() override { note("hideMenuView"); }
    // The two flags stand in the order of the parameters: "showShutter 1 0" is a shutter shown
    // without animation.
    void showShutter_animated(bool show, bool animated) override {
        note("showShutter " + std::to_string(show) + " " + std::to_string(animated));
    }
    void resetSplitshoot() override { note("resetSplitshoot"); }
    // The screen that reports is ignored; only the changed flag reaches the journal, as 0 or 1.
    void skinSettingViewController_didCloseMenuView(SPXSkinSettingViewController*, bool changed) override {
        note("didCloseMenuView " + std::to_string(changed));
    }

    // The number that leads this camera's journal lines. RouterTest::newCamera counts from 1, so a
    // test can tell a camera made anew from the one it replaced.
    int serial;
    std::int64_t startType;
    // Null until set; RouterTest::newCamera sets it before handing the camera out.
    std::shared_ptr<KXGestureController> gesture;

private:
    // Every journal line of the camera goes through here and gets its prefix, so expected lines
    // must include the number: "camera2 hideMenuView", not "hideMenuView".
    void note(const std::string& what) { journal_->push_back("camera" + std::to_string(serial) + " " + what); }
    Journal journal_;
};

// An editor screen whose view stays a plain screen view (no stage, no tools) and which keeps
// what the router hands it as it is.
template <class Editor>
class PlainEditor : public Editor {
public:
    // Editor must derive from SPXBaseViewController for these calls to compile. They pass over the
    // editor's own life cycle steps, so nothing below may count on views that those steps would
    // make.
    void viewDidLoad() override { SPXBaseViewController::viewDidLoad(); }
    void viewWillAppear(bool animated) override { SPXBaseViewController::viewWillAppear(animated); }
    void viewDidAppear(bool animated) override { SPXBaseViewController::viewDidAppear(animated); }
    void viewWillDisappear(bool animated) override { SPXBaseViewController::viewWillDisappear(animated); }
    // Stores the image through the plain value setter and skips what the editor's own setter would
    // do with it. The "this->" is required: Editor is a template parameter, so the compiler does
    // not look for inherited names in it otherwise.
    void setSaveSourceImage(const ImagePtr& image) override { this->setSaveSourceImageValue(image); }
    void setCropImage(const ImagePtr& image) override { this->setCropImageValue(image); }
    // Does nothing here because there is no stage to lay out. TestEditor overrides this and
    // removeOldImages again to journal the calls, while the collage double stays silent.
    void updateLayoutWithCropImage() override {}
    void removeOldImages() override {}
    // There is no metadata helper behind a plain editor; code under test that asks for one gets
    // null and must be able to go on without it.
    std::shared_ptr<SPXImageMetadataHelper> metadataHelper() override { return nullptr; }
    // Hands back the very image that was stored, with no edits drawn in, so a test can compare
    // pointers to see which picture travelled on.
    ImagePtr editSourceImage() override { return this->saveSourceImage(); }
    // The crop image stands for the beauty screen's input in the same way; it is null when no crop
    // image was set.
    ImagePtr cropImageForBeauty() override { return this->cropImage(); }
    std::shared_ptr<platform::foundation::Object> beautyHelper() override { return nullptr; }
    // The outcome of a save is dropped here and in the failure method below; TestEditor journals
    // the success but keeps the silent failure.
    void didFinishEditedImageSaved(const platform::foundation::Dictionary&) override {}
    void didFailEditedImageSaved(const platform::foundation::Dictionary&) override {}
    // No stage to hand to the beauty screen; it takes nothing back and leaves the screen up, so it
    // ends the block of the hand-back as the beauty screen does when nobody takes it down.
    ImagePtr croppedSaveSourceImageForBeautyController(platform::ui::ViewController*) override { return nullptr; }
    ImagePtr cropSourceImageForBeautyController(platform::ui::ViewController*) override { return nullptr; }
    void beautyImageEditViewController_didFinishBeautifyingImage(platform::ui::ViewController*, const ImagePtr&) override {
        // The image handed back is ignored, so the stored source and crop images stay as they
        // were. Leaving out this call would leave the application deaf to touches after the
        // hand-back, and later steps of the test with it.
        platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
    }
};

// The image editor with the router's calls made visible. Storing images and the life cycle come
// from PlainEditor; the overrides here turn silent steps into journal lines, so a test can check
// that they came and in which order.
class TestEditor : public PlainEditor<SPXImageEditViewController> {
public:
    explicit TestEditor(Journal journal) : journal_(std::move(journal)) {}
    void updateLayoutWithCropImage() override { journal_->push_back("editor updateLayoutWithCropImage"); }
    void removeOldImages() override { journal_->push_back("editor removeOldImages"); }
    // The dictionary is not looked at: the line says that the save was reported, not what was
    // saved.
    void didFinishEditedImageSaved(const platform::foundation::Dictionary&) override {
        journal_->push_back("editor didFinishEditedImageSaved");
    }
    void presentStampList(const SPXStampTableState& state) override {
        journal_->push_back("editor presentStampList tab " + std::to_string(state.selectedTabIndex));
    }
    // Unlike the stamp list above, the frame state is ignored, so this line has no tab number to
    // compare.
    void presentFrameList(const SPXFrameTableState&) override { journal_->push_back("editor presentFrameList"); }

private:
    Journal journal_;
};

// The collage screen as the router drives it, without its stage and tools.
class TestCollageEditor : public PlainEditor<SPXCollageImageEditViewController> {};

// A picked photo whose image is already in memory. It answers a request for the full image at once
// and on the caller's thread, so a test needs no waiting for the photo library.
class TestMediaInfo : public SPXGalleryMediaInfo {
public:
    TestMediaInfo(ImagePtr image, std::string uti) : image_(std::move(image)), uti_(std::move(uti)) {}
    bool hasAsset() const override { return true; }
    // The completion runs before this method returns, so the caller must have its state ready
    // before asking. It is called without a check and must therefore be given; the progress
    // handler may be left empty.
    void fullResolutionImageWithProgressHandler_completionBlock(Progress progress, Completion completion) override {
        // One report at the half is enough to drive a progress display; no report of 1.0 follows,
        // the completion marks the end.
        if (progress) progress(0.5);
        platform::foundation::Dictionary info;
        // The type identifier travels in the info dictionary under the key the Photos framework
        // used for it, so code that chooses by file type can be tested by giving another uti to
        // the constructor.
        info["PHImageFileUTIKey"] = uti_;
        completion(image_, info);
    }

private:
    ImagePtr image_;
    std::string uti_;
};

// A gallery that opens nothing. It journals how it was launched and offers a picker that the test
// controls; picking a photo is left to the test, which calls the receiver itself.
class TestGallery : public SPXGalleryController {
public:
    // The base class gets an empty weak pointer as its delegate, so this gallery has nobody to
    // report to on its own.
    explicit TestGallery(Journal journal)
        : SPXGalleryController(std::weak_ptr<SPXGalleryControllerDelegate>()), journal_(std::move(journal)) {}
    // The configuration is reduced to the two flags tests compare, as in "gallery launch hidden 1
    // skipCrop 0". It is read without a check, so a launch needs a configuration.
    void launchGalleryWithConfig(const std::shared_ptr<SPXGalleryConfig>& config) override {
        journal_->push_back(std::string("gallery launch hidden ") + (config->isStatusBarHiddenAlways() ? "1" : "0") +
                            " skipCrop " + (config->skipCrop() ? "1" : "0"));
    }
    std::shared_ptr<platform::ui::NavigationController> imagePickerController() const override { return picker; }
    // Null until set; RouterTest::newGallery puts an empty navigation controller here.
    std::shared_ptr<platform::ui::NavigationController> picker;

private:
    Journal journal_;
};

// A picker page that remembers the states it was opened with. Its stamp list is a real one, made
// once in the constructor, so repeated calls get the same object and changes to it last.
class TestShop : public SPXPostShopViewController {
public:
    TestShop() : list_(std::make_shared<SPXPostStampTableViewController>()) {}
    std::shared_ptr<SPXPostStampTableViewController> stampTableViewController() override { return list_; }
    // Empty when the page was opened without a stamp state, and likewise for the frame state
    // below; a test can tell from this which side was asked for.
    std::optional<SPXStampTableState> stampState;
    std::optional<SPXFrameTableState> frameState;

private:
    std::shared_ptr<SPXPostStampTableViewController> list_;
};

// A page that only carries a class name (the progress and pager pages of the store).
class NamedPage : public SPXBaseViewController {
public:
    explicit NamedPage(std::string name) : name_(std::move(name)) {}
    // The given name takes the place of the real class name, so RouterTest::stack() lists this
    // page under the name the test chose.
    std::string className() const override { return name_; }

private:
    std::string name_;
};

// ---- Settings screens: doubles and the router that makes them ----
// The settings root and the home design screen without their views' contents (the router's
// tests only follow which screen is shown and whom it reports to).
class TestSettingsPage : public SettingsPageViewController {
public:
    // Loading and appearing run the base screen's steps only, so the settings rows are not built;
    // the members that tell whom the page reports to are still the real ones.
    void viewDidLoad() override { SPXBaseViewController::viewDidLoad(); }
    void viewWillAppear(bool animated) override { SPXBaseViewController::viewWillAppear(animated); }
};

// The home design screen stripped in the same way. It is used unless realSettingScreens is set, in
// which case GalleryDoorSkinSetting takes its place.
class TestSkinSetting : public SPXSkinSettingViewController {
public:
    void viewDidLoad() override { SPXBaseViewController::viewDidLoad(); }
    void viewWillAppear(bool animated) override { SPXBaseViewController::viewWillAppear(animated); }
    void viewDidAppear(bool animated) override { SPXBaseViewController::viewDidAppear(animated); }
};

// The doubles below keep a reference to the fixture, while the fixture makes those doubles. This
// declaration breaks the circle; bodies that use the fixture's members have to wait until its
// class is complete, so they stand at the end of the header.
class RouterTest;

// The real home design screen whose album button opens the fixture's gallery door.
class GalleryDoorSkinSetting : public SPXSkinSettingViewController {
public:
    // Holds the fixture by reference and does not keep it alive, so the screen must not be asked
    // for a gallery after the fixture is gone.
    explicit GalleryDoorSkinSetting(RouterTest& test) : test_(test) {}

protected:
    std::shared_ptr<SPXGalleryController> newGalleryController(std::weak_ptr<SPXGalleryControllerDelegate> delegate) override;

private:
    RouterTest& test_;
};

// The router whose screen factories answer the fixture's doubles.
class TestRouter : public SPXNavigationController {
public:
    // The router also holds the fixture by reference. It has to be gone before the fixture is,
    // which TearDown takes care of for the router kept there.
    explicit TestRouter(RouterTest& test) : test_(test) {}

protected:
    std::shared_ptr<SPXHomeViewController> newHomeViewController() override;
    std::shared_ptr<SPXWelcomeSkinViewController> newWelcomeSkinViewController() override;
    std::shared_ptr<SPXCameraViewController> newCameraViewController() override;
    std::shared_ptr<SPXPhotoAlbumAlertView> newPhotoAlbumAlertView(const platform::graphics::Rect& frame) override;
    std::shared_ptr<SPXCollageImageEditViewController> newCollageImageEditViewController() override;
    std::shared_ptr<SPXImageCropViewController> newImageCropViewController() override;
    std::shared_ptr<SPXBoardSelectionViewController> newBoardSelectionViewController() override;
    std::shared_ptr<SPXSharePageViewController> newSharePageViewController() override;
    std::shared_ptr<SPXImageEditViewController> newImageEditViewController() override;
    std::shared_ptr<SettingsPageViewController> newSettingsPageViewController() override;
    std::shared_ptr<SPXSkinSettingViewController> newSkinSettingViewController() override;
    std::shared_ptr<SPXPostShopViewController> newPostShopViewController(
        std::weak_ptr<SPXPostStampTableViewControllerDelegate> stampDelegate, std::optional<SPXStampTableState> stamp,
        std::weak_ptr<SPXPostFrameTableViewControllerDelegate> frameDelegate, std::optional<SPXFrameTableState> frame) override;
    std::shared_ptr<SPXStampDownloadViewController> newStampDownloadViewController(
        std::int64_t id, std::optional<std::string> saleType) override;
    std::shared_ptr<SPXFontDownloadViewController> newFontDownloadViewController(std::int64_t id) override;
    std::shared_ptr<SPXGalleryController> newGalleryController(std::weak_ptr<SPXGalleryControllerDelegate> delegate) override;
    std::shared_ptr<SPXFrameDownloadViewController> newFrameDownloadViewController(
        std::int64_t id, std::optional<std::string> saleType) override;
    std::shared_ptr<SPXStampStoreTableViewController> newStampStoreTableViewController(const SPXStampStoreTableState& state) override;

private:
    RouterTest& test_;
};

// Makes the router as a TestRouter whose screens are doubles that write "make <Class>" into the
// journal; fills the remaining slots with doubles and empties them again afterwards.
class RouterTest : public ::testing::Test {
public:
    // The screens the test router makes; a fixture may answer real screens instead.
    virtual std::shared_ptr<SPXHomeViewController> newHome() {
        // A test's own maker comes first and skips the rest: no "make" line is written and no
        // gesture is attached unless that maker does so itself.
        if (homeMaker) return homeMaker();
        journal->push_back("make SPXHomeViewController");
        auto home = std::make_shared<TestHome>(journal);
        // The gesture controller is attached before the screen is handed out, so the router finds
        // one from the first question on.
        home->gesture = std::make_shared<TestGesture>("home", journal);
        return home;
    }
    virtual std::shared_ptr<SPXWelcomeSkinViewController> newWelcome() {
        journal->push_back("make SPXWelcomeSkinViewController");
        return std::make_shared<TestWelcome>();
    }
    virtual std::shared_ptr<SPXCameraViewController> newCamera() {
        journal->push_back("make SPXCameraViewController");
        // The counter is raised before use, so the first camera is number 1 and the second, made
        // after the first was dropped, is number 2.
        auto camera = std::make_shared<TestCamera>(++cameraCount, journal);
        // The owner is plain "camera" without the number, so gesture lines are the same for each
        // camera made in a test.
        camera->gesture = std::make_shared<TestGesture>("camera", journal);
        return camera;
    }

    virtual std::shared_ptr<SPXImageEditViewController> newEditor() {
        journal->push_back("make SPXImageEditViewController");
        return std::make_shared<TestEditor>(journal);
    }

    virtual std::shared_ptr<SPXSharePageViewController> newSharePage() {
        journal->push_back("make SPXSharePageViewController");
        return std::make_shared<TestSharePage>();
    }

    virtual std::shared_ptr<SPXBoardSelectionViewController> newBoardSelection() {
        journal->push_back("make SPXBoardSelectionViewController");
        return std::make_shared<TestBoardSelection>();
    }

    // The real crop page: the flows through it are tested with it.
    virtual std::shared_ptr<SPXImageCropViewController> newImageCrop() {
        // The line is written for real screens too, so the journal shows the order of creation
        // whether a double or a real page follows.
        journal->push_back("make SPXImageCropViewController");
        return SPXImageCropViewController::create();
    }

    virtual std::shared_ptr<SPXCollageImageEditViewController> newCollageEditor() {
        journal->push_back("make SPXCollageImageEditViewController");
        return std::make_shared<TestCollageEditor>();
    }

    virtual std::shared_ptr<SPXPhotoAlbumAlertView> newPhotoGuide(const platform::graphics::Rect& frame) {
        journal->push_back("make SPXPhotoAlbumAlertView");
        return SPXPhotoAlbumAlertView::create(frame);
    }

    // The settings root and the home design screen: doubles, or the real screens when
    // realSettingScreens is set.
    virtual std::shared_ptr<SettingsPageViewController> newSettingsPage() {
        journal->push_back("make SettingsPageViewController");
        // The journal line above is the same in both cases, so expectations about which screens
        // were made hold with real screens as well as with doubles.
        if (realSettingScreens) return std::make_shared<SettingsPageViewController>();
        return std::make_shared<TestSettingsPage>();
    }

    virtual std::shared_ptr<SPXSkinSettingViewController> newSkinSetting() {
        journal->push_back("make SPXSkinSettingViewController");
        // The real design screen is given the fixture, so that its album button ends in
        // newGallery() below and not in a real photo gallery.
        if (realSettingScreens) return std::make_shared<GalleryDoorSkinSetting>(*this);
        return std::make_shared<TestSkinSetting>();
    }

    // The decoration picker: a double that keeps the states it was opened with.
    virtual std::shared_ptr<SPXPostShopViewController> newPostShop(std::optional<SPXStampTableState> stamp,
                                                                   std::optional<SPXFrameTableState> frame) {
        journal->push_back("make SPXPostShopViewController");
        auto shop = std::make_shared<TestShop>();
        shop->stampState = stamp;
        shop->frameState = frame;
        // The shared pointer keeps the page alive after the router has let go of it, so a test can
        // still read its states. A later page replaces it.
        lastShop = shop;
        return shop;
    }

    virtual std::shared_ptr<SPXStampDownloadViewController> newStampDownload(std::int64_t id,
                                                                             std::optional<std::string> saleType) {
        // The id is part of the line: opening stamp 12 gives "make SPXStampDownloadViewController
        // 12". The sale type goes to the page but not to the journal.
        journal->push_back("make SPXStampDownloadViewController " + std::to_string(id));
        return std::make_shared<SPXStampDownloadViewController>(id, std::move(saleType));
    }

    virtual std::shared_ptr<SPXFontDownloadViewController> newFontDownload(std::int64_t id) {
        // The id is written here and is not passed on, since the page is made without arguments.
        journal->push_back("make SPXFontDownloadViewController " + std::to_string(id));
        return std::make_shared<SPXFontDownloadViewController>();
    }
    virtual std::shared_ptr<SPXFrameDownloadViewController> newFrameDownload(std::int64_t id, std::optional<std::string> saleType) {
        journal->push_back("make SPXFrameDownloadViewController " + std::to_string(id));
        return std::make_shared<SPXFrameDownloadViewController>(id, std::move(saleType));
    }
    virtual std::shared_ptr<SPXStampStoreTableViewController> newStampStore(const SPXStampStoreTableState& state) {
        journal->push_back("make SPXStampStoreTableViewController");
        return std::make_shared<SPXStampStoreTableViewController>(state);
    }

    // The gallery door the router and the home design screen open: a double that journals
    // its launches.
    virtual std::shared_ptr<SPXGalleryController> newGallery() {
        journal->push_back("make SPXGalleryController");
        auto gallery = std::make_shared<TestGallery>(journal);
        // An empty navigation controller serves as the picker, so code that presents it or passes
        // it on has a real object to work with.
        gallery->picker = std::make_shared<platform::ui::NavigationController>();
        // Kept so that a test can reach the gallery and its picker, whether the router or the
        // design screen opened it.
        lastGallery = gallery;
        return gallery;
    }

    // The router gets this fixture by reference; whoever calls this directly must drop the result
    // before the fixture ends.
    std::shared_ptr<SPXNavigationController> makeRouter() { return std::make_shared<TestRouter>(*this); }
    // A test's own home screen in place of TestHome.
    std::function<std::shared_ptr<SPXHomeViewController>()> homeMaker;

protected:
    void SetUp() override {
        // The manual clock comes first, so that what is set up after it already runs on the test's
        // time.
        platform::dispatch::Clock::setClock(clock);
        // Shared state is cleared before the window is made and shown; in the reverse order the
        // reset could take away the window the test needs.
        platform::ui::Application::sharedApplication().resetForTesting();
        SPXNavigationController::resetForTesting();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
    }

    void TearDown() override {
        // The fixture lets go of the router and the window before the shared parts are reset, so
        // its own screens do not hold on to state that is being cleared.
        router.reset();
        window.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        platform::ui::Transaction::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        // The run loop is reset while the manual clock is still in place, and the clock after it,
        // so no waiting work meets a sudden change of time.
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        // A test may have posed as another device; the next one must start from the default
        // profile.
        platform::foundation::DeviceProfile::resetForTesting();
    }

    // A router shown as the window's root (its stack built by its view's loading).
    void startRouter() {
        // The router is stored before it becomes the root, because that step loads its view and
        // makes the first screens. Choices such as homeMaker and realSettingScreens must be set
        // before this call to have an effect on them.
        router = makeRouter();
        window->setRootViewController(router);
        // Half a second of the loop lets the work and transitions queued by the start finish, so
        // tests begin with a settled stack.
        run(0.5);
    }

    // Moves the test along on the loop's clock. It is no replacement for waitReally, which is
    // needed when the awaited work comes from another thread.
    void run(double seconds) { platform::dispatch::RunLoop::main().runFor(seconds); }

    // The class names of the router's stack, bottom first.
    std::vector<std::string> stack() const {
        std::vector<std::string> names;
        // Needs a started router. The names come from a virtual method, so a double reports
        // whatever its class answers there.
        for (const auto& controller : router->viewControllers()) names.push_back(controller->className());
        return names;
    }

    // Null when the router has no camera, and also when a derived fixture answers a camera that is
    // not a TestCamera; check it before use.
    std::shared_ptr<TestCamera> camera() const { return std::dynamic_pointer_cast<TestCamera>(router->cameraViewController()); }

    bool journalHas(const std::string& line) const {
        // Whole lines are compared, so "skip 1" does not match "camera1 skip 1". The answer says
        // nothing about how often or in which order a line came; for that, read the journal
        // itself.
        for (const auto& entry : *journal)
            if (entry == line) return true;
        return false;
    }

    // GoogleTest makes a new fixture object for each test, so the clock, the journal and the
    // camera counter start afresh every time.
    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<SPXNavigationController> router;
    // YES: the router makes the real settings root and home design screen (set before startRouter).
    bool realSettingScreens = false;
    // Made together with the fixture because the doubles write to it without a check. They share
    // ownership, so a screen that outlives the test's steps can still write.
    Journal journal = std::make_shared<std::vector<std::string>>();
    int cameraCount = 0;
    std::shared_ptr<TestGallery> lastGallery;
    std::shared_ptr<TestShop> lastShop;
};

// From here on the fixture's class is complete and its members can be called. The definitions are
// inline because several test sources may include this header. Each one forwards to a virtual
// method, so a derived fixture can swap one screen without touching the router.
inline std::shared_ptr<SPXHomeViewController> TestRouter::newHomeViewController() { return test_.newHome(); }
inline std::shared_ptr<SPXWelcomeSkinViewController> TestRouter::newWelcomeSkinViewController() {
    return test_.newWelcome();
}
inline std::shared_ptr<SPXCameraViewController> TestRouter::newCameraViewController() { return test_.newCamera(); }
inline std::shared_ptr<SPXPhotoAlbumAlertView> TestRouter::newPhotoAlbumAlertView(const platform::graphics::Rect& frame) {
    return test_.newPhotoGuide(frame);
}
inline std::shared_ptr<SPXCollageImageEditViewController> TestRouter::newCollageImageEditViewController() {
    return test_.newCollageEditor();
}
inline std::shared_ptr<SPXImageCropViewController> TestRouter::newImageCropViewController() {
    return test_.newImageCrop();
}
inline std::shared_ptr<SPXBoardSelectionViewController> TestRouter::newBoardSelectionViewController() {
    return test_.newBoardSelection();
}
inline std::shared_ptr<SPXSharePageViewController> TestRouter::newSharePageViewController() {
    return test_.newSharePage();
}
inline std::shared_ptr<SPXImageEditViewController> TestRouter::newImageEditViewController() { return test_.newEditor(); }
inline std::shared_ptr<SPXPostShopViewController> TestRouter::newPostShopViewController(
    std::weak_ptr<SPXPostStampTableViewControllerDelegate>, std::optional<SPXStampTableState> stamp,
    std::weak_ptr<SPXPostFrameTableViewControllerDelegate>, std::optional<SPXFrameTableState> frame) {
    // Both delegates are dropped and only the states go on, so the shop double does not report a
    // choice; a test calls the receiver itself.
    return test_.newPostShop(stamp, frame);
}
inline std::shared_ptr<SPXStampDownloadViewController> TestRouter::newStampDownloadViewController(
    std::int64_t id, std::optional<std::string> saleType) {
    // The sale type arrived by value, so it can be moved on without touching the caller's copy.
    return test_.newStampDownload(id, std::move(saleType));
}
inline std::shared_ptr<SPXFontDownloadViewController> TestRouter::newFontDownloadViewController(std::int64_t id) {
    return test_.newFontDownload(id);
}
inline std::shared_ptr<SPXFrameDownloadViewController> TestRouter::newFrameDownloadViewController(
    std::int64_t id, std::optional<std::string> saleType) {
    return test_.newFrameDownload(id, std::move(saleType));
}
inline std::shared_ptr<SPXStampStoreTableViewController> TestRouter::newStampStoreTableViewController(
    const SPXStampStoreTableState& state) {
    return test_.newStampStore(state);
}
inline std::shared_ptr<SettingsPageViewController> TestRouter::newSettingsPageViewController() {
    return test_.newSettingsPage();
}
inline std::shared_ptr<SPXSkinSettingViewController> TestRouter::newSkinSettingViewController() {
    return test_.newSkinSetting();
}
inline std::shared_ptr<SPXGalleryController> TestRouter::newGalleryController(std::weak_ptr<SPXGalleryControllerDelegate>) {
    // The delegate is left out because TestGallery does not report on its own.
    return test_.newGallery();
}
inline std::shared_ptr<SPXGalleryController> GalleryDoorSkinSetting::newGalleryController(
    std::weak_ptr<SPXGalleryControllerDelegate>) {
    // Leads to the same maker as the router's gallery, so lastGallery and the journal cover this
    // way in as well.
    return test_.newGallery();
}

}  // namespace apptest
