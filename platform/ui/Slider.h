// platform::ui::Slider: stands in for the phone's slider (UISlider): a thumb dragged along a
// track to pick a value between a minimum and a maximum.
// Reproduced:
// - minimumValue 0, maximumValue 1, value 0 by default; the value is kept within the range (a new
//   range moves it in); setValue sends no event; setValue_animated moves the thumb over 0.3 s;
// - minimum and maximum track images and thumb images per state, with the phone's fallback to the
//   normal state's image (and a drawn default look when none is set: a 2-point track, blue on the
//   left, grey on the right, and a white round thumb);
// - geometry through the virtual trackRectForBounds (the full width; the track images' height, or
//   2 points, centred vertically) and thumbRectForBounds_trackRect_value (the thumb image's size,
//   its centre on the track's middle line, moving from the track's left end to its right end as
//   the value goes from minimum to maximum); subclasses override them and the slider lays out
//   with their answers;
// - tracking: a touch that lands on the thumb (its rectangle grown by kSliderThumbTouchMargin) is
//   tracked, the thumb highlighted; the value follows the finger's horizontal movement from where
//   it landed, in the slider's own space (so a turned slider follows the finger along its track);
//   value-changed on every change when continuous (the default), else once at the end when the
//   value changed; touch-up inside or outside as every control; a touch that misses the thumb
//   is not tracked;
// - a pan or swipe of a view above the slider does not take a drag that started on the thumb;
// - the track and thumb image views join the slider on its first layout, above the views a
//   subclass added while it was made (a popup sent to the back stays behind the thumb).
// Left out: minimum and maximum value images, tint colours (the default look is fixed).
// Main thread only. Tests: tests/platform/ui/SliderTest.cpp
#pragma once

#include <map>
#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

namespace platform::ui {

class ImageView;

using graphics::Image;

// How far around the thumb a touch still takes it (points).
inline constexpr CGFloat kSliderThumbTouchMargin = 15;

class Slider : public Control {
public:
    Slider();
    explicit Slider(const Rect& frame);
    ~Slider() override;

    // ---- Value ----
    float value() const { return value_; }
    void setValue(float value);
    void setValue_animated(float value, bool animated);
    float minimumValue() const { return minimumValue_; }
    void setMinimumValue(float value);
    float maximumValue() const { return maximumValue_; }
    void setMaximumValue(float value);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    // ---- Images per state ----
    void setThumbImage_forState(std::shared_ptr<Image> image, unsigned state);
    std::shared_ptr<Image> thumbImageForState(unsigned state) const;
    void setMinimumTrackImage_forState(std::shared_ptr<Image> image, unsigned state);
    std::shared_ptr<Image> minimumTrackImageForState(unsigned state) const;
    void setMaximumTrackImage_forState(std::shared_ptr<Image> image, unsigned state);
    std::shared_ptr<Image> maximumTrackImageForState(unsigned state) const;
    // The images in use now (nullptr when the default look is drawn).
    std::shared_ptr<Image> currentThumbImage() const { return thumbImageForState(state()); }
    std::shared_ptr<Image> currentMinimumTrackImage() const { return minimumTrackImageForState(state()); }
    std::shared_ptr<Image> currentMaximumTrackImage() const { return maximumTrackImageForState(state()); }

    // ---- Geometry (the slider's own space) ----
    virtual Rect trackRectForBounds(const Rect& bounds) const;
    virtual Rect thumbRectForBounds_trackRect_value(const Rect& bounds, const Rect& trackRect, float value) const;

    // ---- Control ----
    bool beginTrackingWithTouch_withEvent(const Touch& touch, Event* event) override;
    bool continueTrackingWithTouch_withEvent(const Touch& touch, Event* event) override;
    void endTrackingWithTouch_withEvent(const Touch* touch, Event* event) override;
    void cancelTrackingWithEvent(Event* event) override;
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

protected:
    void stateDidChange() override;
    bool recognizerConflictsWithDefaultAction(GestureRecognizer& recognizer) const override;

private:
    using ImagesByState = std::map<unsigned, std::shared_ptr<Image>>;
    static std::shared_ptr<Image> imageFor(const ImagesByState& images, unsigned state);
    void setImage(ImagesByState& images, std::shared_ptr<Image> image, unsigned state);
    void refreshImages();
    float clamped(float value) const;
    // Moves the value without events; answers whether it changed.
    bool storeValue(float value);

    ImagesByState thumbImages_;
    ImagesByState minimumTrackImages_;
    ImagesByState maximumTrackImages_;
    std::shared_ptr<ImageView> minimumTrackView_;
    std::shared_ptr<ImageView> maximumTrackView_;
    std::shared_ptr<ImageView> thumbView_;
    float value_ = 0;
    float minimumValue_ = 0;
    float maximumValue_ = 1;
    float valueAtTouchDown_ = 0;
    CGFloat touchDownX_ = 0;
    bool continuous_ = true;
};

}  // namespace platform::ui
