// SPXPostBrushStampViewController: the full-screen modal screen on which a drawing becomes a stamp
// of the user's own. A background (white, grey, black, or the photo being edited) lies under the
// stamp drawing canvas and the live stroke canvas, inside a zoomable canvas; the brush bar and a
// bottom bar with Close, history and Done lie below. Done renders the drawing alone, crops it to
// its drawn area, stores it in the brush history and places it as a new layer on the opener's
// sticker canvas. Opened by the editor's stamp tool and the camera's live stamp menu. Main
// thread only; the delegate is held weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/SPXBaseViewController.h"
#include "decorations/SPXPostStampHistoryTableViewController.h"
#include "decorations/brush/SPXBrushCanvas.h"
#include "decorations/brush/SPXBrushDrawingCanvas.h"
#include "decorations/brush/SPXStaticBrushDrawMenuView.h"
#include "platform/ui/ScrollViewDelegate.h"

namespace platform::ui {
class Button;
class GestureRecognizer;
class ImageView;
}  // namespace platform::ui
class SPXCanvasScrollView;
class SPXStrokeLabel;
class SPXImageEditContext;
class SPXPostBrushStampViewController;

class SPXPostBrushStampViewControllerDelegate {
public:
    virtual ~SPXPostBrushStampViewControllerDelegate() = default;
    // Sent whenever the screen closes (Done, Close, a choice in the history).
    virtual void postBrushStampViewControllerDidFinish(SPXPostBrushStampViewController& screen) { (void)screen; }
};

class SPXPostBrushStampViewController : public SPXBaseViewController,
                                        public SPXStaticBrushDrawMenuViewDelegate,
                                        public SPXBrushCanvasDelegate,
                                        public SPXBrushDrawingCanvasDelegate,
                                        public SPXPostStampHistoryTableViewControllerDelegate,
                                        public platform::ui::ScrollViewDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    // initWithImageEditContext: the screen works on its own copy of the opener's context.
    explicit SPXPostBrushStampViewController(const std::shared_ptr<SPXImageEditContext>& openerContext);
    static std::shared_ptr<SPXPostBrushStampViewController> create(const std::shared_ptr<SPXImageEditContext>& openerContext);
    ~SPXPostBrushStampViewController() override;
    std::string className() const override { return "SPXPostBrushStampViewController"; }
    // A new context holding the opener's fields (copyEditContextFrom:).
    static std::shared_ptr<SPXImageEditContext> copyEditContextFrom(const SPXImageEditContext& context);

    void viewDidLoad() override;

    std::shared_ptr<SPXPostBrushStampViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SPXPostBrushStampViewControllerDelegate>& delegate) { delegate_ = delegate; }
    void setBgThumbnailImage(const ImagePtr& image) { bgThumbnailImage_ = image; }
    void setBackgroundImage(const ImagePtr& image);
    int backgroundType() const { return backgroundType_; }
    bool isAutoChangeBrushColor() const { return isAutoChangeBrushColor_; }
    const std::shared_ptr<SPXImageEditContext>& editContext() const { return editContext_; }
    const std::shared_ptr<SPXBrushCanvas>& brushCanvas() const { return brushCanvas_; }
    const std::shared_ptr<SPXStaticBrushDrawMenuView>& brushDrawMenuView() const { return brushDrawMenuView_; }
    const std::shared_ptr<platform::ui::Button>& doneButton() const { return doneButton_; }
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::ui::View>& historyButtonView() const { return historyButtonView_; }
    const std::shared_ptr<platform::ui::ImageView>& backgroundMenuView() const { return backgroundMenuView_; }
    const std::shared_ptr<platform::ui::Button>& backgroundButton() const { return backgroundButton_; }
    // The menu's choice buttons, tagged with their background type.
    const std::vector<std::shared_ptr<platform::ui::Button>>& backgroundChoices() const { return backgroundChoices_; }
    // The swatch inside the collapsed background button: the chosen colour, or the photo.
    const std::shared_ptr<platform::ui::ImageView>& backgroundSwatch() const { return backgroundSwatch_; }
    const std::shared_ptr<platform::ui::Button>& zoomInButton() const { return zoomInButton_; }
    const std::shared_ptr<platform::ui::Button>& zoomOutButton() const { return zoomOutButton_; }
    std::shared_ptr<SPXCanvasScrollView> canvasScrollView() const;

    // ---- Actions ----
    void handleBGMenuButton(platform::ui::Button* sender);
    void handleBackgroundButton(platform::ui::Button* sender);
    void showBackgroundMenuView_animated(bool show, bool animated);
    void handleZoomInOut(platform::ui::Button* sender);
    void checkOKButtonEnabled();
    void didTapCancelButton(platform::ui::Button* sender);
    void didTapHistoryButton(platform::ui::Button* sender);
    void didTapDoneButton(platform::ui::Button* sender);
    // The colour of a background type: white, skin grey, skin black, clear for the photo.
    static platform::graphics::Color getCurrentBackgroundColor(int type);

    // ---- Brush bar ----
    void handleBrushDetailMenuViewInitialize() override;
    void handleWillMenuViewOpen(std::int32_t submenu) override;
    void handleDidMenuViewClose(std::int32_t submenu) override;
    void handleDidTapEraseSize(std::int32_t size) override;
    void handleDidTapUndo() override;
    void handleDidTapClearAll() override;
    // A brush picked in the picker: the background no longer chooses the brush.
    void handleDidTapBrush(const std::shared_ptr<SPXCamBrush>&) override { isAutoChangeBrushColor_ = false; }

    // ---- Live stroke canvas ----
    void brushDrawingCanvas_didBeginDrawingAtRect(SPXBrushDrawingCanvas& canvas, const platform::graphics::Rect& rect) override;
    void brushDrawingCanvas_didDrawAtPoint(SPXBrushDrawingCanvas& canvas, platform::graphics::Point point) override;
    void brushDrawingCanvas_didEndDrawingAtRect(SPXBrushDrawingCanvas& canvas, const platform::graphics::Rect& rect) override;
    void brushDrawingCanvas_didDidCancelDrawingAtRect(SPXBrushDrawingCanvas& canvas, const platform::graphics::Rect& rect) override;

    // ---- Stamp drawing canvas ----
    void brushCanvas_didBeginDrawingAtPoint(SPXBrushCanvas& canvas, platform::graphics::Point point) override;
    void brushCanvas_didDrawAtPoint_count(SPXBrushCanvas& canvas, platform::graphics::Point point, std::uint32_t count) override;
    void brushCanvas_didEndDrawingAtPoint(SPXBrushCanvas& canvas, platform::graphics::Point point) override;
    void brushCanvasDidCancelDrawing(SPXBrushCanvas& canvas) override;
    void brushCanvas_historyDidChangeWithCount(SPXBrushCanvas& canvas, std::uint32_t count) override;
    void brushCanvas_drawingDidChangeWithCount(SPXBrushCanvas& canvas, std::uint32_t count) override;

    // ---- History screen ----
    void postStampHistoryTableViewControllerDidDismissViewController() override;
    void postStampHistoryTableViewController_didFinishWithBrushStamp(SPXPostStampHistoryTableViewController* history,
                                                                    std::int64_t stampId) override;

    // ---- Zooming ----
    std::optional<std::shared_ptr<platform::ui::View>> viewForZoomingInScrollView(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidZoom(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndZooming_withView_atScale(platform::ui::ScrollView& scrollView, platform::ui::View* view,
                                                  platform::graphics::CGFloat scale) override;
    // Holding a zoom button: after 0.1 s the zoom changes by 0.1 every 0.05 s until let go.
    void handleContinuousZoomInOut(bool zoomIn, platform::ui::GestureRecognizer& press);
    void handleZoomScale(bool zoomIn);
    void showZoomScaleLabel_animated(bool show, bool animated);
    void hideZoomScaleLabel();
    const std::shared_ptr<SPXStrokeLabel>& zoomScaleLabel() const { return zoomScaleLabel_; }
    // The top controls that move out of a stroke's way.
    const std::shared_ptr<platform::ui::View>& zoomWrapperView() const { return zoomWrapperView_; }
    bool isZoomWrapperViewPositionRight() const;

private:
    void setupCommonArea();
    void setupBrushMenu();
    void setupBottomMenuBar();
    void setupZoomScale();
    // The three looks of a background choice button: its frame normal, pressed and selected.
    void setupBGButtonImage(const std::shared_ptr<platform::ui::Button>& button);
    // The swatch of a background type: its colour, or the photo thumbnail for the photo.
    void showBackgroundInSwatch(const std::shared_ptr<platform::ui::ImageView>& swatch, int type) const;
    void setEditMode(std::int32_t mode);
    void finishAndDismiss();
    void setScrollEnabled(bool enabled);
    void updateZoomButtons(float scale);
    void hideZoomScaleLabelLater();
    void setZoomButtonSkin(platform::ui::Button& button, bool zoomIn, bool pressed);
    // Moves the zoom control and the background button away from a drawn point (screen view).
    void moveTopControlsAwayFromPoint(platform::graphics::Point point);

    std::shared_ptr<SPXImageEditContext> editContext_;
    std::weak_ptr<SPXPostBrushStampViewControllerDelegate> delegate_;
    ImagePtr bgThumbnailImage_;
    ImagePtr backgroundImage_;
    int backgroundType_ = 0;
    bool isAutoChangeBrushColor_ = true;
    platform::graphics::Size viewSize_;
    std::shared_ptr<platform::ui::View> stageView_;
    std::shared_ptr<platform::ui::ImageView> backgroundImageView_;
    std::shared_ptr<SPXBrushCanvas> brushCanvas_;
    std::shared_ptr<SPXStaticBrushDrawMenuView> brushDrawMenuView_;
    std::shared_ptr<platform::ui::ImageView> bottomMenuView_;
    std::shared_ptr<platform::ui::View> historyButtonView_;
    std::shared_ptr<platform::ui::Button> backgroundButton_;
    std::shared_ptr<platform::ui::ImageView> backgroundMenuView_;
    std::vector<std::shared_ptr<platform::ui::Button>> backgroundChoices_;
    std::shared_ptr<platform::ui::ImageView> backgroundSwatch_;
    float backgroundTitleWidth_ = 0;  // the width of "Background" in the chooser's font
    std::shared_ptr<platform::ui::View> zoomWrapperView_;
    std::shared_ptr<platform::ui::Button> zoomInButton_, zoomOutButton_;
    std::shared_ptr<SPXStrokeLabel> zoomScaleLabel_;
    std::shared_ptr<platform::ui::Button> closeButton_, doneButton_;
};
