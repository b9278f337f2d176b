// Grid slots: the photo filled into its slot and kept at its relative zoom when the slot
// changes, the mask less half the border, the at-rest test, placement records, the photo
// border, and the empty-slot palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "collage/canvas/SPXCollageGridImageLayer.h"
#include "collage/canvas/SPXCollageGridImageLayerColorFactory.h"
#include "collage/model/SPXCollageGridFactory.h"
#include "collage/model/SPXCollageImageModel.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "foundation/UIColorColorSpaces.h"
#include "platform/foundation/RandomSource.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ShapeLayer.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;

// T and B sit halfway along the top and bottom edges, and both frames use them as corners, so f1
// is the left half and f2 the right half with the line T-B shared.
const char* const kTwoSlots = R"({"layoutList":[
 {"id":"g2","points":[{"id":"T","vector":"top","scalar":0.5},{"id":"B","vector":"bot","scalar":0.5}],
  "vectors":[{"id":"top","start":"LEFT_TOP","end":"RIGHT_TOP"},{"id":"bot","start":"LEFT_BOTTOM","end":"RIGHT_BOTTOM"}],
  "frames":[{"id":"f1","polygon":["LEFT_TOP","T","B","LEFT_BOTTOM"]},{"id":"f2","polygon":["T","RIGHT_TOP","RIGHT_BOTTOM","B"]}]}]})";

// Shares ownership of the factory and manager along with the layer, so the whole chain lives as
// long as the value a test holds.
struct Slot {
    std::shared_ptr<SPXCollageGridFactory> factory;
    std::shared_ptr<SPXCollagePropertyManager> manager;
    std::shared_ptr<SPXCollageGridImageLayer> layer;
};

// The left slot of a two-slot layout on a 200 x 100 canvas: the square (0, 0)-(100, 100).
Slot makeSlot(float border = 0) {
    // Settings come first and the redraw last, because the redraw is what turns them into the
    // layer's frame.
    Slot slot;
    const auto path = snapora::testing::makeTempDir("layouts") / "layouts.json";
    snapora::testing::writeFile(path, kTwoSlots);
    slot.factory = std::make_shared<SPXCollageGridFactory>(path.string());
    slot.manager = std::make_shared<SPXCollagePropertyManager>();
    slot.manager->setGridFactory(slot.factory);
    // Section 0 is the free layout, so the file's only layout is at {1, 0}.
    slot.manager->setLayoutPreDefineSetAtIndex({1, 0});
    // The border is added to the canvas so that the slot keeps its size: with a border of 4 the
    // canvas is 204 x 104 and the slot's polygon still runs from 0 to 100.
    slot.manager->setCollageCanvasSize({200 + border, 100 + border});
    slot.manager->setGridBorderWidth(border);
    slot.layer = SPXCollageGridImageLayer::layer();
    slot.layer->setPropertyManager(slot.manager);
    slot.layer->setFrameId("f1");
    slot.layer->setEmptyColor(Color::rgb(1, 0, 0));
    slot.layer->redrawWithAnimation(false);
    return slot;
}

// The photo is one opaque colour, since only its proportions matter to these tests.
std::shared_ptr<SPXCollageImageModel> photoModel(int width, int height) {
    auto model = std::make_shared<SPXCollageImageModel>();
    model->setImageForSave(Image::imageWithCGImage(Bitmap::createFilled(width, height, 0xff3366ccu)));
    return model;
}

// Turns a point into a pixel by the image's scale, rounding down, and reads the alpha from the top
// byte: x = 1.5 at scale 1 reads column 1. The point must lie inside the image.
float alphaAt(const Image& image, float x, float y) {
    const auto& bitmap = *image.CGImage();
    const int px = static_cast<int>(x * image.scale());
    const int py = static_cast<int>(y * image.scale());
    return static_cast<float>(bitmap.pixelAt(px, py) >> 24) / 255.0f;
}

TEST(SPXCollageGridImageLayerTest, PhotoFillsItsSlotAndKeepsItsRelativeZoom) {
    auto slot = makeSlot();
    // The layer reaches one point beyond its 100 x 100 slot on every side, which is why 102 and
    // not 100 appears in the scales below.
    EXPECT_EQ(slot.layer->frame(), (Rect{-1, -1, 102, 102}));
    slot.layer->setImageModel(photoModel(400, 100));
    // A photo wider than its slot fills the height and is cropped left and right.
    const auto photo = slot.layer->imageHandlingLayer();
    EXPECT_EQ(photo->bounds(), (Rect{0, 0, 400, 100}));
    // The height decides the scale: 102 / 100 = 1.02. Fitting the width would give 102 / 400 =
    // 0.255 and leave most of the slot uncovered.
    EXPECT_FLOAT_EQ(photo->transform().m11, 1.02f);
    EXPECT_TRUE(slot.layer->isResetInnerImagePosition());
    // The empty-slot colour must not show behind a photo, so it is cleared while the slot holds
    // one.
    EXPECT_EQ(slot.layer->backgroundColor(), Color::clear());

    // Zoomed to twice the fill scale, it stays at twice the new fill scale when the slot grows.
    photo->setTransform(photo->transform().scaled(2, 2, 1));
    slot.manager->setCollageCanvasSize({400, 200});
    slot.layer->redrawWithAnimation(false);
    EXPECT_EQ(slot.layer->frame(), (Rect{-1, -1, 202, 202}));
    // The bounds are still 100 high, so the new fill scale is 202 / 100 = 2.02, and twice that is
    // 4.04.
    EXPECT_NEAR(photo->transform().m11, 2 * 202 / 100.0f, 1e-4);
    EXPECT_FALSE(slot.layer->isResetInnerImagePosition());
    // A reset refits the photo to the slot's rectangle on the collage canvas (200 x 200 now).
    slot.layer->resetInnerImagePosition();
    EXPECT_TRUE(slot.layer->isResetInnerImagePosition());
    // The reset also renews the bounds: a 4 to 1 photo covering 200 x 200 is 800 x 200, and the
    // remaining scale of 202 / 200 = 1.01 only covers the one-point margin.
    EXPECT_EQ(photo->bounds(), (Rect{0, 0, 800, 200}));
    EXPECT_NEAR(photo->transform().m11, 202 / 200.0f, 1e-4);
}

TEST(SPXCollageGridImageLayerTest, MirroredPhotoIsNotAtRestUntilReset) {
    auto slot = makeSlot();
    const auto model = photoModel(100, 150);
    slot.layer->setImageModel(model);
    // Mirroring changes neither position nor zoom, yet it must count as moved, or a mirrored photo
    // would pass for one that needs no reset. The state is kept on the model, so it is read from
    // there.
    slot.layer->flipInnerImage();
    EXPECT_TRUE(model->isDisplayImageFliped());
    EXPECT_FALSE(slot.layer->isResetInnerImagePosition());
    slot.layer->resetInnerImagePosition();
    EXPECT_FALSE(model->isDisplayImageFliped());
    EXPECT_TRUE(slot.layer->isResetInnerImagePosition());

    // Emptying the slot brings its colour back.
    slot.layer->setImageModel(nullptr);
    EXPECT_EQ(slot.layer->backgroundColor(), Color::rgb(1, 0, 0));
    // With no photo, the inner layer goes back to covering the whole slot.
    EXPECT_EQ(slot.layer->imageHandlingLayer()->bounds(), slot.layer->bounds());
}

TEST(SPXCollageGridImageLayerTest, MaskErasesHalfTheBorderInsideTheEdge) {
    {
        // Without a border nothing is erased, so even the column just inside the polygon's edge at
        // 1 must be opaque.
        auto slot = makeSlot(0);
        const auto mask = slot.layer->makeMaskImageWithScale(1);
        ASSERT_TRUE(mask);
        EXPECT_GT(alphaAt(*mask, 1.5f, 50), 0.99f) << "no border: the plain polygon";
        EXPECT_GT(alphaAt(*mask, 50, 50), 0.99f);
    }
    auto slot = makeSlot(4);  // the slot's polygon runs from 0 to 100 in grid coordinates
    // Half of the border of 4 is 2, a whole number of pixels at scale 1, so each sampled pixel is
    // either fully clear or fully opaque.
    const auto mask = slot.layer->makeMaskImageWithScale(1);
    ASSERT_TRUE(mask);
    // Slot coordinates are grid coordinates + 1: the band 0-2 inside the edge is clear.
    EXPECT_LT(alphaAt(*mask, 1 + 0.5f, 50), 0.01f);
    EXPECT_LT(alphaAt(*mask, 1 + 1.5f, 50), 0.01f);
    // Column 2 is the last one erased and column 3 the first one kept, so this pair of checks pins
    // the band's width to exactly 2.
    EXPECT_GT(alphaAt(*mask, 1 + 2.5f, 50), 0.99f);
    EXPECT_GT(alphaAt(*mask, 50, 50), 0.99f);
    // The top edge is checked as well, since an inset applied only sideways would pass the checks
    // above.
    EXPECT_LT(alphaAt(*mask, 50, 1 + 1.5f), 0.01f);
}

TEST(SPXCollageGridImageLayerTest, PlacementRecordRoundTripsAcrossSlotSizes) {
    auto slot = makeSlot();
    const auto model = photoModel(300, 300);
    slot.layer->setImageModel(model);
    const auto photo = slot.layer->imageHandlingLayer();
    // The photo is moved, zoomed, turned and mirrored, so that each part of the record differs
    // from its resting value.
    photo->setPosition({40, 60});
    photo->setTransform(photo->transform().scaled(1.5f, 1.5f, 1).rotated(0.3f, 0, 0, 1));
    slot.layer->flipInnerImage();
    // The record is taken before the second slot exists and carries the slot's frame with it; the
    // restore needs that old size to work out the relative zoom.
    const auto record = slot.layer->metaData();
    EXPECT_EQ(record.modelId, model->modelId());
    EXPECT_EQ(record.frameId, std::optional<std::string>("f1"));
    EXPECT_EQ(record.frame, slot.layer->frame());
    EXPECT_TRUE(record.isInnerImageFliped);

    // Restored into a slot twice the size: the same relative zoom and the same angle.
    auto bigger = makeSlot();
    bigger.manager->setCollageCanvasSize({400, 200});
    bigger.layer->redrawWithAnimation(false);
    bigger.layer->setImageModel(model, false);
    bigger.layer->restoreImageHandlingLayerFromMetadata(record);
    const auto restored = bigger.layer->imageHandlingLayer()->transform();
    EXPECT_NEAR(restored.rotationZ(), record.layerTransform.rotationZ(), 1e-5);
    // The length of (m11, m12) is the zoom whatever the rotation. It grows by 202 / 102, about
    // 1.98 and not 2, because both frames include the fixed one-point margin.
    EXPECT_NEAR(std::hypot(restored.m11, restored.m12),
                std::hypot(record.layerTransform.m11, record.layerTransform.m12) * 202 / 102.0f, 1e-4);
    // The position keeps its distance from the slot's centre and is not scaled. (40, 60) is 11
    // left of and 9 below the centre (51, 51), and (90, 110) is the same from (101, 101).
    EXPECT_EQ(bigger.layer->imageHandlingLayer()->position(), (Point{40 + 50, 60 + 50}));
    EXPECT_TRUE(bigger.layer->isInnerImageFliped());

    // An empty slot still gives a record: no model id, but the slot's colour, which is what tells
    // one empty slot from another.
    const SPXCollageImageMetaData empty = makeSlot().layer->metaData();
    EXPECT_FALSE(empty.modelId.has_value());
    EXPECT_EQ(empty.frameBGColor, std::optional<Color>(Color::rgb(1, 0, 0)));
}

TEST(SPXCollageGridImageLayerTest, HitTestFollowsTheSlotOutline) {
    auto slot = makeSlot();
    EXPECT_EQ(slot.layer->hitTest({50, 50}), slot.layer);
    // The point lies in the right-hand slot f2, so this layer must not claim it.
    EXPECT_EQ(slot.layer->hitTest({150, 50}), nullptr);
}

TEST(SPXCollageGridImageLayerTest, PhotoBorderShowsOnlyWithAWidthAndPatternsAreMirrored) {
    auto slot = makeSlot(4);
    // The slot has a grid border of 4 but no photo border, and the first alone must not make the
    // photo's border layer visible.
    EXPECT_TRUE(slot.layer->imageBorderLayer()->isHidden());
    // A two-row tile: white on top, black below.
    const auto context = platform::graphics::BitmapContext::createImageContext({2, 2}, true, 1);
    context->setFillColor(Color::white(1));
    context->fillRect({0, 0, 2, 2});
    context->setFillColor(Color::black());
    // Fills the lower row over the white. The two rows have to differ, or turning the tile upside
    // down could not be seen.
    context->fillRect({0, 1, 2, 1});
    const auto tile = context->makeImage();
    // Confirms that row 0 is the top one before the mirrored tile is judged by the same reading.
    ASSERT_EQ(tile->pixelAt(0, 0), 0xffffffffu);
    slot.manager->setGridImageBorderWidth(3);
    slot.manager->setGridImageBorderColor(Color::patternWithImage(Image::imageWithCGImage(tile)));
    // The new width and colour reach the border layer through a redraw.
    slot.layer->redrawWithAnimation(false);
    ASSERT_FALSE(slot.layer->imageBorderLayer()->isHidden());
    EXPECT_EQ(slot.layer->imageBorderLayer()->lineWidth(), 7);
    const auto stroke = slot.layer->imageBorderLayer()->strokeColor();
    ASSERT_TRUE(stroke && stroke->isPattern());
    const auto& mirrored = *stroke->patternImage()->CGImage();
    // The rows have changed places: black is now on top and white below.
    EXPECT_EQ(mirrored.pixelAt(0, 0), 0xff000000u);
    EXPECT_EQ(mirrored.pixelAt(0, 1), 0xffffffffu);
}

TEST(SPXCollageGridImageLayerTest, PaletteDealsEveryColourOncePerPass) {
    platform::foundation::seedRandomSourceForTesting(3);
    // The position within a pass is shared state that does not belong to one factory object.
    // Without this reset the twelve draws could run across two passes and repeat a colour.
    SPXCollageGridImageLayerColorFactory::resetPassForTesting();
    SPXCollageGridImageLayerColorFactory factory;
    std::vector<Color> pass;
    for (int i = 0; i < 12; ++i) pass.push_back(factory.color());
    // Compares every pair, 66 for twelve colours, since a repeat need not be next to the first
    // use.
    for (std::size_t i = 0; i < pass.size(); ++i)
        for (std::size_t j = i + 1; j < pass.size(); ++j)
            EXPECT_FALSE(UIColorColorSpaces::isEqualToColor(pass[i], pass[j])) << i << " and " << j;
    // The thirteenth call starts a new shuffled pass with the palette's (new) first colour.
    const Color thirteenth = factory.color();
    // The array is read after the draw, because starting the new pass has reordered it.
    EXPECT_TRUE(UIColorColorSpaces::isEqualToColor(thirteenth, factory.colorArray().front()));

    const Color other = factory.colorExcludeColors({pass[0], pass[1]});
    EXPECT_FALSE(UIColorColorSpaces::isEqualToColor(other, pass[0]));
    EXPECT_FALSE(UIColorColorSpaces::isEqualToColor(other, pass[1]));
    // With every colour excluded there is nothing left to choose, and the palette's first colour
    // is given instead of none.
    EXPECT_TRUE(UIColorColorSpaces::isEqualToColor(factory.colorExcludeColors(pass), factory.colorArray().front()));
}

}  // namespace
