// SPXCollageDetailColorMenuView: the colour panel that slides up over the bottom 303 points of the
// collage editor. Its mode, fixed at creation (0 and 1 switch through the grid tabs), is its job:
//   0 grid colour (swatch row, picker colour mode 7)       1 grid photo outline (row + width, 8)
//   2 free background (row, 4)                              3 free border (row + width and roundness, 5)
//   4 free shadow (shadow wheel and swatches + blur, 6)
// The lower area is the swatch row, the shadow view or the full colour picker, swapped with a
// 0.3 s slide. The panel changes nothing itself: every choice goes to its delegate (the detail
// menu that made it). The close button shows a cross while the live style equals the copy taken
// at opening and a tick otherwise. Colours: index 0 no colour, 1 picker, 2-27 plain, 28-59
// pattern, 10000 the background photo. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "collage/SPXCollageShadowColorView.h"
#include "platform/graphics/Color.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"
#include "ui/SPXColorMenuViewCommonDelegate.h"
#include "ui/SPXPinSliderDelegate.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Button;
class ImageView;
class Label;
class ScrollView;
}  // namespace platform::ui
class SPXCollageDetailColorMenuView;
class SPXCollageDetailColorSelView;
class SPXCollagePropertyManager;
class SPXColorPickerView;
class SPXPinSlider;

// What the panel reports. Only the messages of the panel's mode are sent; all but the close
// are optional.
class SPXCollageDetailColorMenuViewDelegate {
public:
    using Color = platform::graphics::Color;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Panel = SPXCollageDetailColorMenuView;
    virtual ~SPXCollageDetailColorMenuViewDelegate() = default;

    virtual void detailColorMenuView_didTapCloseButton(Panel& panel) = 0;
    virtual void detailColorMenuView_didChangeGridBorderColor_withIndex(Panel&, const Color&, int) {}
    virtual void detailColorMenuView_didChangeGridBorderImage_withIndex(Panel&, const ImagePtr&, int) {}
    virtual void detailColorMenuView_didChangeGridImageBorderColor_withIndex(Panel&, const std::optional<Color>&, int) {}
    virtual void detailColorMenuView_didChangeGridImageBorderWidth(Panel&, float) {}
    virtual void detailColorMenuView_didChangedBackgroundColor_withIndex(Panel&, const Color&, int) {}
    virtual void detailColorMenuView_didChangedBackgroundImage(Panel&, const ImagePtr&) {}
    virtual void detailColorMenuView_didChangedBorderColor_withIndex(Panel&, const std::optional<Color>&, int) {}
    virtual void detailColorMenuView_didChangeFreeBorderWidth(Panel&, float) {}
    virtual void detailColorMenuView_didChangeFreeRoundness(Panel&, float) {}
    virtual void detailColorMenuView_didChangedFreeShadowColor(Panel&, const std::optional<Color>&) {}
    virtual void detailColorMenuView_didChangedFreeShadowOffset(Panel&, platform::graphics::Size) {}
    virtual void detailColorMenuView_didChangedFreeShadowOpacity(Panel&, float) {}
    virtual void detailColorMenuView_didChangedFreeShadowRadius(Panel&, float) {}
    virtual void detailColorMenuViewDidEndedFreeShadowOffset(Panel&) {}
    virtual void detailColorMenuViewDidTapAlbumButton(Panel&) {}
};

enum SPXCollageColorMenuMode : std::int32_t {
    SPXCollageColorMenuModeGridColor = 0,
    SPXCollageColorMenuModeGridImageBorder = 1,
    SPXCollageColorMenuModeFreeBackground = 2,
    SPXCollageColorMenuModeFreeBorder = 3,
    SPXCollageColorMenuModeFreeShadow = 4,
};

class SPXCollageDetailColorMenuView : public platform::ui::View,
                                      public platform::ui::ScrollViewDelegate,
                                      public SPXPinSliderDataSource,
                                      public SPXPinSliderDelegate,
                                      public SPXColorMenuViewCommonDelegate,
                                      public SPXCollageShadowColorViewDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    static constexpr float kPanelHeight = 303;
    static constexpr std::int64_t kOutlineSliderTag = 9386;
    static constexpr std::int64_t kBorderSliderTag = 9387;
    static constexpr std::int64_t kRoundnessSliderTag = 9388;
    static constexpr std::int64_t kShadowSliderTag = 9389;

    // `initWithMode:photoThumbImage:`; init() builds the views (the maker sets the frame first).
    SPXCollageDetailColorMenuView(std::int32_t mode, const ImagePtr& photoThumbImage);
    std::string className() const override { return "SPXCollageDetailColorMenuView"; }
    void init();

    void setDelegate(const std::shared_ptr<SPXCollageDetailColorMenuViewDelegate>& delegate) { delegate_ = delegate; }
    void setOriginalProperty(const std::shared_ptr<SPXCollagePropertyManager>& property) { originalProperty_ = property; }
    void setCurrentProperty(const std::shared_ptr<SPXCollagePropertyManager>& property) { currentProperty_ = property; }
    const std::shared_ptr<SPXCollagePropertyManager>& originalProperty() const { return originalProperty_; }
    std::int32_t colorMenuMode() const { return colorMenuMode_; }
    // The picker's colour mode for a panel mode: 7, 8, 4, 5, 6.
    static std::int32_t pickerColorModeForMenuMode(std::int32_t mode);
    std::int32_t getCurrentColorModeForPicker() const { return pickerColorModeForMenuMode(colorMenuMode_); }

    void setCurrentColor_withIndex(const std::optional<Color>& color, std::int32_t index);
    void setCurrentBorderWidth(float width);
    void setCurrentRoundness(float roundness);
    void loadOriginalShadowProperty();
    void handleColorButton();
    void handleBorderButton();
    bool isColorSelectionMode() const;
    void updatePhotoThumb(const ImagePtr& image);
    std::optional<Color> getCurrentRGBColorForColorMenuMode(std::int32_t mode) const;
    void updateCloseButton();
    void handleCloseButton();
    bool isCloseButtonShowingChange() const { return closeShowsChange_; }

    bool isBorderColorPickerMode() const { return isBorderColorPickerMode_; }
    void setIsBorderColorPickerMode(bool on) { isBorderColorPickerMode_ = on; }
    bool isImageBorderColorPickerMode() const { return isImageBorderColorPickerMode_; }
    void setIsImageBorderColorPickerMode(bool on) { isImageBorderColorPickerMode_ = on; }
    bool isMenuMaxExpand() const { return isMenuMaxExpand_; }

    const std::shared_ptr<SPXCollageDetailColorSelView>& colorSelView() const { return colorSelView_; }
    const std::shared_ptr<SPXCollageShadowColorView>& shadowColorView() const { return shadowColorView_; }
    const std::shared_ptr<SPXColorPickerView>& colorPickerView() const { return colorPickerView_; }
    const std::shared_ptr<platform::ui::ScrollView>& colorSelScrollView() const { return colorSelScrollView_; }
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::ui::Button>& colorButton() const { return colorButton_; }
    const std::shared_ptr<platform::ui::Button>& borderButton() const { return borderButton_; }
    const std::shared_ptr<SPXPinSlider>& gridImageBorderSlider() const { return gridImageBorderSlider_; }
    const std::shared_ptr<SPXPinSlider>& freeBorderSlider() const { return freeBorderSlider_; }
    const std::shared_ptr<SPXPinSlider>& freeRoundnessSlider() const { return freeRoundnessSlider_; }
    const std::shared_ptr<SPXPinSlider>& freeShadowSlider() const { return freeShadowSlider_; }
    // The icons of the slider strip, left to right; the line under the strip; the strip's cover.
    const std::vector<std::shared_ptr<platform::ui::ImageView>>& sliderIcons() const { return sliderIcons_; }
    const std::shared_ptr<platform::ui::View>& sliderLineView() const { return sliderLineView_; }
    const std::shared_ptr<platform::ui::View>& sliderCoverView() const { return sliderCoverView_; }
    const std::shared_ptr<platform::ui::View>& topMenuView() const { return topMenuView_; }
    // The slider's action, as its value-changed event calls it.
    void handleSlider(SPXPinSlider& slider);

    // ---- SPXColorMenuViewCommonDelegate ----
    void showColorSelView(bool animated) override;
    void showColorPickerView(bool animated) override;
    void applySelectedColor_withIndex(const Color& color, int index) override;
    void showImagePickerView() override;
    void applyPhotoImage() override;

    // ---- SPXCollageShadowColorViewDelegate ----
    void collageShadowColorView_didTapColorPickerButton(SPXCollageShadowColorView& view, bool animated) override;
    void collageShadowColorView_didChangeShadowOffset(SPXCollageShadowColorView& view,
                                                      platform::graphics::Size offset) override;
    void collageShadowColorView_didChangeShadowOpacity(SPXCollageShadowColorView& view, float opacity) override;
    void collageShadowColorView_didChangeShadowColor(SPXCollageShadowColorView& view,
                                                     const std::optional<Color>& color) override;
    void collageShadowColorViewDidEndShadowOffset(SPXCollageShadowColorView& view) override;

    // ---- Sliders and scrolling ----
    std::optional<std::string> pinTextWithValueTrackingSlider(SPXPinSlider& slider) override;
    void valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool ended) override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(platform::ui::ScrollView& scrollView, bool decelerate) override;

private:
    std::shared_ptr<SPXPinSlider> makeSlider(std::int64_t tag, const platform::graphics::Rect& frame);
    // A 22-point icon of the slider strip at x, styled by the binding.
    void addSliderIcon(float x, void (*style)(const std::shared_ptr<platform::ui::ImageView>&));
    // The slider strip with its line under it.
    void makeSliderStrip(float width);
    void handleCloseButtonDown();
    void handleCloseButtonUpOutside();
    void showMenuView_hideMenuView_animate(const std::shared_ptr<platform::ui::View>& show,
                                           const std::shared_ptr<platform::ui::View>& hide, bool animated);
    void setGridTabSelected(bool outline);
    void setOutlineSliderEnabled(bool enabled);
    std::shared_ptr<SPXCollageDetailColorMenuViewDelegate> lockedDelegate() const { return delegate_.lock(); }

    std::int32_t colorMenuMode_;
    ImagePtr photoThumbImage_;
    platform::graphics::Size screenSize_{};
    float sliderAreaHeight_ = 0;
    platform::graphics::Rect prevMenuViewFrame_{};
    bool isBorderColorPickerMode_ = false;
    bool isImageBorderColorPickerMode_ = false;
    bool isMenuMaxExpand_ = false;
    bool closeShowsChange_ = false;

    std::shared_ptr<platform::ui::Button> colorButton_, borderButton_, closeButton_;
    std::shared_ptr<platform::ui::Label> colorButtonLabel_, borderButtonLabel_;
    std::shared_ptr<platform::ui::View> topMenuView_, sliderView_, sliderCoverView_, sliderLineView_;
    std::vector<std::shared_ptr<platform::ui::ImageView>> sliderIcons_;
    std::shared_ptr<platform::ui::ImageView> menuBackgroundImageView_, scrollShadowView_, headerStripView_;
    std::shared_ptr<platform::ui::ScrollView> colorSelScrollView_;
    std::shared_ptr<SPXPinSlider> gridImageBorderSlider_, freeBorderSlider_, freeRoundnessSlider_, freeShadowSlider_;
    std::shared_ptr<SPXColorPickerView> colorPickerView_;
    std::shared_ptr<SPXCollageShadowColorView> shadowColorView_;
    std::shared_ptr<SPXCollageDetailColorSelView> colorSelView_;
    std::shared_ptr<SPXCollagePropertyManager> originalProperty_;
    std::weak_ptr<SPXCollagePropertyManager> currentProperty_;
    std::weak_ptr<SPXCollageDetailColorMenuViewDelegate> delegate_;
};
