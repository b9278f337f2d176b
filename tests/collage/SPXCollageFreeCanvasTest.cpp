// The free collage's cards and canvas: card sizes, the tall-photo roundness limit, the border
// kept on screen across scales, the shadow offset per 90 points, cut-out outlines, the mirror,
// the undo copy; cards dropped in near the centre, replaced and appended, stacked at the back,
// bounded in scale, deleted, cleared, and their live layers kept through an undo restore.
#include <gtest/gtest.h>

#include <cmath>

#include "collage/canvas/SPXCollageFreeCanvas.h"
#include "collage/canvas/SPXCollageFreeImageLayer.h"
#include "collage/model/SPXCollageImageModel.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/RandomSource.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/ViewAnimation.h"

namespace {

using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Transform3D;
using ModelPtr = std::shared_ptr<SPXCollageImageModel>;
namespace A = SPXStickerLayerAttributes;

// Builds a model around a single-colour image, opaque mid-grey unless told otherwise. Each call
// returns a new model, so tests can tell photos of equal size apart by their model ids.
ModelPtr photo(int width, int height, std::uint32_t argb = 0xff808080u) {
    auto model = std::make_shared<SPXCollageImageModel>();
    model->setImageForSave(Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(width, height, argb)));
    return model;
}

// Setting the model is what gives the card its size, so the bounds can be checked straight after
// this returns, without a canvas.
std::shared_ptr<SPXCollageFreeImageLayer> card(int width, int height) {
    auto layer = SPXCollageFreeImageLayer::layer();
    layer->setImageModel(photo(width, height));
    return layer;
}

}  // namespace

// The longer side of the photo becomes 150 points and the other side follows its proportions: 3000
// x 2000 gives 150 x 100, and 1000 x 2000 gives 75 x 150.
TEST(SPXCollageFreeImageLayerTest, CardSizeAndTheTallPhotoRoundnessLimit) {
    EXPECT_EQ(card(3000, 2000)->bounds().size, (Size{150, 100}));
    EXPECT_EQ(card(1000, 2000)->bounds().size, (Size{75, 150}));
    // width, height, asked roundness -> kept roundness
    struct Case { int w, h; float asked, kept; };
    // An asked roundness of 40 is cut down for tall photos: to 32 at a height of 1.5 times the
    // width, to 24 at 2 times and to 0 at 4 times. The 300 x 400 photo and the wide one keep the
    // full 40, so the limit depends on both the proportions and their direction.
    for (const Case c : {Case{1000, 2000, 40, 24}, Case{1000, 1500, 40, 32}, Case{300, 400, 40, 40},
                         Case{3000, 2000, 40, 40}, Case{100, 400, 40, 0}, Case{1000, 1000, 0, 0}}) {
        auto layer = card(c.w, c.h);
        layer->setRoundness(c.asked);
        EXPECT_EQ(layer->roundness(), c.kept) << c.w << " x " << c.h;
        // The corner radius on the image layer has a floor of 1.01, even where the card reports a
        // roundness of 0. The two values are therefore checked apart, and roundness has to be read
        // from the card, not from that layer.
        EXPECT_FLOAT_EQ(layer->imageLayer()->cornerRadius(), std::max(1.01f, c.kept)) << c.w << " x " << c.h;
    }
    // Roundness 0: square corners on the outline.
    auto square = card(300, 300);
    square->setRoundness(0);
    EXPECT_EQ(square->borderLayer()->path()->boundingBox(), (Rect{0, 0, 150, 150}));
    // A corner rounded by more than about 1.7 points would leave (0.5, 0.5) outside the path, so
    // this catches a leftover radius that the bounding box above cannot show.
    EXPECT_TRUE(square->borderLayer()->path()->containsPoint({0.5f, 0.5f}, platform::graphics::FillRule::NonZero));
    // A rectangle holding a NaN is ignored.
    square->setCardBounds(Rect{0, 0, NAN, 10});
    // The valid height of 10 is not taken over either: the size stays as it was as a whole.
    EXPECT_EQ(square->bounds().size, (Size{150, 150}));
}

// Moving an anchor point alone would shift a layer, so the parts inside the card need a new
// position with it: pivot times card size, here 0.25 x 150 = 37.5 and 0.75 x 100 = 75. With both
// changed, the photo's frame still covers the whole card.
TEST(SPXCollageFreeImageLayerTest, APivotChangeTakesThePhotoAndBorderAlongOverTheCard) {
    auto layer = card(300, 200);
    const Rect whole{0, 0, 150, 100};
    const Point pivot{0.25f, 0.75f};
    layer->setCardAnchorPoint(pivot);
    EXPECT_EQ(layer->anchorPoint(), pivot);
    // The braced list needs one element type, hence the cast of the border's shape layer to the
    // base layer type.
    for (const auto& part : {layer->imageLayer(), std::static_pointer_cast<platform::ui::Layer>(layer->borderLayer())}) {
        EXPECT_EQ(part->anchorPoint(), pivot);
        EXPECT_EQ(part->position(), (Point{37.5f, 75}));
    }
    EXPECT_EQ(layer->imageLayer()->frame(), whole);
    // The flip's stand-in keeps the middle; a new size keeps every part over the card.
    EXPECT_EQ(layer->animationLayer()->anchorPoint(), (Point{0.5f, 0.5f}));
    // The pivot survives the resize and the positions are worked out again from the new size: 0.25
    // x 200 = 50 and 0.75 x 100 = 75 for the border.
    layer->setCardBounds({0, 0, 200, 100});
    EXPECT_EQ(layer->imageLayer()->frame(), (Rect{0, 0, 200, 100}));
    EXPECT_EQ(layer->animationLayer()->frame(), (Rect{0, 0, 200, 100}));
    EXPECT_EQ(layer->borderLayer()->position(), (Point{50, 75}));
}

TEST(SPXCollageFreeImageLayerTest, BorderKeepsItsScreenWidthAndShadowIsCompensated) {
    auto layer = card(300, 200);
    layer->setFreeBorderWidth(4);
    // transform scale x, y -> line width
    struct Case { float sx, sy, line; };
    // The line width is the border width divided by the scale, so that scaling the card cancels
    // it: 4 / 2 = 2. At 0.05 the result is 40 and not 80, the same as for a scale of 0.1, which
    // keeps the line from growing without limit. The mirrored case shows that a negative x scale
    // counts by its size and gives no negative width.
    for (const Case c : {Case{1, 1, 4}, Case{2, 2, 2}, Case{0.05f, 0.05f, 40}, Case{-1, 1, 4}}) {
        layer->setCardTransform(Transform3D::makeScale(c.sx, c.sy));
        EXPECT_NEAR(layer->borderLayer()->lineWidth(), c.line, 1e-4) << c.sx;
    }
    // The card still has the last transform of the loop, mirrored in x at scale 1. Both parts of
    // the offset grow by about 3 percent, from 9 to 9.278, and the mirrored axis keeps its
    // positive sign.
    layer->changeFreeImageLayerShadowOffset({9, 9});
    EXPECT_NEAR(layer->borderLayer()->shadowOffset().width, 9.278f, 1e-3);
    EXPECT_NEAR(layer->borderLayer()->shadowOffset().height, 9.278f, 1e-3);
    layer->changeShadowColor(platform::graphics::Color::black());
    EXPECT_EQ(layer->borderLayer()->shadowOpacity(), 1.0f);
    // An absent colour means no shadow: the opacity drops to 0, while a colour raises it to 1.
    layer->changeShadowColor(std::nullopt);
    EXPECT_EQ(layer->borderLayer()->shadowOpacity(), 0.0f);

    // Without border the stroked bounding layer is the outline grown by 3 on every side.
    auto bare = card(300, 200);
    // The 150 x 100 outline grows to 150 + 2 x 3 = 156 by 100 + 2 x 3 = 106. These 3 points are
    // (border width + 6) / 2 for a border of 0, the same rule that the selection outline test at
    // the end relies on.
    const auto bounding = bare->getStrokedBoundingPathLayer();
    EXPECT_NEAR(bounding->bounds().size.width, 156, 0.01);
    EXPECT_NEAR(bounding->bounds().size.height, 106, 0.01);
}

TEST(SPXCollageFreeImageLayerTest, CutOutOutlineIsScaledAndKeptByRoundnessAndMirror) {
    auto model = photo(300, 200);
    auto layer = SPXCollageFreeImageLayer::layer();
    layer->setImageModel(model);
    const auto cut = Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(300, 300, 0xffff0000u));
    // The path is a triangle with its right angle at the top left, given in the coordinates of the
    // 300 x 300 cut-out. Its lopsided shape makes a mirrored outline distinguishable from an
    // unmirrored one.
    platform::graphics::Path heart;
    heart.moveTo({0, 0});
    heart.lineTo({300, 0});
    heart.lineTo({0, 300});
    heart.closePath();
    layer->setInnerImage_withPath(cut, heart);
    // The card takes the proportions of the cut-out, no longer those of the 300 x 200 photo, so
    // its height goes from 100 to 150. The outline is scaled by the same 150 / 300 = 0.5.
    EXPECT_EQ(layer->bounds().size, (Size{150, 150}));
    ASSERT_TRUE(layer->borderPath());
    EXPECT_EQ(layer->borderPath()->boundingBox(), (Rect{0, 0, 150, 150}));
    EXPECT_EQ(model->croppedImage(), cut);
    layer->setRoundness(20);
    EXPECT_FLOAT_EQ(layer->imageLayer()->cornerRadius(), 1.01f);  // the cut-out keeps its outline
    EXPECT_TRUE(layer->borderLayer()->path()->equalToPath(*layer->borderPath()));

    // Mirrored: the flag turns, the outline turns with the picture (its corner moves right), and
    // a stray animation stop changes nothing.
    bool done = false;
    layer->flipInnerImageWithCompletion([&] { done = true; });
    EXPECT_TRUE(layer->imageLayer()->isHidden());
    layer->animationDidStop_finished(platform::ui::BasicAnimation::animationWithKeyPath("transform"), true);
    EXPECT_FALSE(done);
    layer->animationDidStop_finished(layer->animationLayer()->animationForKey(SPXCollageFreeImageLayer::kFlipAnimationKey), true);
    EXPECT_TRUE(done);
    EXPECT_EQ(layer->isInnerImageFliped(), 1.0f);
    EXPECT_FALSE(layer->imageLayer()->isHidden());
    EXPECT_TRUE(layer->animationLayer()->isHidden());
    ASSERT_TRUE(layer->borderPath());
    // Mirroring maps x to 150 - x, so the corners become (150, 0), (0, 0) and (150, 150), and the
    // inside is where y is less than x. That holds for (149, 1) and fails for (1, 149).
    EXPECT_TRUE(layer->borderPath()->containsPoint({149, 1}, platform::graphics::FillRule::NonZero));
    EXPECT_FALSE(layer->borderPath()->containsPoint({1, 149}, platform::graphics::FillRule::NonZero));
    // A second flip returns the flag to 0, and a null completion is accepted.
    layer->flipInnerImageWithCompletion(nullptr);
    layer->animationDidStop_finished(layer->animationLayer()->animationForKey(SPXCollageFreeImageLayer::kFlipAnimationKey), true);
    EXPECT_EQ(layer->isInnerImageFliped(), 0.0f);
}

TEST(SPXCollageFreeImageLayerTest, MirrorShowsTheImageMirroredAndUndoCopyKeepsTheCard) {
    // A photo with its left half black: mirrored, its right half is.
    const auto context = platform::graphics::BitmapContext::createImageContext({200, 100}, true, 1);
    context->setFillColor(platform::graphics::Color::white(1));
    context->fillRect({0, 0, 200, 100});
    context->setFillColor(platform::graphics::Color::black());
    context->fillRect({0, 0, 100, 100});
    auto model = std::make_shared<SPXCollageImageModel>();
    model->setImageForSave(Image::imageWithCGImage(context->makeImage()));
    auto layer = SPXCollageFreeImageLayer::layer();
    layer->setImageModel(model);
    layer->flipInnerImageWithCompletion(nullptr);
    layer->animationDidStop_finished(layer->animationLayer()->animationForKey(SPXCollageFreeImageLayer::kFlipAnimationKey), true);
    // Columns 10 and 190 lie far from the seam at 100, so each shows plainly which half it belongs
    // to. The mirrored picture belongs to the card alone; the model's photo must stay as it was,
    // since other users of the model would otherwise get a flipped one.
    const auto& shown = *layer->innerImage()->CGImage();
    EXPECT_EQ(shown.pixelAt(10, 50), 0xffffffffu);
    EXPECT_EQ(shown.pixelAt(190, 50), 0xff000000u);
    EXPECT_EQ(model->imageForSave()->CGImage()->pixelAt(10, 50), 0xff000000u) << "the model keeps its photo";

    // No canvas is involved here, so the test sets the name and the type itself. On a canvas, a
    // card's name is its model's id.
    layer->setName(model->modelId());
    A::setString(*layer, A::kType, std::string(A::kTypeCollage));
    layer->setPosition({40, 50});
    layer->setCardTransform(Transform3D::makeScale(2, 2).rotated(0.5f));
    layer->setFreeBorderWidth(6);
    // The copy is made through the base sticker class, so the cast checks that the result is still
    // a card and not a plain sticker. The copy shares the same model object; it does not duplicate
    // the photo.
    const auto copy = std::dynamic_pointer_cast<SPXCollageFreeImageLayer>(SPXStickerLayer::copylayer(layer));
    ASSERT_TRUE(copy) << "the copy is a card";
    EXPECT_EQ(copy->imageModel(), model);
    EXPECT_EQ(copy->position(), layer->position());
    EXPECT_EQ(copy->transform(), layer->transform());
    EXPECT_EQ(copy->isInnerImageFliped(), 1.0f);
    EXPECT_EQ(copy->bounds(), layer->bounds());
    // The border is compensated on the copy too: 6 / 2 = 3. The rotation in the transform must not
    // disturb the scale that is read from it.
    EXPECT_NEAR(copy->borderLayer()->lineWidth(), 3, 1e-4);
    EXPECT_EQ(A::type(*copy), A::kTypeCollage);
}

// The fixture acts as the canvas's delegate and records its reports: removed models in the order
// they arrive, and a count of the requests to disable the border and shadow button. The clock is
// manual and the random source seeded, so drop positions and animations repeat from run to run.
class SPXCollageFreeCanvasTest : public ::testing::Test, public SPXCollageFreeCanvasDelegate {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::foundation::seedRandomSourceForTesting(5);
        manager = std::make_shared<SPXCollagePropertyManager>();
        // The style is set before the canvas receives the manager, so the cards in these tests are
        // created with border 4 and shadow offset 9.
        manager->setFreeBorderWidth(4);
        manager->setFreeShadowOffset({9, 9});
        manager->setFreeShadowColor(platform::graphics::Color::black());
        canvas = SPXCollageFreeCanvas::canvas({0, 0, 300, 400});
        canvas->setPropertyManager(manager);
        // The test framework owns and deletes the fixture, so this shared pointer has a deleter
        // that does nothing; a normal one would delete the object twice.
        self = std::shared_ptr<SPXCollageFreeCanvasDelegate>(this, [](auto*) {});
        canvas->setCollageDelegate(self);
    }
    void TearDown() override {
        // The fixture lets go of its canvas before the shared animation, application and run loop
        // state is reset. That state outlives a single test, so without the resets one test could
        // affect the next.
        canvas.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::ui::Transaction::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
    void collageFreeCanvas_didRemoveImageModel(SPXCollageFreeCanvas&, const ModelPtr& model) override {
        removed.push_back(model);
    }
    void collageFreeCanvasShouldDisableBorderShadowButton(SPXCollageFreeCanvas&) override { ++disabled; }
    // Lists the model ids from the bottom card to the top one, which lets a test check the whole
    // stacking order in one comparison.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& model : canvas->allImageModels()) out.push_back(model->modelId());
        return out;
    }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<SPXCollagePropertyManager> manager;
    std::shared_ptr<SPXCollageFreeCanvas> canvas;
    std::shared_ptr<SPXCollageFreeCanvasDelegate> self;
    std::vector<ModelPtr> removed;
    int disabled = 0;
};

TEST_F(SPXCollageFreeCanvasTest, CardsDropInStyledAndStackAsAsked) {
    float minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (int i = 0; i < 200; ++i) {
        // The canvas is 300 x 400, so subtracting (150, 200) leaves the distance from its centre.
        // The first four checks bound that distance, but a target fixed at the centre would pass
        // them too; the last two make sure that the positions really vary.
        const auto p = canvas->dropInTarget();
        minX = std::min(minX, p.x - 150), maxX = std::max(maxX, p.x - 150);
        minY = std::min(minY, p.y - 200), maxY = std::max(maxY, p.y - 200);
    }
    EXPECT_GE(minX, -50);
    EXPECT_LE(maxX, 49);
    EXPECT_GE(minY, -80);
    EXPECT_LE(maxY, 79);
    EXPECT_LT(minX, -30) << "the spread is used";
    EXPECT_GT(maxY, 50) << "the spread is used";

    // The shadow offset per 90 points: (9, 9) on a 150 x 100 card is (15, 10).
    const auto wide = photo(3000, 2000);
    canvas->addImageModel_layerIndex_animated(wide, SPXCollageFreeCanvas::kAppendIndex, true);
    ASSERT_EQ(canvas->collageLayers().size(), 1u);
    const auto first = canvas->collageLayers()[0];
    // Each axis is scaled by its own side of the card: 9 x 150 / 90 = 15 across and 9 x 100 / 90 =
    // 10 down.
    EXPECT_NEAR(first->freeImageLayerShadowOffset().width, 15, 0.01);
    EXPECT_NEAR(first->freeImageLayerShadowOffset().height, 10, 0.01);
    EXPECT_EQ(first->freeBorderWidth(), 4);
    EXPECT_EQ(first->name(), wide->modelId());
    EXPECT_EQ(canvas->layersCount(), 1u);
    EXPECT_TRUE(first->animationForKey("animateCreateImage"));

    // Three models at the selected card: the first replaces its photo, two join on top.
    canvas->selectLayer(first);
    const auto index = canvas->indexOfSelectedLayer();
    ASSERT_GE(index, 0);
    const auto a = photo(40, 30), b = photo(40, 30), c = photo(40, 30);
    // The id of the wide photo is gone from the list afterwards, yet the layer object at the
    // bottom is the same one: a replacement changes the model within the card and does not create
    // a new card.
    canvas->addImageModels_atLayerIndex({a, b, c}, index);
    EXPECT_EQ(ids(), (std::vector<std::string>{a->modelId(), b->modelId(), c->modelId()}));
    EXPECT_EQ(canvas->collageLayers()[0], first) << "the card keeps its place";

    // To the back: D, E, F leave F lowest.
    const auto d = photo(40, 30), e = photo(40, 30), f = photo(40, 30);
    // The result is as if each model went in below everything else in turn: d, then e under d,
    // then f under e. A list given to this method thus ends up reversed, which the later tests
    // depend on.
    canvas->addImageModelsToBack_animated({d, e, f}, false);
    EXPECT_EQ(ids(), (std::vector<std::string>{f->modelId(), e->modelId(), d->modelId(), a->modelId(), b->modelId(),
                                               c->modelId()}));

    // Cards scale within 0.1 and 3.0; other items up to 10.
    EXPECT_EQ(canvas->maxStickerScale(first), 3.0f);
    EXPECT_EQ(canvas->minStickerScale(first), 0.1f);
    EXPECT_EQ(canvas->maxStickerScale(platform::ui::Layer::layer()), 10.0f);

    // Nothing is created while the canvas may not create.
    canvas->setIsCanCreate(false);
    // The six cards are a to f from the steps above; a seventh would mean that the switch was
    // ignored.
    canvas->addImageModel_layerIndex_animated(photo(10, 10), SPXCollageFreeCanvas::kAppendIndex, false);
    EXPECT_EQ(canvas->collageLayers().size(), 6u);
}

TEST_F(SPXCollageFreeCanvasTest, UndoRestoresOrderWithLiveCardsAndClearKeepsDecorations) {
    const auto a = photo(40, 30), b = photo(40, 30), c = photo(40, 30);
    canvas->addImageModelsToBack_animated({c, b, a}, false);  // a, b, c from the bottom
    // This holds the live layers themselves, with a at 0, b at 1 and c at 2, so they can still be
    // compared after the canvas has changed.
    const auto cards = canvas->collageLayers();
    canvas->setStickerImage(Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(20, 20, 0xffff0000u)));
    canvas->createNewLayerWithImage_atPoint_animation(canvas->stickerImage(), {20, 20}, false);
    ASSERT_EQ(canvas->stickerLayers().size(), 1u);
    const auto stamp = canvas->stickerLayers()[0];
    A::setString(*stamp, A::kType, std::string(A::kTypeStamp));  // as the stamp tool tags it

    // A snapshot with c, a and the stamp (b gone since): copies of cards only name the live ones.
    std::vector<std::shared_ptr<platform::ui::Layer>> snapshot{SPXStickerLayer::copylayer(cards[2]),
                                                               SPXStickerLayer::copylayer(cards[0]),
                                                               SPXStickerLayer::copylayer(stamp)};
    canvas->removeImageWithImageModels({b});
    cards[0]->setPosition({200, 300});  // moved after the snapshot
    // The snapshot decides which cards are present and in what order, c below a, while the canvas
    // puts its own live layers in those places.
    canvas->setStickerLayers(snapshot);
    EXPECT_EQ(ids(), (std::vector<std::string>{c->modelId(), a->modelId()}));
    EXPECT_EQ(canvas->collageLayers()[1], cards[0]) << "the live card, not its copy";
    // The card stays where it was moved to; the older position held by its copy is not brought
    // back.
    EXPECT_EQ(cards[0]->position(), (platform::graphics::Point{200, 300}));
    EXPECT_EQ(canvas->stickerLayers().size(), 1u);

    // Clearing takes the cards and leaves the stamp.
    canvas->clearCollageCanvas();
    EXPECT_TRUE(canvas->collageLayers().empty());
    EXPECT_EQ(canvas->stickerLayers().size(), 1u);
    // The layer count includes decorations as well as cards, so the stamp alone still makes it 1.
    EXPECT_EQ(canvas->layersCount(), 1u);
}

TEST_F(SPXCollageFreeCanvasTest, DeletingTheLastCardReportsBoth) {
    const auto a = photo(40, 30), b = photo(40, 30);
    // Adding to the back reverses the list, so b is the bottom card and the first to be deleted
    // below.
    canvas->addImageModelsToBack_animated({a, b}, false);
    canvas->selectLayer(canvas->collageLayers()[0]);
    canvas->deleteSelectedImage();
    EXPECT_EQ(removed, (std::vector<ModelPtr>{b}));
    // One card is left, so the button must stay enabled; the request to disable it comes once,
    // with the last card.
    EXPECT_EQ(disabled, 0);
    // The next card is selected explicitly, because the deletion acts on the selected card.
    canvas->selectLayer(canvas->collageLayers()[0]);
    canvas->deleteSelectedImage();
    EXPECT_EQ(removed, (std::vector<ModelPtr>{b, a}));
    EXPECT_EQ(disabled, 1);
    EXPECT_TRUE(canvas->collageLayers().empty());
}

// A selected card is outlined, and its handles placed, around its frame as stroked ((border
// width + 6) / 2 outside the card's edge), not along the card's edge across its white frame.
TEST_F(SPXCollageFreeCanvasTest, SelectionOutlineAndHandlesSitOutsideTheCardsFrame) {
    canvas->addImageModel_layerIndex_animated(photo(3000, 2000), SPXCollageFreeCanvas::kAppendIndex, false);
    const auto card = canvas->collageLayers().at(0);
    // A dropped card lands at a random spot near the centre. Its animations, transform and
    // position are pinned here so that the expected coordinates are exact.
    card->removeAllAnimations();
    card->setCardTransform(Transform3D::identity());
    card->setPosition({150, 200});
    ASSERT_EQ(card->bounds().size, (Size{150, 100}));
    canvas->selectLayer(card);
    // With 5 points added on each side, the 150 x 100 card gets a 160 x 110 frame: x from 70 to
    // 230 and y from 145 to 255.
    const float out = (4 + 6) / 2.0f;  // border width 4 at scale 1
    const float halfW = 75 + out, halfH = 50 + out;
    const auto& corners = canvas->borderView()->corners();
    // The corners are listed row by row, top left, top right, bottom left, bottom right, and not
    // in order around the frame. Code that draws a closed outline from them has to swap the last
    // two.
    const Point expected[] = {{150 - halfW, 200 - halfH}, {150 + halfW, 200 - halfH}, {150 - halfW, 200 + halfH},
                              {150 + halfW, 200 + halfH}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].x, expected[i].x, 0.01) << "corner " << i;
        EXPECT_NEAR(corners[i].y, expected[i].y, 0.01) << "corner " << i;
    }
    const auto near = [](Point a, Point b) { return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f; };
    // The handles sit on the same stroked frame: one at the top right corner, the width handle in
    // the middle of the left side and the height handle in the middle of the bottom side.
    EXPECT_TRUE(near(canvas->handlerImageView()->layer()->position(), {150 + halfW, 200 - halfH}));
    EXPECT_TRUE(near(canvas->widthResizingView()->layer()->position(), {150 - halfW, 200}));
    EXPECT_TRUE(near(canvas->heightResizingView()->layer()->position(), {150, 200 + halfH}));

    // Turned a quarter: the handle follows the stroked frame's turned corner.
    card->setCardTransform(Transform3D::makeRotation(3.14159265f / 2, 0, 0, 1));
    // The transform was set on the card directly and not through the canvas, so the canvas is told
    // to place the outline and handles again.
    canvas->refreshSelectLayer();
    const Point turned = canvas->handlerImageView()->layer()->position();
    // The top right corner lies (80, -55) from the centre. A quarter turn with y pointing down
    // takes (x, y) to (-y, x), which gives (55, 80), so the handle lands at (205, 280).
    EXPECT_NEAR(turned.x, 150 + halfH, 0.05);
    EXPECT_NEAR(turned.y, 200 + halfW, 0.05);
}
