// SPXBeautyEditContext: the record the beauty screen shares with its tool hub and panels: the
// photo view, the zoom canvas, the face and touch canvases, and the screen itself with its
// callback interface. The screen owns it for its whole life and clears it when it goes, so a nil
// viewController tells a late completion that the screen has gone and no interface work is left
// to do. Main thread.
#pragma once

#include <memory>

namespace platform::ui {
class ImageView;
class ViewController;
}  // namespace platform::ui

class SPXCanvasScrollView;
class SPXBeautyFaceCanvas;
class SPXBeautyImageEditViewDelegate;
class SPXBeautyTouchCanvas;

class SPXBeautyEditContext {
public:
    const std::shared_ptr<platform::ui::ImageView>& stagePhotoView() const { return stagePhotoView_; }
    void setStagePhotoView(std::shared_ptr<platform::ui::ImageView> view) { stagePhotoView_ = std::move(view); }
    const std::shared_ptr<SPXCanvasScrollView>& canvasScrollView() const { return canvasScrollView_; }
    void setCanvasScrollView(std::shared_ptr<SPXCanvasScrollView> view) { canvasScrollView_ = std::move(view); }
    const std::shared_ptr<SPXBeautyFaceCanvas>& beautyFaceCanvas() const { return beautyFaceCanvas_; }
    void setBeautyFaceCanvas(std::shared_ptr<SPXBeautyFaceCanvas> canvas) { beautyFaceCanvas_ = std::move(canvas); }
    const std::shared_ptr<SPXBeautyTouchCanvas>& beautyTouchCanvas() const { return beautyTouchCanvas_; }
    void setBeautyTouchCanvas(std::shared_ptr<SPXBeautyTouchCanvas> canvas) { beautyTouchCanvas_ = std::move(canvas); }
    // The beauty screen, held weakly.
    std::shared_ptr<platform::ui::ViewController> viewController() const { return viewController_.lock(); }
    void setViewController(std::weak_ptr<platform::ui::ViewController> controller) {
        viewController_ = std::move(controller);
    }
    // The screen's callback interface, held weakly.
    std::shared_ptr<SPXBeautyImageEditViewDelegate> editViewDelegate() const { return editViewDelegate_.lock(); }
    void setEditViewDelegate(std::weak_ptr<SPXBeautyImageEditViewDelegate> delegate) {
        editViewDelegate_ = std::move(delegate);
    }
    // Every field to nil: the screen is going.
    void clear();

private:
    std::shared_ptr<platform::ui::ImageView> stagePhotoView_;
    std::shared_ptr<SPXCanvasScrollView> canvasScrollView_;
    std::shared_ptr<SPXBeautyFaceCanvas> beautyFaceCanvas_;
    std::shared_ptr<SPXBeautyTouchCanvas> beautyTouchCanvas_;
    std::weak_ptr<platform::ui::ViewController> viewController_;
    std::weak_ptr<SPXBeautyImageEditViewDelegate> editViewDelegate_;
};
