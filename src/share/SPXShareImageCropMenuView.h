// SPXShareImageCropMenuView: the menu below the square of the square crop screen: a logo tab with
// the watermark strip and a background tab with the colour palette and, one slide away, the
// colour picker (the compact one on 2:3 screens). Choices go to the delegate (the crop screen),
// which stores them.
// Made with std::make_shared, then init(). Main thread only; delegate held weakly.
// Tests: tests/share/SPXShareImageCropTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"
#include "share/SPXShareLogoSelectionView.h"
#include "ui/SPXColorMenuViewCommonDelegate.h"

class SPXColorPickerView;
class SPXStaticTextColorSelView;
class SPXShareImageCropMenuView;
namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

class SPXShareImageCropMenuViewDelegate {
public:
    virtual ~SPXShareImageCropMenuViewDelegate() = default;
    virtual void shareImageCropMenuView_didApplySelectedColor(SPXShareImageCropMenuView* menu,
                                                              const platform::graphics::Color& color) = 0;
    virtual void shareImageCropMenuView_didSelectLogo(SPXShareImageCropMenuView* menu,
                                                      const std::optional<std::string>& imageName) = 0;
};

class SPXShareImageCropMenuView : public platform::ui::View,
                                  public SPXColorMenuViewCommonDelegate,
                                  public SPXShareLogoSelectionViewDelegate {
public:
    using Rect = platform::graphics::Rect;
    using CGFloat = platform::graphics::CGFloat;
    using ButtonPtr = std::shared_ptr<platform::ui::Button>;
    using LabelPtr = std::shared_ptr<platform::ui::Label>;

    static constexpr CGFloat kMinimumTabWidth = 79;

    explicit SPXShareImageCropMenuView(const Rect& frame);
    void init();
    std::string className() const override { return "SPXShareImageCropMenuView"; }

    void setDelegate(std::weak_ptr<SPXShareImageCropMenuViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // The tab height: 16 on 2:3 screens, else 37.
    static CGFloat tabHeight();
    // A tab's width for a title of that width: at least 79.
    static CGFloat tabWidthForTitleWidth(CGFloat titleWidth);

    void handleLogoButton();
    void handleColorButton();
    // Records a colour chosen on the picker that the palette lacks in the picker's history
    // (nothing on 2:3 screens).
    void updateColorHistory();

    // ---- SPXColorMenuViewCommonDelegate ----
    void showColorSelView(bool animated) override;
    void showColorPickerView(bool animated) override;
    void applySelectedColor_withIndex(const Color& color, int index) override;
    // ---- SPXShareLogoSelectionViewDelegate ----
    void shareLogoSelectionView_didSelectLogo(SPXShareLogoSelectionView* view,
                                              const std::optional<std::string>& imageName) override;

    const ButtonPtr& logoButton() const { return logoButton_; }
    const ButtonPtr& colorButton() const { return colorButton_; }
    const LabelPtr& logoButtonLabel() const { return logoButtonLabel_; }
    const LabelPtr& colorButtonLabel() const { return colorButtonLabel_; }
    const std::shared_ptr<SPXShareLogoSelectionView>& logoSelectionView() const { return logoSelectionView_; }
    const std::shared_ptr<platform::ui::View>& colorSelectionView() const { return colorSelectionView_; }
    const std::shared_ptr<SPXStaticTextColorSelView>& colorSelView() const { return colorSelView_; }
    const std::shared_ptr<SPXColorPickerView>& colorPickerView() const { return colorPickerView_; }
    const Color& selectedColor() const { return selectedColor_; }
    int colorMode() const { return colorMode_; }

private:
    ButtonPtr makeTab(const Rect& frame, const std::string& title, const char* selector,
                      void (SPXShareImageCropMenuView::*action)(), LabelPtr& label);
    void slide(bool toPicker, bool animated);

    ButtonPtr logoButton_;
    ButtonPtr colorButton_;
    LabelPtr logoButtonLabel_;
    LabelPtr colorButtonLabel_;
    std::shared_ptr<SPXShareLogoSelectionView> logoSelectionView_;
    std::shared_ptr<platform::ui::View> colorSelectionView_;
    std::shared_ptr<SPXStaticTextColorSelView> colorSelView_;
    std::shared_ptr<SPXColorPickerView> colorPickerView_;
    Color selectedColor_ = Color::whiteColor();
    std::weak_ptr<SPXShareImageCropMenuViewDelegate> delegate_;
    int colorMode_ = 0;
    unsigned screenSizeRatio_ = 0;
};
