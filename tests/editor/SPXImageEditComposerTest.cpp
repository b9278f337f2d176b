// Composing the finished photo: sizes, the one-drawing road against the step-by-step road through
// a real layer tree, mirrors, and the frame and stamp overlays.
#include "editor/SPXImageEditComposer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "editkit/SPXImageEditUtils.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RenderSnapshot.h"

using platform::graphics::Bitmap;
using platform::graphics::BitmapContext;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Layer;
using platform::ui::RenderSnapshot;
using platform::ui::Transform3D;

namespace {

// Composes small synthetic photos of known colours with SPXImageEditComposer and checks the
// resulting sizes and pixels. The helpers build a four-colour card, place it on a 320 x 408 stage,
// and render the same input a second, slower way through layers, so compose() can be measured
// against an independent picture. Colour checks go by quadrant hue, which shows up a mirror or a
// wrong turn, while whole-picture checks use a mean channel difference. The remaining tests cover
// size limits, overlay order, a ready-made stage image, a source that cannot be opened, strong
// reduction, and a source read from disk.
constexpr std::uint32_t kRed = 0xFFE02020, kGreen = 0xFF20C040, kBlue = 0xFF2040E0, kYellow = 0xFFE0D020;

// A photo with one colour per quadrant (red top-left, green top-right, blue bottom-left, yellow
// bottom-right) and a soft diagonal shade, so misplaced or mirrored pixels show.
std::shared_ptr<Bitmap> card(int width, int height) {
    // The width is widened to size_t before multiplying, so the pixel count is not computed in
    // int.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t base = y < height / 2 ? (x < width / 2 ? kRed : kGreen) : (x < width / 2 ? kBlue : kYellow);
            // x + y is at most width + height - 2, so the shade runs from 0 to 23. The smallest
            // red value among the four colours is 0x20 (32), so the unsigned subtraction below
            // cannot wrap. A new base colour needs a red of at least 23 to keep that true.
            const int shade = (x + y) * 24 / (width + height);
            const std::uint32_t r = ((base >> 16) & 0xFF) - shade, g = ((base >> 8) & 0xFF), b = (base & 0xFF);
            pixels[static_cast<std::size_t>(y) * width + x] = 0xFF000000 | (r << 16) | (g << 8) | b;
        }
    }
    std::vector<std::uint8_t> bytes(pixels.size() * 4);
    // The words are copied just as they lie in memory. On a little-endian machine that stores each
    // pixel as blue, green, red, alpha, which agrees with the checkerboard test further down
    // writing alpha to byte 3.
    std::memcpy(bytes.data(), pixels.data(), bytes.size());
    return Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes));
}

// The dominant channel of a pixel: 'r', 'g', 'b' or 'y' (red and green both high).
char hue(std::uint32_t argb) {
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    // Yellow has to be tested first: its red (0xE0) is above its green (0xD0), so the next line
    // would call it 'r'. Even with the deepest shade its red is 224 - 23 = 201, well over 150.
    // Ties and greys that reach the end count as 'b'.
    if (r > 150 && g > 150) return 'y';
    if (r > g && r > b) return 'r';
    if (g > r && g > b) return 'g';
    return 'b';
}

// Averages the absolute difference of the three colour channels over every pixel, giving 0 to 255
// levels; alpha is left out. The loops follow a's size, so b must be at least as large and a must
// not be empty. Callers assert equal sizes first.
double meanDifference(const Bitmap& a, const Bitmap& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const std::uint32_t p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            // Each channel is cast to int before subtracting, because an unsigned difference would
            // wrap whenever q is the brighter one.
            for (int shift : {0, 8, 16}) sum += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

// The 320 x 408 stage with a centred border and the photo layer fitted to the canvas.
SPXImageEditComposeInput stageInput(std::shared_ptr<Bitmap> source, Size border, Transform3D transform) {
    SPXImageEditComposeInput input;
    input.source = source;
    input.stage.stageSize = {320, 408};
    // Centres the border on the stage: a 320 x 240 border starts at (0, 84). stepByStep works out
    // its offset from sizes alone and relies on this centring.
    input.stage.borderRect = {{(320 - border.width) / 2, (408 - border.height) / 2}, border};
    const float ratio = float(source->width()) / source->height();
    // Fits the whole photo inside the stage. An 800 x 600 source has ratio 1.33, above the stage's
    // 0.78, so the width is the limit and the layer becomes 320 x 240; a narrower photo is limited
    // by the 408 height instead.
    input.stage.layerBoundsSize = ratio > 320.0f / 408 ? Size{320, 320 / ratio} : Size{408 * ratio, 408};
    input.stage.layerPosition = {160, 204};
    input.stage.layerTransform = transform;
    input.stage.backgroundColor = Color::whiteColor();
    return input;
}

// The step-by-step road: mirror and turn the source with the image helpers, render the stage as a
// layer tree at the crop size, then stretch that over the output.
std::shared_ptr<Bitmap> stepByStep(const SPXImageEditComposeInput& input) {
    using namespace UIImageSPXAdditions;
    auto image = Image::imageWithCGImage(input.source);
    if (input.isHorizontalFlipped) image = flipHorizontal(image);
    // Only a vertical mirror brings rotatedAngle into the picture here. The turn the user sees
    // already sits in layerTransform, so this rotation just corrects the mirrored source beneath
    // it. Doubling makes an angle of -pi/2 into -pi, a half turn, which leaves the photo's width
    // and height as they were.
    if (input.isVerticalFlipped) {
        image = flipVertical(image);
        const float angle = SPXImageEditUtils::isRotatedEvenTimes(input.rotatedAngle) ? input.rotatedAngle
                                                                                     : 2 * input.rotatedAngle;
        image = rotate(image, angle);
    }
    const auto& stage = input.stage;
    auto root = Layer::layer();
    root->setBounds({{0, 0}, stage.stageSize});
    auto background = Layer::layer();
    background->setFrame(stage.borderRect);
    background->setBackgroundColor(stage.backgroundColor);
    // The background goes in before the photo so that it lies beneath it and shows wherever the
    // photo does not reach.
    root->addSublayer(background);
    auto photo = Layer::layer();
    photo->setBounds({{0, 0}, stage.layerBoundsSize});
    photo->setAnchorPoint(stage.layerAnchor);
    photo->setPosition(stage.layerPosition);
    photo->setTransform(stage.layerTransform);
    photo->setContents(image->CGImage());
    root->addSublayer(photo);

    const Size crop = SPXImageEditComposer::cropRenderSize(stage, {float(input.source->width()), float(input.source->height())});
    auto cropContext = BitmapContext::createImageContext(crop, true, 1);
    cropContext->setFillColor(stage.backgroundColor);
    cropContext->fillRect({{0, 0}, crop});
    cropContext->setInterpolationQuality(platform::graphics::InterpolationQuality::High);
    const float bw = stage.borderRect.size.width, bh = stage.borderRect.size.height;
    const float sx = crop.width / bw, sy = crop.height / bh;
    // Together with the scale below, this maps a stage point p to s * (p - border origin), so the
    // border exactly fills the crop. The offset is already multiplied by the scale because the
    // translation is applied in crop pixels. With a 320 x 240 border and an 800 x 600 crop, s is
    // 2.5 and the shift is (0, -210), which brings stage y 84 to row 0.
    cropContext->translateCTM(-sx * (stage.stageSize.width - bw) / 2, -sy * (stage.stageSize.height - bh) / 2);
    cropContext->scaleCTM(sx, sy);
    RenderSnapshot::capture(*root)->render(*cropContext);
    auto cropped = cropContext->makeImage();

    const Size output = SPXImageEditComposer::outputSize(crop, input.maxLength);
    auto outContext = BitmapContext::createImageContext(output, false, 1);
    // Turns the y axis over before drawing: y becomes output.height - y. The corner checks depend
    // on this, since an upside-down reference would have red and blue exchanged on the left side.
    outContext->translateCTM(0, output.height);
    outContext->scaleCTM(1, -1);
    outContext->drawImage({{0, 0}, output}, *cropped);
    return outContext->makeImage();
}

}  // namespace

TEST(SPXImageEditComposerTest, CropRenderAndSavedSizes) {
    // Crop render: full source pixels inside the border's ratio, fewer when zoomed in, at least 640.
    const struct {
        Size source;
        float zoom;
        Size expected;
    } crops[] = {{{4000, 3000}, 1, {3000, 3000}}, {{4000, 3000}, 2, {1500, 1500}}, {{500, 400}, 1, {640, 640}}};
    // The layer is 400 x 300 points, so a 4000 x 3000 source has 10 pixels per point and the
    // 300-point border covers 3000 of them. At zoom 2 the same border covers half as many, 1500.
    // The 500 x 400 source would give 400 pixels at most and is raised to 640.
    for (const auto& row : crops) {
        SPXImageEditStageGeometry stage;
        stage.stageSize = {320, 408};
        stage.borderRect = {{10, 54}, {300, 300}};
        stage.layerBoundsSize = {400, 300};
        stage.layerPosition = {160, 204};
        stage.layerTransform = Transform3D::makeScale(row.zoom, row.zoom);
        // The layer is as tall as the border at zoom 1, giving 1. At zoom 2 it stands 600 points
        // against 300, giving 0.5.
        EXPECT_FLOAT_EQ(SPXImageEditComposer::fillScale(stage), 1 / row.zoom);
        const Size size = SPXImageEditComposer::cropRenderSize(stage, row.source);
        EXPECT_EQ(size.width, row.expected.width);
        EXPECT_EQ(size.height, row.expected.height);
    }
    // Saved size: never below 640 on the longer side, never above the limit.
    const struct {
        Size stage;
        int limit;
        Size expected;
    } outputs[] = {{{4000, 3000}, 2560, {2560, 1920}}, {{300, 200}, 2560, {640, 427}}, {{1000, 1000}, 640, {640, 640}}};
    // A 300 x 200 picture is enlarged by 640 / 300, and its height of 426.67 is rounded to 427. In
    // the last row the limit equals the minimum, so both rules meet at 640.
    for (const auto& row : outputs) {
        const Size size = SPXImageEditComposer::outputSize(row.stage, row.limit);
        EXPECT_EQ(size.width, row.expected.width) << row.stage.width;
        EXPECT_EQ(size.height, row.expected.height) << row.stage.width;
    }
}

// An uncropped photo's border is its working image fitted to the stage, in the working image's
// whole pixels at scale 2 (320 x 213.5 for a 3:2 photo, a shape a little off the photo's): the
// crop render is the photo's own size, not a row or column less. A border more than a point off
// the photo's shape is a crop and keeps its own.
TEST(SPXImageEditComposerTest, AnUncroppedBorderKeepsThePhotosOwnSize) {
    const struct {
        Size source;
        Size border;  // {0, 0}: the working image's
        Size expected;
    } rows[] = {
        {{1500, 1000}, {}, {1500, 1000}}, {{1499, 997}, {}, {1499, 997}}, {{1000, 1500}, {}, {1000, 1500}},
        {{1201, 1201}, {}, {1201, 1201}}, {{4000, 3000}, {}, {4000, 3000}}, {{3001, 1999}, {}, {3001, 1999}},
        {{1500, 1000}, {320, 210}, {1500, 984}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(int(row.source.width)) + " x " + std::to_string(int(row.source.height)));
        SPXImageEditStageGeometry stage;
        stage.stageSize = {320, 408};
        const float ratio = row.source.width / row.source.height;
        const Size fitted = ratio > 320.0f / 408 ? Size{320, 320 / ratio} : Size{408 * ratio, 408};
        // Rounds to half points, which are whole pixels at scale 2. For 3001 x 1999 the fitted
        // height of 213.16 becomes 213, and scaling by that shape alone would give about 1997.5
        // rows instead of 1999.
        const Size working{std::round(fitted.width * 2) / 2, std::round(fitted.height * 2) / 2};
        // The last row's 320 x 210 border is over three points short of the fitted 213.33, so it
        // counts as a crop: 1500 * 210 / 320 = 984.4, hence 984.
        const Size border = row.border.width > 0 ? row.border : working;
        stage.borderRect = {{(320 - border.width) / 2, (408 - border.height) / 2}, border};
        stage.layerBoundsSize = working;
        stage.layerPosition = {160, 204};
        const Size crop = SPXImageEditComposer::cropRenderSize(stage, row.source);
        EXPECT_EQ(crop.width, row.expected.width);
        EXPECT_EQ(crop.height, row.expected.height);
    }
}

TEST(SPXImageEditComposerTest, OneDrawingMatchesTheStepByStepRoad) {
    const struct {
        const char* name;
        Size border;
        Transform3D transform;
        bool horizontal, vertical;
        float angle;
    } rows[] = {
        {"untouched 4:3", {320, 240}, Transform3D::identity(), false, false, 0},
        {"zoomed and turned", {300, 300}, Transform3D::makeScale(1.6f, 1.6f).rotated(0.3f), false, false, 0},
        {"quarter turn", {240, 320}, Transform3D::makeRotation(float(-M_PI / 2)).scaled(1.2f, 1.2f), false, false,
         float(-M_PI / 2)},
        {"mirrored", {320, 240}, Transform3D::identity(), true, false, 0},
        {"mirrored after a turn", {240, 320}, Transform3D::makeRotation(float(-M_PI / 2)).scaled(1.2f, 1.2f), false,
         true, float(-M_PI / 2)},
        {"both mirrors, half turn", {300, 220}, Transform3D::makeRotation(float(-M_PI)), true, true, float(-M_PI)},
    };
    for (const auto& row : rows) {
        auto input = stageInput(card(800, 600), row.border, row.transform);
        input.isHorizontalFlipped = row.horizontal;
        input.isVerticalFlipped = row.vertical;
        // This is separate from the transform: the "zoomed and turned" row has a free turn of 0.3
        // in its transform and still passes 0 here. The quarter and half turn rows give the same
        // angle in both places.
        input.rotatedAngle = row.angle;
        input.maxLength = 800;
        auto folded = SPXImageEditComposer::compose(input);
        auto reference = stepByStep(input);
        ASSERT_TRUE(folded && reference) << row.name;
        // Sizes must agree before any pixels are compared, because meanDifference reads the
        // reference at the composed picture's coordinates.
        ASSERT_EQ(folded->width(), reference->width()) << row.name;
        ASSERT_EQ(folded->height(), reference->height()) << row.name;
        // The reference is resampled at least twice, so edges between quadrants may differ
        // slightly and an exact match is not expected. A mean can also hide a small misplaced
        // area, which is why the corners are checked on their own.
        EXPECT_LT(meanDifference(*folded, *reference), 4.0) << row.name;
        // Corners land where the road puts them (a wrong mirror swaps the quadrant colours).
        for (auto [x, y] : {std::pair{4, 4}, {folded->width() - 5, 4}, {4, folded->height() - 5},
                            {folded->width() - 5, folded->height() - 5}}) {
            EXPECT_EQ(hue(folded->pixelAt(x, y)), hue(reference->pixelAt(x, y))) << row.name << " at " << x << "," << y;
        }
    }
}

TEST(SPXImageEditComposerTest, MirrorSwapsLeftAndRight) {
    auto input = stageInput(card(800, 600), {320, 240}, Transform3D::identity());
    auto plain = SPXImageEditComposer::compose(input);
    input.isHorizontalFlipped = true;
    auto mirrored = SPXImageEditComposer::compose(input);
    ASSERT_TRUE(plain && mirrored);
    EXPECT_EQ(hue(plain->pixelAt(10, 10)), 'r');
    // The top right quadrant is green, so a left-right mirror brings green here. A vertical mirror
    // would give 'b' and a half turn 'y'.
    EXPECT_EQ(hue(mirrored->pixelAt(10, 10)), 'g');
    EXPECT_EQ(hue(mirrored->pixelAt(mirrored->width() - 10, mirrored->height() - 10)), 'b');
}

TEST(SPXImageEditComposerTest, StampsLieOverTheFrameOverThePhoto) {
    auto input = stageInput(card(640, 480), {320, 240}, Transform3D::identity());
    // A frame view laid over the 320 x 240 photo: a half-transparent black band across the top.
    auto frame = Layer::layer();
    frame->setBounds({{0, 0}, {320, 240}});
    auto band = Layer::layer();
    band->setFrame({{0, 0}, {320, 40}});
    band->setBackgroundColor(Color::rgb(0, 0, 0, 0.5f));
    frame->addSublayer(band);
    input.frameLayer = RenderSnapshot::capture(*frame);
    input.frameViewSize = {320, 240};
    // The sticker canvas covers the 320 x 408 scroll view; its photo area starts at y 84.
    auto canvas = Layer::layer();
    canvas->setBounds({{0, 0}, {320, 408}});
    auto stamp = Layer::layer();
    stamp->setBounds({{0, 0}, {40, 40}});
    // The stamp is placed in canvas coordinates, so the photo's 84-point offset is added to put
    // its centre 20 points below the photo's top edge.
    stamp->setPosition({40, 84 + 20});
    stamp->setBackgroundColor(Color::rgb(0, 0, 1));
    stamp->setOpacity(1);
    canvas->addSublayer(stamp);
    input.stickerLayer = RenderSnapshot::capture(*canvas);
    input.canvasSize = {320, 408};
    input.scrollViewSize = {320, 408};

    auto result = SPXImageEditComposer::compose(input);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->width(), 640);
    ASSERT_EQ(result->height(), 480);
    // Output pixels are 2 per point: the stamp spans x 40-120, y 0-80; the band y 0-80.
    const std::uint32_t stampPixel = result->pixelAt(80, 40);
    // This pixel lies inside both the stamp and the dark band. Full blue shows the stamp was drawn
    // last; under the half-transparent band it would come out about half as bright.
    EXPECT_EQ(stampPixel & 0xFFFFFF, 0x0000FFu);
    const std::uint32_t banded = result->pixelAt(200, 20), open = result->pixelAt(200, 120);
    EXPECT_EQ(hue(open), 'r');
    // The two samples differ slightly in the card's own shade: red is 220 at (200, 20) and 218 at
    // (200, 120). Half of each is 110 and 109, and the tolerance of 3 takes in that gap and
    // rounding.
    EXPECT_NEAR(double((banded >> 16) & 0xFF), ((open >> 16) & 0xFF) / 2.0, 3.0);
}

TEST(SPXImageEditComposerTest, StageImageAtFullSizeIsUsedAsItIs) {
    SPXImageEditComposeInput input;
    input.stageImage = card(300, 200);
    // Being called at all is the failure here. ADD_FAILURE records it without stopping, so the
    // lambda still has to return something.
    input.filter = [](const std::shared_ptr<Bitmap>&) -> std::shared_ptr<Bitmap> {
        ADD_FAILURE() << "the stage image is already filtered";
        return nullptr;
    };
    auto result = SPXImageEditComposer::compose(input);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->width(), 640);
    EXPECT_EQ(result->height(), 427);
    EXPECT_EQ(hue(result->pixelAt(5, 5)), 'r');
}

TEST(SPXImageEditComposerTest, NoSourceGivesNoImage) {
    SPXImageEditComposeInput input;
    input.sourcePath = "/nonexistent/saveSourceImage.dat";
    input.stage.layerBoundsSize = {320, 240};
    // With no bitmap set and a path that cannot be opened, the result must be null, not a picture
    // showing only the background.
    EXPECT_EQ(SPXImageEditComposer::compose(input), nullptr);
}

TEST(SPXImageEditComposerTest, AStrongReductionAveragesFineDetail) {
    // One-pixel black and white squares, reduced about four times: every output pixel is an
    // average of many, mid grey, with no moire, straight or turned.
    std::vector<std::uint8_t> bytes(std::size_t{2400} * 1800 * 4);
    for (int y = 0; y < 1800; ++y) {
        for (int x = 0; x < 2400; ++x) {
            // Neighbouring pixels alternate between 0 and 255, so a renderer that picks single
            // source pixels would return extremes or bands, while proper averaging settles near
            // 127.5.
            const std::uint8_t v = (x + y) % 2 ? 255 : 0;
            std::uint8_t* p = &bytes[(std::size_t(y) * 2400 + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    auto checkers = std::shared_ptr<Bitmap>(Bitmap::create(2400, 1800, Bitmap::Format::ARGB32, std::move(bytes)));
    // Straight, 2400 source pixels shrink to 640, a factor of 3.75. At zoom 1.6 the factor drops
    // to about 2.3, and the turned photo still covers the whole border, so no white background
    // gets into the samples.
    for (auto transform : {Transform3D::identity(), Transform3D::makeScale(1.6f, 1.6f).rotated(0.3f)}) {
        auto input = stageInput(checkers, {320, 240}, transform);
        input.maxLength = 640;
        auto result = SPXImageEditComposer::compose(input);
        ASSERT_TRUE(result);
        int lowest = 255, highest = 0;
        // Leaves out an 8-pixel rim, where filtering at the photo's edge can mix in something
        // other than the squares.
        for (int y = 8; y < result->height() - 8; ++y) {
            for (int x = 8; x < result->width() - 8; ++x) {
                // One channel is enough because the source has equal red, green and blue.
                const int green = (result->pixelAt(x, y) >> 8) & 0xFF;
                lowest = std::min(lowest, green);
                highest = std::max(highest, green);
            }
        }
        EXPECT_GE(lowest, 112);
        EXPECT_LE(highest, 144);
    }
}

TEST(SPXImageEditComposerTest, AFileSourceDrawsAsTheSameBitmapDoes) {
    auto photo = card(1600, 1200);
    const auto jpeg = platform::graphics::JpegCodec::encode(*photo, 1.0f);
    ASSERT_TRUE(jpeg);
    // The process id keeps test processes running at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("composer-source-" + std::to_string(::getpid()) + ".jpg");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // compose() opens the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()), std::streamsize(jpeg->size()));

    auto input = stageInput(photo, {240, 320}, Transform3D::makeRotation(float(-M_PI / 2)).scaled(1.2f, 1.2f));
    input.rotatedAngle = float(-M_PI / 2);
    input.maxLength = 640;
    auto fromBitmap = SPXImageEditComposer::compose(input);
    // Clearing the bitmap leaves the path as the only source; everything else in the input stays
    // the same for both runs.
    input.source = nullptr;
    input.sourcePath = path.string();
    auto fromFile = SPXImageEditComposer::compose(input);
    // Removed before the assertions, since a failed ASSERT returns at once and would leave the
    // file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(fromBitmap && fromFile);
    ASSERT_EQ(fromFile->width(), fromBitmap->width());
    ASSERT_EQ(fromFile->height(), fromBitmap->height());
    // Even at quality 1.0 JPEG is lossy, so a small mean difference is allowed.
    EXPECT_LT(meanDifference(*fromFile, *fromBitmap), 2.0);
}

