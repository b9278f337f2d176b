// SPXImageEditContext: the record of one photo edit that the editor screen fills with its stage
// and hands to the tool hub and every tool.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace platform::ui {
class Button;
class GestureRecognizer;
class ImageView;
class ViewController;
}  // namespace platform::ui

class SPXStageEditPhotoView;
class SPXStagePhotoGridView;
class SPXCanvasScrollView;
class SPXStickerCanvas;
class SPXCollageGridCanvas;
class SPXCollageFreeCanvas;
class SPXBrushDrawingCanvas;
class SPXStickerManager;
class SPXOutFocusView;
class SPXImageEditViewDelegate;

// Every field starts empty. The editor fills the two weak fields first, then the stage views, and
// empties all of them (clear()) when it goes, so tools that outlive it find nothing.
class SPXImageEditContext : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXImageEditContext"; }

    std::shared_ptr<platform::ui::ImageView> stagePhotoView;
    std::shared_ptr<platform::ui::ImageView> stageFrameView;
    std::shared_ptr<SPXStageEditPhotoView> stageEditPhotoView;
    std::shared_ptr<SPXStagePhotoGridView> stagePhotoGridView;
    std::shared_ptr<SPXCanvasScrollView> canvasScrollView;
    std::shared_ptr<SPXStickerCanvas> stickerCanvas;
    std::shared_ptr<SPXCollageGridCanvas> collageGridCanvas;
    std::shared_ptr<SPXCollageFreeCanvas> collageFreeCanvas;
    std::shared_ptr<SPXBrushDrawingCanvas> brushDrawingCanvas;
    std::shared_ptr<SPXStickerManager> stickerManager;
    std::shared_ptr<SPXOutFocusView> outFocusView;

    // Handed down with the canvases by the screen that made them, for the tools below the
    // canvases' area that need them:
    // - puts the sticker canvas's long-press and pan on a tool's button, so that a stamp under
    //   the button can still be pressed and dragged (the filter tool's Detail button);
    std::function<void(const std::shared_ptr<platform::ui::Button>&)> addStickerCanvasGesturesToButton;
    // - the collage grid's side of a gesture that begins on the sticker canvas: where the photo
    //   under it sits (none when no photo is there), and the grid's own handling of the long
    //   press or pan once the sticker tool leaves the gesture to it.
    std::function<std::optional<platform::graphics::Point>(platform::ui::GestureRecognizer&)> collageGridPhotoSlotAt;
    std::function<void(platform::ui::GestureRecognizer&)> collageGridHandleGesture;

    std::shared_ptr<SPXImageEditViewDelegate> editViewDelegate() const { return editViewDelegate_.lock(); }
    void setEditViewDelegate(const std::shared_ptr<SPXImageEditViewDelegate>& delegate) { editViewDelegate_ = delegate; }
    std::shared_ptr<platform::ui::ViewController> viewController() const { return viewController_.lock(); }
    void setViewController(const std::shared_ptr<platform::ui::ViewController>& owner) { viewController_ = owner; }

    // Empties every field, the weak ones included.
    void clear();

private:
    std::weak_ptr<SPXImageEditViewDelegate> editViewDelegate_;
    std::weak_ptr<platform::ui::ViewController> viewController_;
};
