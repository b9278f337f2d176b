// SPXImageEditViewControllerContract: the editor as the router opens and drives it, its delegate
// protocol, and the slot its maker fills.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ui/SPXBaseViewController.h"
#include "ui/SPXFrameTableState.h"
#include "ui/SPXStampTableState.h"
#include "foundation/SPXImageMetadataHelper.h"
#include "filters/SPXFilterEditTableViewController.h"
#include "filters/SPXFilterManager.h"
#include "foundation/SPXImageMetadataHelper.h"
#include "filters/SPXFilterEditTableViewController.h"
#include "filters/SPXFilterManager.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

// Holds the settings the router hands the editor before showing it, and hooks whose defaults do
// nothing, return null or fall back on the stored images. Results travel the other way, through a
// delegate that is held weakly. A concrete screen overrides what it needs and is reached through
// the maker slot, so callers can build an editor without including its class. The source image is
// the one property guarded by a mutex; the others are plain fields that need a single thread.
class SPXImageEditViewControllerContract;

// The editor reports to the router; every method is optional.
class SPXImageEditViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Editor = SPXImageEditViewControllerContract;

    virtual ~SPXImageEditViewControllerDelegate() = default;
    virtual void imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(Editor* editor,
                                                                                       const ImagePtr& image,
                                                                                       const ImagePtr& resolutionImage,
                                                                                       bool isEdited) {
        (void)editor, (void)image, (void)resolutionImage, (void)isEdited;
    }
    virtual void initializePostContainerViewController() {}
    virtual void imageEditViewControllerDidClose_isAnimated(Editor* editor, bool animated) { (void)editor, (void)animated; }
    virtual void imageEditViewControllerDidCancel(Editor* editor) { (void)editor; }
    virtual void imageEditViewController_didFinishDECommentImage(Editor* editor, const ImagePtr& image) {
        (void)editor, (void)image;
    }
    // The last argument is typed as the filter table's delegate protocol, so a receiver can use it
    // only through that interface. Both pointers are shared, so a receiver may keep them after the
    // call.
    virtual void imageEditViewControllerDidTapFilterSettingButton_filterManager_filterTableView(
        Editor* editor, const std::shared_ptr<SPXFilterManager>& filterManager,
        const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>& filterTableView) {
        (void)editor, (void)filterManager, (void)filterTableView;
    }
    virtual void imageEditViewControllerDidPopView(Editor* editor) { (void)editor; }
    virtual void imageEditViewControllerDidSelectBeautyMode(Editor* editor) { (void)editor; }
};

// SPXImageEditViewController: the editor screen. The properties the router sets before showing
// it are kept here; saveSourceImage may be set after it is shown and from another thread.
class SPXImageEditViewControllerContract : public SPXBaseViewController {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    std::string className() const override { return "SPXImageEditViewController"; }

    // The caller must keep the delegate alive: only a weak reference is stored, and delegate()
    // gives null once the last owner lets go, so check its result before use.
    void setDelegate(const std::shared_ptr<SPXImageEditViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXImageEditViewControllerDelegate> delegate() const { return delegate_.lock(); }

    virtual void setIsAlbumImage(bool value) { isAlbumImage_ = value; }
    bool isAlbumImage() const { return isAlbumImage_; }
    // Replacing a shared_ptr while another thread copies it is a data race, so this setter and the
    // getter take the same lock. An override that stores the image itself has to keep that
    // guarantee.
    virtual void setSaveSourceImage(const ImagePtr& image) {
        std::lock_guard<std::mutex> lock(sourceMutex_);
        saveSourceImage_ = image;
    }
    // Returns a copy made under the lock. A reference, as cropImage() returns, would be read after
    // the lock is released and could change under the reader.
    ImagePtr saveSourceImage() const {
        std::lock_guard<std::mutex> lock(sourceMutex_);
        return saveSourceImage_;
    }
    virtual void setCropImage(const ImagePtr& image) { cropImage_ = image; }
    const ImagePtr& cropImage() const { return cropImage_; }
    virtual void setIsTransparentBackground(bool value) { isTransparentBackground_ = value; }
    bool isTransparentBackground() const { return isTransparentBackground_; }
    virtual void setIsStartPreload(bool value) { isStartPreload_ = value; }
    bool isStartPreload() const { return isStartPreload_; }
    virtual void setIsBoardMode(bool value) { isBoardMode_ = value; }
    bool isBoardMode() const { return isBoardMode_; }
    virtual void setEditSaveFromType(std::int64_t type) { editSaveFromType_ = type; }
    std::int64_t editSaveFromType() const { return editSaveFromType_; }
    virtual void setInitialCanvasRect(const platform::graphics::Rect& rect) { initialCanvasRect_ = rect; }
    const platform::graphics::Rect& initialCanvasRect() const { return initialCanvasRect_; }

    virtual void updateLayoutWithCropImage() {}
    virtual void removeOldImages() {}
    // editStatusManager().metadataHelper()
    virtual std::shared_ptr<SPXImageMetadataHelper> metadataHelper() { return nullptr; }
    // Unless overridden, the edit source is whatever was last set as the source image, or null if
    // nothing was; going through the getter keeps the read under the lock.
    virtual ImagePtr editSourceImage() { return saveSourceImage(); }
    virtual ImagePtr cropImageForBeauty() { return cropImage_; }
    // staticController().staticFilterController() and beautyHelper(): handed to the beauty screen.
    virtual std::shared_ptr<platform::foundation::Object> staticFilterController() { return nullptr; }
    virtual std::shared_ptr<platform::foundation::Object> beautyHelper() { return nullptr; }
    virtual void didFinishEditedImageSaved(const platform::foundation::Dictionary& info) { (void)info; }
    virtual void didFailEditedImageSaved(const platform::foundation::Dictionary& info) { (void)info; }
    virtual void presentStampList(const SPXStampTableState& state) { (void)state; }
    virtual void presentFrameList(const SPXFrameTableState& state) { (void)state; }

    using Maker = std::function<std::shared_ptr<SPXImageEditViewControllerContract>()>;
    // The slot is created empty on the first call and is returned by reference so that the maker's
    // side can assign to it. Calling it while empty throws std::bad_function_call, so test it
    // first. The language guards its creation across threads, not later assignments.
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXImageEditViewControllerDelegate> delegate_;
    // Mutable so that the const getter can lock it; it covers saveSourceImage_ and no other field.
    mutable std::mutex sourceMutex_;
    ImagePtr saveSourceImage_;
    ImagePtr cropImage_;
    bool isAlbumImage_ = false;
    bool isTransparentBackground_ = false;
    bool isStartPreload_ = false;
    bool isBoardMode_ = false;
    std::int64_t editSaveFromType_ = 0;
    platform::graphics::Rect initialCanvasRect_{};
};
