// The hand-placed face marks: a marker's refused and padded geometry and its scale limits, the
// canvas's default layout, reading back, dragging (stopped at the edge), the handle turning all
// four marks, the upright fix and the change report, driven by injected touches; and the face
// setting menu's OK state and fail popup on a virtual clock.
#include "beauty/SPXBeautyFaceCanvas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "beauty/SPXBeautyCommonControlDelegate.h"
#include "beauty/SPXBeautyFaceCanvasDelegate.h"
#include "beauty/SPXBeautyFaceCanvasTargetLayer.h"
#include "beauty/SPXBeautyFaceMenuFaceSlimSelectView.h"
#include "ui/SPXCustomAlertView.h"
#include "beauty/SPXBeautyFaceSettingMenuView.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "skin/SPXSkinManager.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

using platform::dispatch::RunLoop;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::EventInjector;

namespace {

using Marker = SPXBeautyFaceCanvasTargetLayer;

Point centre(const Rect& r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }

TEST(SPXBeautyFaceCanvasTargetLayer, PlacingRefusesTinyMarksAndPadsTheHitArea) {
    // An eye at zoom 2 whose mark is 20 x 10: paddings 7.5 and 3.75, padded 27.5 x 13.75, under
    // the 25-point border, so the hit area grows to 50 x 25 with the padded aspect.
    auto eye = Marker::create(Marker::Eye);
    eye->setObjectRect_withZoomScale(Rect{100, 100, 20, 10}, 2);
    EXPECT_FLOAT_EQ(eye->bounds().size.width, 50);
    EXPECT_FLOAT_EQ(eye->bounds().size.height, 25);
    EXPECT_EQ(eye->objectRect(), (Rect{100, 100, 20, 10}));
    EXPECT_EQ(eye->position(), (Point{110, 105}));

    // Under 7 points on either side (or not a number): the marker keeps its place and size.
    for (const Rect bad : {Rect{0, 0, 6.9f, 30}, Rect{0, 0, 30, 6.9f}, Rect{0, 0, NAN, 30}}) {
        eye->setObjectRect(bad);
        EXPECT_EQ(eye->objectRect(), (Rect{100, 100, 20, 10}));
        EXPECT_FLOAT_EQ(eye->bounds().size.width, 50);
    }

    // At zoom 1 a padded mark over 50 points each way is its own hit area; the default mouth
    // (74 x 29, padded 89 x 34.9) grows to 50 high with the padded aspect.
    auto mouth = Marker::create(Marker::Mouth);
    mouth->setObjectRect(Rect{10, 10, 100, 60});
    EXPECT_FLOAT_EQ(mouth->bounds().size.width, 115);
    EXPECT_FLOAT_EQ(mouth->bounds().size.height, 69);
    mouth->setObjectRect(Rect{10, 10, 74, 29});
    EXPECT_FLOAT_EQ(mouth->bounds().size.height, 50);
    EXPECT_NEAR(mouth->bounds().size.width, 50 * 89 / (29 + 15 * 29.0 / 74), 1e-3);
}

TEST(SPXBeautyFaceCanvasTargetLayer, TheChinsHitAreaIsFixedWhileItsPictureKeepsItsScreenSize) {
    auto chin = Marker::create(Marker::Chin);
    chin->setObjectRect(Rect{0, 0, 100, 32});
    for (float zoom : {1.0f, 2.0f, 3.5f}) {
        chin->setZoomScale(zoom);
        chin->applyScaleWithRatioThenPrevious(1.7f);
        EXPECT_EQ(chin->bounds().size, (platform::graphics::Size{85, 50})) << "zoom " << zoom;
        const auto& picture = chin->objectLayer()->centerLayer;
        ASSERT_TRUE(picture);
        EXPECT_NEAR(picture->frame().size.width * zoom, 50, 1e-3) << "the picture keeps 50 screen points";
        EXPECT_TRUE(picture->contents()) << "the chin's artwork";
    }
}

TEST(SPXBeautyFaceCanvasTargetLayer, ScalesStayWithinTheirLimitsAndTheHandleTurnsTheMark) {
    auto eye = Marker::create(Marker::Eye);
    eye->setObjectRect(Rect{100, 100, 44, 25.5f});
    for (int i = 0; i < 10; ++i) eye->applyScaleWithRatioThenPrevious(1.5f);
    EXPECT_FLOAT_EQ(eye->targetScale(), 3.0f);
    for (int i = 0; i < 20; ++i) eye->applyScaleWithRatioThenPrevious(0.5f);
    EXPECT_FLOAT_EQ(eye->targetScale(), (15.0f + 7) / (44 + 15));
    EXPECT_GE(eye->objectRect().size.width, 7 - 1e-4);

    // A handle drag from within 14 points of the centre turns the mark but does not scale it.
    eye->applyScaleWithRatioThenPrevious(1 / eye->targetScale());
    const Point P = eye->position();
    eye->setHandlingMode(2);
    eye->touchesBegan(Point{P.x + 5, P.y});
    eye->touchesMoved(Point{P.x, P.y + 60});
    EXPECT_FLOAT_EQ(eye->targetScale(), 1);
    EXPECT_NE(eye->objectRadian(), 0);
    EXPECT_NEAR(eye->transform().rotationZ(), eye->objectRadian(), 1e-4);
    // From a point 30 away to one 60 away: twice the scale.
    eye->touchesBegan(Point{P.x + 30, P.y});
    eye->touchesMoved(Point{P.x + 60, P.y});
    EXPECT_NEAR(eye->targetScale(), 2, 1e-4);
}

class Recorder : public SPXBeautyFaceCanvasDelegate {
public:
    int begins = 0, ends = 0, changes = 0;
    void beautyFaceCanvas_didBeginHandlingLayer(SPXBeautyFaceCanvas&, SPXBeautyFaceCanvasTargetLayer*) override { ++begins; }
    void beautyFaceCanvas_didEndHandlingLayer(SPXBeautyFaceCanvas&, SPXBeautyFaceCanvasTargetLayer*) override { ++ends; }
    void beautyFaceCanvas_didChangeLayer(SPXBeautyFaceCanvas&, SPXBeautyFaceCanvasTargetLayer*) override { ++changes; }
};

class SPXBeautyFaceCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        canvas = SPXBeautyFaceCanvas::create(Rect{0, 0, 320, 408});
        window->addSubview(canvas);
        canvas->setGestureView(canvas);
        canvas->setIsGesturesEnabled(true);
        canvas->setDelegate(recorder);
        canvas->setImageSize({320, 240});
    }
    void TearDown() override {
        canvas.reset();
        window.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        SPXUtility::resetForTesting();
    }
    void setupDefault() { canvas->setupFaceWithPosition_isFaceRecognized(_facePosition{}, false); }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<SPXBeautyFaceCanvas> canvas;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(SPXBeautyFaceCanvasTest, WithoutAFaceTheMarksTakeTheDefaultLayoutAndReadBackUnchanged) {
    _facePosition given{};
    given.face = Rect{1, 2, 3, 4};
    canvas->setupFaceWithPosition_isFaceRecognized(given, false);
    const float cx = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width / 2;
    const float eyeY = (408 - 240) / 2.0f + 240 / 4.2f;
    const _facePosition p = canvas->facePosition();
    EXPECT_EQ(p.face, Rect{}) << "the face rectangle is derived later, not read back";
    EXPECT_NEAR(centre(p.rEye).x - centre(p.lEye).x, 93, 1e-3);
    EXPECT_NEAR((centre(p.rEye).x + centre(p.lEye).x) / 2, cx, 1e-3);
    EXPECT_NEAR(p.lEye.origin.y, eyeY, 1e-3);
    EXPECT_NEAR(p.mouth.origin.y - (p.lEye.origin.y + p.lEye.size.height), 56, 1e-3);
    EXPECT_NEAR(p.chin.origin.y - (p.mouth.origin.y + p.mouth.size.height), 20, 1e-3);
    EXPECT_NEAR(centre(p.chin).x, cx, 1e-3);
    EXPECT_EQ(canvas->handlingLayer(), canvas->rightEyeLayer()) << "the right eye starts selected";
    EXPECT_FALSE(canvas->isFaceRecognized());

    // A detected layout is kept as it is.
    _facePosition detected{};
    detected.lEye = Rect{50, 60, 30, 15};
    detected.rEye = Rect{120, 60, 30, 15};
    detected.mouth = Rect{80, 110, 40, 20};
    detected.chin = Rect{70, 150, 60, 20};
    canvas->setupFaceWithPosition_isFaceRecognized(detected, true);
    const _facePosition q = canvas->facePosition();
    EXPECT_EQ(q.lEye, detected.lEye);
    EXPECT_EQ(q.chin, detected.chin);
    EXPECT_NEAR(canvas->leftEyeLayer()->transform().rotationZ(), 0, 1e-5);
}

TEST_F(SPXBeautyFaceCanvasTest, DraggingAMarkMovesItReportsTheChangeAndStopsAtTheEdge) {
    setupDefault();
    const _facePosition before = canvas->facePosition();
    const Point mouth = centre(before.mouth);
    EventInjector::drag(mouth, Point{mouth.x + 30, mouth.y + 10}, 0.3, window);
    RunLoop::main().runFor(0.1);
    const _facePosition after = canvas->facePosition();
    // The mark follows the finger from where the pan is recognised, a few points in.
    const float dx = centre(after.mouth).x - mouth.x, dy = centre(after.mouth).y - mouth.y;
    EXPECT_GT(dx, 15);
    EXPECT_LE(dx, 30.01f);
    EXPECT_NEAR(dy, dx / 3, 1.0);
    EXPECT_EQ(after.lEye, before.lEye) << "only the dragged mark moves";
    EXPECT_EQ(canvas->handlingLayer(), canvas->mouthLayer());
    EXPECT_EQ(recorder->begins, 1);
    EXPECT_EQ(recorder->ends, 1);
    EXPECT_EQ(recorder->changes, 1);
    EXPECT_FALSE(canvas->scaleViewLayer()) << "the magnifier goes with the finger";

    // Far past the left edge: the centre stays on the canvas.
    const Point chin = centre(after.chin);
    EventInjector::drag(chin, Point{-200, chin.y}, 0.3, window);
    RunLoop::main().runFor(0.1);
    const Point stopped = centre(canvas->facePosition().chin);
    EXPECT_GE(stopped.x, 0);
    EXPECT_LT(stopped.x, chin.x);
    EXPECT_EQ(recorder->changes, 2) << "every handling end reports while the marks differ";
}

TEST_F(SPXBeautyFaceCanvasTest, TheHandleTurnsAllFourMarksAndAMouthAboveTheEyesTurnsThemOver) {
    setupDefault();
    canvas->showLayerHandler();
    // The right eye is selected; its handle sits on its top-right corner. Drag it downwards
    // around the eye's centre: the eye turns, and the other marks with it.
    const Point handle = canvas->handlerView()->center();
    const Point eye = canvas->rightEyeLayer()->position();
    EventInjector::drag(handle, Point{eye.x + 40, eye.y + 5}, 0.3, window);
    RunLoop::main().runFor(0.1);
    const float angle = canvas->rightEyeLayer()->transform().rotationZ();
    EXPECT_GT(std::fabs(angle), 0.2f);
    for (const auto& m : {canvas->leftEyeLayer(), canvas->mouthLayer(), canvas->chinLayer()})
        EXPECT_NEAR(m->transform().rotationZ(), angle, 1e-4);

    // The mouth dragged well above the eyes: all four turn half round.
    setupDefault();
    const Point mouth = centre(canvas->facePosition().mouth);
    EventInjector::drag(mouth, Point{mouth.x, mouth.y - 150}, 0.5, window);
    RunLoop::main().runFor(0.1);
    for (const auto& m : {canvas->rightEyeLayer(), canvas->leftEyeLayer(), canvas->mouthLayer(), canvas->chinLayer()})
        EXPECT_NEAR(std::fabs(m->transform().rotationZ()), M_PI, 1e-3);
}

TEST_F(SPXBeautyFaceCanvasTest, ATapSelectsTheChinWhichHasNoHandleAndIgnoresPinches) {
    setupDefault();
    EventInjector::tap(centre(canvas->facePosition().chin), window);
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(canvas->handlingLayer(), canvas->chinLayer());
    EXPECT_TRUE(canvas->handlerView()->isHidden()) << "the chin has no handle";
    // Pinching the chin does nothing.
    const Rect chin = canvas->facePosition().chin;
    EventInjector::pinch(centre(chin), 20, 60, 0.3, window);
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(canvas->facePosition().chin, chin);
    EXPECT_EQ(recorder->changes, 0);
}

class MenuRecorder : public SPXBeautyCommonControlDelegate {
public:
    int cancels = 0, oks = 0;
    void showFaceSettingMenu_animated(bool, bool) override {}
    void beautyFaceSettingMenuView_didTapCancelFaceSetting(SPXBeautyFaceSettingMenuView&) override { ++cancels; }
    void beautyFaceSettingMenuView_didTapOkFaceSetting(SPXBeautyFaceSettingMenuView&) override { ++oks; }
};

TEST_F(SPXBeautyFaceCanvasTest, TheSettingMenusOkWaitsForAChangeAndItsPopupFadesOnCancel) {
    auto host = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 568});
    window->addSubview(host);
    auto delegate = std::make_shared<MenuRecorder>();
    auto menu = SPXBeautyFaceSettingMenuView::create(Rect{0, 408, 320, 160}, host, Rect{0, 0, 320, 408}, delegate);
    host->addSubview(menu);
    EXPECT_FALSE(menu->okButton()->isEnabled());
    EXPECT_FLOAT_EQ(menu->okLabel()->alpha(), 0.4f);
    EXPECT_EQ(menu->okButton()->frame(), (Rect{320 - 10 - 68, 7, 68, 39}));
    EXPECT_GE(menu->cancelButton()->frame().size.width, 68);
    // The skin's look: titles in colour 30 on the buttons' own backgrounds, OK dimmed when off.
    EXPECT_EQ(menu->okLabel()->textColor(), SPXSkinManager::colorFromColorKey(30));
    ASSERT_TRUE(menu->okButton()->backgroundImageForState(platform::ui::kControlStateNormal));
    ASSERT_TRUE(menu->okButton()->backgroundImageForState(platform::ui::kControlStateDisabled));
    EXPECT_NE(menu->okButton()->backgroundImageForState(platform::ui::kControlStateNormal),
              menu->okButton()->backgroundImageForState(platform::ui::kControlStateDisabled));
    ASSERT_TRUE(menu->cancelButton()->backgroundImageForState(platform::ui::kControlStateNormal));

    menu->showFaceRecognizeFailPopup();
    ASSERT_TRUE(menu->failPopupBgImageView());
    EXPECT_EQ(menu->failPopupBgImageView()->frame(), (Rect{160 - 109, 204 - 109, 218, 242}));
    EXPECT_EQ(menu->failPopupBgImageView()->superview(), host);

    menu->enableOKButton(true);
    EXPECT_FLOAT_EQ(menu->okLabel()->alpha(), 1.0f);
    menu->okButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(delegate->oks, 1);
    EXPECT_FALSE(menu->okButton()->isEnabled()) << "OK starts disabled again after a tap";
    RunLoop::main().runFor(0.5);
    EXPECT_FALSE(menu->failPopupBgImageView()) << "the popup faded at once";

    // A new popup hides by itself after 3 s; Cancel then finds nothing to hide.
    menu->showFaceRecognizeFailPopup();
    auto popup = menu->failPopupBgImageView();
    RunLoop::main().runFor(2.5);
    EXPECT_TRUE(menu->failPopupBgImageView());
    RunLoop::main().runFor(1.0);
    EXPECT_FALSE(menu->failPopupBgImageView());
    EXPECT_FALSE(popup->superview());
    menu->cancelButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(delegate->cancels, 1);

    // The popup's text is 186 wide, 218 in Japanese.
    auto descriptionWidth = [&] {
        menu->showFaceRecognizeFailPopup();
        const auto& parts = menu->failPopupBgImageView()->subviews();
        const float width = parts.back()->frame().size.width;
        menu->hideFaceRecognizeFailPopup();
        RunLoop::main().runFor(0.5);
        return width;
    };
    EXPECT_FLOAT_EQ(descriptionWidth(), 186);
    SPXSettings::setUserLanguage_isSync("ja", false);
    EXPECT_FLOAT_EQ(descriptionWidth(), 218);
    SPXSettings::setUserLanguage_isSync("en", false);
}

}  // namespace

namespace {

class ChooserRecorder : public SPXBeautyFaceMenuFaceSlimSelectViewDelegate {
public:
    std::vector<std::string> calls;
    std::array<bool, 4> selection{};
    void beautyFaceMenuFaceSlimSelectView_didChageFaceSlimSelection(SPXBeautyFaceMenuFaceSlimSelectView&,
                                                                    const std::array<bool, 4>& s) override {
        selection = s;
        calls.push_back("change");
    }
    void beautyFaceMenuFaceSlimSelectView_didTapCloseBtn_isSlimmingAreaChanged(SPXBeautyFaceMenuFaceSlimSelectView&,
                                                                              platform::ui::Button*, bool changed) override {
        calls.push_back(changed ? "close changed" : "close");
    }
};

TEST_F(SPXBeautyFaceCanvasTest, TheAreaChooserReportsOnlyRealChangesAndNeverAnEmptyChoice) {
    auto chooser = SPXBeautyFaceMenuFaceSlimSelectView::create(Rect{0, 214, 320, 194});
    window->addSubview(chooser);
    auto recorder = std::make_shared<ChooserRecorder>();
    chooser->setDelegate(recorder);
    chooser->setFaceSlimSelectStatus({false, false, true, true});
    const auto& toggles = chooser->faceSlimSelectButtons();
    // The toggles stack into one face, centred, from y 43 without gaps.
    float y = 43;
    for (const auto& t : toggles) {
        EXPECT_FLOAT_EQ(t->frame().origin.y, y);
        EXPECT_FLOAT_EQ(t->frame().origin.x * 2 + t->frame().size.width, 320);
        y += t->frame().size.height;
    }

    // Head on and off again: nothing changed, a plain close.
    chooser->tapFaceslimSelectBtn(*toggles[0]);
    EXPECT_TRUE(chooser->isCloseButtonOK());
    chooser->tapFaceslimSelectBtn(*toggles[0]);
    EXPECT_FALSE(chooser->isCloseButtonOK());
    chooser->tapCloseButton(nullptr);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"close"}));

    // Head added: the new choice, then the close with the change.
    recorder->calls.clear();
    chooser->tapFaceslimSelectBtn(*toggles[0]);
    chooser->tapCloseButton(chooser->closeButton().get());
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"change", "close changed"}));
    EXPECT_EQ(recorder->selection, (std::array<bool, 4>{true, false, true, true}));

    // Every area off: one alert, nothing reported, however often it is asked.
    recorder->calls.clear();
    for (int i : {0, 2, 3}) chooser->tapFaceslimSelectBtn(*toggles[i]);
    ASSERT_TRUE(chooser->isSlimmingAreaEmpmty());
    chooser->tapCloseButton(nullptr);
    chooser->tapCloseButton(nullptr);
    EXPECT_TRUE(chooser->isAlertViewShown());
    EXPECT_TRUE(recorder->calls.empty());
    int alerts = 0;
    for (const auto& v : window->subviews())
        if (std::dynamic_pointer_cast<SPXCustomAlertView>(v)) ++alerts;
    EXPECT_EQ(alerts, 1);
}

}  // namespace
