// The neighbourhood looks on the tone-curve base: "Clear", "Outline" and "Delicious".
#pragma once

#include "filters/FilterFioroToneCurveFilter.h"

// "Clear" (1): a sharpen of the four neighbours, then the base curve, and where the mask is dark
// the overlay curve on top.
class FilterFioroClearFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroClearFilter(FilterFioroRecord record);
};

// "Outline" (52): a Sobel sketch of the red channel (neighbours 2.5 x short side / 1280 pixels
// away) soft-lit over a paper image turned a quarter. A flat picture comes out white.
class FilterFioroOutlineFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroOutlineFilter(FilterFioroRecord record);
};

// "Delicious" (6): sharpening, a two-stage curve through one mask, vibrance, saturation, curve C,
// brightness and contrast, and a soft blur through the other mask; sharpness and blur size 0.5,
// 1 or 2 by the output width (below 640, below 1280, above).
class FilterFioroDeliciousFilter : public FilterFioroToneCurveFilter {
public:
    explicit FilterFioroDeliciousFilter(FilterFioroRecord record);

protected:
    void willDraw() override;

private:
    // Looked up at the first draw, on the processing queue with the program in use.
    bool uniformsKnown_ = false;
    GLint sharpnessUniform_ = -1;
    GLint blurSizeUniform_ = -1;
};
