/*
 * Builds a reduced blur that ends in a people mask stage and passes the masks' geometry on to that
 * stage. init creates maskFilter_, so it has to run before the setters, which use the pointer
 * unchecked. Only the blur radius is worked out here, from the record's power and framebuffer
 * width.
 */
#include "filters/FilterFioroOutFocusFilterChain.h"

#include <algorithm>

#include "filters/FilterFioroOutFocusMaskFilter.h"
#include "gpu/RastelGaussianBlurFilter.h"

FilterFioroOutFocusFilterChain::FilterFioroOutFocusFilterChain(FilterFioroRecord record, CGSize frameBufferSize,
                                                               CGSize blurBufferSize)
    : RastelSelectiveFocusGroup(frameBufferSize, blurBufferSize, 1.0f, false), record_(std::move(record)) {}

void FilterFioroOutFocusFilterChain::init() {
    maskFilter_ = RastelMake<FilterFioroOutFocusMaskFilter>();
    buildDownsizedBlur(maskFilter_);
}

void FilterFioroOutFocusFilterChain::setMaskRotation(int viewMode) {
    int rotation = 0;
    switch (viewMode) {
        case 2: rotation = 2; break;
        case 3: rotation = 3; break;
        case 4: rotation = 1; break;
        default: rotation = 0; break;
    }
    maskFilter_->setMaskRotation(rotation);
}

void FilterFioroOutFocusFilterChain::setVerticesAtIndex_facePointLT_facePointRB_bodyPointLT_bodyPointRB(
    int index, CGPoint faceLT, CGPoint faceRB, CGPoint bodyLT, CGPoint bodyRB) {
    maskFilter_->setVerticesAtIndex_facePointLT_facePointRB_bodyPointLT_bodyPointRB(index, faceLT, faceRB, bodyLT, bodyRB);
}

void FilterFioroOutFocusFilterChain::setHumanCount(int count) { maskFilter_->setHumanCount(count); }

// With power 0.5 and width 1080 the base is 0.5 x 5 = 2.5: a face width above 1 gives radius 2.5,
// above 0.7 gives 1.25, anything smaller 1.0. Widths under 216 count as factor 1, and a null
// record gives radius 0.
void FilterFioroOutFocusFilterChain::applyMinFaceWidth(float m) {
    const float power = record_ ? record_->outFocusPower : 0.0f;
    const float width = record_ ? record_->frameBufferSize.width : 0.0f;
    const float base = power * std::max(1.0f, width / 216.0f);
    float radius = base / 2.5f;
    if (m > 1.0f) radius = base;
    else if (m > 0.7f) radius = base * 0.5f;
    blurFilter->setBlurRadiusInPixels(radius);
}
