// The sticker canvas: creation at a zoom and orientation, hit testing with the dotted touch area,
// handle rotation snapping and scale limits, width drags that mirror, z-order, trash and undo
// restore, each with the delegate callbacks they send.
#include "decorations/SPXStickerCanvas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "editkit/SPXCanvasScrollView.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "skin/SPXSkinManager.h"

namespace A = SPXStickerLayerAttributes;
using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Layer;
using platform::ui::Transform3D;

namespace {

constexpr float kPi = 3.14159265358979f;

struct Recorder : SPXStickerCanvasDelegate {
    std::vector<std::string> events;
    std::uint32_t lastCount = 0;
    void stickerCanvas_didDeselectLayer(SPXStickerCanvas*, const LayerPtr&) override { events.push_back("deselect"); }
    void stickerCanvas_didSelectLayer_type(SPXStickerCanvas*, const LayerPtr&, int kind) override {
        events.push_back("select" + std::to_string(kind));
    }
    void stickerCanvas_didCreateNewLayer(SPXStickerCanvas*, const LayerPtr& layer) override {
        A::setString(*layer, A::kType, std::string(A::kTypeStamp));
        events.push_back("create");
    }
    void stickerCanvas_willBeginCreateStampAnimation(SPXStickerCanvas*, const LayerPtr&) override {
        events.push_back("willAnimate");
    }
    void stickerCanvas_didFinishCreateStampAnimation(SPXStickerCanvas*, const LayerPtr&) override {
        events.push_back("didAnimate");
    }
    void stickerCanvasDidTrashLayer(SPXStickerCanvas*) override { events.push_back("trash"); }
    void stickerCanvasDidTrashAllLayers(SPXStickerCanvas*) override { events.push_back("trashAll"); }
    void stickerCanvas_layersDidChangeWithCount(SPXStickerCanvas*, std::uint32_t count) override {
        lastCount = count;
    }
    void stickerCanvas_didFinishLayerZPositionChange_switchedLayer(SPXStickerCanvas*, const LayerPtr&,
                                                                   const LayerPtr& switched) override {
        events.push_back(switched ? "zSwitched" : "zNone");
    }
};

std::shared_ptr<Image> square(int side, std::uint32_t argb = 0xffff0000) {
    return Image::imageWithCGImage(Bitmap::createFilled(side, side, argb));
}

class SPXStickerCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        canvas = SPXStickerCanvas::create(Rect(0, 0, 320, 408));
        canvas->setDelegate(recorder);
    }
    void TearDown() override {
        canvas.reset();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
    void run(double seconds) { platform::dispatch::RunLoop::main().runFor(seconds); }
    std::shared_ptr<Layer> place(Point at, int side = 100) {
        canvas->createNewLayerWithImage_atPoint_animation(square(side), at, false);
        return canvas->stickerLayers().back();
    }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<SPXStickerCanvas> canvas;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(SPXStickerCanvasTest, FreshCanvasAndRefusedCreation) {
    EXPECT_EQ(canvas->layersCount(), 0u);
    EXPECT_FLOAT_EQ(canvas->zoomScale(), 1);
    EXPECT_EQ(canvas->orientation(), 1);
    EXPECT_EQ(canvas->talloStickerAreaId(), "cmr_stp");
    EXPECT_FALSE(canvas->gesturesEnabled());
    EXPECT_TRUE(canvas->borderView()->isHidden());
    EXPECT_TRUE(canvas->handlerImageView()->isHidden());
    canvas->createNewStickerWithAnimation(true);  // nothing staged
    canvas->setIsCanCreate(false);
    canvas->createNewLayerWithImage_atPoint_animation(square(10), Point(5, 5), false);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_TRUE(canvas->stickerLayers().empty());
}

TEST_F(SPXStickerCanvasTest, CreationCompensatesZoomAndOrientation) {
    canvas->setZoomScale(2);
    canvas->setOriginalStickerScale(0.5f);
    auto zoomed = place(Point(50, 60), 120);
    EXPECT_NEAR(zoomed->transform().scaleX(), 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(A::floatValue(*zoomed, A::kZoomScale), 2);
    EXPECT_FLOAT_EQ(zoomed->bounds().size.width, 60);  // pixel size times the start scale
    EXPECT_EQ(A::stringValue(*zoomed, A::kFontText), std::string());

    canvas->setZoomScale(1);
    canvas->setOrientation(3);
    auto turned = place(Point(100, 100));
    EXPECT_NEAR(turned->transform().rotationZ(), kPi / 2, 1e-5);
    EXPECT_NEAR(A::floatValue(*turned, A::kRotationAngle), kPi / 2, 1e-5);
    EXPECT_EQ(canvas->layersCount(), 2u);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"create", "create"}));
    EXPECT_EQ(recorder->lastCount, canvas->layer()->sublayers().size());
}

TEST_F(SPXStickerCanvasTest, AnimatedCreationReportsInOrderAndSelectionWaitsForTheOwner) {
    auto first = place(Point(100, 100));
    canvas->selectLayer(first);
    recorder->events.clear();
    canvas->setStickerImage(square(50));
    canvas->createNewStickerWithAnimation(true);
    // The dip and spring back ease in, then out, once, adding up over the repeat.
    auto dip = std::dynamic_pointer_cast<platform::ui::KeyframeAnimation>(
        canvas->stickerLayers().back()->animationForKey("createStampAnimation"));
    ASSERT_TRUE(dip);
    ASSERT_EQ(dip->timingFunctions().size(), 2u);
    const auto easeIn = platform::ui::MediaTimingFunction::functionWithName(platform::ui::MediaTimingFunction::Name::EaseIn);
    const auto easeOut = platform::ui::MediaTimingFunction::functionWithName(platform::ui::MediaTimingFunction::Name::EaseOut);
    for (int point : {1, 2}) {
        EXPECT_EQ(dip->timingFunctions()[0]->controlPointAtIndex(point), easeIn->controlPointAtIndex(point));
        EXPECT_EQ(dip->timingFunctions()[1]->controlPointAtIndex(point), easeOut->controlPointAtIndex(point));
    }
    EXPECT_TRUE(dip->isCumulative());
    EXPECT_EQ(dip->repeatCount(), 1);
    // The selection is cleared without a callback; the new layer is not selected by the canvas.
    EXPECT_EQ(canvas->selectingLayer(), nullptr);
    run(0.5);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"willAnimate", "create", "didAnimate"}));
    EXPECT_EQ(canvas->stickerLayers().back()->position(), Point(160, 204));
}

TEST_F(SPXStickerCanvasTest, HitTestingFindsTopOrBottomAndUsesTheDottedArea) {
    auto bottom = place(Point(100, 100)), top = place(Point(120, 100));
    EXPECT_EQ(canvas->layerAtPoint_reverseSearch(Point(110, 100), false), top);
    EXPECT_EQ(canvas->layerAtPoint_reverseSearch(Point(110, 100), true), bottom);
    EXPECT_EQ(canvas->layerAtPoint_reverseSearch_limit(Point(110, 100), false, 0).size(), 2u);
    EXPECT_EQ(canvas->layerAtPoint_reverseSearch_limit(Point(110, 100), false, 1).size(), 1u);

    // A 60-point item answers 35 points right of its centre through its 80-point touch area.
    auto small = place(Point(250, 300), 60);
    EXPECT_EQ(canvas->layerAtPoint_reverseSearch(Point(285, 300), false), small);
    EXPECT_EQ(canvas->layerAtPoint_reverseSearch(Point(295, 300), false), nullptr);
    // A singular transform covers nothing.
    small->setTransform(Transform3D::makeScale(0, 0, 1));
    EXPECT_FALSE(canvas->containPoint_inLayer(Point(250, 300), small));
}

TEST_F(SPXStickerCanvasTest, DottedAreaGeometry) {
    auto border = canvas->borderView();
    struct Case {
        float w, h, zoom;
        bool dotted;
        float areaW, areaH;
    };
    const Case cases[] = {
        {100, 100, 1, false, 100, 100},
        {40, 100, 1, true, 80, 140},
        {40, 60, 1, true, 80, 100},
        {40, 40, 2, false, 40, 40},
    };
    for (const auto& c : cases) {
        auto layer = SPXStickerLayer::layer();
        layer->setPosition(Point(100, 100));
        layer->setBounds(Rect(0, 0, c.w, c.h));
        border->drawBorder_zoomScale(layer, c.zoom);
        EXPECT_EQ(!border->isDottedLayerHidden(), c.dotted) << c.w << "x" << c.h;
        EXPECT_NEAR(border->dottedLayerSize().width * c.zoom, c.areaW * (c.dotted ? 1 : c.zoom), 0.01) << c.w;
        EXPECT_NEAR(border->dottedLayerSize().height * c.zoom, c.areaH * (c.dotted ? 1 : c.zoom), 0.01) << c.h;
    }
    EXPECT_EQ(SPXStickerBorderLayer::getIntersectPoint_line2({Point(0, 0), Point(1, 0)}, {Point(0, 1), Point(1, 1)}),
              Point(-1, -1));
    auto unit = SPXStickerLayer::layer();
    unit->setPosition(Point(50, 50));
    unit->setBounds(Rect(0, 0, 100, 100));
    border->drawBorder_zoomScale(unit, 1);
    EXPECT_TRUE(border->isIntersectInStickerLayer_points(unit, {Point(-10, 50), Point(110, 50)}));
    EXPECT_FALSE(border->isIntersectInStickerLayer_points(unit, {Point(150, 50), Point(300, 50)}));
}

// The outline of a snapped or adjusted item is in the design's accent colour (and the touch
// area of a small one keeps the normal colour); a plain selection in the normal colour.
TEST_F(SPXStickerCanvasTest, SnapBorderTakesTheDesignsAccentColour) {
    struct Design {
        std::uint32_t skin;
        unsigned accent;
    };
    const Design designs[] = {{0, 0x5CBADC}, {3, 0xFBB329}};  // FlatWhiteBlue, FlatBlackYellow
    for (const auto& design : designs) {
        SCOPED_TRACE(design.skin);
        SPXSkinManager::changeSkin(design.skin);
        SPXStickerBorderLayer border(Rect(0, 0, 320, 408));
        auto small = SPXStickerLayer::layer();
        small->setPosition(Point(100, 100));
        small->setBounds(Rect(0, 0, 40, 40));
        border.setStickerBorderLayerType(2);
        border.drawBorder_zoomScale(small, 1);
        EXPECT_EQ(border.borderShape()->strokeColor(), platform::graphics::Color::rgbHex(design.accent));
        EXPECT_EQ(border.dottedShape()->strokeColor(), platform::graphics::Color::rgbHex(0xFFFFFF));
        EXPECT_EQ(border.cornerShape()->strokeColor(), platform::graphics::Color::rgbHex(0xFFFFFF));
        border.setStickerBorderLayerType(0);
        border.drawBorder_zoomScale(small, 1);
        EXPECT_EQ(border.borderShape()->strokeColor(), platform::graphics::Color::rgbHex(0xFFFFFF));
    }
    SPXSkinManager::resetForTesting();
}

TEST_F(SPXStickerCanvasTest, AngleSnapTable) {
    const std::pair<double, double> cases[] = {{92, 90}, {88, 88}, {2, 0}, {-1, -1}, {-89, -90}, {181, 180}};
    for (auto [in, out] : cases) EXPECT_DOUBLE_EQ(SPXStickerCanvas::snapAngle(in), out) << in;
}

TEST_F(SPXStickerCanvasTest, HandleDragRotatesScalesAndRefusesLimits) {
    auto layer = place(Point(100, 100));
    canvas->selectLayer(layer);
    // The handle sits at the top-right corner (45 degrees above the x axis); a drag to twice the
    // distance at 45 degrees below it turns the item a quarter turn and doubles it.
    canvas->setPrevLocation(Point(150, 150));
    canvas->processHandlingLayer_point(layer, Point(200, 200));
    EXPECT_NEAR(canvas->rotation(), kPi / 2, 1e-4);
    EXPECT_NEAR(canvas->scaleX(), 2, 1e-4);
    EXPECT_NEAR(layer->transform().scaleX(), 2, 1e-4);
    EXPECT_EQ(canvas->borderView()->stickerBorderLayerType(), 2);  // at a right angle
    const auto before = layer->transform();
    // Six times further would pass 10: refused, nothing changes.
    canvas->setPrevLocation(Point(100, 110));
    canvas->processHandlingLayer_point(layer, Point(100, 170));
    EXPECT_EQ(layer->transform(), before);
    // And below 0.1.
    canvas->setPrevLocation(Point(100, 200));
    canvas->processHandlingLayer_point(layer, Point(100, 101));
    EXPECT_EQ(layer->transform(), before);
}

TEST_F(SPXStickerCanvasTest, AStretchedItemStopsGrowingWhenItsLongerAxisWouldPassTen) {
    auto layer = place(Point(100, 100));
    layer->setTransform(Transform3D::makeScale(8, 2, 1));
    canvas->selectLayer(layer);
    ASSERT_NEAR(canvas->scaleX(), 8, 1e-4);
    const auto before = layer->transform();
    // 1.3 times: 10.4 along x, though y would only reach 2.6: refused as a whole.
    canvas->setPrevLocation(Point(100, 110));
    canvas->processHandlingLayer_point(layer, Point(100, 113));
    EXPECT_EQ(layer->transform(), before);
    EXPECT_NEAR(canvas->scaleX(), 8, 1e-4);
    // 1.2 times: 9.6 along x, allowed.
    canvas->setPrevLocation(Point(100, 110));
    canvas->processHandlingLayer_point(layer, Point(100, 112));
    EXPECT_NEAR(canvas->scaleX(), 9.6f, 1e-3);
    EXPECT_NEAR(canvas->scaleY(), 2.4f, 1e-3);
}

TEST_F(SPXStickerCanvasTest, WidthDragThroughTheCentreMirrorsAndReselectingKeepsTheMirror) {
    auto layer = place(Point(100, 100));
    canvas->selectLayer(layer);
    canvas->updatePositionAndScaleOfHandlersForLayer(layer);
    // The width handle sits at the left edge (x 50); drag it 130 points right, past the centre.
    const Point handle = canvas->widthResizingView()->layer()->position();
    EXPECT_NEAR(handle.x, 50, 1e-3);
    canvas->setPrevLocation(handle);
    canvas->processHandlingLayerWidth_point(layer, Point(handle.x + 130, handle.y));
    EXPECT_LT(canvas->scaleX(), 0);
    EXPECT_FLOAT_EQ(canvas->signX(), -1);
    EXPECT_LT(layer->transform().scaleX(), 0);
    // A width that would collapse to nothing is skipped.
    const auto mirrored = layer->transform();
    canvas->setPrevLocation(Point(0, 0));
    canvas->deselectLayer();
    auto other = place(Point(250, 300));
    canvas->selectLayer(other);
    canvas->selectLayer(layer);
    EXPECT_LT(canvas->scaleX(), 0);  // read back mirrored
    EXPECT_EQ(layer->transform(), mirrored);
}

// An item turned upside down by dragging its height handle through the centre: the
// rotate-and-scale handle still turns it by exactly the angle the finger turns about its centre,
// without a half turn on top (the platform reads such a transform as mirrored left to right and
// turned half round, so the handle's angle comes back half a turn off).
TEST_F(SPXStickerCanvasTest, TheHandleTurnsAVerticallyMirroredItemByTheFingersAngle) {
    auto layer = place(Point(150, 150));
    canvas->selectLayer(layer);
    canvas->updatePositionAndScaleOfHandlersForLayer(layer);
    const Point height = canvas->heightResizingView()->layer()->position();
    const Point centre = layer->position();
    // 130 points from the handle towards and past the centre: 1.6 times as tall, upside down.
    const float hx = centre.x - height.x, hy = centre.y - height.y, hn = std::hypot(hx, hy);
    canvas->setPrevLocation(height);
    canvas->processHandlingLayerHeight_point(layer, Point(height.x + hx / hn * 130, height.y + hy / hn * 130));
    ASSERT_LT(canvas->scaleY(), 0);
    ASSERT_GT(canvas->scaleX(), 0);
    canvas->updatePositionAndScaleOfHandlersForLayer(layer);
    const auto before = layer->transform();

    // The finger takes the handle 20 degrees clockwise about the centre, at the same distance.
    const Point handle = canvas->handlerImageView()->layer()->position();
    const double from = std::atan2(handle.y - centre.y, handle.x - centre.x);
    const double reach = std::hypot(handle.x - centre.x, handle.y - centre.y), turn = 20 * kPi / 180;
    canvas->setPrevLocation(handle);
    canvas->processHandlingLayer_point(
        layer, Point(static_cast<float>(centre.x + reach * std::cos(from + turn)), static_cast<float>(centre.y + reach * std::sin(from + turn))));
    const auto after = layer->transform();

    // Each of the item's own axes, as drawn, turned by 20 degrees: still upside down, not turned
    // half round as well.
    auto turned = [](double x0, double y0, double x1, double y1) {
        return std::remainder(std::atan2(y1, x1) - std::atan2(y0, x0), 2 * kPi) * 180 / kPi;
    };
    EXPECT_NEAR(turned(before.m11, before.m12, after.m11, after.m12), 20, 0.5) << "the item's width axis";
    EXPECT_NEAR(turned(before.m21, before.m22, after.m21, after.m22), 20, 0.5) << "the item's height axis";
    EXPECT_LT(canvas->scaleY(), 0) << "still upside down";
}

TEST_F(SPXStickerCanvasTest, AStretchedItemRecreatedAtTheLeftTurnKeepsItsShapeOnScreen) {
    // An item stretched twice as wide is loaded back and made again with the device turned to
    // 270 degrees: its x and y scales change places before the turn, so it stays twice as wide
    // on screen.
    auto stretched = place(Point(100, 100));
    stretched->setTransform(Transform3D::makeScale(2, 1, 1));
    canvas->setStickerImage(square(100));
    canvas->resetLayerName(stretched);
    canvas->setOrientation(4);
    canvas->createNewLayerWithImage_atPoint_animation(square(100), Point(200, 200), false);
    auto made = canvas->stickerLayers().back();
    ASSERT_NE(made, stretched);
    EXPECT_NEAR(A::floatValue(*made, A::kRotationAngle), 3 * kPi / 2, 1e-5);
    EXPECT_NEAR(made->transform().rotationZ(), -kPi / 2, 1e-4);
    EXPECT_NEAR(made->transform().scaleX(), 1, 1e-4);
    EXPECT_NEAR(made->transform().scaleY(), 2, 1e-4);
}

TEST_F(SPXStickerCanvasTest, PinchOnAMirroredLayerChangesNothing) {
    auto layer = place(Point(100, 100));
    layer->setTransform(Transform3D::makeScale(-1, 1, 1));
    canvas->selectLayer(layer);
    canvas->setPrevScale(1);
    canvas->processHandlingLayer_scale(layer, 1.5f);
    EXPECT_LT(layer->transform().scaleX(), -0.99f);
    EXPECT_GT(layer->transform().scaleX(), -1.01f);
}

TEST_F(SPXStickerCanvasTest, ZOrderStepsWithBounceAndReports) {
    auto a = place(Point(100, 100)), b = place(Point(150, 100));
    canvas->selectLayer(a);
    EXPECT_TRUE(canvas->isSelectedLayerBottom());
    EXPECT_FALSE(canvas->isSelectedLayerTop());
    canvas->sendSelectingLayerOfZPositionTo("UP");
    EXPECT_EQ(canvas->stickerLayers().front(), a);  // the order changes when the bounce ends
    run(0.5);
    EXPECT_EQ(canvas->stickerLayers().back(), a);
    EXPECT_TRUE(canvas->isSelectedLayerTop());
    canvas->sendSelectingLayerOfZPositionTo("UP");
    run(0.5);
    EXPECT_EQ(recorder->events.back(), "zNone");
    EXPECT_EQ(canvas->stickerLayers().back(), a);
    EXPECT_EQ(a->transform(), Transform3D::identity());
    (void)b;
}

TEST_F(SPXStickerCanvasTest, ZOrderBouncesUpAFifteenthLargerAndDownAFifteenthSmaller) {
    auto a = place(Point(100, 100)), b = place(Point(150, 100));
    a->setTransform(Transform3D::makeScale(2, 2, 1));
    const std::pair<const char*, float> cases[] = {{"UP", 2 * 1.15f}, {"DOWN", 2 * 0.85f}};
    for (const auto& [direction, scale] : cases) {
        SCOPED_TRACE(direction);
        canvas->selectLayer(a);
        canvas->sendSelectingLayerOfZPositionTo(direction);
        std::shared_ptr<platform::ui::BasicAnimation> bounce;
        for (const auto& key : a->animationKeys())
            if (auto basic = std::dynamic_pointer_cast<platform::ui::BasicAnimation>(a->animationForKey(key))) bounce = basic;
        ASSERT_TRUE(bounce);
        ASSERT_TRUE(bounce->toValue().transform());
        EXPECT_NEAR(bounce->toValue().transform()->scaleX(), scale, 1e-4) << "from the layer's own scale";
        run(0.5);
        EXPECT_NEAR(a->transform().scaleX(), 2, 1e-4) << "and back";
    }
    (void)b;
}

TEST_F(SPXStickerCanvasTest, LongPressHintConditionCountsFiveOtherOverlappingSublayers) {
    EXPECT_FALSE(canvas->isSmartTooltipLongpressCondition());  // nothing selected
    auto selected = place(Point(160, 200));
    // A layer exactly on the selected frame and one far away never count.
    place(Point(160, 200));
    place(Point(20, 20), 20);
    canvas->selectLayer(selected);
    // Every sublayer counts, the border and the three handles around the selection too.
    int controls = 0;
    for (const auto& sub : canvas->layer()->sublayers())
        if (A::type(*sub) != A::kTypeStamp &&
            sub->frame().intersects(selected->frame()))
            ++controls;
    ASSERT_LE(controls, 4);
    for (int i = controls; i < 4; ++i) place(Point(130 + 10 * i, 210));
    canvas->selectLayer(selected);
    EXPECT_FALSE(canvas->isSmartTooltipLongpressCondition());  // four
    place(Point(190, 180));
    canvas->selectLayer(selected);
    EXPECT_TRUE(canvas->isSmartTooltipLongpressCondition());  // five
}

TEST_F(SPXStickerCanvasTest, TrashSelectsNextAndTrashAllReportsOnce) {
    auto a = place(Point(100, 100)), b = place(Point(200, 100)), c = place(Point(200, 250));
    canvas->selectLayer(c);
    recorder->events.clear();
    canvas->trashLayerWithNextSelection(true);
    EXPECT_EQ(canvas->selectingLayer(), b);
    EXPECT_EQ(canvas->layersCount(), 2u);
    // A thrown layer is no longer found while it flies.
    EXPECT_EQ(canvas->layerAtPoint_reverseSearch(Point(200, 250), false), nullptr);
    run(0.5);
    EXPECT_EQ(canvas->stickerLayers().size(), 2u);
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "trash"), 1);

    auto drawing = Layer::layer();
    A::setString(*drawing, A::kType, std::string(A::kTypeBrushLayer));
    canvas->layer()->insertSublayer_atIndex(drawing, 0);
    canvas->trashAllLayers();
    run(0.5);
    EXPECT_TRUE(canvas->stickerLayers().empty());
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "trashAll"), 1);
    EXPECT_EQ(drawing->superlayer(), canvas->layer());
    (void)a;
}

TEST_F(SPXStickerCanvasTest, RestoringASnapshotPutsItBelowDrawingsAndControlsOnTop) {
    auto a = place(Point(100, 100)), b = place(Point(200, 100));
    auto drawing = Layer::layer();
    A::setString(*drawing, A::kType, std::string(A::kTypeBrushLayer));
    A::setString(*drawing, A::kBrushLayerId, std::string("7"));
    canvas->layer()->addSublayer(drawing);
    auto copyA = SPXStickerLayer::copylayer(a), copyB = SPXStickerLayer::copylayer(b);
    auto copyDrawing = SPXStickerLayer::copylayer(drawing);
    canvas->setStickerLayers({copyB, copyDrawing, copyA});
    const auto subs = canvas->layer()->sublayers();
    ASSERT_GE(subs.size(), 7u);
    EXPECT_EQ(subs[0], copyB);
    EXPECT_EQ(subs[1], drawing);
    EXPECT_EQ(subs[2], copyA);
    EXPECT_EQ(canvas->layersCount(), 2u);
    EXPECT_EQ(subs.back(), canvas->handlerImageView()->layer());
    EXPECT_EQ(canvas->stickerLayersIncludeBrushDraw().size(), 3u);
}

}  // namespace

namespace {

struct EndRecorder : Recorder {
    std::vector<bool> ends;
    void stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvas*, const LayerPtr&,
                                                          bool changed) override {
        ends.push_back(changed);
    }
};

TEST(SPXStickerCanvasGestureTest, TapCreatesOrDeselectsAndADragMovesTheItem) {
    auto clock = std::make_shared<platform::dispatch::ManualClock>();
    platform::dispatch::Clock::setClock(clock);
    {
        auto window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        auto canvas = SPXStickerCanvas::create(Rect(0, 0, 320, 408));
        auto recorder = std::make_shared<EndRecorder>();
        canvas->setDelegate(recorder);
        window->addSubview(canvas);
        canvas->setGestureView(canvas);
        canvas->setGesturesEnabled(true);
        using platform::ui::EventInjector;

        EventInjector::tap(Point(100, 150), window);  // nothing staged, nothing selected: nothing happens
        EventInjector::wait(0.5);
        EXPECT_TRUE(canvas->stickerLayers().empty());

        canvas->setStickerImage(square(60));
        EventInjector::tap(Point(100, 150), window);
        EventInjector::wait(0.5);
        ASSERT_EQ(canvas->stickerLayers().size(), 1u);
        auto item = canvas->stickerLayers().front();
        EXPECT_EQ(item->position(), Point(100, 150));
        canvas->selectLayer(item);
        EventInjector::tap(Point(250, 300), window);  // with a selection the tap only deselects
        EventInjector::wait(0.5);
        EXPECT_EQ(canvas->stickerLayers().size(), 1u);
        EXPECT_EQ(canvas->selectingLayer(), nullptr);

        EventInjector::drag(Point(100, 150), Point(160, 190), 0.4, window);
        EventInjector::wait(0.5);
        // The item follows the finger from where the pan began (past the pan's 10-point threshold).
        EXPECT_GT(item->position().x, 145);
        EXPECT_LE(item->position().x, 160.5f);
        EXPECT_GT(item->position().y, 180);
        EXPECT_LE(item->position().y, 190.5f);
        EXPECT_NEAR((item->position().y - 150) / (item->position().x - 100), 40.0f / 60.0f, 0.02f);
        ASSERT_FALSE(recorder->ends.empty());
        EXPECT_TRUE(recorder->ends.back());
        EXPECT_FALSE(canvas->isTouching());
    }
    platform::ui::LayerAnimationEngine::shared().resetForTesting();
    platform::ui::EventInjector::resetForTesting();
    platform::dispatch::RunLoop::resetForTesting();
    platform::dispatch::Clock::resetForTesting();
}

TEST(SPXStickerCanvasGestureTest, AFingerOnAHandleStopsTheScrollViewBeforeAnyRecognizer) {
    auto clock = std::make_shared<platform::dispatch::ManualClock>();
    platform::dispatch::Clock::setClock(clock);
    {
        using platform::ui::EventInjector;
        auto window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        // The editor's nesting: zoom scroll view, canvas container, canvas.
        auto scroll = std::make_shared<SPXCanvasScrollView>(Rect(0, 0, 320, 408));
        auto container = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 408));
        auto canvas = SPXStickerCanvas::create(Rect(0, 0, 320, 408));
        window->addSubview(scroll);
        scroll->addSubview(container);
        container->addSubview(canvas);
        canvas->setGestureView(canvas);
        canvas->setGesturesEnabled(true);
        scroll->setMaximumZoomScale(4);
        ASSERT_TRUE(scroll->pinchGestureRecognizer());  // the scroll view makes its recognizers
        ASSERT_TRUE(scroll->scrollPinchGesture());
        canvas->createNewLayerWithImage_atPoint_animation(square(80), Point(120, 200), false);
        canvas->selectLayer(canvas->stickerLayers().back());
        auto handle = canvas->handlerImageView();
        ASSERT_FALSE(handle->isHidden());
        const auto f = handle->frame();
        const Point onHandle = canvas->convertPoint_toView(Point(f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2), nullptr);

        // A finger elsewhere on the photo leaves scrolling alone.
        // (The scroll view hands a touch to its content on the loop's next turn, well before the
        // long press's 0.3 s; a pan needs the finger to move.)
        auto touches = EventInjector::touchDown({Point(20, 380)}, window);
        EventInjector::wait(0.05);
        EXPECT_TRUE(scroll->isScrollEnabled());
        EventInjector::touchCancel(touches);  // not a tap, which would deselect
        EventInjector::wait(0.5);
        // On the handle: off at the touch itself, with the pinch.
        touches = EventInjector::touchDown({onHandle}, window);
        EventInjector::wait(0.05);
        EXPECT_FALSE(scroll->isScrollEnabled());
        ASSERT_TRUE(scroll->scrollPinchGesture());
        EXPECT_FALSE(scroll->scrollPinchGesture()->isEnabled());
        EventInjector::touchUp(touches);
        EventInjector::wait(0.5);
        // Two fingers, one on the handle: no change.
        scroll->setScrollEnabled(true);
        scroll->enablePinchGesture(true);
        touches = EventInjector::touchDown({onHandle, Point(20, 380)}, window);
        EventInjector::wait(0.05);
        EXPECT_TRUE(scroll->isScrollEnabled());
        EventInjector::touchUp(touches);
        EventInjector::wait(0.5);
    }
    platform::ui::LayerAnimationEngine::shared().resetForTesting();
    platform::ui::EventInjector::resetForTesting();
    platform::dispatch::RunLoop::resetForTesting();
    platform::dispatch::Clock::resetForTesting();
}

}  // namespace
