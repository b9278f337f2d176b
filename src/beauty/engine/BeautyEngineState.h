// BeautyEngineState: the engine's one process-wide state and the internal interface between its
// sources (entry points and dispatcher, detection, skin, face shapes, touch effects). Only the
// engine's own sources include it; everything here runs under the engine lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "beauty/engine/BeautyEngine.h"

// Every effect of the table: destination, source, width, height, destination and source bytes
// per row, level 1, level 2, parameters 3 to 6, capacity, geometry (or output rectangles),
// touch count, touches. 0 on success.
using BeautyEngineEffect = int (*)(std::uint8_t* destination, const std::uint8_t* source, int width, int height,
                                   int destinationBytesPerRow, int sourceBytesPerRow, int level1, int level2, int param3,
                                   int param4, int param5, int param6, std::int32_t* capacity,
                                   _tagCOEFFECTRect* geometry, std::int32_t* touchCount, _Touch* touches);

struct BeautyEngineState {
    std::vector<std::uint8_t> image;  // width x height x 4, empty when none is held
    bool hasImage = false;
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    int reserved1 = 0;
    int reserved2 = 0;
    bool faceFound = false;
    std::vector<std::uint8_t> smoothingCache;
    int smoothingLevel = 0;
    int smoothingRuns = 0;
    bool detectorReady = false;
    // The capacity value and the geometry block; absent until initialisation or a dispatch.
    bool hasGeometry = false;
    std::int32_t capacity = 320;
    BeautyEngineFaceGeometry geometry{};
    // Dispatcher globals.
    int level1 = 0;
    int level2 = 0;
    int param3 = 0;
    int param4 = 0;
    int param5 = 0;
    int param6 = 0;
    std::int32_t* touchCount = nullptr;
    _Touch* touches = nullptr;
};

BeautyEngineState& BeautyEngineGlobalState();

// Allocates the capacity value (320) and a zeroed geometry block.
void BeautyEngineMakeGeometry();
void BeautyEngineDropGeometry();

// Detection (its own source).
int BeautyEngineLoadDetector(const char* directory);
void BeautyEngineReleaseDetector();
void BeautyEngineReleaseDetectorWork();
int BeautyEngineDetect(const std::uint8_t* pixels, int width, int height, int bytesPerRow, int format);
// The reduction of the searched grey copy: longer side / 400 above 400 pixels, else 1.
double BeautyEngineReductionScale(int width, int height);
// A cascade's path in the directory (a trailing slash or none give the same path).
std::string BeautyEngineCascadePath(const std::string& directory, const char* name);
// Chin from eyes and mouth (slots 1, 2, 3); with eyes tilted beyond 5 degrees the mouth and
// chin are placed from the eyes' midpoint by the face height (slot 0).
void BeautyEngineDeriveChin(_tagCOEFFECTRect* geometry, int width, int height);
// An eye the cascade found (x, y, width, height in the reduced search picture) in image pixels
// at scale s: its lower 60 percent, the brow above it dropped.
_tagCOEFFECTRect BeautyEngineEyeRule(const _tagCOEFFECTRect& found, double s);

// The effect table's entries.
int BeautyEngineCheckDetector(std::uint8_t*, const std::uint8_t*, int, int, int, int, int, int, int, int, int, int,
                              std::int32_t*, _tagCOEFFECTRect*, std::int32_t*, _Touch*);
int BeautyEngineFindFace(std::uint8_t*, const std::uint8_t*, int, int, int, int, int, int, int, int, int, int,
                         std::int32_t*, _tagCOEFFECTRect*, std::int32_t*, _Touch*);
int BeautyEngineFindEyes(std::uint8_t*, const std::uint8_t*, int, int, int, int, int, int, int, int, int, int,
                         std::int32_t*, _tagCOEFFECTRect*, std::int32_t*, _Touch*);
int BeautyEngineFindMouth(std::uint8_t*, const std::uint8_t*, int, int, int, int, int, int, int, int, int, int,
                          std::int32_t*, _tagCOEFFECTRect*, std::int32_t*, _Touch*);
#define BEAUTY_ENGINE_EFFECT(name)                                                                                 \
    int name(std::uint8_t* destination, const std::uint8_t* source, int width, int height, int destinationBytesPerRow, \
             int sourceBytesPerRow, int level1, int level2, int param3, int param4, int param5, int param6,          \
             std::int32_t* capacity, _tagCOEFFECTRect* geometry, std::int32_t* touchCount, _Touch* touches)
BEAUTY_ENGINE_EFFECT(BeautyEngineSmoothSkin);
BEAUTY_ENGINE_EFFECT(BeautyEngineWhitenSkin);
BEAUTY_ENGINE_EFFECT(BeautyEngineEnlargeEyes);
BEAUTY_ENGINE_EFFECT(BeautyEngineSlimFace);
BEAUTY_ENGINE_EFFECT(BeautyEngineSlimCheekbones);
BEAUTY_ENGINE_EFFECT(BeautyEngineSlimHead);
BEAUTY_ENGINE_EFFECT(BeautyEngineSlimChin);
BEAUTY_ENGINE_EFFECT(BeautyEngineLiftMouthCorners);
BEAUTY_ENGINE_EFFECT(BeautyEngineTouchSlim);
BEAUTY_ENGINE_EFFECT(BeautyEngineTouchEnlarge);
BEAUTY_ENGINE_EFFECT(BeautyEngineTouchNose);
BEAUTY_ENGINE_EFFECT(BeautyEngineTouchBlemish);
BEAUTY_ENGINE_EFFECT(BeautyEngineTouchDarkCircle);

extern const BeautyEngineEffect BeautyEngineEffectTable[BeautyEngineOpCount];

// The geometry an effect reads: a call without a block reads one that is all zero.
inline const _tagCOEFFECTRect* BeautyEngineGeometryOrZero(const _tagCOEFFECTRect* geometry) {
    static const BeautyEngineFaceGeometry kZero{};
    return geometry ? geometry : kZero.rects;
}

// The whitening curves C0..C4 (256 entries each).
const int* BeautyEngineWhiteningCurve(int index);
