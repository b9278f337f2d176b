// BeautyEngineWarp: the warp engine under every shape effect and warp touch tool: a
// displacement field over the image (two int16 hundredths of a pixel per cell, saturating),
// changed by circular dabs and push strokes, from which warped pixels are resampled; plus the
// zlib-compressed ring that records the field under each touch dab so a dab can be taken back.
// One process-wide state under the engine lock. Settings (mode, radius, power, sampling) stay
// in force across a release; an effect sets those it relies on.
// Tests: tests/beauty/BeautyEngineWarpTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>

enum BeautyEngineWarpMode : int {
    BeautyEngineWarpModeExpand = 0,
    BeautyEngineWarpModePinch = 1,
    BeautyEngineWarpModePush = 2,
    BeautyEngineWarpModeNone = 3,
    BeautyEngineWarpModeTwirl = 4,
    BeautyEngineWarpModeTwirlBack = 5,
};

enum BeautyEngineWarpTableKind : int { BeautyEngineWarpTableCosine = 0, BeautyEngineWarpTableProfile = 1 };
enum BeautyEngineWarpShape : int { BeautyEngineWarpShapeCircle = 0, BeautyEngineWarpShapeFlatEllipse = 1 };

// Makes the state live for an image; r is the largest radius the effect will use.
void BeautyEngineWarpInit(const std::uint8_t* source, std::uint8_t* destination, int width, int height,
                          int sourceBytesPerRow, int destinationBytesPerRow, int bytesPerPixel, int r, int kind);
void BeautyEngineWarpRelease();
void BeautyEngineWarpClear();
void BeautyEngineResizeUndoRing(int entries);
// The field (x, y pairs), or NULL when the state is not live.
const std::int16_t* BeautyEngineWarpField();
void BeautyEngineWarpSetImages(const std::uint8_t* source, std::uint8_t* destination);
void BeautyEngineWarpSetInterpolation(int flag);
void BeautyEngineWarpSetMode(int mode);
void BeautyEngineWarpSetRadius(int radius);
void BeautyEngineWarpSetPower(float power);
void BeautyEngineWarpSetUndoRecording(int flag);
void BeautyEngineWarpSetFalloff(float x);
void BeautyEngineWarpDab(int x, int y, float pushX, float pushY, int shape);
void BeautyEngineWarpStroke(int apply, int x, int y, int shape);
void BeautyEngineWarpUndo();
// The field's displacement at a point (pixels), bilinear, (0, 0) outside.
void BeautyEngineWarpSampleField(float fx, float fy, float* outX, float* outY);
// zlib's compress2 (at its fastest level) and uncompress: 1 on success, else 0.
int BeautyEngineCompress(const std::uint8_t* source, std::size_t sourceLength, std::uint8_t* destination,
                         std::size_t* destinationLength);
int BeautyEngineUncompress(const std::uint8_t* source, std::size_t sourceLength, std::uint8_t* destination,
                           std::size_t* destinationLength);
// For tests: the table length r, the ring's running counter, the radius in force.
int BeautyEngineWarpTableLengthForTesting();
int BeautyEngineWarpCounterForTesting();
int BeautyEngineWarpRadiusForTesting();
