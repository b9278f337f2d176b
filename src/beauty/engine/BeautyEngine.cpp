// The engine's entry points, its state, the fixed order of the apply call and the dispatcher.
#include "beauty/engine/BeautyEngine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "beauty/engine/BeautyEngineState.h"
#include "beauty/engine/BeautyEngineWarp.h"

namespace {

// One engine lock: every entry point holds it, so one caller at a time is inside the engine.
std::recursive_mutex& engineLock() {
    // Built on first use. It is recursive because BeautyEngineApplyOperations holds it while
    // runEffect calls BeautyEngineDispatchOp, which takes it again on the same thread; a plain
    // mutex would not allow that.
    static std::recursive_mutex lock;
    return lock;
}

// With a top of 200, -5 becomes 0 and 250 becomes 200.
int clampLevel(int level, int high) { return std::clamp(level, 0, high); }

// Translates the touch type of an operation into an engine op. Other types, 0 included, give -1,
// which makes the apply call skip the touch effect.
int touchOpForType(int type) {
    switch (type) {
        case 1: return BeautyEngineOpTouchSlim;
        case 2: return BeautyEngineOpTouchDarkCircle;
        case 3: return BeautyEngineOpTouchEnlarge;
        case 4: return BeautyEngineOpTouchNose;
        case 5: return BeautyEngineOpTouchBlemish;
        default: return -1;
    }
}

// The two images of a render: each effect reads A and writes B, then A := B.
struct WorkBuffers {
    // Both images are packed, width * 4 bytes per row, and have the size of the stored image.
    std::vector<std::uint8_t> a;
    std::vector<std::uint8_t> b;
};

// Runs one effect from A into B through the dispatcher's direct mode and passes on its result
// code. It does not move B back into A; the caller decides that.
int runEffect(int op, WorkBuffers& work, int width, int height, int level1, int level2, std::int32_t touchCount,
              _Touch* touches) {
    BeautyEngineOpParams params{};
    params.op = op;
    params.source = work.a.data();
    params.destination = work.b.data();
    params.width = width;
    params.height = height;
    // The vectors have no padding, so a row of 100 pixels is 400 bytes. Direct mode refuses rows
    // shorter than this.
    params.sourceBytesPerRow = width * 4;
    params.destinationBytesPerRow = width * 4;
    // Direct mode refuses format 0 but does no conversion for the other values; the effect gets
    // the 4-byte pixels as they are.
    params.format = 3;
    params.mode = BeautyEngineDispatchDirect;
    params.level1 = level1;
    params.level2 = level2;
    params.param3 = 1;
    params.param4 = 24;
    params.touchCount = &touchCount;
    params.touches = touchCount > 0 ? touches : nullptr;
    return BeautyEngineDispatchOp(&params);
}

// Runs one level effect: a failed effect leaves A, a successful one makes A its result.
void runLevelStep(int op, WorkBuffers& work, int width, int height, int level1, int level2) {
    // Both branches leave A and B equal. The next effect therefore starts with B already holding
    // its source, which matters if it writes only the pixels it changes, and a failed effect's
    // partial output is wiped.
    if (runEffect(op, work, width, height, level1, level2, 0, nullptr) != 0) work.b = work.a;
    else work.a = work.b;
}

// Copies the pixel bytes of each row and leaves the padding alone: at width 100 and 416 bytes per
// row, 400 are written and 16 stay. The cast to size_t comes first so that the offsets are not
// computed in int.
void copyPackedToRows(const std::vector<std::uint8_t>& packed, std::uint8_t* buffer, int width, int height,
                      int bytesPerRow) {
    for (int y = 0; y < height; ++y)
        std::memcpy(buffer + std::size_t(y) * bytesPerRow, packed.data() + std::size_t(y) * width * 4,
                    std::size_t(width) * 4);
}

// The reverse copy, dropping the padding. packed must already have its full size, as it is not
// resized here.
void copyRowsToPacked(const std::uint8_t* buffer, std::vector<std::uint8_t>& packed, int width, int height,
                      int bytesPerRow) {
    for (int y = 0; y < height; ++y)
        std::memcpy(packed.data() + std::size_t(y) * width * 4, buffer + std::size_t(y) * bytesPerRow,
                    std::size_t(width) * 4);
}

// Limits the four numbers one by one: in a 640 by 480 image {-5, 500, 700, 20} becomes {0, 480,
// 640, 20}.
_tagCOEFFECTRect clampedToImage(const _tagCOEFFECTRect& r, int width, int height) {
    auto cx = [&](int v) { return std::clamp(v, 0, width); };
    auto cy = [&](int v) { return std::clamp(v, 0, height); };
    return {cx(r.x), cy(r.y), cx(r.width), cy(r.height)};
}

// Starts from a fresh geometry block, so slots not written here are zero and nothing of an earlier
// face remains.
void storeFace(const _tagCOEFFECTRect& face, const _tagCOEFFECTRect& rightEye, const _tagCOEFFECTRect& leftEye,
               const _tagCOEFFECTRect& chin, const _tagCOEFFECTRect& mouth) {
    BeautyEngineState& s = BeautyEngineGlobalState();
    BeautyEngineMakeGeometry();
    _tagCOEFFECTRect* g = s.geometry.rects;
    g[BeautyEngineSlotFace] = face;
    g[BeautyEngineSlotRightEye] = rightEye;
    g[BeautyEngineSlotLeftEye] = leftEye;
    g[BeautyEngineSlotChin] = chin;
    g[BeautyEngineSlotMouth] = mouth;
    // A width of 0 means that no face rectangle was given. With one, its height is held between 0
    // and the image height and the other three values stay as passed.
    if (face.width != 0) {
        g[0].height = std::clamp(g[0].height, 0, s.height);
        return;
    }
    // No face rectangle: derive it from the eyes and the mouth.
    const _tagCOEFFECTRect l = clampedToImage(leftEye, s.width, s.height);
    const _tagCOEFFECTRect r = clampedToImage(rightEye, s.width, s.height);
    const _tagCOEFFECTRect m = clampedToImage(mouth, s.width, s.height);
    // The face spans one eye width beyond the eyes on each side, three eye heights above and one
    // below the mouth. In a 1000 by 1000 image, a left eye {300, 400, 100, 50}, right eye {600,
    // 400, 100, 50} and mouth {400, 700, 200, 80} give x 200, right 800 and y 250, so the face is
    // {200, 250, 602, 580}. The left eye is taken to be the one with the smaller x.
    const int x = l.x - l.width;
    const int right = r.x + 2 * r.width;
    const int y = l.y - 3 * l.height;
    g[0] = {x, y, right - x + 2, m.y + m.height + l.height - y};
}

}  // namespace

// One state for the whole process, created on first use. This function takes no lock itself, so
// the entry points take the engine lock before they use it.
BeautyEngineState& BeautyEngineGlobalState() {
    static BeautyEngineState state;
    return state;
}

// Also serves as a reset: existing rectangles are set back to zero. The effects receive the
// address of capacity together with the rectangles.
void BeautyEngineMakeGeometry() {
    BeautyEngineState& s = BeautyEngineGlobalState();
    s.hasGeometry = true;
    s.capacity = 320;
    s.geometry = {};
}

// Leaves faceFound alone; BeautyEngineFacePosition tests both flags and answers 12 once the block
// is gone.
void BeautyEngineDropGeometry() {
    BeautyEngineState& s = BeautyEngineGlobalState();
    s.hasGeometry = false;
    s.geometry = {};
}

int BeautyEngineSetImage(const std::uint8_t* pixels, int width, int height, int bytesPerRow, int reserved1,
                         int reserved2) {
    std::lock_guard<std::recursive_mutex> guard(engineLock());
    BeautyEngineState& s = BeautyEngineGlobalState();
    s.faceFound = s.hasImage;
    // The old image, the smoothing cache and the warp data go before the arguments are checked,
    // since they belong to the previous picture. Passing null or an empty size is thus a way to
    // empty the engine, and it also returns 0.
    s.image = {};
    s.hasImage = false;
    s.smoothingCache = {};
    BeautyEngineWarpRelease();
    if (!pixels || width <= 0 || height <= 0) return 0;
    s.smoothingLevel = 0;
    s.width = width;
    s.height = height;
    s.bytesPerRow = bytesPerRow;
    s.reserved1 = reserved1;
    s.reserved2 = reserved2;
    // Takes a copy, so the caller may release its pixels afterwards. The source must be width *
    // height * 4 bytes in one run; bytesPerRow is stored but plays no part in this copy.
    s.image.assign(pixels, pixels + std::size_t(width) * height * 4);
    s.hasImage = true;
    return 0;
}

void BeautyEngineSetUndoLimit(int entries) {
    std::lock_guard<std::recursive_mutex> guard(engineLock());
    BeautyEngineResizeUndoRing(entries);
}

// The ready flag is set only when loading returns 0. Another code goes back to the caller and
// leaves the flag as it was.
int BeautyEngineInitFaceDetect(const char* directory) {
    std::lock_guard<std::recursive_mutex> guard(engineLock());
    const int code = BeautyEngineLoadDetector(directory);
    if (code == 0) BeautyEngineGlobalState().detectorReady = true;
    return code;
}

// From here on BeautyEngineRecognizeFace answers 2 until a detector is loaded again.
int BeautyEngineReleaseFaceDetect() {
    std::lock_guard<std::recursive_mutex> guard(engineLock());
    BeautyEngineReleaseDetector();
    BeautyEngineGlobalState().detectorReady = false;
    return 0;
}

// Returns 1 without an image, 2 without a detector, and otherwise the detector's own code, where 0
// means a face was found.
int BeautyEngineRecognizeFace() {
    std::lock_guard<std::recursive_mutex> guard(engineLock());
    BeautyEngineState& s = BeautyEngineGlobalState();
    if (!s.hasImage) return 1;
    if (!s.detectorReady) return 2;
    // The stored copy is packed, so the row length is width * 4 and not the bytesPerRow the caller
    // once gave.
    const int code = BeautyEngineDetect(s.image.data(), s.width, s.height, s.width * 4, 3);
    if (code == 0) s.faceFound = true;
    // Runs after success and failure alike, so the detector's working memory does not outlive the
    // call.
    BeautyEngineReleaseDetectorWork();
    return code;
}

// Copies the rectangles out under the lock. A null pointer skips that part, so a caller can ask
// for the eyes alone.
int BeautyEngineFacePosition(_tagCOEFFECTRect* face, _tagCOEFFECTRect* rightEye, _tagCOEFFECTRect* leftEye,
                             _tagCOEFFECTRect* chin, _tagCOEFFECTRect* mouth) {
    std::lock_guard<std::recursive_mutex> guard(engineLock());
    const BeautyEngineState& s = BeautyEngineGlobalState();
    if (!s.hasImage) return 1;
    // A face flag without a geometry block has nothing to copy.
    if (!s.faceFound || !s.hasGeometry) return 12;
    const _tagCOEFFECTRect* g = s.geometry.rects;
    if (face) *face = g[BeautyEngineSlotFace];
    if (rightEye) *rightEye = g[BeautyEngineSlotRightEye];
    if (leftEye) *leftEye = g[BeautyEngineSlotLeftEye];
    if (chin) *chin = g[BeautyEngineSlotChin];
    if (mouth) *mouth = g[BeautyEngineSlotMouth];
    return 0;
}

// Places a face by hand instead of detecting it. A null part is stored as a zero rectangle, and a
// null face thus makes storeFace derive one from the eyes and mouth. An image is needed first
// because that step clamps to its size.
int BeautyEngineSetFace(const _tagCOEFFECTRect* face, const _tagCOEFFECTRect* rightEye,
                        const _tagCOEFFECTRect* leftEye, const _tagCOEFFECTRect* chin, const _tagCOEFFECTRect* mouth) {
    std::lock_guard<std::recursive_mutex> guard(engineLock());
    BeautyEngineState& s = BeautyEngineGlobalState();
    if (!s.hasImage) return 1;
    const _tagCOEFFECTRect zero{};
    storeFace(face ? *face : zero, rightEye ? *rightEye : zero, leftEye ? *leftEye : zero, chin ? *chin : zero,
              mouth ? *mouth : zero);
    s.faceFound = true;
    return 0;
}

// Renders the stored image with the operation's levels and writes the result to buffer. The order
// is smoothing, whitening, the shape steps and then touches, with each step working on the output
// of the one before. Returns 1, with buffer untouched, when there is no image, operation or buffer
// or when the sizes do not match.
int BeautyEngineApplyOperations(_Operation* operation, std::uint8_t* buffer, int touchCached, int width, int height,
                                int bytesPerRow) {
    std::lock_guard<std::recursive_mutex> guard(engineLock());
    BeautyEngineState& s = BeautyEngineGlobalState();
    // The touch array is the engine's from here, whatever happens below.
    _Touch* touches = nullptr;
    int touchCount = 0;
    int touchType = 0;
    if (operation) {
        touches = operation->touches;
        touchCount = operation->touchCount;
        touchType = operation->touchParamsType;
        // Clearing the caller's pointer keeps the array from being freed twice. With a count below
        // 1 nothing is taken over and the pointer stays as it was.
        if (operation->touchCount >= 1) operation->touches = nullptr;
    }
    // Frees the array on every way out, including the early returns below, which is why it is set
    // up before the checks. The array must come from malloc or a related call, since std::free
    // releases it.
    struct FreeTouches {
        _Touch* touches;
        bool owned;
        ~FreeTouches() {
            if (owned) std::free(touches);
        }
    } freeTouches{touches, touchCount >= 1};

    if (!s.hasImage || !operation || !buffer) return 1;
    if (width != s.width || height != s.height || bytesPerRow < width * 4) return 1;

    // Levels: whitening and smoothing 0..100, the shape operations 0..200.
    int left[8], right[8];
    // A level of 150 becomes 100 at index 1 but stays 150 at index 3.
    for (int i = 0; i < 8; ++i) {
        const int high = i < 2 ? 100 : 200;
        left[i] = clampLevel(operation->leftLevels[i], high);
        right[i] = clampLevel(operation->rightLevels[i], high);
    }

    // Starts from the stored original and not from buffer, so levels do not add up from one call
    // to the next.
    WorkBuffers work{s.image, s.image};
    // Smoothing, cached by level.
    const int smoothing = left[1] != 0 ? left[1] : right[1];
    // The size check turns down the empty cache left by BeautyEngineSetImage. Level 0 enters
    // neither branch and keeps the cache, so going from 40 to 0 and back to 40 does not smooth
    // again.
    if (smoothing != 0 && smoothing == s.smoothingLevel && s.smoothingCache.size() == s.image.size()) {
        work.a = s.smoothingCache;
        work.b = s.smoothingCache;
    } else if (smoothing >= 1) {
        s.smoothingLevel = smoothing;
        s.smoothingRuns += 1;
        runLevelStep(BeautyEngineOpSmoothSkin, work, width, height, smoothing, 1);
        // Saved before whitening and the shape steps, so changing those levels reuses the smoothed
        // picture.
        s.smoothingCache = work.a;
    }
    const int whitening = left[0] != 0 ? left[0] : right[0];
    if (whitening != 0) runLevelStep(BeautyEngineOpWhitenSkin, work, width, height, whitening, 2);
    struct ShapeStep {
        int op;
        int type;
    };
    // The order of the entries is the order of the steps, and moving one changes the picture
    // because each step reads the previous result. type is the index into the level arrays.
    static constexpr ShapeStep kShapeSteps[] = {
        {BeautyEngineOpEnlargeEyes, 2},    {BeautyEngineOpSlimFace, 3}, {BeautyEngineOpSlimCheekbones, 6},
        {BeautyEngineOpSlimChin, 7},       {BeautyEngineOpSlimHead, 5}, {BeautyEngineOpLiftMouthCorners, 4},
    };
    // Here both sides go to the effect, so left and right may differ; a step is skipped only when
    // both are 0.
    for (const ShapeStep& step : kShapeSteps)
        if (left[step.type] != 0 || right[step.type] != 0)
            runLevelStep(step.op, work, width, height, left[step.type], right[step.type]);

    // The touch step.
    const int touchOp = touchOpForType(touchType);
    const std::vector<std::uint8_t>* output = &work.a;
    // B is loaded with what buffer holds now, while A holds the freshly rendered levels, so the
    // touch effect sees both pictures. This must happen before the final copy overwrites buffer.
    // The result is taken from B.
    if (touchCount != 0 && touchOp >= 0) {
        copyRowsToPacked(buffer, work.b, width, height, bytesPerRow);
        // A negative count still runs the effect, but with 0 touches and a null array.
        const int count = touchCount >= 1 ? touchCount : 0;
        runEffect(touchOp, work, width, height, touchCached ? 1 : 0, 0, count, count ? touches : nullptr);
        output = &work.b;
    } else if (touchCount == 0 && !touchCached && touchOp >= 0) {
        // No touches and nothing cached: the effect runs once with a count of 0, the warp data is
        // cleared, and the output remains A, the picture with the levels alone.
        copyRowsToPacked(buffer, work.b, width, height, bytesPerRow);
        runEffect(touchOp, work, width, height, 0, 0, 0, nullptr);
        BeautyEngineWarpClear();
    } else if (touchCount == 0) {
        BeautyEngineWarpClear();
    }
    copyPackedToRows(*output, buffer, width, height, bytesPerRow);
    return 0;
}

// Finds the effect by op and calls it in one of two ways: direct mode works through the engine's
// state, while in-place and copy modes use the caller's parameters alone. A null pointer or an op
// outside the table gives 1.
int BeautyEngineDispatchOp(BeautyEngineOpParams* p) {
    std::lock_guard<std::recursive_mutex> guard(engineLock());
    if (!p || p->op < 0 || p->op >= BeautyEngineOpCount) return 1;
    BeautyEngineState& s = BeautyEngineGlobalState();
    const BeautyEngineEffect effect = BeautyEngineEffectTable[p->op];
    switch (p->mode) {
        case BeautyEngineDispatchDirect: {
            // The parameters are stored before the checks below, so they stay in the state even
            // when the call then returns 1.
            s.level1 = p->level1;
            s.level2 = p->level2;
            s.param3 = p->param3;
            s.param4 = p->param4;
            s.touchCount = p->touchCount;
            if (p->touchCount && *p->touchCount >= 1) s.touches = p->touches;
            // The effects are handed the rectangles, so a zeroed block is made when no face has
            // been set.
            if (!s.hasGeometry) BeautyEngineMakeGeometry();
            if (p->sourceBytesPerRow < p->width * 4 || p->destinationBytesPerRow < p->width * 4 || !p->destination ||
                p->format == 0)
                return 1;
            if (!effect) return 1;
            // param5 and param6 come from the state and not from p. The touches go along only when
            // the count is at least 1, so an array kept from an earlier call is not passed on.
            return effect(p->destination, p->source, p->width, p->height, p->width * 4, p->width * 4, s.level1,
                          s.level2, s.param3, s.param4, s.param5, s.param6, &s.capacity, s.geometry.rects,
                          s.touchCount, (s.touchCount && *s.touchCount >= 1) ? s.touches : nullptr);
        }
        case BeautyEngineDispatchInPlace:
        case BeautyEngineDispatchCopy: {
            if (!effect || !p->source || p->width <= 0 || p->height <= 0) return 1;
            // Format 0 means the pixels need no conversion, and the effect works directly on the
            // caller's buffers and row lengths.
            if (p->format == 0) {
                const int result = effect(p->destination, p->source, p->width, p->height, p->destinationBytesPerRow,
                                          p->sourceBytesPerRow, p->level1, p->level2, p->param3, p->param4, p->param5,
                                          p->param6, p->capacity, p->geometry, p->touchCount, p->touches);
                // In-place mode writes through the const source pointer, so the source must be
                // writable. The destination serves as working space and must hold height *
                // sourceBytesPerRow bytes.
                if (p->mode == BeautyEngineDispatchInPlace && p->destination)
                    std::memmove(const_cast<std::uint8_t*>(p->source), p->destination,
                                 std::size_t(p->height) * p->sourceBytesPerRow);
                return result;
            }
            // Other formats go through tight rows of three bytes per pixel: 300 bytes for 100
            // pixels.
            const int packedRow = p->width * 3;
            std::vector<std::uint8_t> in(std::size_t(packedRow) * p->height), out(in.size());
            BeautyEnginePackPixels(in.data(), p->source, p->width, p->height, packedRow, p->sourceBytesPerRow,
                                   p->format);
            // The output starts as a copy of the source, so pixels the effect does not write come
            // back unchanged.
            BeautyEnginePackPixels(out.data(), p->source, p->width, p->height, packedRow, p->sourceBytesPerRow,
                                   p->format);
            effect(out.data(), in.data(), p->width, p->height, packedRow, packedRow, p->level1, p->level2, p->param3,
                   p->param4, p->param5, p->param6, p->capacity, p->geometry, p->touchCount, p->touches);
            if (p->mode == BeautyEngineDispatchInPlace) {
                BeautyEngineUnpackPixels(const_cast<std::uint8_t*>(p->source), out.data(), p->width, p->height,
                                         p->sourceBytesPerRow, packedRow, p->format);
                return 1;
            }
            if (!p->destination) return 1;
            BeautyEngineUnpackPixels(p->destination, out.data(), p->width, p->height, p->destinationBytesPerRow,
                                     packedRow, p->format);
            return 0;
        }
        default: return 0;
    }
}

namespace {

// Gives the place within a 4-byte pixel of each of the three packed bytes. The place left out is
// the byte that packing drops.
void formatBytes(int format, int out[3]) {
    switch (format) {
        case 1: out[0] = 1, out[1] = 2, out[2] = 3; break;
        case 2: out[0] = 3, out[1] = 2, out[2] = 1; break;
        case 4: out[0] = 2, out[1] = 1, out[2] = 0; break;
        default: out[0] = 0, out[1] = 1, out[2] = 2; break;
    }
}

}  // namespace

// With format 4 a pixel {10, 20, 30, 255} becomes {30, 20, 10}. A negative height flips the
// picture: at -3, source row 0 lands in row 2.
void BeautyEnginePackPixels(std::uint8_t* destination, const std::uint8_t* source, int width, int height,
                            int destinationBytesPerRow, int sourceBytesPerRow, int format) {
    int bytes[3];
    formatBytes(format, bytes);
    const bool upward = height < 0;
    const int rows = std::abs(height);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = source + std::size_t(y) * sourceBytesPerRow;
        std::uint8_t* out = destination + std::size_t(upward ? rows - 1 - y : y) * destinationBytesPerRow;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) out[x * 3 + c] = in[x * 4 + bytes[c]];
    }
}

// Undoes BeautyEnginePackPixels when given the same format and height; the flip is applied to the
// source rows, so two flips cancel out. The fourth byte of each destination pixel is not written
// and keeps its value.
void BeautyEngineUnpackPixels(std::uint8_t* destination, const std::uint8_t* source, int width, int height,
                              int destinationBytesPerRow, int sourceBytesPerRow, int format) {
    int bytes[3];
    formatBytes(format, bytes);
    const bool upward = height < 0;
    const int rows = std::abs(height);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = source + std::size_t(upward ? rows - 1 - y : y) * sourceBytesPerRow;
        std::uint8_t* out = destination + std::size_t(y) * destinationBytesPerRow;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) out[x * 4 + bytes[c]] = in[x * 3 + c];
    }
}

// The count grows when the smoothing step really runs and not when the cache is used, so a test
// can tell the two apart.
int BeautyEngineSmoothingRunsForTesting() {
    std::lock_guard<std::recursive_mutex> guard(engineLock());
    return BeautyEngineGlobalState().smoothingRuns;
}

// Indexed by op, so the order must match the op constants. The two null entries have no effect
// behind them, and the dispatcher returns 1 for them in its three modes.
const BeautyEngineEffect BeautyEngineEffectTable[BeautyEngineOpCount] = {
    BeautyEngineCheckDetector,   BeautyEngineFindFace,        BeautyEngineFindEyes,         BeautyEngineFindMouth,
    BeautyEngineEnlargeEyes,     BeautyEngineTouchSlim,       BeautyEngineSlimFace,         BeautyEngineTouchBlemish,
    BeautyEngineTouchDarkCircle, BeautyEngineWhitenSkin,      BeautyEngineSmoothSkin,       BeautyEngineLiftMouthCorners,
    nullptr,                     nullptr,                     BeautyEngineTouchEnlarge,     BeautyEngineTouchNose,
    BeautyEngineSlimCheekbones,  BeautyEngineSlimHead,        BeautyEngineSlimChin,
};
