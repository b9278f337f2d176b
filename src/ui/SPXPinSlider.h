#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/foundation/Codable.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Slider.h"
#include "ui/SPXPinPopupView.h"
#include "ui/SPXPinSliderDelegate.h"

namespace platform::ui {
class TapGestureRecognizer;
}

// SPXPinSlider: the value slider of every adjustment panel. A platform slider that shows its value
// on a pin (SPXPinPopupView) above the thumb while the user drags, lets a tap on the track jump
// the thumb to the tapped point, takes touches up to 20 points beside and 10 points above and
// below its bounds, and tells an optional delegate about every phase of a touch.
//
// Pin text, in this order: the data source, the callback (`dataSourceBlock`), else the value
// rounded half away from zero. Style 1 stretches the pin around its text and keeps its pointer
// over the thumb; any other style shows the fixed balloon image.
//
// Touch phases (`touchPhase`) use the platform's numbers: 0 began, 1 moved, 3 ended (also a tap
// that set the value), 4 cancelled. A touch that neither moves nor leaves its starting point by
// more than one point is a tap: the slider's tap recogniser handles it, and the delegate gets no
// end call for the touch itself.
//
// Made with create() (or std::make_shared and then init()). The slider owns its popup; delegate
// and data source are held weakly. Delayed fades run on the main run loop and are cancelled
// when the slider goes away. Main thread only.
class SPXPinSlider : public platform::ui::Slider, public platform::foundation::Codable {
public:
    using Rect = platform::graphics::Rect;
    using Point = platform::graphics::Point;
    using Size = platform::graphics::Size;
    using Image = platform::graphics::Image;
    using Color = platform::graphics::Color;
    using DataSourceBlock = std::function<std::string(float value)>;

    // The platform's initialisation with `autoDismissDelay` 0; init() finishes the slider.
    explicit SPXPinSlider(const Rect& frame = Rect());
    ~SPXPinSlider() override;
    std::string className() const override { return "SPXPinSlider"; }

    // A finished slider: constructed and init() called.
    static std::shared_ptr<SPXPinSlider> create(const Rect& frame = Rect());
    // Adds the hidden popup behind everything else and the tap recogniser of the track. Once.
    void init();

    // ---- Keyed archive (class "SPXPinSlider"; the form of ui/SPXArchivedView.h) ----
    // A finished slider with the archived frame (its auto-dismiss delay stays 0); nullptr when
    // the archive's frame is unusable.
    static std::shared_ptr<SPXPinSlider> initWithCoder(platform::foundation::Decoder& decoder);
    std::string archiveClassName() const override { return "SPXPinSlider"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    // Makes the class known to keyed unarchiving (idempotent, thread-safe).
    static void registerCodableClass();

    // ---- Pin and its sources ----
    const std::shared_ptr<SPXPinPopupView>& valuePopupView() const { return valuePopupView_; }
    std::weak_ptr<SPXPinSliderDataSource> dataSource() const { return dataSource_; }
    void setDataSource(std::weak_ptr<SPXPinSliderDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    const DataSourceBlock& dataSourceBlock() const { return dataSourceBlock_; }
    void setDataSourceBlock(DataSourceBlock block) { dataSourceBlock_ = std::move(block); }
    std::weak_ptr<SPXPinSliderDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<SPXPinSliderDelegate> delegate) { delegate_ = std::move(delegate); }

    std::int32_t sliderStyle() const { return sliderStyle_; }
    void setSliderStyle(std::int32_t style) { sliderStyle_ = style; }
    float autoDismissDelay() const { return autoDismissDelay_; }
    void setAutoDismissDelay(float seconds) { autoDismissDelay_ = seconds; }
    Size pinFrameXYInset() const { return pinFrameXYInset_; }
    void setPinFrameXYInset(Size inset) { pinFrameXYInset_ = inset; }

    // The three pin images, handed to the popup's pinImage, pinResizableImage and pinCenterImage.
    void setPinImage_pinResizableImage_pinCenterImage(std::shared_ptr<Image> pinImage,
                                                      std::shared_ptr<Image> pinResizableImage,
                                                      std::shared_ptr<Image> pinCenterImage);
    // The shadow colour of the pin's text.
    void setPinShadowColor(std::optional<Color> color);

    // Shows "<text> <rounded value>%" on the pin from now on and updates it (`opacityValue` unused).
    void updatePopupView_opacityValue(const std::string& text, float opacityValue);
    // Shows the pin now, fading out after one second.
    void showTooltip();
    // Shows the pin now; with autoDismiss YES it fades out after one second.
    void showTooltipWithAutoDisMiss(bool autoDismiss);
    // Fades the pin out now.
    void hideTooltip();
    // Hides the pin for good (fades change only its alpha).
    void hidePin();

    // ---- Touch state ----
    std::int32_t touchPhase() const { return touchPhase_; }
    Point touchBeginPoint() const { return touchBeginPoint_; }
    bool isPinShown() const { return pinShown_; }
    bool isTouchContinued() const { return touchContinued_; }
    // The value rounded half away from zero; setAdjustValue stores a number that is never read.
    std::int32_t adjustValue() const;
    void setAdjustValue(std::int32_t value) { storedAdjustValue_ = value; }
    // The thumb rectangle for the current bounds, track and value (slider coordinates).
    Rect thumbRect() const;

    // ---- Overrides ----
    // YES: alpha 1 and touchable; NO: alpha 0.2 and untouchable. The enabled flag stays as it is.
    void setEnabled(bool enabled) override;
    bool pointInside_withEvent(Point point, platform::ui::Event* event) override;
    Rect thumbRectForBounds_trackRect_value(const Rect& bounds, const Rect& trackRect, float value) const override;
    bool beginTrackingWithTouch_withEvent(const platform::ui::Touch& touch, platform::ui::Event* event) override;
    bool continueTrackingWithTouch_withEvent(const platform::ui::Touch& touch, platform::ui::Event* event) override;
    void endTrackingWithTouch_withEvent(const platform::ui::Touch* touch, platform::ui::Event* event) override;
    void cancelTrackingWithEvent(platform::ui::Event* event) override;

    // The action of the track's tap recogniser.
    void tapSlider(platform::ui::TapGestureRecognizer& recognizer);

    // The tap recogniser of the track (for tests and owners that arbitrate gestures).
    const std::shared_ptr<platform::ui::TapGestureRecognizer>& tapGestureRecognizer() const { return tapRecognizer_; }

private:
    std::string pinText();
    void positionAndUpdatePopupView();
    void fadePopupViewInAndOut(bool fadeIn);
    void fadeOutAfterAutoDismissDelay();
    void scheduleFadeOut(double delay);
    void cancelScheduledFades();

    std::shared_ptr<SPXPinPopupView> valuePopupView_;
    std::shared_ptr<platform::ui::TapGestureRecognizer> tapRecognizer_;
    std::weak_ptr<SPXPinSliderDataSource> dataSource_;
    std::weak_ptr<SPXPinSliderDelegate> delegate_;
    DataSourceBlock dataSourceBlock_;
    std::int32_t sliderStyle_ = 0;
    float autoDismissDelay_ = 0;
    Size pinFrameXYInset_;
    std::int32_t touchPhase_ = 0;
    Point touchBeginPoint_;
    bool pinShown_ = false;
    bool touchContinued_ = false;
    std::int32_t storedAdjustValue_ = 0;
};
