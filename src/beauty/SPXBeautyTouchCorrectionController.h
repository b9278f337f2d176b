// SPXBeautyTouchCorrectionController: the touch tools of the beauty screen (slimming, enlarge
// eyes, volumize, nose, blemishes, dark circle). It keeps a size step (1..5) and a strength
// (0..100) per tool, turns the canvas's points into TouchParams in pixels of the full image with
// the tool's radius and power, and hands each finished touch to its delegate (the beauty screen),
// which puts the list into the operation model and renders it. OK keeps the result; Cancel asks
// before discarding touches. Main thread only.
// Tests: tests/beauty/SPXBeautyTouchCorrectionControllerTest.cpp
#pragma once

#include <array>
#include <memory>
#include <string>

#include "beauty/SPXBeautyBaseController.h"
#include "beauty/SPXBeautyTouchCanvasDelegate.h"
#include "beauty/SPXBeautyTouchCorrectionMenuView.h"
#include "editkit/SPXOperationModel.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

// The touch tools; the menu buttons' tags are these plus 100.
enum SPXBeautyTouchMode : int {
    SPXBeautyTouchModeSlimming = 0,
    SPXBeautyTouchModeEnlargeEyes = 1,
    SPXBeautyTouchModeVolumize = 2,
    SPXBeautyTouchModeNose = 3,
    SPXBeautyTouchModeBlemishes = 4,
    SPXBeautyTouchModeDarkCircle = 5,
};

class SPXBeautyTouchCorrectionController;
class SPXBeautyTouchApplyDetailViewController;

class SPXBeautyTouchCorrectionControllerDelegate {
public:
    virtual ~SPXBeautyTouchCorrectionControllerDelegate() = default;
    virtual bool beautyTouchController_shouldReceiveTouch(SPXBeautyTouchCorrectionController&, platform::ui::Touch&) {
        return true;
    }
    // A tool was chosen: the screen enters touch mode.
    virtual void beautyTouchController_didTapMenuButton(SPXBeautyTouchCorrectionController&, int mode) {}
    // A touch began. The list is the controller's own (filled until the touch finishes);
    // firstTouchChecked is NO on the first touch since the tool was chosen.
    virtual void beautyTouchController_didTouchWithList_mode_firstTouchChecked(
        SPXBeautyTouchCorrectionController&, const std::shared_ptr<SPXOperationModel::TouchList>& list, int mode,
        bool firstTouchChecked) {}
    // The touch ended; the list holds its points until this returns, then it is emptied.
    virtual void beautyTouchControllerDidFinishTouch(SPXBeautyTouchCorrectionController&) {}
    virtual void beautyTouchController_didTapOK(SPXBeautyTouchCorrectionController&) {}
    // isChanged: touches were made and the user confirmed discarding them.
    virtual void beautyTouchController_didTapCancel_isChanged(SPXBeautyTouchCorrectionController&, bool isChanged) {}
};

class SPXBeautyTouchCorrectionController : public SPXBeautyBaseController,
                                           public SPXBeautyTouchCanvasDelegate,
                                           public SPXBeautyTouchCorrectionMenuDelegate {
public:
    static constexpr int kModeCount = 6;
    // The size and strength page slides in and out in this time.
    static constexpr double kPageSlideSeconds = 0.4;

    // A controller outside a screen (no context, hub or beauty delegate).
    SPXBeautyTouchCorrectionController();
    // initWithImageEditContext:controlDelegate:beautyDelegate:
    SPXBeautyTouchCorrectionController(std::weak_ptr<SPXBeautyEditContext> editContext,
                                       std::weak_ptr<SPXBeautyStaticControlDelegate> controlDelegate,
                                       std::weak_ptr<SPXBeautyCommonControlDelegate> beautyDelegate);
    std::string className() const override { return "SPXBeautyTouchCorrectionController"; }

    // The panel's menu in container (hidden, at the back), the controller its delegate; the
    // tool hub shows it when the panel's tab opens.
    void setupView(const ViewPtr& container) override;
    // The tab opened: its click, then the screen shows the touch panel (edit mode 5).
    void handleEditMenuChanged() override;
    void updateMenuText() override;
    const std::shared_ptr<SPXBeautyTouchCorrectionMenuView>& touchCorrectionMenuView() const {
        return touchCorrectionMenuView_;
    }
    // The panel's menu, whichever kind.
    const std::shared_ptr<SPXBeautyBaseMenuView>& subMenuView() const { return subMenuView_; }
    // A menu's tool button: the tool is chosen.
    void beautyTouchCorrectionMenuView_didTapButton(SPXBeautyBaseMenuView& menu, int mode) override;

    void setDelegate(std::weak_ptr<SPXBeautyTouchCorrectionControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // The photo in points and its scale, and the touch canvas's size.
    void setImageSize_imageScale_canvasSize(platform::graphics::Size imageSize, float imageScale,
                                            platform::graphics::Size canvasSize);
    // The canvas's current zoom scale (1 when not zoomed).
    void setZoomScale(float zoom) { zoomScale_ = zoom; }

    // The engine's touch type for a tool: {1, 3, 3, 4, 5, 2}; enlarge eyes and volumize share 3.
    static int touchParamsTypeForMode(int mode);
    static int defaultRangeForMode(int mode);
    static float defaultStrengthForMode(int mode);
    // The size table value for a tool at step 1..5 (0 outside).
    static int sizeForMode_range(int mode, unsigned range);
    // The click area of a tool ("bty_tsl", ...); empty outside 0..5.
    static std::string clickAreaForMode(int mode);

    // Choosing a tool from a panel menu: the touch index restarts, the delegate enters touch mode.
    void didTapMenuButton(int mode);
    int currentBeautyTouchMode() const { return mode_; }
    // Size step and strength from the size and strength page; enlarge eyes keeps its strength.
    void didValueChangedRange_strength(unsigned range, float strength);
    unsigned rangeForMode(int mode) const;
    float strengthForMode(int mode) const;
    bool isShowApplyStrength() const { return mode_ != SPXBeautyTouchModeEnlargeEyes; }
    // The ring on screen, in points: size x 0.5 x 0.88.
    float getTargetPreview() const;
    // The radius sent to the engine: the ring divided by the zoom (for slimming a zoom above 1
    // counts half).
    float getTargetSizeWithMode(int mode) const;
    // The preview ring's opacity: (B + strength x (A - B) / 100) / 100 from the tool's pair.
    float targetPreviewAlpha() const;
    // The touch canvas shows the tool's ring at its size and preview opacity in the middle of the
    // visible photo, fading out 2 s later.
    void showTargetPreviewLayer();

    // The aspect-fit rectangle of an image of the given size in the canvas.
    platform::graphics::Rect getImageAreaRectForImageSize(platform::graphics::Size size) const;
    // A canvas point in pixels of the full image (outside points pass unchanged in scale).
    platform::graphics::Point transformToImagePoisition(platform::graphics::Point point) const;

    bool isFirstTouchChecked() const { return firstTouchChecked_; }
    void setOkButtonEnabled(bool enabled) { firstTouchChecked_ = enabled; }
    bool isOkButtonEnabled() const { return firstTouchChecked_; }
    int touchIndex() const { return touchIndex_; }

    bool beautyTouchCanvas_shouldReceiveTouch(platform::ui::Touch& touch) override;
    void beautyTouchCanvas_didBeginTouchPoint_mode(platform::graphics::Point point, int mode) override;
    void beautyTouchCanvas_didMoveTouchPoint_mode(platform::graphics::Point point, int mode) override;
    void beautyTouchCanvas_didEndTouchPoint_mode(platform::graphics::Point point, int mode) override;

    // The page's OK and Cancel. Cancel after a touch asks first (style-2 alert); its Close button
    // reports isChanged YES.
    // Clicks of the screen's controls while a tool is open, counted under the tool's area.
    void handleOriginalButton() const { recordToolClick("originalbutton"); }
    void handlePinch() const { recordToolClick("pinch"); }
    void handleZoomInOutButton(bool zoomOut) const { recordToolClick(zoomOut ? "zoomoutbutton" : "zoominbutton"); }
    void handleMoveAreaButton() const { recordToolClick("movebutton"); }
    // OK: the delegate commits, then the page closes. Cancel without a touch: the delegate hears
    // isChanged NO, then the page closes. After a touch the delegate closes the page once the
    // photo from before the tool is back.
    void didTapOK();
    void didTapCancel();

    // The open tool's size and strength page, which the screen builds and slides in.
    void setApplyDetailViewController(std::shared_ptr<SPXBeautyTouchApplyDetailViewController> page) {
        applyDetailViewShown_ = page != nullptr;
        applyDetailViewController_ = std::move(page);
    }
    // The page until it has slid out.
    const std::shared_ptr<SPXBeautyTouchApplyDetailViewController>& applyDetailViewController() const {
        return applyDetailViewController_;
    }
    // NO from the start of the closing.
    bool isApplyDetailViewShown() const { return applyDetailViewShown_; }
    // Closes the page (its help popup first): animated, it slides out to the right over 0.4 s
    // while the panel's menu and the bottom menu come back from the left, touches waiting; then it
    // goes. Nothing without a page.
    void hideTouchApplyDetailView_animated(bool animated);

protected:
    std::shared_ptr<SPXBeautyBaseMenuView> subMenuView_;

private:
    void recordToolClick(const char* action) const;
    void append(platform::graphics::Point point, int mode);

    std::shared_ptr<SPXBeautyTouchCorrectionMenuView> touchCorrectionMenuView_;
    std::shared_ptr<SPXBeautyTouchApplyDetailViewController> applyDetailViewController_;
    bool applyDetailViewShown_ = false;

    std::weak_ptr<SPXBeautyTouchCorrectionControllerDelegate> delegate_;
    std::array<unsigned, kModeCount> ranges_{};
    std::array<float, kModeCount> strengths_{};
    std::shared_ptr<SPXOperationModel::TouchList> touchList_;
    int mode_ = SPXBeautyTouchModeSlimming;
    int touchIndex_ = 0;
    bool firstTouchChecked_ = false;
    float zoomScale_ = 1;
    float imageScale_ = 1;
    platform::graphics::Size imageSize_{};
    platform::graphics::Size canvasSize_{};
};
