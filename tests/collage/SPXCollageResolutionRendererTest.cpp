// The saved collage against a reference computed here: background, slot polygons less half the
// border at the save scale, photos aspect-filled into their slot frames (grown by 1 point), a
// turned and zoomed photo by its transform, the photo border band; at 1:1, 3:4 and 4:3, square
// and rounded.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "collage/SPXCollageResolutionRenderer.h"
#include "collage/canvas/SPXCollageGridCanvas.h"
#include "collage/model/SPXCollageGridFactory.h"
#include "collage/model/SPXCollageImageModel.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/RandomSource.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "support/Waits.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

// Opaque ARGB values. Any two of the colours used here differ by more than the tolerance of 8 in
// at least one channel, so a pixel from the wrong region can't pass as the right one.
constexpr std::uint32_t kBackground = 0xff204060u;
constexpr std::uint32_t kPhotoBorder = 0xfff0e010u;
constexpr std::uint32_t kBand = 0xff101010u;
const std::uint32_t kPhotoColours[] = {0xffe03030u, 0xff30c040u, 0xff3050e0u, 0xffe0a020u};

// Alpha is dropped, which is harmless only because every constant above is opaque.
Color colourOf(std::uint32_t argb) {
    return Color::rgb(((argb >> 16) & 0xff) / 255.0f, ((argb >> 8) & 0xff) / 255.0f, (argb & 0xff) / 255.0f);
}

// A flat photo with a dark band along its left edge (a quarter of its width).
std::shared_ptr<platform::graphics::Image> bandedPhoto(int width, int height, std::uint32_t colour) {
    // At scale 1 a point is a pixel, so the image's size can be used directly in the colour lookup
    // further down.
    const auto context = platform::graphics::BitmapContext::createImageContext(
        {static_cast<float>(width), static_cast<float>(height)}, true, 1);
    context->setFillColor(colourOf(colour));
    context->fillRect({0, 0, static_cast<float>(width), static_cast<float>(height)});
    // Drawn over the full fill. A photo of one flat colour would look the same however it was
    // shifted, turned or zoomed; the band makes its placement visible.
    context->setFillColor(colourOf(kBand));
    context->fillRect({0, 0, width / 4.0f, static_cast<float>(height)});
    return platform::graphics::Image::imageWithCGImage(context->makeImage());
}

struct Case {
    const char* name;
    std::int32_t ratio;
    float border;
    float outside;
    float roundness;
    float photoBorder;
    bool turnSecondPhoto;
};

// googletest finds this by argument-dependent lookup, so it must stay in Case's namespace. Without
// it, a failing parameter would be printed as raw bytes.
void PrintTo(const Case& row, std::ostream* os) { *os << row.name; }

class SPXCollageResolutionRendererTest : public ::testing::TestWithParam<Case> {
protected:
    // The clock, the application object and the random source are process-wide, so each case sets
    // them again and doesn't inherit what an earlier test left. The clock member is initialised
    // with the fixture, before this runs.
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::foundation::seedRandomSourceForTesting(5);
    }
    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
};

// Returned as int, so that the difference of two channels can be negative. The shifts are 16 for
// red, 8 for green and 0 for blue.
int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xff); }

TEST_P(SPXCollageResolutionRendererTest, SavedCollageMatchesTheReference) {
    const Case& row = GetParam();
    auto factory = std::make_shared<SPXCollageGridFactory>();
    auto manager = std::make_shared<SPXCollagePropertyManager>();
    manager->setGridFactory(factory);
    manager->setLayoutPreDefineSetAtIndex({3, 0});  // the first four-slot layout
    manager->setLayoutRatio(row.ratio);
    const float width = 300;
    // The height follows from the ratio, so the ratio has to be set first.
    const Size canvasSize{width, manager->heightOfLayoutFromWidth(width)};
    manager->setCollageCanvasSize(canvasSize);
    manager->setGridBorderWidth(row.border);
    manager->setGridOutsideBorderWidth(row.outside);
    manager->setGridRoundness(row.roundness);
    manager->setGridImageBorderWidth(row.photoBorder);
    manager->setGridImageBorderColor(colourOf(kPhotoBorder));

    auto stage = std::make_shared<platform::ui::View>(Rect{0, 0, canvasSize.width, canvasSize.height});
    stage->setBackgroundColor(colourOf(kBackground));
    // The grid's size depends on the borders, so they must be set on the manager before the canvas
    // is made from it.
    auto canvas = SPXCollageGridCanvas::canvas({0, 0, manager->gridCanvasSize().width, manager->gridCanvasSize().height});
    canvas->setPropertyManager(manager);
    canvas->adjustAreaCountSize();
    std::vector<std::shared_ptr<SPXCollageImageModel>> models;
    for (int i = 0; i < 4; ++i) {
        auto model = std::make_shared<SPXCollageImageModel>();
        // Portrait 60 x 90 and landscape 80 x 60 alternate, so filling is tested for photos
        // limited by width and by height.
        model->setImageForSave(bandedPhoto(i % 2 ? 80 : 60, i % 2 ? 60 : 90, kPhotoColours[i]));
        models.push_back(model);
    }
    canvas->addImageModels_atLayerIndex_animated(models, -1, false);
    bool drawn = false;
    // The completion writes to a local through a reference, so the loop below must run until it
    // fires before the test can go on.
    canvas->redrawAllArea_adjustFrame_resetImagePosition_resetImageRotate_completion(false, false, true, true,
                                                                                  [&] { drawn = true; });
    platform::dispatch::RunLoop::main().runUntil([&] { return drawn; }, snapora::testing::kHangLimit);
    // The wait also ends at its time limit, so the flag is checked before anything relies on the
    // drawn slots.
    ASSERT_TRUE(drawn);
    if (row.turnSecondPhoto) {
        // Done after the redraw, because that call was asked to reset positions and rotations and
        // would undo it. The photo is zoomed by 1.4 and turned 0.35 radians, about 20 degrees,
        // about the z axis.
        const auto photo = canvas->imageLayerAtIndex(1)->imageHandlingLayer();
        photo->setTransform(photo->transform().scaled(1.4f, 1.4f, 1).rotated(0.35f, 0, 0, 1));
    }

    // The save size at 1280 pixels on the long side (scale 2), and its pixel size.
    const float screenScale = 2;
    // The layout's height for a width of 1 is its height-to-width factor, the form the size
    // calculation takes.
    const Size size = SPXCollageResolutionRenderer::resolutionImageSize(manager->heightOfLayoutFromWidth(1), 1280,
                                                                        screenScale);
    const auto renderer =
        SPXCollageResolutionRenderer::capture(*stage, canvas.get(), *manager, nullptr, false, screenScale);
    const auto image = renderer->render(size);
    ASSERT_TRUE(image);
    const auto& bitmap = *image->CGImage();
    EXPECT_EQ(std::max(bitmap.width(), bitmap.height()), 1280);
    EXPECT_NEAR(static_cast<float>(bitmap.height()) / bitmap.width(), manager->heightOfLayoutFromWidth(1), 0.002);

    // The reference, at pixel centres, away from every edge by 3 output pixels.
    const float pixelsPerPoint = screenScale * size.width / canvasSize.width;
    // In points. For the square case the scale is 2 x 640 / 300 = 4.27 pixels a point, which makes
    // the margin 0.70; at 3:4 it is 2 x 480 / 300 = 3.2 and 0.94.
    const float margin = 3 / pixelsPerPoint;
    // The border is centred on the slot's outline, so only half of it covers the slot's inside.
    const float half = row.border / 2;
    // The grid is centred on the canvas; subtracting this turns canvas points into the grid
    // coordinates used by the outlines.
    const Point offset{(canvasSize.width - manager->gridCanvasSize().width) / 2,
                       (canvasSize.height - manager->gridCanvasSize().height) / 2};
    // Whether the circle of radius r about p crosses the outline (p lies within r of an edge).
    const auto near = [](const platform::graphics::Path& outline, Point p, float r) {
        // Sixteen samples, 22.5 degrees apart, look for a point on the other side of the outline.
        // Against a straight edge a crossing can be missed only when the edge is farther than
        // about 0.98 r, a small error that the margins absorb.
        const bool inside = outline.containsPoint(p);
        for (int i = 0; i < 16; ++i) {
            const float a = static_cast<float>(i) * static_cast<float>(M_PI) / 8;
            if (outline.containsPoint({p.x + r * std::cos(a), p.y + r * std::sin(a)}) != inside) return true;
        }
        return false;
    };
    struct SlotInfo {
        platform::graphics::Path outline;
        Rect frame;
        std::shared_ptr<platform::ui::Layer> photo;
        std::shared_ptr<platform::graphics::Image> image;
    };
    std::vector<SlotInfo> slots;
    for (std::size_t i = 0; i < canvas->numberOfSlots(); ++i) {
        const auto slot = canvas->imageLayerAtIndex(i);
        // Curves are flattened once, since containsPoint runs many times per pixel; a deviation of
        // 0.02 points is far below the margin. Slots are stored in canvas index order, which the
        // colour lookup relies on.
        slots.push_back({slot->basePath().flattened(0.02f), slot->frame(), slot->imageHandlingLayer(), slot->imageModel()->imageForEdit()});
    }
    // The photo's colour under grid point g of a slot, or nothing near the band's edge.
    const auto photoColour = [&](const SlotInfo& slot, Point g) -> std::optional<std::uint32_t> {
        // Works backwards from the screen to the photo: grid point, position relative to the
        // photo's centre, inverse transform, image coordinate.
        const auto t = slot.photo->transform();
        const Rect b = slot.photo->bounds();
        const Point local{g.x - slot.frame.origin.x - slot.photo->position().x,
                          g.y - slot.frame.origin.y - slot.photo->position().y};
        // Row vectors: local = q x M, so q = local x M^-1 (2 x 2 part).
        const float det = t.m11 * t.m22 - t.m12 * t.m21;
        // The inverse of the 2 x 2 part. For a plain zoom of 2, det is 4 and local.x = 10 gives
        // q.x = 10 x 2 / 4 = 5. A transform with a zero determinant has no inverse and can't be
        // tested this way.
        const Point q{(local.x * t.m22 - local.y * t.m21) / det, (-local.x * t.m12 + local.y * t.m11) / det};
        // q is measured from the layer's centre, so half the width is added before scaling to
        // image units: the left edge, q.x = -width / 2, gives u = 0.
        const float u = (q.x + b.size.width / 2) * slot.image->size().width / b.size.width;
        const float scalePx = slot.image->size().width / b.size.width * std::hypot(t.m11, t.m12);
        const float bandEdge = slot.image->size().width / 4;
        // The 3-pixel margin is carried into image units: divided by pixels per point and by the
        // zoom, then multiplied by image width over layer width. One more image unit allows for
        // blending between neighbouring source pixels.
        if (std::fabs(u - bandEdge) < 3 / pixelsPerPoint / std::hypot(t.m11, t.m12) * slot.image->size().width /
                                              b.size.width +
                                          1)
            return std::nullopt;
        (void)scalePx;
        // The index is recovered from the element's address, so slot must refer to an element of
        // slots itself; a copy would give a meaningless index.
        const std::size_t index = &slot - slots.data();
        const auto model = canvas->imageLayerAtIndex(index)->imageModel();
        // The colour belongs to the model, not to the slot number, so the model is looked up by
        // pointer. Every slot must hold one of the four models for the index to be valid.
        const auto it = std::find(models.begin(), models.end(), model);
        return u < bandEdge ? kBand : kPhotoColours[it - models.begin()];
    };

    double sum = 0;
    int compared = 0, photoPixels = 0, gapPixels = 0, borderPixels = 0;
    // Every fifth pixel in both directions is enough: a 1280 x 1280 image still gives 256 x 256 =
    // 65536 samples.
    for (int y = 1; y < bitmap.height(); y += 5) {
        for (int x = 1; x < bitmap.width(); x += 5) {
            // The half moves from the pixel's corner to its centre, where its colour is
            // representative.
            const Point g{(x + 0.5f) / pixelsPerPoint - offset.x, (y + 0.5f) / pixelsPerPoint - offset.y};
            std::optional<std::uint32_t> expected;
            bool ambiguous = false;
            bool inSomeSlot = false;
            // The loop doesn't stop at the slot containing the point, because a neighbour's
            // outline close by can still make the pixel undecidable.
            for (const auto& slot : slots) {
                const bool inside = slot.outline.containsPoint(g);
                if (!inside) {
                    // Just outside an outline, smoothing may mix in the slot's colour, so the
                    // pixel isn't judged.
                    if (near(slot.outline, g, margin)) ambiguous = true;
                    continue;
                }
                inSomeSlot = true;
                if (half > 0 && near(slot.outline, g, half - margin)) {
                    expected = kBackground;  // the gap's half inside the polygon
                    // A negative radius samples the same circle as a positive one, so a border too
                    // thin for the margin can't be judged. With border 4 and margin 0.7,
                    // background is required up to 1.3 points from the outline, and 1.3 to 2.7 is
                    // left out.
                    if (half - margin <= 0 || near(slot.outline, g, half + margin) != near(slot.outline, g, half - margin))
                        ambiguous = true;
                } else if (near(slot.outline, g, half + margin)) {
                    ambiguous = true;
                } else if (row.photoBorder > 0 && near(slot.outline, g, (row.border + row.photoBorder) / 2 + margin)) {
                    // The photo border shows from half the gap to half of both widths together.
                    // With 4 and 8 that is 2 to 6 points from the outline: its colour is required
                    // from 2.7 to 5.3, and 5.3 to 6.7 is left out.
                    if (near(slot.outline, g, (row.border + row.photoBorder) / 2 - margin))
                        expected = kPhotoBorder, ++borderPixels;
                    else
                        ambiguous = true;
                } else {
                    expected = photoColour(slot, g);
                    if (!expected) ambiguous = true;
                    else ++photoPixels;
                }
            }
            // Counts only points outside every slot; the part of the gap inside the polygons was
            // given its colour above without being counted.
            if (!inSomeSlot && !ambiguous) expected = kBackground, ++gapPixels;
            if (ambiguous || !expected) continue;
            const std::uint32_t actual = bitmap.pixelAt(x, y);
            for (int shift : {16, 8, 0}) {
                const int diff = std::abs(channel(actual, shift) - channel(*expected, shift));
                // An assertion, so the first wrong pixel ends the case instead of thousands being
                // reported. The 8 levels allow for rounding and resampling.
                ASSERT_LE(diff, 8) << row.name << " at pixel " << x << ", " << y << " (grid " << g.x << ", " << g.y
                                   << "): " << std::hex << actual << " vs " << *expected;
                sum += diff;
            }
            ++compared;
        }
    }
    // These minimums keep the case from passing because nearly every pixel was left out as
    // undecidable.
    EXPECT_GT(photoPixels, 500);
    if (row.border > 0 || row.outside > 0) { EXPECT_GT(gapPixels, 20); }
    if (row.photoBorder > 0) { EXPECT_GT(borderPixels, 20); }
    // Averaged over three channels per pixel. An even colour shift of, say, 5 levels would pass
    // the per-pixel limit but not this one.
    EXPECT_LT(sum / (compared * 3.0), 2.0) << row.name;
}

// The fields are name, ratio, border, outside border, roundness, photo border and turn. The last
// case has no border at all, so photos meet directly at the slot outlines.
INSTANTIATE_TEST_SUITE_P(
    Ratios, SPXCollageResolutionRendererTest,
    ::testing::Values(Case{"square 1:1", 0, 4, 6, 0, 0, false}, Case{"rounded 3:4", 1, 6, 0, 20, 0, false},
                      Case{"4:3 turned photo with photo border", 2, 4, 4, 8, 8, true},
                      Case{"1:1 no border", 0, 0, 0, 0, 0, true}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // Test names may hold only letters, digits and underscores and must be unique, so "square
        // 1:1" becomes "square_1_1". The cast matters because isalnum is undefined for negative
        // char values.
        std::string name = info.param.name;
        for (auto& c : name) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// The length is in pixels and the result in points. For factor 4/3, 1280 pixels at scale 2 make
// the height 640 and the width 640 / (4/3) = 480; for 0.75 the width is the longer side and gets
// the full length.
TEST(SPXCollageResolutionSizeTest, LongSideIsTheSaveLength) {
    const struct {
        float factor;
        int length;
        float scale;
        float width, height;
    } cases[] = {
        {1.0f, 2560, 2, 1280, 1280},        {4.0f / 3.0f, 2560, 2, 960, 1280}, {0.75f, 2560, 2, 1280, 960},
        {4.0f / 3.0f, 1280, 2, 480, 640},   {0.75f, 1280, 1, 1280, 960},
    };
    for (const auto& row : cases) {
        const Size size = SPXCollageResolutionRenderer::resolutionImageSize(row.factor, row.length, row.scale);
        EXPECT_NEAR(size.width, row.width, 0.01) << row.factor << " " << row.length;
        EXPECT_NEAR(size.height, row.height, 0.01) << row.factor << " " << row.length;
    }
}

}  // namespace
