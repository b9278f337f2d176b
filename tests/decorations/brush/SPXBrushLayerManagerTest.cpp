// Brush layers and the brush manager: snapshots and undo, batching of equal strokes, the live
// erase, the brush-id bands, the undo journal across layers and the change test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "BrushTestSupport.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/brush/SPXBrushClass.h"
#include "decorations/brush/SPXBrushLayer.h"
#include "decorations/brush/SPXBrushManager.h"
#include "decorations/brush/SPXRollerStampBrush.h"
#include "decorations/brush/SPXSplinePath.h"
#include "editkit/SPXImageEditContext.h"
#include "platform/graphics/ImageContext.h"

using namespace brushtest;
using platform::graphics::LineCap;
using platform::graphics::LineJoin;
using platform::graphics::Path;
using platform::graphics::Point;

namespace {

// Checks brush layers on their own and then the manager that spreads strokes and undo over several
// of them. This helper builds a finished straight stroke, which the tests add to a layer directly
// or pass to the manager. Layer tests mostly judge the result by drawing it into a small bitmap
// and reading the alpha of chosen pixels, while manager tests count the strokes in each layer and
// watch the button states sent to the recorder. Undo works on snapshots in a layer, and the
// manager keeps the count that decides how far back a user can go.
std::shared_ptr<SPXSplinePath> line(const char* style, int brushIndex, int sizeIndex, Point from, Point to) {
    auto stroke = SPXBrushClass::make(style);
    stroke->setLineCapStyle(LineCap::Round);
    stroke->setLineJoinStyle(LineJoin::Round);
    stroke->setSizeTypeIndex(sizeIndex);
    stroke->setBrushTypeIndex(brushIndex);
    // The style is a plain C string, so it is turned into a std::string to compare text and not
    // addresses. Erasers get draw type 16, the type their brush id maps to; all other strokes here
    // use 0.
    stroke->setBrushDrawingTypeIndex(style == std::string("SPXEraserBrush") ? 16 : 0);
    stroke->setWidth(sizeIndex);
    stroke->setBrushIndex(brushIndex);
    stroke->setCurveType(SPXSplineCurveTypeLine);
    stroke->moveToPoint(from);
    stroke->addPoint(to);
    return stroke;
}

// The bitmap is 100 x 100 at scale 1, so a pixel position equals the point used when the stroke
// was made.
std::shared_ptr<const platform::graphics::Bitmap> renderLayer(const SPXBrushLayer& layer) {
    return render(100, 100, [&] { layer.drawInContext(*platform::graphics::getCurrentContext()); });
}

struct Recorder : SPXBrushManagerDelegate {
    // Both stay empty until the manager reports something, which keeps "never told" apart from
    // "told false".
    std::optional<bool> undo, clearAll;
    void brushManager_updateUndoButtonStatus(SPXBrushManager&, bool enabled) override { undo = enabled; }
    void brushManager_updateClearAllButtonStatus(SPXBrushManager&, bool enabled) override { clearAll = enabled; }
};

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_shared<SPXImageEditContext>();
        // The sticker canvas must exist before a brush layer is created, since its layer is where
        // the brush layers are placed.
        context->stickerCanvas = std::make_shared<SPXStickerCanvas>(platform::graphics::Rect{0, 0, 100, 100});
        manager = std::make_shared<SPXBrushManager>(context);
        recorder = std::make_shared<Recorder>();
        manager->setDelegate(recorder);
    }
    // Uses at(), so a missing layer throws and fails the test instead of reading past the list.
    std::shared_ptr<SPXBrushLayer> layer(std::size_t i) const { return manager->brushLayerList().at(i); }
    std::shared_ptr<SPXImageEditContext> context;
    std::shared_ptr<SPXBrushManager> manager;
    std::shared_ptr<Recorder> recorder;
};

}  // namespace

TEST(SPXBrushLayerTest, SnapshotsUndoStrokesAndClears) {
    auto layer = SPXBrushLayer::layer();
    layer->initializeVariables();
    EXPECT_EQ(layer->valueForKey("LayerType").stringValue(), "BrushLayer");
    layer->addDrawingPath(*line("SPXDefaultBrush", 0, 3, {10, 10}, {90, 10}));
    layer->removeDrawingPath();
    EXPECT_TRUE(layer->drawingPathList().empty());
    EXPECT_FALSE(layer->hasDrawingPathHistory());
    layer->removeDrawingPath();  // nothing left: no change
    EXPECT_TRUE(layer->isCurrentHistoryEmpty());

    for (float y : {10.0f, 30.0f, 50.0f}) layer->addDrawingPath(*line("SPXDefaultBrush", 4, 3, {10, y}, {90, y}));
    // A copy of the list, so emptying the layer below does not change it.
    const auto before = layer->drawingPathList();
    layer->emptyBrushLayer();
    EXPECT_TRUE(layer->drawingPathList().empty());
    EXPECT_TRUE(layer->isCurrentHistoryEmpty());
    EXPECT_EQ(alphaOf(renderLayer(*layer)->pixelAt(50, 30)), 0u);
    // Emptying was stored as a step of its own, so one removal brings back all three strokes and
    // not just the last.
    layer->removeDrawingPath();
    EXPECT_EQ(layer->drawingPathList(), before);  // the same stored strokes come back
    EXPECT_EQ(alphaOf(renderLayer(*layer)->pixelAt(50, 30)), 255u);

    // The change test compares geometry stroke by stroke and the counts.
    std::vector<Path> saved;
    for (const auto& stroke : layer->drawingPathList()) saved.push_back(stroke->path());
    EXPECT_TRUE(layer->isEqualToLayer(saved));
    // One saved path fewer, with the rest still equal, must already count as a change.
    saved.pop_back();
    EXPECT_FALSE(layer->isEqualToLayer(saved));
}

TEST(SPXBrushLayerTest, EqualStrokesAreJoinedSoSeeThroughCrossingsAreNotDarker) {
    auto layer = SPXBrushLayer::layer();
    layer->initializeVariables();
    layer->addDrawingPath(*line("SPXSeeThroughBrush", 11, 3, {10, 50}, {90, 50}));
    // The strokes cross at (50, 50), while only the first covers (20, 50). Drawn as one joined
    // path, both places get the same alpha; drawn one after the other, the crossing would be
    // covered twice.
    layer->addDrawingPath(*line("SPXSeeThroughBrush", 11, 3, {50, 10}, {50, 90}));
    auto joined = renderLayer(*layer);
    EXPECT_EQ(alphaOf(joined->pixelAt(50, 50)), alphaOf(joined->pixelAt(20, 50)));

    // A different size in between: three separate passes, the crossing is darker.
    auto separate = SPXBrushLayer::layer();
    separate->initializeVariables();
    separate->addDrawingPath(*line("SPXSeeThroughBrush", 11, 3, {10, 50}, {90, 50}));
    // This stroke runs at y = 80, away from both measured pixels. Its only effect on them is that
    // it breaks the run of equal strokes.
    separate->addDrawingPath(*line("SPXSeeThroughBrush", 11, 4, {10, 80}, {90, 80}));
    separate->addDrawingPath(*line("SPXSeeThroughBrush", 11, 3, {50, 10}, {50, 90}));
    auto three = renderLayer(*separate);
    // The margin of 30 makes sure that a real second pass is seen and not a small rounding
    // difference.
    EXPECT_GT(alphaOf(three->pixelAt(50, 50)), alphaOf(three->pixelAt(20, 50)) + 30);

    // A roller between two equal strokes splits the run too.
    auto split = SPXBrushLayer::layer();
    split->initializeVariables();
    split->addDrawingPath(*line("SPXSeeThroughBrush", 11, 3, {10, 50}, {90, 50}));
    auto roller = std::make_shared<SPXRollerStampBrush>();
    // The roller has no points and draws nothing, so only its place in the list can split the run.
    roller->setBrushDrawingTypeIndex(15);
    split->addDrawingPath(*roller);
    split->addDrawingPath(*line("SPXSeeThroughBrush", 11, 3, {50, 10}, {50, 90}));
    auto rolled = renderLayer(*split);
    EXPECT_GT(alphaOf(rolled->pixelAt(50, 50)), alphaOf(rolled->pixelAt(20, 50)) + 30);
    // A roller that placed nothing and erasers show nothing.
    auto quiet = SPXBrushLayer::layer();
    quiet->initializeVariables();
    quiet->addDrawingPath(*roller);
    quiet->addDrawingPath(*line("SPXEraserBrush", 0, 3, {10, 10}, {20, 20}));
    // Neither the empty roller nor the eraser counts as a drawing, although the layer holds two
    // entries.
    EXPECT_TRUE(quiet->isDrawPahtEmptyExceptErasePath());
    EXPECT_FALSE(split->isDrawPahtEmptyExceptErasePath());
}

TEST(SPXBrushLayerTest, ErasersClearEarlierStrokesAndTheLiveEraseShowsOnce) {
    auto layer = SPXBrushLayer::layer();
    layer->initializeVariables();
    layer->addDrawingPath(*line("SPXDefaultBrush", 4, 5, {10, 50}, {90, 50}));
    const auto eraser = line("SPXEraserBrush", 0, 5, {50, 10}, {50, 90});
    // The eraser runs down x = 50 and meets the stroke at (50, 50), inside the given rectangle. It
    // affects the drawing without being added to the list.
    layer->eraseBrush_atRect(*eraser, {30, 0, 40, 100});
    EXPECT_TRUE(layer->isEraseMode());
    EXPECT_EQ(alphaOf(renderLayer(*layer)->pixelAt(50, 50)), 0u);
    // Starting a new live stroke ends the erase mode, and with it the effect of the unsaved
    // eraser.
    layer->drawNewPath(*line("SPXDefaultBrush", 4, 5, {10, 80}, {90, 80}));
    EXPECT_FALSE(layer->isEraseMode());
    EXPECT_EQ(alphaOf(renderLayer(*layer)->pixelAt(50, 50)), 255u);  // not stored: back again

    // Stored, the eraser clears what lies before it and nothing drawn after it.
    layer->addDrawingPath(*eraser);
    // This stroke crosses the eraser's column at (50, 20) but was added later. Its opaque pixel
    // shows that strokes are applied in list order.
    layer->addDrawingPath(*line("SPXDefaultBrush", 4, 5, {10, 20}, {90, 20}));
    auto bitmap = renderLayer(*layer);
    EXPECT_EQ(alphaOf(bitmap->pixelAt(50, 50)), 0u);
    EXPECT_EQ(alphaOf(bitmap->pixelAt(50, 20)), 255u);
}

TEST(SPXBrushManagerTest, BrushIdsMapToDrawTypesAndIndexes) {
    struct Case {
        int id, drawType, index;
        const char* className;
    };
    // Most draw types take twelve ids each: 1047 is 47 past 1000, and 47 = 3 x 12 + 11 gives type
    // 3, index 11. From 4036 on one type covers a longer run, so 4071 is index 71 - 36 = 35. Ids
    // outside the bands, such as 1048 and 5060, give type -1 and index 0.
    const Case cases[] = {
        {1013, 1, 1, "SPXDoubleBrush"},          {1047, 3, 11, "SPXSeeThroughBrush"},
        {2015, 5, 3, "SPXNeonBrush"},            {3030, 10, 6, "SPXDashlineBrush"},
        {4000, 11, 0, "SPXPatternBrush"},        {4035, 13, 11, "SPXPolkaDotBrush"},
        {4036, 14, 0, "SPXAnimalPatternBrush"},  {4048, 14, 12, "SPXAnimalPatternBrush"},
        {4071, 14, 35, "SPXAnimalPatternBrush"}, {5047, 15, 47, "SPXRollerStampBrush"},
        {6000, 16, 0, "SPXEraserBrush"},         {7000, 0, 0, "SPXDefaultBrush"},
        {-3, -1, 0, nullptr},                    {1048, -1, 0, nullptr},
        {500, -1, 0, nullptr},                   {5060, -1, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(SPXBrushManager::brushDrawTypeFromBrushId(c.id), c.drawType);
        EXPECT_EQ(SPXBrushManager::brushIndexFromBrushId(c.id), c.index);
        const auto name = SPXBrushManager::getBrushClassFromBrushDrawType(c.drawType);
        if (c.className) {
            ASSERT_TRUE(name);
            EXPECT_EQ(*name, c.className);
            // The mapped name must also be one the factory can build, or a valid id would end
            // without a stroke.
            EXPECT_EQ(SPXBrushClass::make(*name)->className(), c.className);
        } else {
            EXPECT_FALSE(name);
        }
    }
    // The common base is not a brush style, so the factory refuses its name.
    EXPECT_FALSE(SPXBrushClass::make("SPXSplinePath"));
}

TEST_F(ManagerTest, LayersLieOnTopOfTheCanvasAndUndoStopsAtThirty) {
    manager->createBrushLayer();
    ASSERT_EQ(manager->brushLayerList().size(), 1u);
    EXPECT_EQ(context->stickerCanvas->layer()->sublayers().back(), layer(0));
    EXPECT_EQ(layer(0)->valueForKey("BrushLayerId").stringValue(), "0");
    // One stroke more than the limit: 31 are drawn but only 30 can be undone.
    for (int i = 0; i < 31; ++i) manager->addDrawingPath(line("SPXDefaultBrush", 0, 3, {1, float(i)}, {90, float(i)}));
    EXPECT_EQ(manager->undoCount(), 30u);
    int undos = 0;
    // Set by hand so that the loop starts; from then on the manager's own reports decide. The
    // bound of 40 ends the loop if the button is never switched off.
    recorder->undo = true;
    while (recorder->undo.value_or(false) && undos < 40) {
        manager->undo();
        ++undos;
    }
    EXPECT_EQ(undos, 30);
    EXPECT_EQ(layer(0)->drawingPathList().size(), 1u);  // the first stroke stays
    // One stroke is still there, so clearing remains possible after undo has run out.
    EXPECT_EQ(recorder->clearAll, true);
    manager->undo();  // beyond: the count stays at 0
    EXPECT_EQ(manager->undoCount(), 0u);
}

TEST_F(ManagerTest, AnEraserReachesEveryLayerAndOneUndoTakesItBackFromEach) {
    manager->createBrushLayer();
    manager->addDrawingPath(line("SPXDefaultBrush", 4, 5, {10, 50}, {90, 50}));
    manager->createBrushLayer();
    manager->addDrawingPath(line("SPXDefaultBrush", 4, 5, {10, 20}, {90, 20}));
    // The new stroke before this went to the newest layer alone, but the eraser is added to both.
    // Each layer then holds one stroke and one eraser, and the erase count is 1 because it counts
    // the action and not the layers.
    manager->addDrawingPath(line("SPXEraserBrush", 0, 5, {50, 0}, {50, 100}));
    EXPECT_EQ(layer(0)->drawingPathList().size(), 2u);
    EXPECT_EQ(layer(1)->drawingPathList().size(), 2u);
    EXPECT_EQ(manager->eraseCount(), 1u);
    // A stroke after the eraser: the first undo takes only that stroke, the second the eraser
    // from both layers.
    manager->addDrawingPath(line("SPXDefaultBrush", 4, 5, {10, 80}, {90, 80}));
    manager->undo();
    // Layer 1 drops from three entries to two. Layer 0 never received the last stroke and has to
    // stay as it was.
    EXPECT_EQ(layer(1)->drawingPathList().size(), 2u);
    EXPECT_EQ(layer(0)->drawingPathList().size(), 2u);
    manager->undo();
    EXPECT_EQ(layer(1)->drawingPathList().size(), 1u);
    EXPECT_EQ(layer(0)->drawingPathList().size(), 1u);
    EXPECT_EQ(manager->eraseCount(), 0u);
    // The two strokes drawn before the eraser can still be undone, so the button stays enabled.
    EXPECT_EQ(recorder->undo, true);
}

TEST_F(ManagerTest, ClearAllIsUndoneWholeAndTheChangeTestComparesSavedPaths) {
    // No layers, nothing saved: unchanged; one empty saved list against two empty layers: changed.
    EXPECT_FALSE(manager->isChangedLayers({}));
    manager->createBrushLayer();
    manager->createBrushLayer();
    EXPECT_TRUE(manager->isChangedLayers({{}}));
    EXPECT_FALSE(manager->isChangedLayers({}));

    manager->addDrawingPath(line("SPXDefaultBrush", 0, 3, {10, 10}, {90, 10}));
    manager->addDrawingPath(line("SPXDefaultBrush", 0, 3, {10, 30}, {90, 30}));
    std::vector<std::vector<Path>> saved;
    // Saves one list per layer in layer order. Both strokes went to the second layer, so the first
    // list is empty, and it has to be kept for the lists to line up.
    for (const auto& brushLayer : manager->brushLayerList()) {
        saved.emplace_back();
        for (const auto& stroke : brushLayer->drawingPathList()) saved.back().push_back(stroke->path());
    }
    EXPECT_FALSE(manager->isChangedLayers(saved));
    manager->clearAll();
    EXPECT_TRUE(layer(1)->drawingPathList().empty());
    EXPECT_TRUE(manager->isChangedLayers(saved));
    // A single call brings back both strokes, and the saved paths match again, so an undone clear
    // does not count as a change.
    manager->undoAllBrushLayers();
    EXPECT_EQ(layer(1)->drawingPathList().size(), 2u);
    EXPECT_FALSE(manager->isChangedLayers(saved));
    EXPECT_EQ(recorder->undo, true);
    // A nil stroke is ignored; with no layer a stroke goes nowhere.
    manager->addDrawingPath(nullptr);
    EXPECT_EQ(layer(1)->drawingPathList().size(), 2u);
}

TEST(SPXBrushLayerTest, SnapshotsShareStoredStrokesSoLongHistoriesStaySmall) {
    auto layer = SPXBrushLayer::layer();
    layer->initializeVariables();
    // The brush index changes from stroke to stroke and the height wraps at 90, which keeps every
    // stroke inside the 100 x 100 area.
    for (int i = 0; i < 500; ++i) layer->addDrawingPath(*line("SPXDefaultBrush", i % 12, 3, {1, float(i % 90)}, {90, float(i % 90)}));
    // A layer keeps a snapshot for each stroke without the limit of thirty, which belongs to the
    // manager. With snapshots of 1, 2 and so on up to 500 strokes, copying would mean 500 x 501 /
    // 2 = 125,250 stroke objects instead of 500.
    ASSERT_EQ(layer->drawingPathHistory().size(), 500u);
    // Every snapshot holds the very stroke objects of the list, not copies of them.
    const auto& list = layer->drawingPathList();
    for (std::size_t s : {0u, 250u, 499u})
        for (std::size_t j = 0; j < layer->drawingPathHistory()[s].size(); ++j)
            EXPECT_EQ(layer->drawingPathHistory()[s][j].get(), list[j].get());
    // The count is exact, so the list is held by reference above: a copy of it would add one more
    // owner and make this 502.
    EXPECT_EQ(list.front().use_count(), 501);  // the list and its 500 snapshots
    // A 10,000-point stroke is stored and drawn like any other.
    auto longStroke = SPXBrushClass::make("SPXDefaultBrush");
    longStroke->setSizeTypeIndex(3);
    longStroke->setBrushTypeIndex(4);
    longStroke->setWidth(3);
    longStroke->setBrushIndex(4);
    longStroke->setLineCapStyle(LineCap::Round);
    longStroke->setLineJoinStyle(LineJoin::Round);
    longStroke->moveToPoint({5, 95});
    // A finger scribbling back and forth across the bottom, a point each point.
    for (int i = 1; i < 10000; ++i)
        longStroke->addPoint({5.0f + static_cast<float>(std::abs(i % 180 - 90)), (i / 90) % 2 ? 93.0f : 97.0f});
    // The 500 strokes are cleared first, so the long one becomes the front of the list.
    layer->emptyBrushLayer();
    layer->addDrawingPath(*longStroke);
    // One move and 9,999 added points make 10,000 elements, so no point is dropped or merged on
    // the way into the layer.
    EXPECT_EQ(layer->drawingPathList().front()->path().elements().size(), 10000u);
    EXPECT_EQ(alphaOf(renderLayer(*layer)->pixelAt(50, 95)), 255u);
}
