// SPXShareImageColorPickerView: the compact colour picker of the square crop menu on the
// shortest (2:3) screens: a small hue wheel, the back button and the brightness row only; no
// history, no transparency, no colour button, so its colours are always opaque. Otherwise it
// behaves as SPXColorPickerView.
// Made with std::make_shared, then init(). Main thread only.
// Tests: tests/share/SPXShareImageCropTest.cpp
#pragma once

#include "ui/SPXColorPickerView.h"

class SPXShareImageColorPickerView : public SPXColorPickerView {
public:
    SPXShareImageColorPickerView(const Rect& frame, std::int32_t colorMode);
    std::string className() const override { return "SPXShareImageColorPickerView"; }
    // The base panel, then the compact frames.
    void init();

protected:
    void setupTransparencySlider() override {}
    void setupRgbColors() override {}
    void setupColorButton() override {}
};
