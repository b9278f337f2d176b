// SPXStickerMenuView: the stamp mode's five text buttons (Stamp, Photo, Brush Draw, Undo, Delete),
// their layout, titles and trash look. SPXStaticStampMenuView: the editor's stamp menu over it:
// the button actions, the decoration picker and its results, the photo-stamp road (gallery,
// shape crop, border step) and the trash with its clear-all prompt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "crop/SPXImageShapeCropViewController.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "gallery/SPXGalleryController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/View.h"
#include "ui/SPXStampTableState.h"

namespace platform::ui {
// Forward declarations are enough for types that this header uses only through pointers and
// references.
class Button;
class GestureRecognizer;
class NavigationController;
}  // namespace platform::ui
class SPXImageEditContext;
class SPXPostFrameTableViewControllerDelegate;
class SPXStickerCanvas;
class SPXStaticStampMenuView;

// The stamp tool's sub-menu.
class SPXStampMenuViewContract : public platform::ui::View {
public:
    explicit SPXStampMenuViewContract(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "SPXStampMenuView"; }
    // Null unless a subclass overrides it, so code that works through this base type has to check
    // the button first.
    virtual std::shared_ptr<platform::ui::Button> undoButton() const { return nullptr; }
    virtual std::shared_ptr<platform::ui::Button> trashButton() const { return nullptr; }
    // Does nothing by default; SPXStickerMenuView overrides it to change the trash button's look.
    virtual void setTrashOpen(bool open) { (void)open; }
    // The frame tool, which the menu tells about stamp changes.
    virtual void setFrameDelegate(const std::shared_ptr<platform::foundation::Object>& frameTool) { (void)frameTool; }
};

// Holds the layout and state of the buttons but gives them no tap actions. A subclass adds those
// by calling bindButtonActions() from its init().
class SPXStickerMenuView : public SPXStampMenuViewContract, public platform::ui::GestureRecognizerDelegate {
public:
    // Only passes the frame on; the buttons stay null until init() is called.
    explicit SPXStickerMenuView(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXStickerMenuView"; }
    // initWithFrame: builds the buttons (construct, then init).
    virtual void init();
    // Can be called again after a language change to refresh titles and insets, but not before
    // init(), as it uses the buttons directly.
    virtual void updateMenuText();

    // The accessors return null pointers before init() has run. These three return references to
    // the members, so a copy is needed to keep a button beyond the menu's lifetime.
    const std::shared_ptr<platform::ui::Button>& stickerButton() const { return stickerButton_; }
    const std::shared_ptr<platform::ui::Button>& photoButton() const { return photoButton_; }
    const std::shared_ptr<platform::ui::Button>& drawButton() const { return drawButton_; }
    std::shared_ptr<platform::ui::Button> undoButton() const override { return undoButton_; }
    std::shared_ptr<platform::ui::Button> trashButton() const override { return trashButton_; }
    void setTrashOpen(bool open) override;
    // Reports the last value given to setTrashOpen(), not whether the button is enabled.
    bool isTrashOpen() const { return trashOpen_; }
    // Locks or unlocks every button of the menu at once; reads the trash button.
    void setEnabled(bool enabled);
    // Concerns user interaction only, so it can be true while the trash button itself is disabled.
    bool isEnabled() const;
    // Blinks the Stamp button while new stamps wait (stops it with NO).
    void animateButtonForNewMark(bool show);

protected:
    // Sends each button's tap (touch up inside, one touch at a time) to the menu's action of the
    // same name, stickerMenuViewDidTapSticker: ... stickerMenuViewDidTapTrash:, while it lives.
    template <class Menu>
    void bindButtonActions(const std::weak_ptr<Menu>& menu);

    std::shared_ptr<platform::ui::Button> stickerButton_, photoButton_, drawButton_, undoButton_, trashButton_;
    // The draw button's frame as laid out by init(), from which the wider French frame is worked
    // out.
    platform::graphics::Rect drawFrame_;
    bool trashOpen_ = false;
};

// Menu is the concrete class, so the actions are ordinary methods found at compile time. It must
// have all five, each taking a Button pointer and returning void, or the call won't compile. The
// buttons have to exist already.
template <class Menu>
void SPXStickerMenuView::bindButtonActions(const std::weak_ptr<Menu>& menu) {
    using platform::ui::Button;
    auto bind = [&](const std::shared_ptr<Button>& button, const char* selector, void (Menu::*action)(Button*)) {
        // Exclusive touch on each button keeps two of them from being pressed at the same time.
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(
            menu, selector,
            [menu, action](platform::ui::Control& control, platform::ui::Event*) {
                // Locking keeps the menu alive until the action returns, even if the action drops
                // its last other owner. Once the menu is gone, a tap does nothing.
                if (auto alive = menu.lock()) ((*alive).*action)(dynamic_cast<Button*>(&control));
            },
            platform::ui::kControlEventTouchUpInside);
    };
    bind(stickerButton_, "stickerMenuViewDidTapSticker:", &Menu::stickerMenuViewDidTapSticker);
    bind(photoButton_, "stickerMenuViewDidTapPhoto:", &Menu::stickerMenuViewDidTapPhoto);
    bind(drawButton_, "stickerMenuViewDidTapDraw:", &Menu::stickerMenuViewDidTapDraw);
    bind(undoButton_, "stickerMenuViewDidTapUndo:", &Menu::stickerMenuViewDidTapUndo);
    bind(trashButton_, "stickerMenuViewDidTapTrash:", &Menu::stickerMenuViewDidTapTrash);
}

// The stamp tool's side of the menu.
class SPXStaticStampMenuViewDelegate {
public:
    // Virtual so that an implementation can be destroyed correctly through this interface.
    virtual ~SPXStaticStampMenuViewDelegate() = default;
    // Called first whenever a picked list item is placed, before the history and the edit mode
    // change.
    virtual void checkCurrentMenu() = 0;
    virtual void handleDrawButton() = 0;
    virtual void handleUndoButton() = 0;
    // Called after the Delete button has removed the selected layer, not as a request to remove
    // it.
    virtual void handleTrashButton() = 0;
    // Called when a plain, date or clock stamp is picked, before the picker closes; photo, brush
    // and external stamps don't trigger it.
    virtual void handleDidUpdateNewMark() = 0;
    virtual void staticStampMenuView_willSaveImageShapeCropFrameAtIndex_width(SPXStaticStampMenuView* menu,
                                                                             std::int32_t index, float width) = 0;
    // Together with the width below, gives back the frame choice reported through the willSave
    // call, so the delegate is where it is remembered.
    virtual std::int32_t previousSelectedImageShapeCropFrameIndex() = 0;
    virtual float previousSelectedImageShapeCropFrameWidth() = 0;
};

// One object is the delegate of the stamp list, the gallery and the crop step, so their results
// all come back to the menu that opened them.
class SPXStaticStampMenuView : public SPXStickerMenuView,
                               public SPXPostStampTableViewControllerDelegate,
                               public SPXGalleryControllerDelegate,
                               public SPXImageShapeCropViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    // Leaves the menu without buttons; create() is the way to get a usable one, since init() needs
    // a shared_ptr owner.
    SPXStaticStampMenuView(const platform::graphics::Rect& frame, const std::shared_ptr<SPXImageEditContext>& context);
    // initWithFrame:imageEditContext:
    static std::shared_ptr<SPXStaticStampMenuView> create(const platform::graphics::Rect& frame,
                                                          const std::shared_ptr<SPXImageEditContext>& context);
    ~SPXStaticStampMenuView() override;
    std::string className() const override { return "SPXStaticStampMenuView"; }
    void init() override;

    // The delegate is held weakly, so the caller has to keep it alive. After it is gone delegate()
    // returns null and the calls meant for it are skipped.
    void setDelegate(const std::shared_ptr<SPXStaticStampMenuViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXStaticStampMenuViewDelegate> delegate() const { return delegate_.lock(); }
    void setFrameDelegate(const std::shared_ptr<platform::foundation::Object>& frameTool) override;
    std::shared_ptr<SPXPostFrameTableViewControllerDelegate> frameDelegate() const { return frameDelegate_.lock(); }
    // Null once the context has been destroyed; the canvas and the editor screen are then
    // unavailable too.
    std::shared_ptr<SPXImageEditContext> editContext() const { return editContext_.lock(); }
    const SPXStampTableState& tableState() const { return tableState_; }
    // Affects the next picker to be opened, not one already on screen, because the state is passed
    // when the picker is built.
    void setTableState(const SPXStampTableState& state) { tableState_ = state; }
    // Null until the Photo button has first opened the gallery, and kept after the gallery closes.
    const std::shared_ptr<SPXGalleryController>& galleryController() const { return galleryController_; }

    // Opens the picker without the click report, the clear count reset and the touch check that
    // the Stamp button's action adds.
    void presentDecoPicker();

    // ---- Button actions ----
    void stickerMenuViewDidTapSticker(platform::ui::Button* sender);
    void stickerMenuViewDidTapPhoto(platform::ui::Button* sender);
    void stickerMenuViewDidTapDraw(platform::ui::Button* sender);
    void stickerMenuViewDidTapUndo(platform::ui::Button* sender);
    void stickerMenuViewDidTapTrash(platform::ui::Button* sender);
    // Clears nothing by itself; it asks first, and only when the press begins.
    void stickerMenuViewDidTapTrashLongPress(platform::ui::GestureRecognizer& recognizer);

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
    void galleryController_didFinishPickingMediaWithInfos(
        SPXGalleryController* gallery,
        const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) override;
    void galleryControllerDidCancel(SPXGalleryController* gallery) override;
    void imagePickerController_didFinishPickingMediaWithInfo(platform::ui::ViewController* picker,
                                                             const SPXImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(platform::ui::ViewController* picker) override;
    // Does nothing for a null image. The picker is the navigation controller that receives the
    // crop step, and may be null.
    void goToShapeCropView_imagePickerController(const ImagePtr& image,
                                                 const std::shared_ptr<platform::ui::NavigationController>& picker);
    void borderViewController_willSaveImageShapeCropFrameAtIndex_frameWidth(SPXBorderViewController* step,
                                                                            std::int32_t index, float width) override;
    void borderViewController_didFinishStampImage_withScale(SPXBorderViewController* step,
                                                            const ImagePtr& image, float scale) override;
    std::int32_t previousSelectedImageShapeCropFrameIndex() override;
    float previousSelectedImageShapeCropFrameWidth() override;

protected:
    // The gallery door of the Photo button (initWithDelegate:).
    virtual std::shared_ptr<SPXGalleryController> newGalleryController(std::weak_ptr<SPXGalleryControllerDelegate> delegate);

private:
    // May return null, and so may editorScreen(); both depend on the weakly held context.
    std::shared_ptr<SPXStickerCanvas> canvas() const;
    std::shared_ptr<platform::ui::ViewController> editorScreen() const;
    void dismissPicker();
    // Shared steps of every picked item: current segment, history entry, edit mode 7, staging, creation.
    void placeItem(const std::function<void()>& recordHistory, const std::function<void(SPXStickerCanvas&)>& stage);
    // Pass true only when repeated taps led here, since Cancel then deletes the selected layer.
    void showClearAllPrompt(bool fromTap);
    // Pushes the shape crop step onto `navigation` for `image` (reduced to 2560 at most), for an
    // edit of `editSize` pixels; nothing while the step is unavailable.
    void pushShapeCropStep(const ImagePtr& image, platform::graphics::Size editSize,
                           platform::ui::NavigationController* navigation);

    // These three are weak because the menu uses them without owning them, so each has to be
    // locked and checked at the moment of use.
    std::weak_ptr<SPXStaticStampMenuViewDelegate> delegate_;
    std::weak_ptr<SPXPostFrameTableViewControllerDelegate> frameDelegate_;
    std::weak_ptr<SPXImageEditContext> editContext_;
    // Updated when a stamp list reports its state and read when the next picker is built.
    SPXStampTableState tableState_;
    std::shared_ptr<SPXGalleryController> galleryController_;
    std::shared_ptr<platform::ui::GestureRecognizer> trashLongPress_;
};
