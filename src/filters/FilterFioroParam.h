// _tFiterFioroParam: everything a filter chain is built and updated from. A plain value: the
// engine copies the caller's record when it is handed over, and every chain (the live one, each
// still run) keeps its own copy, which the factory, the chain builders, the stages and the looks
// of that chain read. Fractions are of the picture (0-1) unless a field says otherwise.
#pragma once

#include <cstdint>

#include "platform/graphics/Geometry.h"

struct _tFiterFioroParam {
    using CGPoint = platform::graphics::Point;
    using CGSize = platform::graphics::Size;
    using CGRect = platform::graphics::Rect;

    int32_t performanceDeviceType = 0;  // 0 low, 1 middle, 2 high
    int32_t cameraPosition = 0;         // 0 back, 1 front
    int32_t outFocusType = -1;          // -1 off, 0 circle, 1 band, 2 faces
    CGPoint outFocusCenter;
    float outFocusRadius = 0;
    CGPoint outFocusPointA;
    CGPoint outFocusPointB;
    int32_t vignetteType = -1;          // vignette image number; below 1 none
    CGRect vignetteRect{0, 0, 1, 1};    // capture frame
    int32_t patternId = 0;
    CGSize patternSize;
    int32_t faceCount = 0;              // at most 5
    CGRect faceRect[5];
    float faceRollAngle[5] = {};
    float faceYawAngle[5] = {};
    double accelerationValue[3] = {};   // reserved
    bool isHalfMode = false;
    bool isCaptureOn = false;
    float exposure = 0;
    CGSize frameBufferSize;
    CGSize screenPixelSize;
    float zoomScale = 1.0f;
    int32_t viewMode = 0;               // device orientation 1-4
    float filterPower = 100.0f;         // percent
    float vignettingPower = 1.0f;       // fraction
    float outFocusPower = 0;            // fraction
    float opacityRatio = 100.0f;
    float brightness = 0;               // -100..100
    float contrast = 0;
    float saturation = 0;
    bool debugMode = false;
};

// The last record handed to any engine and the filter id of the last chain built or still run:
// a record of what happened, for diagnostics and callers that ask; no stage reads it.
_tFiterFioroParam FilterFioroCurrentParam();
int32_t FilterFioroCurrentFilterID();
void FilterFioroSetCurrentParam(const _tFiterFioroParam& param, int32_t filterId);

#include <memory>

// The record of one chain, shared by the engine and the stages it built. The live chain's
// record is written only on the processing queue, where its stages read it.
using FilterFioroRecord = std::shared_ptr<const _tFiterFioroParam>;
