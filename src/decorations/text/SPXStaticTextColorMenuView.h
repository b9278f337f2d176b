// SPXStaticTextColorMenuView: the pop-up panel in which the user recolours the selected text
// stamp. Two tabs, fill and outline; each has a width slider, a transparency slider over a
// gradient of its colour, the preset palette and the free colour picker that slides in over it.
// Colour modes: 0 fill palette, 1 fill picker, 2 outline palette, 3 outline picker.
// Every change goes into the text tool's renderer at once and the stamp is re-rendered on the
// tool's render queue (one at a time; a change cancels renders not yet started); the bitmap
// replaces the selected layer's contents on the main queue. Each render draws a copy of the
// values taken when it was queued, so the main thread may keep changing the renderer.
// Closing writes the colours, widths and crop into the layer's attributes and records one undo
// snapshot, only when something differs from the values at opening.
// Made by the text tool with create(); main thread; canvas, manager, renderer and queue are
// held weakly (the tool owns them).
// Tests: tests/decorations/text/SPXStaticTextControllerTest.cpp (the panel scenarios)
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"
#include "ui/SPXColorMenuViewCommonDelegate.h"
#include "ui/SPXPinSliderDelegate.h"

namespace platform::dispatch {
class OperationQueue;
}
namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui
class SPXColorPickerView;
class SPXPinSlider;
class SPXStaticTextColorSelView;
class SPXStickerCanvas;
class SPXStickerManager;
class SPXTextStampMaker;

class SPXStaticTextColorMenuViewDelegate {
public:
    virtual ~SPXStaticTextColorMenuViewDelegate() = default;
    // Called once at the end of every close.
    virtual void handleCloseButton() = 0;
};

class SPXStaticTextColorMenuView : public platform::ui::View,
                                   public SPXColorMenuViewCommonDelegate,
                                   public SPXPinSliderDataSource {
public:
    using Color = platform::graphics::Color;
    using Rect = platform::graphics::Rect;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    using SliderPtr = std::shared_ptr<SPXPinSlider>;

    enum ColorMode { kFillPalette = 0, kFillPicker = 1, kStrokePalette = 2, kStrokePicker = 3 };
    static constexpr float kPanelHeight = 267;

    // initWithFrame:stickerCanvas:stickerManager:textStampMaker:operationQueue: (construct, then
    // initView).
    static std::shared_ptr<SPXStaticTextColorMenuView> create(
        const Rect& frame, const std::shared_ptr<SPXStickerCanvas>& canvas,
        const std::shared_ptr<SPXStickerManager>& manager, const std::shared_ptr<SPXTextStampMaker>& maker,
        const std::shared_ptr<platform::dispatch::OperationQueue>& queue);
    SPXStaticTextColorMenuView(const Rect& frame, const std::shared_ptr<SPXStickerCanvas>& canvas,
                               const std::shared_ptr<SPXStickerManager>& manager,
                               const std::shared_ptr<SPXTextStampMaker>& maker,
                               const std::shared_ptr<platform::dispatch::OperationQueue>& queue);
    ~SPXStaticTextColorMenuView() override;
    std::string className() const override { return "SPXStaticTextColorMenuView"; }
    void initView();

    void setDelegate(std::weak_ptr<SPXStaticTextColorMenuViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Loads the selected text layer into the renderer and the controls; each time it is shown.
    void settingStampColor();
    // Fill tab with its palette, Close look.
    void initViewStatus();
    void changeColorMode_animated(int mode, bool animated);
    int colorMode() const { return colorMode_; }
    void setColorMode(int mode) { colorMode_ = mode; }
    int prevTabColorMode() const { return prevTabColorMode_; }
    // Toggles palette and picker of the current tab.
    void handleNextButton(bool animated);
    void showStaticTextColorPickerView_animated(bool show, bool animated);
    // Ends the panel (sender: the close button, nullptr when the tool closes it). Answers YES
    // when something changed and was committed as one undo snapshot.
    bool textColorMenuViewDidTapClose(platform::ui::Button* sender);
    // Puts custom colours into the pickers' histories and leaves the canvas's edit mode.
    void updateColorHistory();
    // Releases the history font file the layer's font came from.
    void unregisterFont();
    // The alpha of the current tab's transparency slider (1 - value / 100); 0 outside modes 0-3.
    float alphaFromTransparencySlider() const;
    void resetTransparencySlider();

    void tapFillButton();
    void tapStrokeButton();
    void touchFillWidthSlider();
    void touchStrokeWidthSlider();
    void transparencySliderValueChanged(SPXPinSlider& sender);
    // True when any colour or width differs from its value at opening.
    bool isChanged() const;

    // ---- SPXColorMenuViewCommonDelegate ----
    void showColorSelView(bool show) override;
    void showColorPickerView(bool show) override;
    void applySelectedColor_withIndex(const Color& color, int index) override;
    std::optional<float> transparencyValue() override { return alphaFromTransparencySlider(); }
    void setTransparencyValue(const Color& color) override;
    // ---- SPXPinSliderDataSource ----
    std::optional<std::string> pinTextWithValueTrackingSlider(SPXPinSlider& slider) override;

    // ---- Parts, for the tool, the tour and tests ----
    const SliderPtr& fillWidthSlider() const { return fillWidthSlider_; }
    const SliderPtr& fillTransparencySlider() const { return fillTransparencySlider_; }
    const SliderPtr& textStrokeWidthSlider() const { return textStrokeWidthSlider_; }
    const SliderPtr& strokeTransparencySlider() const { return strokeTransparencySlider_; }
    const std::shared_ptr<SPXStaticTextColorSelView>& textColorSelView() const { return textColorSelView_; }
    const std::shared_ptr<SPXStaticTextColorSelView>& textStrokeColorSelView() const { return textStrokeColorSelView_; }
    const std::shared_ptr<SPXColorPickerView>& textColorPickerView() const { return textColorPickerView_; }
    const std::shared_ptr<SPXColorPickerView>& textStrokeColorPickerView() const { return textStrokeColorPickerView_; }
    const ButtonPtr& closeButton() const { return closeButton_; }
    const ButtonPtr& fillButton() const { return fillButton_; }
    const ButtonPtr& strokeButton() const { return strokeButton_; }
    const std::shared_ptr<platform::ui::View>& textColorFillAreaView() const { return fillArea_; }
    const std::shared_ptr<platform::ui::View>& textStrokeColorAreaView() const { return strokeArea_; }
    // Whether the close button shows its OK look (something changed).
    bool isShowingOKLook() const { return okLook_; }

private:
    struct Area {
        std::shared_ptr<platform::ui::View> view;
        std::shared_ptr<platform::ui::ImageView> lightIcon, boldIcon;
        std::shared_ptr<platform::ui::View> transparencyBackground;
        std::shared_ptr<platform::ui::ImageView> gradation;
    };
    void setupFillArea();
    void setupStrokeArea();
    void setupArea(Area& area, bool fill, SliderPtr& width, SliderPtr& transparency,
                   std::shared_ptr<SPXStaticTextColorSelView>& palette, std::shared_ptr<SPXColorPickerView>& picker);
    SliderPtr makeSlider(const Rect& frame, float value, void (SPXStaticTextColorMenuView::*action)());
    void updateSliderStatus();
    void updateCloseButton();
    void updateTextStamp();
    void updateTransparencySliderBackgroundImage();
    void drawGradient(bool fill);
    void styleTab(bool fillSelected);
    bool isFillSide() const { return colorMode_ == kFillPalette || colorMode_ == kFillPicker; }
    SliderPtr currentTransparencySlider() const;
    void animateSlider(const SliderPtr& slider, float value);
    void countClick(const char* action) const;

    std::weak_ptr<SPXStaticTextColorMenuViewDelegate> delegate_;
    std::weak_ptr<SPXStickerCanvas> canvas_;
    std::weak_ptr<SPXStickerManager> manager_;
    std::weak_ptr<SPXTextStampMaker> maker_;
    std::weak_ptr<platform::dispatch::OperationQueue> queue_;

    SliderPtr fillWidthSlider_, fillTransparencySlider_, textStrokeWidthSlider_, strokeTransparencySlider_;
    std::shared_ptr<SPXStaticTextColorSelView> textColorSelView_, textStrokeColorSelView_;
    std::shared_ptr<SPXColorPickerView> textColorPickerView_, textStrokeColorPickerView_;
    ButtonPtr closeButton_, fillButton_, strokeButton_;
    std::shared_ptr<platform::ui::Label> fillButtonTextLabel_, strokeButtonTextLabel_;
    std::shared_ptr<platform::ui::View> fillArea_, strokeArea_;
    Area fill_, stroke_;
    Rect textColorSelFrame_, textStrokeColorSelViewFrame_, textColorPickerFrame_, textStrokeColorPickerViewFrame_;

    std::optional<std::string> fontText_;
    std::string fontName_;
    float fontSize_ = 0;
    int colorMode_ = 0;
    int prevTabColorMode_ = 0;
    bool okLook_ = false;
};
