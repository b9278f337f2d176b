// SPXLiveStampMenuView: the camera's stamp menu over the shared stamp menu base: undo through the
// canvas's undo stack, trash with its clear-all prompt (after five taps, or a long press), the
// trash-open look; the decoration picker (normal or shop mode) and its six results created at the
// centre of the preview; the photo-stamp road (gallery, 200-pixel rule, shape crop, border step
// with its remembered border); taps, long presses and pans on the menu handed to the canvas. The
// drawing road is not built here. There is no member styling one button's title by itself: the
// base's updateMenuText styles every title, and nothing would ask for a single one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/SPXStampTableState.h"
#include "decorations/SPXStaticStampMenuView.h"
#include "ui/SPXFrameTableState.h"

class SPXLiveFrameController;
class SPXStickerCanvas;
class SPXStickerManager;

class SPXLiveStickerMenuViewDelegate {
public:
    virtual ~SPXLiveStickerMenuViewDelegate() = default;
    virtual void willAppearModalView(std::int32_t code) { (void)code; }
    virtual void handleManualButton() {}
    virtual void handleStampMode(bool on) { (void)on; }
    virtual void checkNewMark() {}
};

class SPXLiveStampMenuView : public SPXStickerMenuView,
                             public SPXPostStampTableViewControllerDelegate,
                             public SPXGalleryControllerDelegate,
                             public SPXImageShapeCropViewControllerDelegate {
public:
    using Rect = platform::graphics::Rect;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    SPXLiveStampMenuView(const Rect& frame, const std::shared_ptr<platform::ui::ViewController>& viewController,
                         const std::shared_ptr<SPXStickerCanvas>& canvas, const std::shared_ptr<SPXStickerManager>& manager);
    // initWithFrame:viewController:canvas:manager:
    static std::shared_ptr<SPXLiveStampMenuView> create(const Rect& frame,
                                                        const std::shared_ptr<platform::ui::ViewController>& viewController,
                                                        const std::shared_ptr<SPXStickerCanvas>& canvas,
                                                        const std::shared_ptr<SPXStickerManager>& manager);
    std::string className() const override { return "SPXLiveStampMenuView"; }
    void init() override;

    void setDelegate(const std::shared_ptr<SPXLiveStickerMenuViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXLiveStickerMenuViewDelegate> delegate() const { return delegate_.lock(); }
    void setViewController(const std::shared_ptr<platform::ui::ViewController>& controller) { viewController_ = controller; }
    void setTableState(const SPXStampTableState& state) { tableState_ = state; }
    const SPXStampTableState& tableState() const { return tableState_; }
    // The camera's frame mode: the picker's frame list reports to it and opens where it says.
    void setLiveFrameController(const std::shared_ptr<SPXLiveFrameController>& frame) { liveFrame_ = frame; }

    void stickerMenuViewDidTapSticker(platform::ui::Button* sender);
    void handleShopButton(bool animated);
    void presentDecoPicker_animated(bool shop, bool animated);

    // ---- Decoration picker results ----
    void postStampTableViewController_didFinishWithStamp(List* list, const Item& stamp) override;
    void postStampTableViewController_didFinishWithDateStamp_image(List* list, const Item& stamp,
                                                                  const ImagePtr& image) override;
    void postStampTableViewController_didFinishWithClockStamp_image(List* list, const Item& stamp,
                                                                   const ImagePtr& image) override;
    void postStampTableViewController_didFinishWithPhotoStamp(List* list, const Item& stamp) override;
    void postStampTableViewController_didFinishWithBrushStamp(List* list, const Item& stamp) override;
    void postStampTableViewController_didFinishWithExternalStamp_withSectionId(List* list, const Item& stamp,
                                                                              std::int32_t sectionId) override;
    void postStampTableViewController_didFinishWithTableState(List* list, const SPXStampTableState& state) override;

    // ---- Photo-stamp road ----
    void stickerMenuViewDidTapPhoto(platform::ui::Button* sender);
    void stickerMenuViewDidTapDraw(platform::ui::Button* sender);
    void galleryController_didFinishPickingMediaWithInfos(
        SPXGalleryController* gallery,
        const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) override;
    void galleryControllerDidCancel(SPXGalleryController* gallery) override;
    void imagePickerController_didFinishPickingMediaWithInfo(platform::ui::ViewController* picker,
                                                             const SPXImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(platform::ui::ViewController* picker) override;
    void goToShapeCropView_imagePickerController(const ImagePtr& image,
                                                 const std::shared_ptr<platform::ui::NavigationController>& picker);
    void borderViewController_willSaveImageShapeCropFrameAtIndex_frameWidth(SPXBorderViewController* step,
                                                                            std::int32_t index, float width) override;
    void borderViewController_didFinishStampImage_withScale(SPXBorderViewController* step,
                                                            const ImagePtr& image, float scale) override;
    const std::shared_ptr<SPXGalleryController>& galleryController() const { return galleryController_; }

    // ---- Gestures handed to the canvas ----
    void handleTapGesture(platform::ui::GestureRecognizer& recognizer);
    void handleLongPressGesture(platform::ui::GestureRecognizer& recognizer);
    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                              platform::ui::Touch& touch) override;
    void stickerMenuViewDidTapUndo(platform::ui::Button* sender);
    void stickerMenuViewDidTapTrash(platform::ui::Button* sender);
    void stickerMenuViewDidTapTrashLongPress(platform::ui::GestureRecognizer& recognizer);
    void handleShowMenu();
    void setIsShowNewMark(bool show) { isShowNewMark_ = show; }
    void resetImageShapeCropFrame();
    // Every recogniser of the menu and of its direct subviews (the buttons) on or off.
    void setGesturesEnabled(bool enabled);
    std::int32_t previousSelectedImageShapeCropFrameIndex() override { return shapeCropFrameIndex_; }
    float previousSelectedImageShapeCropFrameWidth() override { return shapeCropFrameWidth_; }
    void setImageShapeCropFrame(std::int32_t index, float width) {
        shapeCropFrameIndex_ = index;
        shapeCropFrameWidth_ = width;
    }

protected:
    // The gallery door of the Photo button (initWithDelegate:).
    virtual std::shared_ptr<SPXGalleryController> newGalleryController(std::weak_ptr<SPXGalleryControllerDelegate> delegate);

private:
    std::shared_ptr<SPXStickerCanvas> canvas() const { return canvas_; }
    void showClearAllPrompt(bool fromTap);
    // YES: stop (the picker closed without an item); a shop-mode choice first switches the stamp mode on.
    bool postProcessForStampTableViewController_didFinishWithStamp(List* list, const Item& item);
    void createAtTheCentre();
    bool isInTapArea(platform::graphics::Point point) const;
    void dismissPresented();

    std::weak_ptr<SPXLiveStickerMenuViewDelegate> delegate_;
    std::weak_ptr<platform::ui::ViewController> viewController_;
    std::shared_ptr<SPXStickerCanvas> canvas_;
    std::shared_ptr<SPXStickerManager> manager_;
    std::shared_ptr<SPXGalleryController> galleryController_;
    std::shared_ptr<platform::ui::GestureRecognizer> tapRecognizer_;
    SPXStampTableState tableState_;
    std::weak_ptr<SPXLiveFrameController> liveFrame_;
    bool isShowNewMark_ = false;
    std::int32_t shapeCropFrameIndex_ = 0;
    float shapeCropFrameWidth_ = 0;
};
