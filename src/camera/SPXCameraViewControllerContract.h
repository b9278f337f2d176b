// SPXCameraViewControllerContract: the camera screen as the router opens and drives it, its
// delegate protocol, and the slot its maker fills.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "ui/SPXFrameTableState.h"
#include "ui/SPXStampTableState.h"
#include "filters/SPXFilterEditTableViewController.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterEditTableViewController.h"
#include "filters/SPXFilterManager.h"
#include "gallery/KXGestureControllerContract.h"
#include "gallery/SPXGalleryControllerContract.h"
#include "home/SPXSkinSettingViewController.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

// Declared ahead because the delegate's Camera alias and its callbacks name this type before the
// class is defined. A pointer needs no more than this declaration.
class SPXCameraViewControllerContract;

// The camera reports to the router; every method is optional. Close, go-home and skin-change
// are reported only after the capture session stopped.
class SPXCameraViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Camera = SPXCameraViewControllerContract;

    // Virtual, so destroying an implementation through this base type also runs the
    // implementation's own destructor.
    virtual ~SPXCameraViewControllerDelegate() = default;
    virtual void cameraViewControllerDidTapClose(Camera* camera) { (void)camera; }
    // The image comes as a reference to a shared pointer. An implementation that needs it after
    // the call returns must copy the pointer, which keeps the image alive.
    virtual void cameraViewController_didFinishResolutionCapturedImage(Camera* camera, const ImagePtr& image) {
        (void)camera, (void)image;
    }
    // The one callback here that returns a value. The default is true, so a delegate that does not
    // override it lets the camera go on after a capture; an override must return true itself to
    // keep that behaviour.
    virtual bool cameraViewController_shouldCountinueAfterCapture(Camera* camera, const ImagePtr& image) {
        (void)camera, (void)image;
        return true;
    }
    // The menu view is passed as an SPXFilterEditTableViewControllerDelegate, so the receiver can
    // reach it through that interface without knowing its concrete type.
    virtual void cameraViewControllerDidTapFilterSettingButton_filterManager_filterMenuView(
        Camera* camera, const std::shared_ptr<SPXFilterManager>& filterManager,
        const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>& filterMenuView) {
        (void)camera, (void)filterManager, (void)filterMenuView;
    }
    virtual void cameraViewControllerDidTapSettingButton(Camera* camera) { (void)camera; }
    virtual void cameraViewControllerDidPopView(Camera* camera) { (void)camera; }
    // This callback and the next name the picker instead of the camera, so a receiver that serves
    // several cameras cannot tell from the arguments which one the picker belongs to.
    virtual void imagePickerController_didFinishSelectImage(
        const std::shared_ptr<platform::ui::NavigationController>& picker, const ImagePtr& image) {
        (void)picker, (void)image;
    }
    virtual void imagePickerController_didFinishSelectGalleryMediaInfo_withFullScreenImage(
        const std::shared_ptr<platform::ui::NavigationController>& picker,
        const std::shared_ptr<SPXGalleryMediaInfoContract>& mediaInfo, const ImagePtr& fullScreenImage) {
        (void)picker, (void)mediaInfo, (void)fullScreenImage;
    }
    virtual void cameraViewController_didFinishEditedImage(Camera* camera, const platform::foundation::Dictionary& info) {
        (void)camera, (void)info;
    }
    virtual void cameraViewController_didFailEditedImage(Camera* camera, const platform::foundation::Dictionary& info) {
        (void)camera, (void)info;
    }
    // Separate from cameraViewControllerDidTapClose: neither default forwards to the other, so a
    // delegate that overrides one of them does not hear the other.
    virtual void cameraViewControllerDidTapCameraClose(Camera* camera) { (void)camera; }
    virtual void cameraViewControllerDidTapGo2Home(Camera* camera) { (void)camera; }
    virtual void cameraViewControllerDidChangeSkinColor(Camera* camera) { (void)camera; }
    virtual void cameraViewControllerDidTapSkinSettingButton(Camera* camera) { (void)camera; }
};

// SPXCameraViewController: the camera screen. It is also the delegate of the home design screen
// that it opens.
class SPXCameraViewControllerContract : public SPXBaseViewController, public SPXSkinSettingViewControllerDelegate {
public:
    // The name has no "Contract" suffix, so code that compares class names must use this string
    // and not the C++ type name.
    std::string className() const override { return "SPXCameraViewController"; }

    // Stores a weak reference: the camera does not keep its delegate alive, so the caller must
    // hold it elsewhere for as long as reports are wanted.
    void setDelegate(const std::shared_ptr<SPXCameraViewControllerDelegate>& delegate) { delegate_ = delegate; }
    // Null when no delegate was set or when it has been destroyed. Test the result before each
    // use; holding the returned pointer keeps the delegate alive during the call.
    std::shared_ptr<SPXCameraViewControllerDelegate> delegate() const { return delegate_.lock(); }

    // The start type read when its view loaded; changeBeautyCameraMode makes it 4,
    // changeDirectCameraMode 10.
    virtual std::int64_t cameraStartType() const { return 0; }
    // YES: the capture session does not start at the next appearance.
    virtual void setIsSkipAVCaptureSessionStartRunning(bool skip) { (void)skip; }
    virtual void changeBeautyCameraMode() {}
    virtual void changeDirectCameraMode() {}
    virtual void goToCropView_imagePickerController(const std::shared_ptr<SPXGalleryMediaInfoContract>& mediaInfo,
                                                    const std::shared_ptr<platform::ui::NavigationController>& picker) {
        (void)mediaInfo, (void)picker;
    }
    virtual void loadAssetLibrary() {}
    // The base answer is null, so callers must be ready for a camera without a gallery gesture
    // controller.
    virtual std::shared_ptr<KXGestureControllerContract> galleryGestureController() { return nullptr; }
    virtual void presentStampList(const SPXStampTableState& state) { (void)state; }
    virtual void presentFrameList(const SPXFrameTableState& state) { (void)state; }
    virtual void hideMenuView() {}
    virtual void showShutter_animated(bool show, bool animated) { (void)show, (void)animated; }
    // sectionManager().resetSplitshoot(): the next shot index and the section images reset.
    virtual void resetSplitshoot() {}

    using Maker = std::function<std::shared_ptr<SPXCameraViewControllerContract>()>;
    // The slot is a function-local static returned by reference, so assigning through maker()
    // installs the factory for the whole program and a later assignment replaces it. It starts
    // empty, and calling an empty std::function throws std::bad_function_call, so it must be
    // filled before the first camera is made.
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    // Weak, so a delegate that owns the camera does not form an ownership cycle with it.
    std::weak_ptr<SPXCameraViewControllerDelegate> delegate_;
};
