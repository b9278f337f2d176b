// The warp engine: displacement field, dabs, push strokes and the touch undo ring.
#include "beauty/engine/BeautyEngineWarp.h"

#include "beauty/engine/BeautyEnginePixels.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The falloff of the profile kind, from the dab's rim (0) to its centre.
constexpr float kWarpProfile[16] = {0,         0.0494118f, 0.0988235f, 0.1466667f, 0.1942484f, 0.2692811f,
                                    0.3552941f, 0.4622222f, 0.5848366f, 0.6996078f, 0.8039216f, 0.8925490f,
                                    0.9419608f, 0.9853595f, 0.9926797f, 0.9926797f};
constexpr double kPi = 3.141592653589793;

struct Cell {
    std::int16_t x;
    std::int16_t y;
};
// The field is handed out as plain int16 pairs and its bytes are compressed directly, so a cell
// must be two tightly packed int16 values.
static_assert(sizeof(Cell) == 4);

// The field's cells come from calloc: the system hands out zeroed pages as they are first
// touched, so making a field for a large image costs only the pages a dab reaches.
struct FreeCells {
    // Memory from calloc has to go back through free; the default deleter's delete[] would not
    // match it.
    void operator()(Cell* cells) const { std::free(cells); }
};
using FieldCells = std::unique_ptr<Cell[], FreeCells>;

// One ring slot: where a dab landed, the radius and power it used, and the cells it was about to
// change.
struct UndoEntry {
    int x = 0;
    int y = 0;
    int radius = 0;
    float power = 0;
    bool raw = false;  // deflate failed: the old cells are kept as they are
    // Cells of the full (2 * radius + 1)^2 square, deflated or raw, plus one trailing zero byte.
    // Empty means there is nothing to restore.
    std::vector<std::uint8_t> data;
};

struct WarpState {
    // Settings, kept across releases.
    int ringSize = 50;
    int radius = 20;
    float power = 0.3f;
    int mode = BeautyEngineWarpModePush;
    bool sampling = true;
    bool undoRecording = false;
    // Live state.
    bool live = false;
    // Number of falloff entries a dab may index, and also the upper limit for the radius in force.
    int tableLength = 0;
    int width = 0;
    int height = 0;
    const std::uint8_t* source = nullptr;
    std::uint8_t* destination = nullptr;
    int sourceBytesPerRow = 0;
    int destinationBytesPerRow = 0;
    int bytesPerPixel = 4;
    FieldCells field;
    std::size_t fieldCells = 0;
    // Indexed by squared distance from the centre, so entry 0 is the centre. A profile table can
    // hold more than tableLength entries.
    std::vector<float> falloff;
    std::vector<float> scaled;
    float lastPower = 0;
    // Scratch square for one dab, sized for the largest radius but addressed with the row length
    // of the current one.
    std::vector<Cell> patch;
    // The ring.
    std::vector<UndoEntry> ring;
    // Number of the newest record not yet undone. Records count from 1, and record n lives in slot
    // n % ringSize.
    int counter = 0;
    // Number of the last record written; undo lowers counter but leaves this alone.
    int highWater = 0;
    // The lowest counter whose slot no later record has overwritten.
    int lowWater = 0;
    int lastX = 0;
    int lastY = 0;
};

WarpState& warp() {
    static WarpState state;
    return state;
}

// Converting an out-of-range float to int16 is undefined in C++, so the limits are tested first,
// and NaN, which is unequal to itself, becomes 0. The cast drops the fraction: 123.9 gives 123 and
// -123.9 gives -123.
std::int16_t saturate16(float hundredths) {
    if (!(hundredths == hundredths)) return 0;
    if (hundredths >= 32767.0f) return 32767;
    if (hundredths <= -32768.0f) return -32768;
    return static_cast<std::int16_t>(hundredths);
}

// Entry i belongs to the squared relative distance q = i / r, hence the square root before the
// cosine. With x = 0.5 the centre is ((1 + 1) * 0.5)^1.7 = 1, and halfway to the rim, at q = 0.25,
// the cosine is 0 and the entry about 0.31.
void buildCosineTable(std::vector<float>& table, int r, float x) {
    table.assign(std::max(r, 1), 0.0f);
    for (int i = 0; i < r; ++i) {
        const float q = static_cast<float>(i) / static_cast<float>(r);
        table[i] = static_cast<float>(std::pow((std::cos(kPi * std::sqrt(static_cast<double>(q))) + 1.0) * x,
                                               1.7000000000000002));
    }
}

// Stretches the 16 samples to 16 * e entries, with e chosen so that this is at least r: r = 20
// gives e = 2 and 32 entries.
void buildProfileTable(std::vector<float>& table, int r) {
    const int e = std::max(1, static_cast<int>(std::ceil(r * 0.0625)));
    table.clear();
    table.reserve(16 * e);
    float sum = 0, previous = 0;
    for (float q : kWarpProfile) {
        // Adding q - previous e times moves sum from e * previous to e * q, so dividing by e ramps
        // linearly between samples. With e = 2 the step from 0 to 0.0494 yields 0.0247, then
        // 0.0494.
        for (int k = 0; k < e; ++k) {
            sum = sum + q - previous;
            table.push_back((1.0f / static_cast<float>(e)) * sum);
        }
        previous = q;
    }
    // The samples run from rim to centre, while a dab looks up the centre at index 0.
    std::reverse(table.begin(), table.end());
    // The dab reads up to r entries.
    if (static_cast<int>(table.size()) < r) table.resize(r, 0.0f);
}

// The square of a dab of radius R at (x, y), clipped to the image.
struct Square {
    int dx0, dx1, dy0, dy1;
};

// Returns inclusive offsets from the centre, which must itself lie inside the image. For width
// 100, x = 95 and R = 10 the columns run from -10 to 4; for x = 3 they start at -3.
Square squareAt(const WarpState& s, int x, int y, int R) {
    return {-std::min(x, R), x + R < s.width ? R : s.width - x - 1, -std::min(y, R),
            y + R < s.height ? R : s.height - y - 1};
}

// Bilinear read of the source at a fractional position. It fills four bytes whatever the pixel
// size; channels the image lacks come out as 0.
void sampleImage(const WarpState& s, float fx, float fy, std::uint8_t out[4]) {
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float u = fx - ix, w = fy - iy;
    const int bpp = s.bytesPerPixel;
    // Positions on the last row or column, or with a zero fraction, fall through to the checked
    // path, because the right or lower neighbour may not exist there.
    if (bpp == 4 && ix >= 0 && iy >= 0 && ix + 1 < s.width && iy + 1 < s.height && u >= 2.7755575615628914e-17f &&
        w >= 2.7755575615628914e-17f) {
        // All four neighbours inside: the same interpolation without the per-read checks.
        const std::uint8_t* p00 = s.source + std::size_t(iy) * s.sourceBytesPerRow + std::size_t(ix) * 4;
        const std::uint8_t* p01 = p00 + 4;
        const std::uint8_t* p10 = p00 + s.sourceBytesPerRow;
        const std::uint8_t* p11 = p10 + 4;
        for (int c = 0; c < 4; ++c) {
            const float v = (1 - u) * (1 - w) * p00[c] + u * (1 - w) * p01[c] + (1 - u) * w * p10[c] + u * w * p11[c];
            out[c] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
        }
        return;
    }
    // A neighbour outside the image counts as 0, so it needs no separate handling in the formulas
    // below.
    auto pixel = [&](int px, int py, int c) -> float {
        if (px < 0 || px >= s.width || py < 0 || py >= s.height || c >= bpp) return 0.0f;
        return s.source[std::size_t(py) * s.sourceBytesPerRow + std::size_t(px) * bpp + c];
    };
    for (int c = 0; c < 4; ++c) {
        float v;
        // With no horizontal fraction only column ix matters, so column ix + 1 is left out; the
        // next branch does the same for rows.
        if (u < 2.7755575615628914e-17f) v = (1 - w) * pixel(ix, iy, c) + w * pixel(ix, iy + 1, c);
        else if (w < 2.7755575615628914e-17f) v = (1 - u) * pixel(ix, iy, c) + u * pixel(ix + 1, iy, c);
        else
            v = (1 - u) * (1 - w) * pixel(ix, iy, c) + u * (1 - w) * pixel(ix + 1, iy, c) +
                (1 - u) * w * pixel(ix, iy + 1, c) + u * w * pixel(ix + 1, iy + 1, c);
        out[c] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
    }
}

// Two- and four-byte pixels get 255 in their last byte, whatever the source held there. Sizes
// other than 1 to 4 write nothing.
void writePixel(const WarpState& s, int px, int py, const std::uint8_t colour[4]) {
    std::uint8_t* d = s.destination + std::size_t(py) * s.destinationBytesPerRow + std::size_t(px) * s.bytesPerPixel;
    switch (s.bytesPerPixel) {
        case 1: d[0] = colour[0]; break;
        case 2: d[0] = colour[0]; d[1] = 255; break;
        case 3: std::memcpy(d, colour, 3); break;
        case 4: std::memcpy(d, colour, 3); d[3] = 255; break;
        default: break;
    }
}

// The cell says where in the source this pixel's colour comes from, not where the pixel goes. With
// separate buffers, repeated dabs therefore resample the untouched source and blur does not build
// up.
void redrawCell(const WarpState& s, int px, int py, Cell cell) {
    if (!s.sampling) return;
    std::uint8_t colour[4];
    sampleImage(s, px + 0.01f * cell.x, py + 0.01f * cell.y, colour);
    writePixel(s, px, py, colour);
}

// Keeps the slots but gives their memory back; clear alone would retain each buffer's capacity.
void freeRingData(WarpState& s) {
    for (auto& entry : s.ring) {
        entry.data.clear();
        entry.data.shrink_to_fit();
        entry.raw = false;
    }
}

// Stores a dab's old cells as the newest record. After an undo, the new record takes over the
// number, and so the slot, of the last one undone.
void recordOldCells(WarpState& s, int x, int y, const std::vector<Cell>& old) {
    const std::size_t rawSize = old.size() * sizeof(Cell);
    // compressBound is zlib's worst case for this input size, so the output buffer cannot be too
    // small.
    std::vector<std::uint8_t> compressed(compressBound(rawSize));
    std::size_t n = compressed.size();
    const bool ok = BeautyEngineCompress(reinterpret_cast<const std::uint8_t*>(old.data()), rawSize, compressed.data(), &n);
    s.counter += 1;
    s.highWater = s.counter;
    // The maximum matters after undos. With 50 slots and 60 records the lowest usable number is
    // 11; five undos and one new record bring counter to 56, and the formula alone would give 7,
    // whose slot now holds record 57.
    s.lowWater = std::max(s.lowWater, s.counter - s.ringSize + 1);
    UndoEntry& entry = s.ring[s.counter % s.ringSize];
    entry.x = x;
    entry.y = y;
    entry.radius = s.radius;
    entry.power = s.power;
    entry.raw = !ok;
    if (ok) {
        entry.data.assign(compressed.begin(), compressed.begin() + n);
    } else {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(old.data());
        entry.data.assign(bytes, bytes + rawSize);
    }
    // The stored form ends with one zero byte.
    entry.data.push_back(0);
}

}  // namespace

// Image buffers are borrowed, not copied, and must outlive their use here. Radius is reset to r
// and undo recording is switched off, so callers set those afterwards; mode, power and sampling
// carry over.
void BeautyEngineWarpInit(const std::uint8_t* source, std::uint8_t* destination, int width, int height,
                          int sourceBytesPerRow, int destinationBytesPerRow, int bytesPerPixel, int r, int kind) {
    WarpState& s = warp();
    // A ring sized earlier by BeautyEngineResizeUndoRing is kept.
    if (s.ring.empty()) s.ring.resize(std::max(1, s.ringSize));
    // Earlier entries are dropped, their data freed.
    freeRingData(s);
    s.counter = 0;
    s.highWater = 0;
    s.lowWater = 0;
    r = std::max(r, 1);
    s.tableLength = r;
    s.width = width;
    s.height = height;
    s.source = source;
    s.destination = destination;
    s.sourceBytesPerRow = sourceBytesPerRow;
    s.destinationBytesPerRow = destinationBytesPerRow;
    s.bytesPerPixel = bytesPerPixel;
    s.radius = r;
    s.fieldCells = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0);
    // At least one cell is requested because calloc may return null for zero bytes, which would
    // look like a failed allocation.
    s.field.reset(static_cast<Cell*>(std::calloc(std::max<std::size_t>(s.fieldCells, 1), sizeof(Cell))));
    if (!s.field) s.fieldCells = 0;
    if (kind == BeautyEngineWarpTableProfile) buildProfileTable(s.falloff, r);
    else buildCosineTable(s.falloff, r, 0.5f);
    s.scaled = s.falloff;
    s.lastPower = 0;
    s.patch.assign(static_cast<std::size_t>(2 * r + 1) * (2 * r + 1), Cell{0, 0});
    s.undoRecording = false;
    // If the field could not be allocated, the state stays not live, and dabs, undo and field
    // sampling turn into no-ops.
    s.live = s.field != nullptr;
}

// Drops the field and all undo records. The ring's length setting survives, and the next Init
// builds the ring from it.
void BeautyEngineWarpRelease() {
    WarpState& s = warp();
    s.live = false;
    s.field.reset();
    s.fieldCells = 0;
    s.falloff = {};
    s.scaled = {};
    s.patch = {};
    s.ring = {};
    s.counter = 0;
    s.highWater = 0;
    s.lowWater = 0;
    s.lastPower = 0;
    s.undoRecording = false;
    s.source = nullptr;
    s.destination = nullptr;
}

// Returns the field to no displacement without redrawing the destination. Ring slots keep their
// data, but with counter at 0 undo no longer reaches them.
void BeautyEngineWarpClear() {
    WarpState& s = warp();
    if (s.field) std::memset(s.field.get(), 0, s.fieldCells * sizeof(Cell));
    std::fill(s.patch.begin(), s.patch.end(), Cell{0, 0});
    s.lastPower = 0;
    s.counter = 0;
    s.highWater = 0;
    s.lowWater = 0;
}

// Sizes below 1 are ignored, since the size is used as a modulus. Changing it discards all
// records, because each record's slot depends on the old size.
void BeautyEngineResizeUndoRing(int entries) {
    if (entries < 1) return;
    WarpState& s = warp();
    if (!s.ring.empty()) {
        s.counter = 0;
        s.highWater = 0;
        s.lowWater = 0;
        s.ring = {};
    }
    s.ringSize = entries;
    s.ring.resize(entries);
}

// Row-major: pixel (x, y) has its pair at index 2 * (y * width + x). The pointer is borrowed and
// ends with the next Init or Release.
const std::int16_t* BeautyEngineWarpField() {
    const WarpState& s = warp();
    return s.live && s.field ? reinterpret_cast<const std::int16_t*>(s.field.get()) : nullptr;
}

// Size, strides and pixel format stay as given to Init, so the new buffers must share that layout.
// Nothing is redrawn here.
void BeautyEngineWarpSetImages(const std::uint8_t* source, std::uint8_t* destination) {
    warp().source = source;
    warp().destination = destination;
}

// When off, dabs and undo still update the field but leave the destination pixels alone.
void BeautyEngineWarpSetInterpolation(int flag) { warp().sampling = flag != 0; }
void BeautyEngineWarpSetMode(int mode) { warp().mode = mode; }
// Stored as given; the next dab clamps it to 1..tableLength and writes the clamped value back.
void BeautyEngineWarpSetRadius(int radius) { warp().radius = radius; }
void BeautyEngineWarpSetPower(float power) { warp().power = power; }
void BeautyEngineWarpSetUndoRecording(int flag) { warp().undoRecording = flag != 0; }

void BeautyEngineWarpSetFalloff(float x) {
    WarpState& s = warp();
    if (s.falloff.empty()) return;
    std::vector<float> table;
    buildCosineTable(table, s.tableLength, x);
    // Only the first tableLength entries are replaced, which are all that a dab reads; a longer
    // profile table keeps its tail.
    std::copy(table.begin(), table.begin() + std::min(table.size(), s.falloff.size()), s.falloff.begin());
}

void BeautyEngineWarpSampleField(float fx, float fy, float* outX, float* outY) {
    const WarpState& s = warp();
    *outX = 0;
    *outY = 0;
    // Interpolation needs cells ix + 1 and iy + 1, so the last row and column count as outside. At
    // width 100, fx = 98.9 blends columns 98 and 99, while fx = 99 gives (0, 0).
    if (!s.live || fx < 0 || fx >= s.width - 1 || fy < 0 || fy >= s.height - 1) return;
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float u = fx - ix, w = fy - iy;
    auto cell = [&](int px, int py) { return s.field[std::size_t(py) * s.width + px]; };
    const Cell a = cell(ix, iy), b = cell(ix + 1, iy), c = cell(ix, iy + 1), d = cell(ix + 1, iy + 1);
    if (u < 2.7755575615628914e-17f) {
        *outX = ((1 - w) * a.x + w * c.x) * 0.01f;
        *outY = ((1 - w) * a.y + w * c.y) * 0.01f;
    } else if (w < 2.7755575615628914e-17f) {
        *outX = ((1 - u) * a.x + u * b.x) * 0.01f;
        *outY = ((1 - u) * a.y + u * b.y) * 0.01f;
    } else {
        *outX = ((1 - u) * (1 - w) * a.x + u * (1 - w) * b.x + (1 - u) * w * c.x + u * w * d.x) * 0.01f;
        *outY = ((1 - u) * (1 - w) * a.y + u * (1 - w) * b.y + (1 - u) * w * c.y + u * w * d.y) * 0.01f;
    }
}

// Computes each pixel's own offset, adds the old field sampled at the offset position, and so
// chains the new warp onto the earlier ones. Results wait in the patch until every pixel is done,
// because neighbouring pixels still read the old field.
void BeautyEngineWarpDab(int x, int y, float pushX, float pushY, int shape) {
    WarpState& s = warp();
    if (!s.live || s.width <= 0 || s.height <= 0) return;
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return;  // a dab outside the image does nothing
    // The patch holds (2r + 1)^2 cells: the radius never exceeds the table length.
    const int R = std::clamp(s.radius, 1, s.tableLength);
    s.radius = R;
    const int r = s.tableLength;
    const Square sq = squareAt(s, x, y, R);
    if (s.power != s.lastPower) {
        for (int i = 0; i < r; ++i) s.scaled[i] = s.power * s.falloff[i];
        s.lastPower = s.power;
    }
    const float R2 = static_cast<float>(R) * static_cast<float>(R);
    const float b = 0.2f * R;
    const int side = 2 * R + 1;
    // Marks the cells computed by this dab; others in the patch may be left from an earlier one
    // and must not be committed. One byte per cell lets parallel rows write without sharing an
    // element, which vector<bool> would not allow.
    std::vector<std::uint8_t> passed(static_cast<std::size_t>(side) * side, 0);
    // Cells are independent (the field is only read until the commit below): rows in parallel.
    const long cells = long(sq.dy1 - sq.dy0 + 1) * (sq.dx1 - sq.dx0 + 1);
    BeautyEngineParallelRows(sq.dy0, sq.dy1 + 1, cells, [&](int rowA, int rowB) {
    for (int dy = rowA; dy < rowB; ++dy) {
        for (int dx = sq.dx0; dx <= sq.dx1; ++dx) {
            // The factor 4 on dy halves the height of the ellipse: with R = 10, dy = 5 already
            // gives q = 1, the rim.
            const float q = shape == BeautyEngineWarpShapeFlatEllipse
                                ? float(dx * dx) / R2 + 4.0f * float(dy * dy) / R2
                                : float(dx * dx + dy * dy) / R2;
            // The table is indexed by squared distance, which saves a square root per pixel. With
            // r = 20, R = 10 and an offset of (5, 0), q = 0.25 and i = 5.
            const int i = static_cast<int>(static_cast<float>(r) * q);
            if (i >= r) continue;
            passed[std::size_t(dy + R) * side + (dx + R)] = 1;
            float ox = 0, oy = 0;
            switch (s.mode) {
                case BeautyEngineWarpModeExpand:
                case BeautyEngineWarpModePinch: {
                    // Expand uses a negative factor so that pixels fetch colour from nearer the
                    // centre, which enlarges the content. With falloff 1, power 0.3 and dx = 10, f
                    // = -0.03 and the source point moves 0.3 pixels inward.
                    const float f = static_cast<float>(double(s.falloff[i]) * (s.mode == BeautyEngineWarpModeExpand ? -0.1 : 0.1) *
                                                       double(s.power));
                    ox = dx * f;
                    oy = dy * f;
                    break;
                }
                case BeautyEngineWarpModePush:
                    ox = pushX * s.scaled[i];
                    oy = pushY * s.scaled[i];
                    break;
                case BeautyEngineWarpModeTwirl:
                case BeautyEngineWarpModeTwirlBack: {
                    const float f = 0.5f * s.falloff[i] * s.power;
                    const float sign = s.mode == BeautyEngineWarpModeTwirl ? 1.0f : -1.0f;
                    // (-dy, dx) is at right angles to the offset from the centre, so the source
                    // point moves along a circle around it; the sign picks the direction.
                    ox = -dy * f * sign;
                    oy = dx * f * sign;
                    break;
                }
                default: break;
            }
            const int px = x + dx, py = y + dy;
            // Fades the offset to 0 at the image border over a margin of b pixels. With R = 20, b
            // is 4: a pixel in column 0 does not move, one in column 1 gets at most a quarter, and
            // one at least 4 from every edge gets it all.
            const float damping = std::min({1.0f, px / b, py / b, (s.width - 1 - px) / b, (s.height - 1 - py) / b});
            ox *= damping;
            oy *= damping;
            float fx, fy;
            BeautyEngineWarpSampleField(px + ox, py + oy, &fx, &fy);
            float tx = ox + fx, ty = oy + fy;
            // Keeps the source point inside the image: at px = 3, a displacement of -5 becomes -3.
            if (px + tx < 0) tx = static_cast<float>(-px);
            else if (px + tx > s.width - 1) tx = static_cast<float>(s.width - 1 - px);
            if (py + ty < 0) ty = static_cast<float>(-py);
            else if (py + ty > s.height - 1) ty = static_cast<float>(s.height - 1 - py);
            // Hundredths of a pixel in int16 limit a displacement to about 327 pixels either way.
            const Cell cell{saturate16(tx * 100), saturate16(ty * 100)};
            s.patch[std::size_t(dy + R) * side + (dx + R)] = cell;
            redrawCell(s, px, py, cell);
        }
    }
    });
    // Commit the patch, keeping the old cells when touch dabs are recorded.
    // The old cells of the dab's own square (its (2R + 1)^2 cells, all an undo reads back).
    std::vector<Cell> old;
    // The full square is stored even when the image clips it, so undo can use the same index
    // formula; cells outside the image stay zero.
    if (s.undoRecording) old.assign(static_cast<std::size_t>(side) * side, Cell{0, 0});
    for (int dy = sq.dy0; dy <= sq.dy1; ++dy)
        for (int dx = sq.dx0; dx <= sq.dx1; ++dx) {
            Cell& fieldCell = s.field[std::size_t(y + dy) * s.width + (x + dx)];
            const std::size_t index = std::size_t(dy + R) * side + (dx + R);
            // Saved for cells the dab skipped too, since undo writes back the whole clipped
            // square.
            if (s.undoRecording) old[index] = fieldCell;
            if (passed[index]) fieldCell = s.patch[index];
        }
    if (s.undoRecording) {
        std::fill(s.patch.begin(), s.patch.end(), Cell{0, 0});
        if (s.ring.empty()) s.ring.resize(std::max(1, s.ringSize));
        recordOldCells(s, x, y, old);
    }
}

// With apply at 0 only the starting point is set, so a push stroke begins with such a call. Modes
// other than push place a single dab at the point and leave the starting point as it was.
void BeautyEngineWarpStroke(int apply, int x, int y, int shape) {
    WarpState& s = warp();
    if (!apply) {
        s.lastX = x;
        s.lastY = y;
        return;
    }
    if (s.mode != BeautyEngineWarpModePush) {
        BeautyEngineWarpDab(x, y, 0, 0, shape);
        return;
    }
    const int R = std::max(1, std::min(s.radius, std::max(s.tableLength, 1)));
    const float vx = static_cast<float>(x - s.lastX), vy = static_cast<float>(y - s.lastY);
    // Splits the path into n + 1 steps, each shorter than half the radius, so that the dabs
    // overlap. A 30-pixel move with R = 20 gives n = 3 and four steps of 7.5. Without movement
    // there is one dab with zero push.
    const int n = static_cast<int>(2.0f * std::sqrt(vx * vx + vy * vy) / static_cast<float>(R));
    const float sx = vx / (n + 1), sy = vy / (n + 1);
    float px = static_cast<float>(s.lastX), py = static_cast<float>(s.lastY);
    for (int k = 1; k <= n + 1; ++k) {
        px += sx;
        py += sy;
        // The push is negated because a displacement points to where colour is fetched: looking
        // back along the stroke makes the image follow it.
        BeautyEngineWarpDab(static_cast<int>(px), static_cast<int>(py), -sx, -sy, shape);
    }
    s.lastX = x;
    s.lastY = y;
}

// Takes back the newest recorded dab by writing its old cells into the field and redrawing that
// square. Radius and power also return to the values the dab used.
void BeautyEngineWarpUndo() {
    WarpState& s = warp();
    if (!s.live || s.ring.empty()) return;
    // Stops at the start of the history and at records whose slot has been reused. With 50 slots
    // and 60 records, number 11 can still be undone but number 10 cannot.
    if (s.counter < std::max(1, s.lowWater) || s.counter <= s.highWater - s.ringSize) return;
    UndoEntry& entry = s.ring[s.counter % s.ringSize];
    // Counted down before the entry is checked, so an unusable record is passed over and the next
    // undo moves on to the one before it.
    s.counter -= 1;
    if (entry.data.empty()) return;
    const int r = s.tableLength;
    const int R = std::clamp(entry.radius, 1, r);
    s.radius = R;
    s.power = entry.power;
    s.patch.assign(static_cast<std::size_t>(2 * r + 1) * (2 * r + 1), Cell{0, 0});
    const std::size_t capacity = s.patch.size() * sizeof(Cell);
    // Leaves out the trailing zero byte added when the record was stored.
    const std::size_t stored = entry.data.size() - 1;
    const std::size_t squareBytes = std::size_t(2 * R + 1) * (2 * R + 1) * sizeof(Cell);
    if (entry.raw) {
        if (stored != squareBytes) return;
        std::memcpy(s.patch.data(), entry.data.data(), squareBytes);
    } else {
        std::size_t n = capacity;
        // An entry that will not inflate is skipped rather than restoring garbage.
        if (!BeautyEngineUncompress(entry.data.data(), stored, reinterpret_cast<std::uint8_t*>(s.patch.data()), &n))
            return;
    }
    const Square sq = squareAt(s, entry.x, entry.y, R);
    const int side = 2 * R + 1;
    for (int dy = sq.dy0; dy <= sq.dy1; ++dy)
        for (int dx = sq.dx0; dx <= sq.dx1; ++dx)
            s.field[std::size_t(entry.y + dy) * s.width + (entry.x + dx)] = s.patch[std::size_t(dy + R) * side + (dx + R)];
    for (int dy = sq.dy0; dy <= sq.dy1; ++dy)
        for (int dx = sq.dx0; dx <= sq.dx1; ++dx)
            redrawCell(s, entry.x + dx, entry.y + dy, s.patch[std::size_t(dy + R) * side + (dx + R)]);
}

// destinationLength holds the buffer's capacity on entry and the size written on success; on
// failure it is left unchanged.
int BeautyEngineCompress(const std::uint8_t* source, std::size_t sourceLength, std::uint8_t* destination,
                         std::size_t* destinationLength) {
    // zlib wants a pointer to its own length type, which need not be as wide as size_t, hence the
    // local copy.
    uLongf length = *destinationLength;
    // The data never leaves the process, so any lossless level serves; level 9 spends most of a
    // stroke's time on the mostly-zero squares for a few per cent less memory, level 1 does not.
    if (compress2(destination, &length, source, sourceLength, Z_BEST_SPEED) != Z_OK) return 0;
    *destinationLength = length;
    return 1;
}

int BeautyEngineUncompress(const std::uint8_t* source, std::size_t sourceLength, std::uint8_t* destination,
                           std::size_t* destinationLength) {
    uLongf length = *destinationLength;
    // Fails for damaged or incomplete data, and also when the destination is too small for the
    // result.
    if (uncompress(destination, &length, source, sourceLength) != Z_OK) return 0;
    *destinationLength = length;
    return 1;
}

int BeautyEngineWarpTableLengthForTesting() { return warp().tableLength; }
// Goes up with each recorded dab, down with each undo, and back to 0 on Init, Clear, Release or a
// resize of an existing ring.
int BeautyEngineWarpCounterForTesting() { return warp().counter; }
int BeautyEngineWarpRadiusForTesting() { return warp().radius; }
