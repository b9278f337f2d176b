// BeautyEngine: the beauty retouch library. A plain function interface over one process-wide
// state: it holds its own copy of the photo (4 bytes a pixel, blue, green, red, alpha in memory,
// colour premultiplied, rows packed), finds a face and its features in it, and renders the
// retouched photo from an operation record.
//
// Rules a caller must not miss:
// - Every entry point returns 0 on success; 1 means no image is held (or a buffer that does not
//   fit the held image); detection codes are listed with BeautyEngineRecognizeFace.
// - One engine lock is taken around every entry point, so calls from several threads wait for
//   each other (a face or image call waits for a running render).
// - BeautyEngineApplyOperations frees the record's touch array (malloc'ed by the caller) when
//   touchCount is 1 or more, and sets the pointer to NULL.
// Geometry rectangles are in pixels of the held image, origin at the top-left corner.
// Tests: tests/beauty/BeautyEngine*Test.cpp
#pragma once

#include <cstdint>

// One touch of a touch tool: position and radius in pixels of the held image; power and index
// are passed through to the touch effect (index numbers a dark-circle stroke).
struct _Touch {
    std::int32_t x;
    std::int32_t y;
    std::int32_t radius;
    std::int32_t power;
    std::int32_t index;
};

struct _tagCOEFFECTRect {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

// The operation record: a level pair per operation type (whitening 0, smoothing 1, eyes 2,
// face 3, mouth lift 4, head 5, cheekbone 6, chin 7) and the touches of one touch tool.
struct _Operation {
    std::int32_t leftLevels[8];
    std::int32_t rightLevels[8];
    _Touch* touches;
    std::int32_t touchCount;
    // 1 slim, 2 dark circle, 3 enlarge, 4 nose, 5 blemish; anything else: touches ignored.
    std::int32_t touchParamsType;
};

// Slots: 0 face, 1 the eye on the image's right, 2 the eye on the image's left, 3 mouth,
// 4-6 unused (zero), 7 chin.
struct BeautyEngineFaceGeometry {
    _tagCOEFFECTRect rects[8];
};

enum BeautyEngineFaceSlot : int {
    BeautyEngineSlotFace = 0,
    BeautyEngineSlotRightEye = 1,
    BeautyEngineSlotLeftEye = 2,
    BeautyEngineSlotMouth = 3,
    BeautyEngineSlotChin = 7,
};

// Index into the effect table.
enum BeautyEngineOp : std::int32_t {
    BeautyEngineOpCheckDetector = 0,
    BeautyEngineOpFindFace = 1,
    BeautyEngineOpFindEyes = 2,
    BeautyEngineOpFindMouth = 3,
    BeautyEngineOpEnlargeEyes = 4,
    BeautyEngineOpTouchSlim = 5,
    BeautyEngineOpSlimFace = 6,
    BeautyEngineOpTouchBlemish = 7,
    BeautyEngineOpTouchDarkCircle = 8,
    BeautyEngineOpWhitenSkin = 9,
    BeautyEngineOpSmoothSkin = 10,
    BeautyEngineOpLiftMouthCorners = 11,
    BeautyEngineOpUnused12 = 12,
    BeautyEngineOpUnused13 = 13,
    BeautyEngineOpTouchEnlarge = 14,
    BeautyEngineOpTouchNose = 15,
    BeautyEngineOpSlimCheekbones = 16,
    BeautyEngineOpSlimHead = 17,
    BeautyEngineOpSlimChin = 18,
    BeautyEngineOpCount = 19,
};

enum BeautyEngineDispatchMode : std::int32_t {
    BeautyEngineDispatchDirect = 0,
    BeautyEngineDispatchInPlace = 1,
    BeautyEngineDispatchCopy = 2,
};

// One effect call for the dispatcher.
struct BeautyEngineOpParams {
    std::int32_t op;
    const std::uint8_t* source;
    std::uint8_t* destination;
    std::int32_t width;
    std::int32_t height;
    std::int32_t sourceBytesPerRow;
    std::int32_t destinationBytesPerRow;
    // 1 to 4, see BeautyEnginePackPixels; 0 calls the effect on the buffers as they are.
    std::int32_t format;
    std::int32_t mode;
    std::int32_t level1;
    std::int32_t level2;
    std::int32_t param3;
    std::int32_t param4;
    std::int32_t param5;
    std::int32_t param6;
    std::int32_t* capacity;
    _tagCOEFFECTRect* geometry;
    std::int32_t* touchCount;
    _Touch* touches;
};

// Replaces the held image (width x height x 4 bytes copied, rows packed); NULL pixels only free
// it. The face geometry counts as valid afterwards when an image was held before.
int BeautyEngineSetImage(const std::uint8_t* pixels, int width, int height, int bytesPerRow, int reserved1,
                         int reserved2);
// Re-sizes the touch undo ring; 0 or less changes nothing.
void BeautyEngineSetUndoLimit(int entries);
// Loads the four cascades from the directory: 0, or 3 (an eye cascade), 5 (face), 6 (mouth).
int BeautyEngineInitFaceDetect(const char* directory);
int BeautyEngineReleaseFaceDetect();
// 1 no image; 2 detector not ready; else the detection code (0 found; 5 when the cascades were
// used up by an earlier detection; 12 no face; 14 no mouth; 15, 16 an eye missing; ...).
int BeautyEngineRecognizeFace();
// 1 no image; 12 no valid face; else copies slots 0, 1, 2, 7, 3.
int BeautyEngineFacePosition(_tagCOEFFECTRect* face, _tagCOEFFECTRect* rightEye, _tagCOEFFECTRect* leftEye,
                             _tagCOEFFECTRect* chin, _tagCOEFFECTRect* mouth);
// 1 no image; else stores the face (a face of width 0 is derived from eyes and mouth).
int BeautyEngineSetFace(const _tagCOEFFECTRect* face, const _tagCOEFFECTRect* rightEye,
                        const _tagCOEFFECTRect* leftEye, const _tagCOEFFECTRect* chin, const _tagCOEFFECTRect* mouth);
// Renders the held image through the record into the buffer (in: the previous render, which
// touch-cached touches paint on; out: the result). 1 when no image is held, when the size
// differs from the held image's or when rows are shorter than 4 x width.
int BeautyEngineApplyOperations(_Operation* operation, std::uint8_t* buffer, int touchCached, int width, int height,
                                int bytesPerRow);
int BeautyEngineDispatchOp(BeautyEngineOpParams* params);

// 4-byte pixels to 3-byte pixels and back; format 1 keeps bytes 1,2,3; 2: 3,2,1; 3: 0,1,2;
// 4: 2,1,0. A negative height writes the destination from its last row upward.
void BeautyEnginePackPixels(std::uint8_t* destination, const std::uint8_t* source, int width, int height,
                            int destinationBytesPerRow, int sourceBytesPerRow, int format);
void BeautyEngineUnpackPixels(std::uint8_t* destination, const std::uint8_t* source, int width, int height,
                              int destinationBytesPerRow, int sourceBytesPerRow, int format);

// How many times the smoothing effect ran since start (the cache is visible through it).
int BeautyEngineSmoothingRunsForTesting();
