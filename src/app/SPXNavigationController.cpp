/*
 * Runs the app's root navigation: builds the first stack, moves between home, camera and editor,
 * and puts up the album and the photo-access guide. What the user sees is judged by
 * visibleViewController, which puts the router's own modal before the stack, and by
 * checkViewController, which also looks inside a presented flow. An image enters through
 * moveToEditViewWithImage or launchWithEditImage, which fill a new editor and push it above the
 * root. On the way the camera is released and the preload flag, set with the first stack, is used
 * up. A shared pointer must own the router, since selfPtr supplies its references.
 */
#include "app/SPXNavigationController.h"
#include "editor/SPXCollageImageEditViewController.h"

#include <atomic>
#include <cmath>

#include "foundation/SPXMath.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility+View.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "foundation/UINavigationSPXAdditions.h"
#include "gallery/SPXGalleryHelper.h"
#include "net/SPXReachability.h"
#include "net/SPXRemoteDeco.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/photos/Asset.h"
#include "platform/photos/AssetRepresentation.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/AssetsLibraryAsset.h"
#include "platform/photos/ImageManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"

using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Application;
using platform::ui::InterfaceOrientation;
using platform::ui::StatusBarAnimation;
using platform::ui::View;

namespace {

// The photo-access check runs at the first appearance of a router in the process.
std::atomic<bool> gAlbumAccessChecked{false};

}  // namespace

SPXNavigationController::SPXNavigationController() = default;

SPXNavigationController::~SPXNavigationController() {
    // The album manager is shared and can outlive the router, so the delegate set in viewDidLoad
    // is taken back here.
    if (auto manager = SPXAlbumManager::getSharedInstance()) manager->setAlbumManagerDelegate(nullptr);
}

void SPXNavigationController::resetForTesting() { gAlbumAccessChecked = false; }

// Works only while a shared pointer owns the router, so it can't be used in the constructor or the
// destructor.
std::shared_ptr<SPXNavigationController> SPXNavigationController::selfPtr() {
    return std::dynamic_pointer_cast<SPXNavigationController>(shared_from_this());
}

void SPXNavigationController::setCameraViewController(std::shared_ptr<SPXCameraViewController> camera) {
    cameraViewController_ = std::move(camera);
}

void SPXNavigationController::setStatusBarHidden(bool hidden) {
    Application::sharedApplication().setStatusBarHidden_withAnimation(hidden, StatusBarAnimation::None);
}

// viewDidLoad and moveToCamera read this value back; 10 is the one value that makes them bring up
// the camera. goToDirectCamera stores it.
void SPXNavigationController::writeStartType(std::int64_t type) { SPXSettings::setCameraStartType_isSync(type, true); }

// ---- Life of the view ---------------------------------------------------------------------------

void SPXNavigationController::viewDidLoad() {
    NavigationController::viewDidLoad();
    registerNotifications();
    SPXSkinManager::setCommonNavigationTitleBar(navigationBar());
    setNavigationBarHidden_animated(true, false);
    isStartPreload_ = false;
    auto self = selfPtr();
    // The first stack is built only if the router has none. It is listed from the bottom up: home
    // first, then either the welcome-skin page or the camera, never both. With start type 10 the
    // result is home and camera, but on a first welcome it is home and welcome page whatever the
    // type.
    if (!topViewController()) {
        Stack stack;
        homeViewController_ = newHomeViewController();
        if (homeViewController_) {
            homeViewController_->setDelegate(self);
            stack.push_back(homeViewController_);
        }
        const bool firstWelcome = SPXSettings::isFirstWelcomeSkinSelect();
        if (firstWelcome) {
            setupWelcomeSkinViewController();
            if (welcomeSkinViewController_) stack.push_back(welcomeSkinViewController_);
        }
        if (SPXSettings::getCameraStartType() == 10 && !firstWelcome) {
            setupCameraViewController();
            if (cameraViewController_) stack.push_back(cameraViewController_);
        }
        setViewControllers_animated(std::move(stack), false);
        // Passed to the first editor and cleared there, so later editors get false. It stays false
        // if the stack was already filled.
        isStartPreload_ = true;
    }
    if (auto manager = SPXAlbumManager::getSharedInstance()) manager->setAlbumManagerDelegate(self);
    setDelegate(self);
}

void SPXNavigationController::viewWillAppear(bool animated) {
    NavigationController::viewWillAppear(animated);
    SPXActivityHUD::dismiss();
}

void SPXNavigationController::viewDidAppear(bool animated) {
    NavigationController::viewDidAppear(animated);
    // exchange sets the flag and returns its old value in one step, so the check runs once per
    // process even if several routers appear.
    if (!gAlbumAccessChecked.exchange(true)) checkAccessAlbumAssets();
}

// ---- Router operations -----------------------------------------------------------------------

std::shared_ptr<platform::ui::ViewController> SPXNavigationController::visibleViewController() const {
    // A modal presented by the router counts before anything on the stack. Tests such as
    // isCameraViewControllerVisible therefore say no while a modal covers the camera.
    if (auto presented = presentedViewController()) return presented;
    return NavigationController::visibleViewController();
}

// ---- Screen factories ----------------------------------------------------------------------------

std::shared_ptr<SPXHomeViewController> SPXNavigationController::newHomeViewController() {
    return std::make_shared<SPXHomeViewController>();
}

std::shared_ptr<SPXWelcomeSkinViewController> SPXNavigationController::newWelcomeSkinViewController() {
    auto welcome = std::make_shared<SPXWelcomeSkinViewController>();
    welcome->init();
    return welcome;
}

std::shared_ptr<SPXSharePageViewController> SPXNavigationController::newSharePageViewController() {
    return std::make_shared<SPXSharePageViewController>();
}

std::shared_ptr<SPXBoardSelectionViewController> SPXNavigationController::newBoardSelectionViewController() {
    return SPXBoardSelectionViewController::create();
}

std::shared_ptr<SPXImageCropViewController> SPXNavigationController::newImageCropViewController() {
    return SPXImageCropViewController::create();
}

std::shared_ptr<SPXCollageImageEditViewController> SPXNavigationController::newCollageImageEditViewController() {
    return SPXCollageImageEditViewController::create();
}

std::shared_ptr<SPXPhotoAlbumAlertView> SPXNavigationController::newPhotoAlbumAlertView(const Rect& frame) {
    return SPXPhotoAlbumAlertView::create(frame);
}

std::shared_ptr<SPXCameraViewController> SPXNavigationController::newCameraViewController() {
    return SPXCameraViewController::make();
}

std::shared_ptr<SPXImageEditViewController> SPXNavigationController::newImageEditViewController() {
    auto editor = std::make_shared<SPXImageEditViewController>();
    editor->init();
    return editor;
}

void SPXNavigationController::setupCameraViewController() {
    auto camera = newCameraViewController();
    if (!camera) return;
    camera->setDelegate(selfPtr());
    cameraViewController_ = std::move(camera);
}

void SPXNavigationController::setupWelcomeSkinViewController() {
    auto welcome = newWelcomeSkinViewController();
    if (!welcome) return;
    welcome->setDelegate(selfPtr());
    welcomeSkinViewController_ = std::move(welcome);
}

void SPXNavigationController::registerNotifications() {
    std::weak_ptr<SPXNavigationController> weak = selfPtr();
    reachabilityObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        kSPXReachabilityChangedNotification, nullptr, [weak](const platform::foundation::Notification& note) {
            if (auto self = weak.lock()) self->SPXReachabilityChanged(note);
        });
}

void SPXNavigationController::SPXReachabilityChanged(const platform::foundation::Notification& notification) {
    (void)notification;
    // The state is asked for anew, as the notification's content isn't used. Offline, the preload
    // queue is suspended and the tracker marked as not reachable; back online, the same two calls
    // undo both.
    const bool connected = SPXReachability::sharedSPXReachability()->m_connect();
    SPXRemoteDeco::suspendPreloadQueue(!connected);
    if (auto tracker = TapsyTracker::sharedInstance()) tracker->setIsNotReachable(!connected);
}

bool SPXNavigationController::isCameraViewControllerVisible() const {
    auto visible = visibleViewController();
    // Both pointers must be set: with no camera and nothing in view the plain comparison would
    // hold and report a visible camera.
    return visible && cameraViewController_ && visible == cameraViewController_;
}

bool SPXNavigationController::isEnableEditingStatus() const {
    auto visible = visibleViewController();
    if (visible && homeViewController_ && visible == homeViewController_) return true;
    return isCameraViewControllerVisible();
}

SPXNavigationController::ViewControllerPtr SPXNavigationController::checkViewController() const {
    auto visible = visibleViewController();
    if (!visible) return nullptr;
    // Looks first at a flow presented over the visible screen, then at the visible screen as a
    // flow itself. With a wrapped stamp page presented by the router and nothing over it, the
    // first test finds nothing and the second returns the stamp page. A flow with no page falls
    // through, so the result is null only when nothing is visible.
    if (auto presented = std::dynamic_pointer_cast<SPXBaseNavigationController>(visible->presentedViewController())) {
        if (auto top = presented->topViewController()) return top;
    }
    // Presentations are hosted by the router itself, so a flow presented over a screen is the
    // visible controller: the page the user sees is its top.
    if (auto presented = std::dynamic_pointer_cast<SPXBaseNavigationController>(visible)) {
        if (auto top = presented->topViewController()) return top;
    }
    return visible;
}

void SPXNavigationController::checkSkipAVCaptureSession() {
    if (!std::dynamic_pointer_cast<SPXCameraViewController>(topViewController())) return;
    if (cameraViewController_) cameraViewController_->setIsSkipAVCaptureSessionStartRunning(true);
}

void SPXNavigationController::dismissAlertView() {
    auto window = SPXUtility::currentTopWindow();
    if (!window) return;
    for (const auto& subview : window->subviews()) {
        if (std::dynamic_pointer_cast<SPXCustomAlertView>(subview)) {
            subview->removeFromSuperview();
            return;
        }
    }
}

void SPXNavigationController::dismissToBaseView() {
    dismissAlertView();
    // Each turn removes one screen; the bound only guards against a screen that refuses to go.
    for (int guard = 0; guard < 64; ++guard) {
        auto current = checkViewController();
        // Camera, home and editor are the base screens at which the loop ends. With a page on the
        // stack over home and a modal flow over that page, the first turn dismisses the flow, the
        // second pops the page and the third stops at home.
        if (!current || current == cameraViewController_) return;
        if (current == homeViewController_) return;
        if (std::dynamic_pointer_cast<SPXImageEditViewController>(current)) return;
        if (current->navigationController().get() == this) {
            if (!popViewControllerAnimated(false)) return;
            continue;
        }
        auto visible = visibleViewController();
        // A screen that neither presents nor is presented can't be dismissed; without this exit
        // the remaining turns would repeat the same useless call.
        if (!visible || (!visible->presentedViewController() && !visible->presentingViewController())) return;
        UIViewControllerSPXAdditions::dismissViewControllerWaitUntilDone(*visible);
    }
}

void SPXNavigationController::moveToCamera(bool animated) {
    (void)animated;
    setStatusBarHidden(false);
    setNavigationBarHidden_animated(true, false);
    if (SPXSettings::getCameraStartType() == 10) {
        // The camera is reused across visits unless its own start type is 1; then, or when none
        // exists, a new one is made before the push.
        if (!cameraViewController_ || cameraViewController_->cameraStartType() == 1) setupCameraViewController();
        if (!cameraViewController_) return;
        UINavigationControllerSPXAdditions::popToRootAndPushViewController_animated(*this, cameraViewController_, false);
    } else {
        cameraViewController_ = nullptr;
        popToRootViewControllerAnimated(true);
    }
}

void SPXNavigationController::goToDirectCamera(bool animated) {
    auto& application = Application::sharedApplication();
    // Each begin needs its end, or the app stays deaf to touches. The end comes from the failure
    // branch below or from animationDidStop_finished_context once the flip is over; without
    // animation neither begin nor end is called.
    if (animated) application.beginIgnoringInteractionEvents();
    writeStartType(10);
    setStatusBarHidden(true);
    if (!cameraViewController_) setupCameraViewController();
    if (!cameraViewController_) {
        if (animated) application.endIgnoringInteractionEvents();
        return;
    }
    if (!animated) {
        pushViewController_animated(cameraViewController_, false);
        return;
    }
    std::weak_ptr<SPXNavigationController> weak = selfPtr();
    View::beginAnimations_context(kGoToDirectCameraAnimationID, nullptr);
    View::setAnimationCurve(platform::ui::ViewAnimationCurve::EaseInOut);
    View::setAnimationDuration(kFlipDuration);
    View::setAnimationDidStopHandler([weak](const std::string& animationID, bool finished, void* context) {
        if (auto self = weak.lock()) self->animationDidStop_finished_context(animationID, finished, context);
    });
    // The push itself isn't animated. It happens between beginAnimations and commitAnimations, so
    // that the flip set on the router's view is the movement the user sees.
    pushViewController_animated(cameraViewController_, false);
    View::setAnimationTransition_forView_cache(platform::ui::ViewAnimationTransition::FlipFromLeft, view(), false);
    View::commitAnimations();
}

void SPXNavigationController::animationDidStop_finished_context(const std::string& animationID, bool finished,
                                                                 void* context) {
    (void)finished, (void)context;
    if (animationID == kGoToDirectCameraAnimationID || animationID == kGo2HomeAnimationID) {
        Application::sharedApplication().endIgnoringInteractionEvents();
    }
}

void SPXNavigationController::showAlbum(bool hideStatusBar) {
    auto self = selfPtr();
    auto config = SPXGalleryHelper::setupSkipCropConfig(
        SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(self, self, hideStatusBar));
    auto gallery = newGalleryController(self);
    galleryController_ = gallery;
    gallery->launchGalleryWithConfig(config);
    if (!hideStatusBar) {
        platform::dispatch::DispatchQueue::main()->after(0.25, [] {
            UIApplicationSPXAdditions::setStatusBarHidden_baseBackgroundColor(
                false, SPXSkinManager::getCommonNavigationTitleBarBackgroundColor().value_or(
                           platform::graphics::Color::rgb(0, 0, 0)));
        });
    }
}

void SPXNavigationController::checkAccessAlbumAssets() {
    // Captures the bare this pointer, which works because it is called before the method returns.
    // The queued path below outlasts the method, so it repeats the steps through a weak pointer.
    auto apply = [this](bool allowed) {
        if (allowed) {
            if (photoAlbumAlertView_) photoAlbumAlertView_->removeFromSuperview();
            photoAlbumAlertView_ = nullptr;
        } else {
            showGuide();
        }
    };
    if (platform::photos::AssetsLibrary::authorizationStatus() != 0) {
        apply(SPXUtility::isAvailableAccessPhotoAlbum());
        return;
    }
    // Undecided: the main loop keeps running while the user answers; the guide shows or stays
    // away once the answer is known.
    std::weak_ptr<SPXNavigationController> weak = selfPtr();
    // isAvailableAccessPhotoAlbum can wait for the user's answer, so it runs on a background
    // queue; the result goes back to the main queue, where views may be changed.
    platform::dispatch::DispatchQueue::global()->async([weak] {
        const bool allowed = SPXUtility::isAvailableAccessPhotoAlbum();
        platform::dispatch::DispatchQueue::main()->async([weak, allowed] {
            auto self = weak.lock();
            if (!self) return;
            if (allowed) {
                if (self->photoAlbumAlertView_) self->photoAlbumAlertView_->removeFromSuperview();
                self->photoAlbumAlertView_ = nullptr;
            } else {
                self->showGuide();
            }
        });
    });
}

void SPXNavigationController::showGuide() {
    // One guide view is kept and used again, so repeated calls don't pile up views. It is added
    // only if it isn't already in this view, and brought to the front each time because other
    // views may have come to lie over it.
    if (!photoAlbumAlertView_) {
        const Rect frame{0, 0, SPXUtility::screenWidth(), SPXUtility::screenHeight()};
        photoAlbumAlertView_ = newPhotoAlbumAlertView(frame);
    }
    photoAlbumAlertView_->checkCloseImageVisibility();
    setStatusBarHidden(true);
    if (photoAlbumAlertView_->superview().get() != view().get()) view()->addSubview(photoAlbumAlertView_);
    view()->bringSubviewToFront(photoAlbumAlertView_);
}

void SPXNavigationController::updatePhotoAlbumAlertView() {
    if (photoAlbumAlertView_) photoAlbumAlertView_->checkCloseImageVisibility();
}

// ---- Orientation --------------------------------------------------------------------------------

unsigned SPXNavigationController::supportedInterfaceOrientations() {
    // The top screen of the stack decides, even while a modal covers it; portrait alone is the
    // answer for an empty stack.
    if (auto top = topViewController()) return top->supportedInterfaceOrientations();
    return platform::ui::kInterfaceOrientationMaskPortrait;
}

bool SPXNavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) {
    if (auto top = topViewController()) return top->shouldAutorotateToInterfaceOrientation(orientation);
    return orientation != InterfaceOrientation::PortraitUpsideDown;
}

void SPXNavigationController::willRotateToInterfaceOrientation_duration(InterfaceOrientation to, double duration) {
    NavigationController::willRotateToInterfaceOrientation_duration(to, duration);
    if (!photoAlbumAlertView_) return;
    // The size is taken in portrait terms whatever the present orientation, so width and height
    // need swapping only for landscape: 320 by 480 becomes a frame of 480 by 320, turned a quarter
    // one way or the other. An orientation outside the four leaves the guide as it is.
    const Rect bounds = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const float w = bounds.size.width;
    const float h = bounds.size.height;
    float angle = 0;
    Rect frame{0, 0, w, h};
    switch (to) {
        case InterfaceOrientation::Portrait: break;
        case InterfaceOrientation::PortraitUpsideDown: angle = static_cast<float>(M_PI); break;
        case InterfaceOrientation::LandscapeRight:
            angle = static_cast<float>(-M_PI / 2);
            frame = {0, 0, h, w};
            break;
        case InterfaceOrientation::LandscapeLeft:
            angle = static_cast<float>(M_PI / 2);
            frame = {0, 0, h, w};
            break;
        default: return;
    }
    photoAlbumAlertView_->layer()->removeAllAnimations();
    // The guide is laid out at once; animations stay off only while it is re-laid.
    View::performWithoutAnimation([&] {
        photoAlbumAlertView_->setTransform(platform::graphics::AffineTransform::makeRotation(angle));
        photoAlbumAlertView_->setFrame(frame);
    });
}

// ---- Editor entry -------------------------------------------------------------------------------

std::shared_ptr<SPXImageEditViewController> SPXNavigationController::makeEditor() {
    auto editor = newImageEditViewController();
    if (editor) editor->setDelegate(selfPtr());
    return editor;
}

std::shared_ptr<SPXImageEditViewController> SPXNavigationController::firstEditorOnStack() const {
    for (const auto& controller : viewControllers()) {
        if (auto editor = std::dynamic_pointer_cast<SPXImageEditViewController>(controller)) return editor;
    }
    return nullptr;
}

Rect SPXNavigationController::initialCanvasRectForImageSize(Size imageSize) {
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    // A height of 0 gives ratio 0 instead of a division by zero. Otherwise the picture's shape is
    // fitted into the portrait screen and centred: a square picture on a 320 by 480 screen, fitted
    // to 320 by 320, lands at x 0, y 80.
    const float ratio = imageSize.height > 0 ? imageSize.width / imageSize.height : 0.0f;
    const Size size = SPXMath::maxSizeInSize_innerRatio(screen.size, ratio);
    return {(screen.size.width - size.width) * 0.5f, (screen.size.height - size.height) * 0.5f, size.width, size.height};
}

void SPXNavigationController::moveToEditViewWithImage_pickerController(const ImagePtr& image,
                                                                       const ViewControllerPtr& picker) {
    moveToEditViewWithImage_isTransparentBackground_pickerController(image, false, picker);
}

void SPXNavigationController::moveToEditViewWithImage_isTransparentBackground_pickerController(
    const ImagePtr& image, bool transparent, const ViewControllerPtr& picker) {
    if (!platform::dispatch::isMainThread()) {
        // Gallery loads report on their own queue; screens change on the main thread only.
        std::weak_ptr<SPXNavigationController> weak = selfPtr();
        // The image and the picker are held strongly so that they last until the main queue gets
        // to the task; the router is held weakly. The repeated call then passes the thread test
        // and does the work.
        platform::dispatch::DispatchQueue::main()->async([weak, image, transparent, picker] {
            if (auto self = weak.lock())
                self->moveToEditViewWithImage_isTransparentBackground_pickerController(image, transparent, picker);
        });
        return;
    }
    if (!image) {
        platform::foundation::log("SPXNavigationController: no image to edit; the editor stays closed");
        return;
    }
    auto editor = makeEditor();
    if (!editor) return;
    editor->setIsAlbumImage(true);
    // The editor gets two pictures: the one given, to save from, and one fitted to the edit view,
    // to work on. Both are set before the editor is pushed, so it doesn't appear without content.
    editor->setSaveSourceImage(image);
    editor->setCropImage(UIImageSPXAdditions::resizeImageFitInEditView(image));
    editor->setIsTransparentBackground(transparent);
    editor->setIsStartPreload(isStartPreload_);
    editor->removeOldImages();
    editor->setInitialCanvasRect(initialCanvasRectForImageSize(image->size()));
    setupMetadataInMetadataHelper(editor->metadataHelper());
    isStartPreload_ = false;
    auto change = [this, editor] {
        UINavigationControllerSPXAdditions::popToRootAndPushViewController_animated(*this, editor, false);
        // The camera is given up once the editor stands in its place; the next way into the camera
        // has to build a new one.
        cameraViewController_ = nullptr;
    };
    if (!picker) {
        change();
    } else if (SPXUtility::isOSVersionOverIOS8()) {
        // On newer systems the stack is changed under the picker and the picker closed afterwards;
        // on older ones the picker closes first. Neither step is animated.
        change();
        picker->dismissViewControllerAnimated_completion(false);
    } else {
        picker->dismissViewControllerAnimated_completion(false);
        change();
    }
}

void SPXNavigationController::setupMetadataInMetadataHelper(const std::shared_ptr<SPXImageMetadataHelper>& helper) {
    if (!helper || !mediaInfo_) return;
    auto asset = mediaInfo_->asset();
    if (auto library = std::dynamic_pointer_cast<platform::photos::AssetsLibraryAsset>(asset)) {
        if (auto representation = library->defaultRepresentation())
            helper->extractImageMetadataFromMetadata(representation->metadata());
        return;
    }
    if (auto photo = std::dynamic_pointer_cast<platform::photos::Asset>(asset)) {
        // The full-size image's properties arrive later; the helper is filled when they do.
        platform::photos::ImageRequestOptions options;
        options.networkAccessAllowed = true;
        // The request may answer after the editor has closed. The weak hold doesn't keep the
        // helper alive for that, and an answer that comes too late or without data is dropped.
        std::weak_ptr<SPXImageMetadataHelper> weakHelper = helper;
        platform::photos::ImageManager::defaultManager().requestImageDataForAsset_options_resultHandler(
            *photo, options,
            [weakHelper](std::optional<platform::foundation::Data> data, const std::string&,
                         platform::graphics::ImageOrientation, const platform::foundation::Dictionary&) {
                auto helper = weakHelper.lock();
                if (!helper || !data) return;
                helper->extractImageMetadataFromMetadata(
                    platform::graphics::ImageMetadata::read(data->data(), data->size()));
            });
    }
}

void SPXNavigationController::launchWithEditImage_needCrop_adjustImageToSquare(const ImagePtr& image, bool needCrop,
                                                                              bool adjustToSquare) {
    if (!image) {
        platform::foundation::log("SPXNavigationController: no image to edit; the editor stays closed");
        return;
    }
    if (needCrop) {
        // The crop route reduces the picture first and joins the common path with no picker;
        // adjustToSquare plays no part there.
        moveToEditViewWithImage_isTransparentBackground_pickerController(
            UIImageSPXAdditions::resizeImageMaximum2560(image), false, nullptr);
        return;
    }
    auto editor = makeEditor();
    if (!editor) return;
    editor->setIsAlbumImage(true);
    editor->setCropImage(adjustToSquare ? makeValidEditImage(image) : UIImageSPXAdditions::resizeImageFitInEditView(image));
    editor->updateLayoutWithCropImage();
    editor->removeOldImages();
    editor->setIsStartPreload(isStartPreload_);
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    // The canvas starts at the top left and leaves 160 points free at the bottom: 320 by 320 on a
    // 320 by 480 screen.
    editor->setInitialCanvasRect({0, 0, screen.size.width, screen.size.height - 160.0f});
    UINavigationControllerSPXAdditions::popToRootAndPushViewController_animated(*this, editor, false);
    isStartPreload_ = false;
    std::weak_ptr<SPXNavigationController> weak = selfPtr();
    std::weak_ptr<SPXImageEditViewController> weakEditor = editor;
    // Drawing a large square can take long, so it leaves the main queue. Until the result is set,
    // the editor works with the crop picture alone. Both weak pointers are checked back on the
    // main queue: if editor or router is gone, the result is thrown away.
    platform::dispatch::DispatchQueue::global()->async([weak, weakEditor, image, adjustToSquare] {
        ImagePtr source = adjustToSquare ? makeValidSourceImage(image) : image;
        platform::dispatch::DispatchQueue::main()->async([weak, weakEditor, source] {
            auto self = weak.lock();
            auto editor = weakEditor.lock();
            if (!self || !editor) return;
            editor->setSaveSourceImage(source);
            // On this route the camera is released only now, with the save source in place, and
            // not right after the push as in moveToEditViewWithImage.
            self->cameraViewController_ = nullptr;
        });
    });
}

namespace {

// A square of side points at scale, grey around the image, the image spanning the width when it
// is wider than high and the height otherwise, centred; the drawing rectangle made integral.
std::shared_ptr<platform::graphics::Image> letterbox(const std::shared_ptr<platform::graphics::Image>& image, float side,
                                                     float scale) {
    if (!image || side <= 0) return nullptr;
    const Size size = image->size();
    if (size.width <= 0 || size.height <= 0) return nullptr;
    Rect rect;
    if (size.width > size.height) {
        // With side 320, a 400 by 300 picture gets height 320 * 300 / 400 = 240 and y (320 - 240)
        // / 2 = 40, so equal grey bands lie above and below. A 300 by 400 one takes the other
        // branch and has its bands left and right. A square one goes there too and fills the area.
        const float height = side * size.height / size.width;
        rect = {0, (side - height) / 2, side, height};
    } else {
        const float width = side * size.width / size.height;
        rect = {(side - width) / 2, 0, width, side};
    }
    rect = rect.integral();
    platform::graphics::ImageContextScope scope({side, side}, false, scale);
    auto context = scope.context();
    if (!context) return nullptr;
    context->setFillColor(UIColorSPXAdditions::colorWithRGB(SPXNavigationController::kLetterboxColor));
    context->fillRect({0, 0, side, side});
    image->drawInRect(*context, rect);
    return scope.image();
}

}  // namespace

SPXNavigationController::ImagePtr SPXNavigationController::makeValidEditImage(const ImagePtr& image) {
    // The working picture is made for the screen: as wide as the portrait screen in points and
    // drawn at the screen's scale, so 320 points at scale 2 are 640 pixels a side.
    const float side = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    return letterbox(image, side, platform::ui::Screen::mainScreen()->scale());
}

SPXNavigationController::ImagePtr SPXNavigationController::makeValidSourceImage(const ImagePtr& image) {
    if (!image) return nullptr;
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const Size size = image->size();
    // A scale of 0 would divide by zero in the next step, so 1 takes its place.
    const float scale = image->scale() > 0 ? image->scale() : 1.0f;
    // The side is capped at four portrait widths in pixels, and below that it is the picture's
    // longer edge, so nothing is enlarged. At width 320 and scale 1, a 3000 by 2000 picture gets
    // 1280 and an 800 by 600 one gets 800. At scale 2 the cap is 640 points, again 1280 pixels.
    const float side = std::min(4.0f * width / scale, std::max(size.width, size.height));
    return letterbox(image, side, scale);
}
