// The stamp drawing canvas: handed-in strokes and their capped history, clear and undo, the
// end-of-stroke averaging, its own touch handling and the brush-id mapping it shares.
#include <gtest/gtest.h>

#include "BrushTestSupport.h"
#include "decorations/brush/SPXBrushCanvas.h"
#include "decorations/brush/SPXBrushClass.h"
#include "decorations/brush/SPXSplinePath.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Window.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::EventInjector;

namespace {

std::shared_ptr<SPXSplinePath> horizontal(float y) {
    auto stroke = SPXBrushClass::make("SPXDefaultBrush");
    stroke->setWidth(3);
    stroke->setBrushIndex(11);
    stroke->setSizeTypeIndex(3);
    stroke->setBrushTypeIndex(11);
    stroke->setCurveType(SPXSplineCurveTypeLine);
    stroke->moveToPoint({10, y});
    stroke->addPoint({90, y});
    return stroke;
}

struct Counts : SPXBrushCanvasDelegate {
    std::uint32_t history = 0, drawing = 0, ended = 0;
    void brushCanvas_historyDidChangeWithCount(SPXBrushCanvas&, std::uint32_t count) override { history = count; }
    void brushCanvas_drawingDidChangeWithCount(SPXBrushCanvas&, std::uint32_t count) override { drawing = count; }
    void brushCanvas_didEndDrawingAtPoint(SPXBrushCanvas&, Point) override { ++ended; }
};

}  // namespace

TEST(SPXBrushCanvasTest, HistoryKeepsThirtyOneSnapshotsAndUndoWalksBack) {
    SPXBrushCanvas canvas({0, 0, 100, 100});
    auto counts = std::make_shared<Counts>();
    canvas.setDelegate(counts);
    EXPECT_EQ(canvas.historyCount(), 1u);
    for (int i = 1; i <= 40; ++i) canvas.addBrushPath_invalidateRect(*horizontal(static_cast<float>(i)), {10, float(i), 80, 1});
    EXPECT_EQ(canvas.historyCount(), 31u);
    EXPECT_EQ(counts->history, 31u);
    EXPECT_EQ(counts->ended, 40u);
    for (int i = 0; i < 30; ++i) canvas.undo();
    ASSERT_EQ(canvas.drawingCount(), 10);
    EXPECT_EQ(canvas.resultPaths().back()->path().elements()[0].points[0].y, 10);  // strokes 1 to 10
    canvas.undo();  // the oldest kept snapshot goes: an empty drawing
    EXPECT_EQ(canvas.drawingCount(), 0);
    EXPECT_EQ(canvas.historyCount(), 0u);
    canvas.undo();  // nothing left: no change
    EXPECT_EQ(canvas.drawingCount(), 0);

    // Clear is undoable; snapshots never share strokes with the drawing.
    canvas.clearAllHistory();
    canvas.addBrushPath_invalidateRect(*horizontal(20), {10, 20, 80, 1});
    canvas.addBrushPath_invalidateRect(*horizontal(40), {10, 40, 80, 1});
    const auto before = canvas.resultPaths();
    canvas.clear();
    EXPECT_EQ(counts->drawing, 0u);
    canvas.undo();
    ASSERT_EQ(canvas.drawingCount(), 2);
    EXPECT_NE(canvas.resultPaths()[0], before[0]);
    EXPECT_TRUE(canvas.resultPaths()[0]->path().equalToPath(before[0]->path()));
    // It draws its strokes alone on clear: a black band where the first stroke lies.
    auto bitmap = brushtest::render(100, 100, [&] { canvas.drawRect({0, 0, 100, 100}); });
    EXPECT_EQ(bitmap->pixelAt(50, 20), 0xFF000000u);
    EXPECT_EQ(brushtest::alphaOf(bitmap->pixelAt(50, 30)), 0u);
}

TEST(SPXBrushCanvasTest, AveragingAndBrushIds) {
    const auto averaged = SPXBrushCanvas::averagedPoints({{0, 0}, {10, 0}, {10, 10}}, 0.2f);
    ASSERT_EQ(averaged.size(), 3u);
    EXPECT_FLOAT_EQ(averaged[0].x, 0);
    EXPECT_FLOAT_EQ(averaged[1].x, 9);
    EXPECT_FLOAT_EQ(averaged[1].y, 1);
    EXPECT_FLOAT_EQ(averaged[2].y, 10);
    EXPECT_EQ(SPXBrushCanvas::averagedPoints({{3, 4}}, 0.2f).size(), 1u);
    SPXBrushCanvas canvas({0, 0, 10, 10});
    struct Case {
        int id, type, index;
    };
    for (const Case c : {Case{4050, 14, 14}, Case{6000, 16, 0}, Case{7000, 0, 0}, Case{5012, 15, 12}}) {
        canvas.selectCurrentBrush(c.id);
        EXPECT_EQ(canvas.currentBrushDrawType(), c.type) << c.id;
        EXPECT_EQ(canvas.currentBrushIndex(), c.index) << c.id;
    }
}

TEST(SPXBrushCanvasTest, OwnTouchesDropClosePointsAndThrowAwayShortCancelledStrokes) {
    auto clock = std::make_shared<platform::dispatch::ManualClock>();
    platform::dispatch::Clock::setClock(clock);
    {
        auto window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        auto canvas = std::make_shared<SPXBrushCanvas>(Rect{0, 0, 320, 400});
        window->addSubview(canvas);
        canvas->selectCurrentBrush(6000);
        // A tap leaves a one-point stroke and pushes a snapshot.
        auto touches = EventInjector::touchDown({{50, 50}});
        EventInjector::touchUp(touches);
        EXPECT_EQ(canvas->drawingCount(), 1);
        EXPECT_EQ(canvas->historyCount(), 2u);
        // A move within 1 point adds nothing; a cancelled two-point stroke is thrown away.
        touches = EventInjector::touchDown({{100, 100}});
        EventInjector::touchMove(touches, {{100.5f, 100}});
        EventInjector::touchMove(touches, {{120, 100}});
        EventInjector::touchCancel(touches);
        EXPECT_EQ(canvas->drawingCount(), 1);
        // A longer cancelled stroke stays drawn but enters no snapshot.
        touches = EventInjector::touchDown({{100, 200}});
        for (float x : {120.0f, 140.0f, 160.0f}) EventInjector::touchMove(touches, {{x, 200}});
        EventInjector::touchCancel(touches);
        EXPECT_EQ(canvas->drawingCount(), 2);
        EXPECT_EQ(canvas->historyCount(), 2u);
        // Two fingers draw nothing.
        touches = EventInjector::touchDown({{10, 10}, {60, 10}});
        EventInjector::touchUp(touches);
        EXPECT_EQ(canvas->drawingCount(), 2);
    }
    platform::ui::Application::sharedApplication().resetForTesting();
    platform::dispatch::RunLoop::resetForTesting();
    platform::dispatch::Clock::resetForTesting();
}
