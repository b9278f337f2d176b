// The beauty panels: the level sliders' rest-or-lift debounce, the levels and operation types
// the skin, face and eyes menus send, the balance snap, a refused face slider, the face figure
// caption's per-language layout, and the face controller's chooser and no-face cover.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "beauty/SPXBeautyEditContext.h"
#include "beauty/SPXBeautyStaticControlDelegate.h"
#include "beauty/SPXBeautyEyesController.h"
#include "beauty/SPXBeautyEyesMenuView.h"
#include "beauty/SPXBeautyFaceController.h"
#include "beauty/SPXBeautyFaceMenuView.h"
#include "beauty/SPXBeautyFaceRecognitionFailView.h"
#include "beauty/SPXBeautySkinMenuView.h"
#include "beauty/SPXBeautyTouchApplyDetailViewController.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "platform/foundation/DeviceProfile.h"
#include "ui/SPXPinSlider.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"

using platform::dispatch::RunLoop;
using platform::graphics::Rect;

namespace spx_beauty_panels_test {

// One delegate message as a menu sent it. `what` names the callback, `types` is filled just for
// slimming, and `ended` tells a lift (true) from a level sent after a rest (false).
struct Sent {
    std::string what;
    int left, right;
    std::vector<int> types;
    bool ended;
};

// Stands in as the delegate of all three menus, so their messages land in one list in the order
// they were sent. The tests read entries by position, which makes an extra or missing message show
// up as a wrong size.
struct LevelRecorder : SPXBeautySkinMenuViewDelegate, SPXBeautyFaceMenuViewDelegate, SPXBeautyEyesMenuViewDelegate {
    std::vector<Sent> sent;
    void brightenSkinWithLeftLevel_rightStrength_isSliderTouchEnded(int l, int r, bool ended) override {
        sent.push_back({"brighten", l, r, {}, ended});
    }
    void smoothenSkinWithLeftLevel_rightStrength_isSliderTouchEnded(int l, int r, bool ended) override {
        sent.push_back({"smoothen", l, r, {}, ended});
    }
    void slimmingFaceWithLeftLevel_rightLevel_operationTypes_isSliderTouchEnded(int l, int r, const std::vector<int>& types,
                                                                               bool ended) override {
        sent.push_back({"slimming", l, r, types, ended});
    }
    void enlargeEyesWithLeftLevel_rightLevel_isSliderTouchEnded(int l, int r, bool ended) override {
        sent.push_back({"eyes", l, r, {}, ended});
    }
};

// Answers the face menu's question whether a slider may move. `allow` can be flipped in the middle
// of a test, and `asked` counts the questions whatever the answer was.
struct RefusingUi : SPXBeautyFaceMenuViewUIDelegate {
    bool allow = true;
    int asked = 0;
    bool beautyFaceMenuView_willSliderMove(SPXBeautyFaceMenuView&, platform::ui::Slider&) override {
        ++asked;
        return allow;
    }
};

// Keeps the controller's notifications as words in one list, so a test can compare their order as
// well as their number.
struct FaceControllerRecorder : SPXBeautyFaceControllerDelegate {
    std::vector<std::string> calls;
    void beautyFaceControllerWillOpenMenu(SPXBeautyFaceController&) override { calls.push_back("willOpen"); }
    void beautyFaceControllerDidCloseMenu(SPXBeautyFaceController&) override { calls.push_back("didClose"); }
    void beautyFaceControllerDidChangeSlimmingFaceArea(SPXBeautyFaceController&) override { calls.push_back("changed"); }
};

// Shared set-up for the panels. The manual clock makes the sliders' delays depend on run() instead
// of real time, and the views a test creates are locals, gone before TearDown resets the global
// state they used.
class SPXBeautyPanelsTest : public ::testing::Test {
protected:
    // Installed before the test body creates any view, so the delays the panels schedule are
    // measured on the manual clock from the start.
    void SetUp() override { platform::dispatch::Clock::setClock(clock); }
    void TearDown() override {
        // The language, the screen profile and the run loop are process-wide. Without these resets
        // a Thai caption or a 375-point screen from one test would leak into the next; nullopt
        // drops the language a test chose.
        SPXSettings::setUserLanguage_isSync(std::nullopt, true);
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
    }
    void run(double seconds) { RunLoop::main().runFor(seconds); }
    // A finger moving the slider to value: a value change, no lift.
    static void move(const std::shared_ptr<platform::ui::Slider>& slider, float value) {
        // The value goes in before the event, because the menus' handlers read the slider when the
        // event arrives.
        slider->setValue(value);
        slider->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    }
    // Two events, as from a real finger: the value change first, then the touch-up. The menu
    // therefore sees a pending move that the lift has to replace, and a UI delegate is asked
    // twice.
    static void lift(const std::shared_ptr<platform::ui::Slider>& slider, float value) {
        move(slider, value);
        slider->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    // Held by the fixture for the whole test, so the recorder stays alive no matter how the menus
    // refer to their delegate.
    std::shared_ptr<LevelRecorder> recorder = std::make_shared<LevelRecorder>();
    const Rect panel{0, 0, 320, 107};
};

}  // namespace spx_beauty_panels_test
using namespace spx_beauty_panels_test;

TEST_F(SPXBeautyPanelsTest, ASliderSendsAfterHalfASecondOfRestOrAtOnceWhenLifted) {
    auto skin = SPXBeautySkinMenuView::create(panel);
    skin->setDelegate(recorder);
    // Moves 0.3 s apart never rest long enough; 0.5 s of rest sends once, not lifted.
    for (float v : {20.f, 30.f, 40.f}) {
        move(skin->brightenSlider(), v);
        run(0.3);
    }
    EXPECT_TRUE(recorder->sent.empty());
    // The moves came at 0, 0.3 and 0.6 s and the loop ended at 0.9 s. This step reaches 1.15 s,
    // which is 0.55 s after the last move and so past the half second of rest.
    run(0.25);
    ASSERT_EQ(recorder->sent.size(), 1u);
    EXPECT_EQ(recorder->sent[0].what, "brighten");
    // The single message carries the last position; 20 and 30 were replaced before they could be
    // sent.
    EXPECT_EQ(recorder->sent[0].right, 40);
    EXPECT_FALSE(recorder->sent[0].ended);
    // A lift sends at once, and the move before it sends nothing later.
    lift(skin->smoothenSlider(), 49.5f);
    ASSERT_EQ(recorder->sent.size(), 2u);
    EXPECT_EQ(recorder->sent[1].what, "smoothen");
    EXPECT_EQ(recorder->sent[1].left, 0) << "the skin levels travel as the right strength";
    EXPECT_EQ(recorder->sent[1].right, 50) << "49.5 rounds half away from zero";
    EXPECT_TRUE(recorder->sent[1].ended);
    // Twice the rest time. If the lift had left its own move pending, a third message would arrive
    // here.
    run(1.0);
    EXPECT_EQ(recorder->sent.size(), 2u);
}

TEST_F(SPXBeautyPanelsTest, SliderClicksAreRecordedOnceWhenTheSliderEndsTracking) {
    // The tracker and its file outlive a single test, so both are cleared before the shared
    // instance is asked for. Otherwise clicks kept from earlier work could be counted as this
    // test's own.
    TapsyTracker::resetForTesting();
    std::error_code ignored;
    std::filesystem::remove(TapsyTracker::talloFilePath(), ignored);
    TapsyTracker::sharedInstance()->setIsNotReachable(true);
    // Counts the recorded lines holding the key, after waiting for the tracker to finish its work.
    // The wait is checked with EXPECT because an ASSERT returns void and can't be used in a lambda
    // that returns a count.
    auto clicks = [](const std::string& key) {
        auto tracker = TapsyTracker::sharedInstance();
        EXPECT_TRUE(tracker->waitUntilIdleForTesting(30));
        int count = 0;
        for (const auto& line : tracker->clickArray()) {
            const auto at = line.find(key);
            // The key must end the line or be followed by '&', so a longer name that merely begins
            // with the key isn't counted: "_fac.slimslider" matches before "&", but not inside
            // "_fac.slimslider2".
            if (at != std::string::npos && (at + key.size() == line.size() || line[at + key.size()] == '&')) ++count;
        }
        return count;
    };
    auto skin = SPXBeautySkinMenuView::create(panel);
    auto face = SPXBeautyFaceMenuView::create(panel);
    auto eyes = SPXBeautyEyesMenuView::create(panel);
    auto page = std::make_shared<SPXBeautyTouchApplyDetailViewController>();
    // The touch mode and the strength row are chosen before the view loads, so that the page is
    // built with them in place and has a strength slider to test.
    page->setCurrentBeautyTouchMode(0);
    page->setShowApplyStrength(true);
    page->loadViewIfNeeded();
    // Several sliders share the second half of their key; the prefix tells them apart. The eyes'
    // enlarging slider, for one, is recorded as a slimslider under "_eye".
    const std::vector<std::pair<std::shared_ptr<platform::ui::Slider>, std::string>> cases = {
        {skin->brightenSlider(), "_skn.brightenslider"},   {skin->smoothenSlider(), "_skn.smoothenslider"},
        {face->slimmingSlider(), "_fac.slimslider"},        {face->lRStrengthSlider(), "_fac.strengthslider"},
        {eyes->enlargeEyesSlider(), "_eye.slimslider"},     {eyes->eyesLrStrengthSlider(), "_eye.strengthslider"},
        {page->applyStrengthSlider(), "_tsl.strengthslider"},
    };
    for (const auto& [slider, key] : cases) {
        SCOPED_TRACE(key);
        auto pin = std::dynamic_pointer_cast<SPXPinSlider>(slider);
        ASSERT_TRUE(pin);
        // The touch-up events bring the levels, not the record: one lift, one record.
        lift(slider, 60);
        EXPECT_EQ(clicks(key), 0);
        // The slider holds its delegate weakly, so lock() gives null if the owner is gone. The
        // skin, face, eyes and page objects above must stay alive through the loop.
        auto delegate = pin->delegate().lock();
        ASSERT_TRUE(delegate);
        // Calls the delegate directly, as the slider would when tracking ends. Since the count was
        // still 0 after the lift, the record seen next can come from this call alone.
        delegate->valueTrackingSlider_didEndTracking(*pin, true);
        EXPECT_EQ(clicks(key), 1);
    }
    // Lets whatever the lifts left on the main loop run out before the tracker is dropped.
    run(1.0);
    TapsyTracker::resetForTesting();
}

TEST_F(SPXBeautyPanelsTest, SlidersDebounceApartAndRestoredSlidersSendNothing) {
    auto skin = SPXBeautySkinMenuView::create(panel);
    skin->setDelegate(recorder);
    move(skin->brightenSlider(), 10);
    run(0.3);
    move(skin->smoothenSlider(), 60);  // does not restart the whitening slider's rest
    // Now at 0.55 s: the brighten slider has rested since 0 and is due at 0.5 s, while the
    // smoothen slider, moved at 0.3 s, has rested just 0.25 s. A shared timer would have sent
    // nothing yet.
    run(0.25);
    ASSERT_EQ(recorder->sent.size(), 1u);
    EXPECT_EQ(recorder->sent[0].what, "brighten");
    // Reaches 0.85 s, past the 0.8 s at which the second slider's own rest is over.
    run(0.3);
    ASSERT_EQ(recorder->sent.size(), 2u);
    EXPECT_EQ(recorder->sent[1].what, "smoothen");
    // A restored model cancels what the sliders were about to send; the update calls send nothing.
    move(skin->brightenSlider(), 70);
    // Called while the move to 70 is still waiting. Without it the rest would end during the next
    // second and send a level the user had not chosen for the restored model.
    skin->cancelDelayedSliderCalls();
    skin->updateBrightenSlider(25);
    run(1.0);
    EXPECT_EQ(recorder->sent.size(), 2u);
    EXPECT_EQ(skin->brightenSlider()->value(), 25);
}

TEST_F(SPXBeautyPanelsTest, FaceLevelsFollowSlimmingAndBalanceForTheChosenAreas) {
    struct Case {
        const char* name;
        float slimming, balance;
        // One flag per face area. From the cases, the flags stand for the types 5, 6, 3 and 7 in
        // that order, so {false, false, true, true} sends {3, 7}; the list follows the flags, not
        // the numbers.
        std::array<bool, 4> areas;
        int left, right;
        std::vector<int> types;
    };
    // Both sides start at the slimming level, and the balance's distance from 50 is added to the
    // side it leans to. Slimming 30 at balance 20 gives 30 + (50 - 20) = 60 on the left and leaves
    // 30 on the right.
    const Case cases[] = {
        {"centred, cheek and chin", 30, 50, {false, false, true, true}, 30, 30, {3, 7}},
        {"balance left", 30, 20, {false, false, true, true}, 60, 30, {3, 7}},
        {"balance right", 30, 80, {false, false, true, true}, 30, 60, {3, 7}},
        {"every area, in area order", 30, 50, {true, true, true, true}, 30, 30, {5, 6, 3, 7}},
        {"48.9 snaps to the centre", 30, 48.9f, {false, true, false, false}, 30, 30, {6}},
        {"no area", 10, 50, {false, false, false, false}, 10, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto face = SPXBeautyFaceMenuView::create(panel);
        face->setDelegate(recorder);
        face->setFaceSlimSelectStatus(c.areas);
        // The balance is in place before the slimming lift, and the recorder is shared by all
        // cases, so it is cleared after this set-up. The two entries checked below then belong to
        // the two lifts.
        face->lRStrengthSlider()->setValue(c.balance);
        recorder->sent.clear();
        lift(face->slimmingSlider(), c.slimming);
        lift(face->lRStrengthSlider(), c.balance);
        ASSERT_EQ(recorder->sent.size(), 2u);
        // The second message is the one read, because it follows the balance slider's own lift and
        // so includes the snap: 48.9 counts as 50 and gives 30 on both sides. With no area chosen
        // a message still goes out, with an empty type list.
        EXPECT_EQ(recorder->sent[1].left, c.left);
        EXPECT_EQ(recorder->sent[1].right, c.right);
        EXPECT_EQ(recorder->sent[1].types, c.types);
    }
}

TEST_F(SPXBeautyPanelsTest, EyesLevelsAndTheBalanceSnap) {
    struct Case {
        float enlarging, balance;
        int left, right;
        float balanceAfter;
    };
    // The eyes use the same sum: 40 at balance 10 gives 40 + 40 = 80 on the left. The last two
    // cases bracket the snap: 52.5 is 2.5 from the centre and becomes 50, while 47 is 3 away,
    // stays put and adds 3.
    const Case cases[] = {{40, 50, 40, 40, 50}, {40, 10, 80, 40, 10}, {40, 100, 40, 90, 100},
                          {0, 0, 50, 0, 0},     {40, 52.5f, 40, 40, 50}, {40, 47, 43, 40, 47}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enlarging << " at " << c.balance);
        auto eyes = SPXBeautyEyesMenuView::create(panel);
        eyes->setDelegate(recorder);
        // Set without an event. The lift of the balance slider alone must still send the right
        // levels, so the menu has to read this slider's current value when it builds the message.
        eyes->enlargeEyesSlider()->setValue(c.enlarging);
        recorder->sent.clear();
        lift(eyes->eyesLrStrengthSlider(), c.balance);
        ASSERT_EQ(recorder->sent.size(), 1u);
        EXPECT_EQ(recorder->sent[0].left, c.left);
        EXPECT_EQ(recorder->sent[0].right, c.right);
        // The snap moves the slider itself, not just the levels sent, so the thumb agrees with
        // what was applied.
        EXPECT_EQ(eyes->eyesLrStrengthSlider()->value(), c.balanceAfter);
    }
}

TEST_F(SPXBeautyPanelsTest, ARefusedFaceSliderGoesBackAndSendsNothing) {
    auto face = SPXBeautyFaceMenuView::create(panel);
    auto ui = std::make_shared<RefusingUi>();
    face->setDelegate(recorder);
    face->setUiDelegate(ui);
    // Gives the menu an accepted value to go back to. The UI delegate is already set here, yet the
    // count below stays at two, so this update doesn't ask it.
    face->updateSlimmingSliderValue(20);
    EXPECT_TRUE(face->isSliderChanged());
    ui->allow = false;
    lift(face->slimmingSlider(), 70);
    EXPECT_EQ(ui->asked, 2) << "asked on the move and on the lift";
    EXPECT_TRUE(recorder->sent.empty());
    // Back to the last accepted value, 20, and not to zero. The balance slider, which was not
    // touched, keeps its centre.
    EXPECT_EQ(face->slimmingSlider()->value(), 20);
    EXPECT_EQ(face->lRStrengthSlider()->value(), 50);
    ui->allow = true;
    // A permitted lift to 0 is sent like any other level. With the slimming at 0 and the balance
    // at the centre, the menu then reports itself unchanged.
    lift(face->slimmingSlider(), 0);
    ASSERT_EQ(recorder->sent.size(), 1u);
    EXPECT_FALSE(face->isSliderChanged());
}

TEST_F(SPXBeautyPanelsTest, CaptionsSitAtSixteenAndPinSlidersAtEightyFourWithTheBalanceMarksBelow) {
    for (float W : {320.f, 375.f}) {
        SCOPED_TRACE(W);
        auto profile = platform::foundation::DeviceProfile::current();
        // The profile must be overridden before the menus are created, since their layout is done
        // for the screen width in force at that moment.
        profile.screenWidth = W;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        const Rect menu{0, 0, W, 107};
        auto skin = SPXBeautySkinMenuView::create(menu);
        auto face = SPXBeautyFaceMenuView::create(menu);
        auto eyes = SPXBeautyEyesMenuView::create(menu);
        // Holds views by their base type, so labels, sliders and buttons can share one table of
        // frames.
        struct Row {
            std::shared_ptr<platform::ui::View> view;
            Rect frame;
        };
        // Widths the rows below are built from. On a 320-point screen faceL is 156 and eyesL is
        // 222, so the face sliders are 160 wide, which leaves room for the figure's button at x
        // 266.
        const float faceL = W - 164, eyesL = W - 98;
        // The middle face mark is centred on its slider: at width 320 it starts at 156 / 2 + 61 =
        // 139 and has its centre at 164, as does a slider running from 84 to 244. A change to the
        // slider's width must move this mark by half as much.
        const Row rows[] = {
            {skin->brightenLabel(), {16, 25, 70, 12}},         {skin->smoothenLabel(), {16, 68, 70, 12}},
            {skin->brightenSlider(), {84, 19, W - 98, 22}},    {skin->smoothenSlider(), {84, 62, W - 98, 22}},
            {face->slimmingLabel(), {16, 25, 70, 12}},         {face->lrStrengthLabel(), {16, 68, 70, 12}},
            {face->slimmingSlider(), {84, 19, faceL + 4, 22}}, {face->lRStrengthSlider(), {84, 62, faceL + 4, 22}},
            {face->balanceMarks()[0], {86, 84, 50, 11}},       {face->balanceMarks()[1], {faceL / 2 + 61, 84, 50, 11}},
            {face->balanceMarks()[2], {faceL + 36, 84, 50, 11}},
            {face->faceslimSelectBtn(), {faceL + 110, 23, 41, 55}},
            {face->faceSelectLabel(), {faceL + 100, 84, 61, 12}},
            {eyes->enlargeEyesLabel(), {16, 25, 66, 12}},      {eyes->eyesLrStrengthLabel(), {16, 68, 70, 12}},
            {eyes->enlargeEyesSlider(), {84, 19, eyesL, 22}},  {eyes->eyesLrStrengthSlider(), {84, 62, eyesL, 22}},
            {eyes->balanceMarks()[0], {86, 84, 50, 11}},       {eyes->balanceMarks()[2], {eyesL + 36, 84, 50, 11}},
        };
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(i);
            // Stops before the frame is read through a null pointer; the index in the trace tells
            // which row failed.
            ASSERT_TRUE(rows[i].view);
            EXPECT_EQ(rows[i].view->frame(), rows[i].frame);
        }
        // The face figure's pieces stack under its button, from y 23 to 78.
        const auto& pieces = face->faceSlimSelectImageViews();
        // The first piece starts and the last one ends with the button, which is 55 high from y
        // 23, so a tap anywhere along the figure's height falls within the button's vertical
        // range.
        EXPECT_EQ(pieces[0]->frame().minY(), 23);
        EXPECT_EQ(pieces[3]->frame().maxY(), 78);
        for (const auto& slider : {skin->brightenSlider(), face->lRStrengthSlider(), eyes->enlargeEyesSlider()}) {
            auto pin = std::dynamic_pointer_cast<SPXPinSlider>(slider);
            ASSERT_TRUE(pin);
            EXPECT_EQ(pin->sliderStyle(), 1);
        }
        EXPECT_EQ(face->balanceMarks()[1]->text(), SPXLocalizedString("beauty_balance_mid"));
        EXPECT_EQ(eyes->balanceMarks()[2]->text(), SPXLocalizedString("beauty_balance_right"));
        EXPECT_EQ(eyes->balanceMarks()[1]->textAlignment(), platform::graphics::TextAlignment::Center);
    }
}

TEST_F(SPXBeautyPanelsTest, PinsReadTheCaptionAndLevelOrTheBalanceSideAndDistance) {
    auto skin = SPXBeautySkinMenuView::create(panel);
    auto face = SPXBeautyFaceMenuView::create(panel);
    auto eyes = SPXBeautyEyesMenuView::create(panel);
    // Taken from the same string table as the panels, so the expected texts hold whatever language
    // the test runs in.
    const std::string left = SPXLocalizedString("beauty_balance_left"), right = SPXLocalizedString("beauty_balance_right");
    struct Case {
        // A plain pointer is enough here: the three menus are owned by the locals above and
        // outlive the table.
        SPXBeautyBaseMenuView* menu;
        std::shared_ptr<platform::ui::Slider> slider;
        float value;
        std::string text;
    };
    // Level sliders read as caption and rounded percentage. Balance sliders read as a side and the
    // distance from 50, so 37 gives the left side and "+13%"; both sides carry a plus, and the
    // centre is "0%" with no side.
    const Case cases[] = {
        {skin.get(), skin->brightenSlider(), 49.5f, SPXLocalizedString("beauty_skin_whitening") + " 50%"},
        {skin.get(), skin->smoothenSlider(), 40, SPXLocalizedString("beauty_skin_smoothing") + " 40%"},
        {face.get(), face->slimmingSlider(), 30, SPXLocalizedString("beauty_face_slimming") + " 30%"},
        {face.get(), face->lRStrengthSlider(), 50, "0%"},
        {face.get(), face->lRStrengthSlider(), 62, right + " +12%"},
        {face.get(), face->lRStrengthSlider(), 37, left + " +13%"},
        {eyes.get(), eyes->enlargeEyesSlider(), 70, SPXLocalizedString("beauty_eyes_big") + " 70%"},
        {eyes.get(), eyes->eyesLrStrengthSlider(), 50, "0%"},
        {eyes.get(), eyes->eyesLrStrengthSlider(), 100, right + " +50%"},
        {eyes.get(), eyes->eyesLrStrengthSlider(), 0, left + " +50%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto pin = std::dynamic_pointer_cast<SPXPinSlider>(c.slider);
        ASSERT_TRUE(pin);
        // Several cases use the same slider, so each sets its own value before asking. The text is
        // asked of the menu, which computes it from the slider passed in.
        pin->setValue(c.value);
        EXPECT_EQ(c.menu->pinTextWithValueTrackingSlider(*pin), std::optional<std::string>(c.text));
    }
    // A slider of another tag has no text of the panel's.
    auto stranger = SPXPinSlider::create(Rect{0, 0, 100, 22});
    stranger->setTag(7);
    EXPECT_EQ(skin->pinTextWithValueTrackingSlider(*stranger), std::nullopt);
    EXPECT_EQ(face->pinTextWithValueTrackingSlider(*stranger), std::nullopt);
    EXPECT_EQ(eyes->pinTextWithValueTrackingSlider(*stranger), std::nullopt);
}

TEST_F(SPXBeautyPanelsTest, TheFaceFigureCaptionAndBalanceCaptionFollowTheLanguage) {
    struct Case {
        const char* language;
        float systemFontSize;  // 0: the skin's font
        int rows;
        float height;
        int balanceRows;
    };
    // The figure caption and the balance caption follow separate rules, so the table pairs them
    // both ways: "id" has one row and two, "fr" has two and one, "es" has two of each.
    const Case cases[] = {{"th", 8, 1, 11, 1},  {"id", 8, 1, 11, 2}, {"vi", 8, 2, 24, 1},
                          {"fr", 10, 2, 24, 1}, {"es", 10, 2, 24, 2}, {"pt-PT", 10, 2, 24, 1},
                          {"en", 0, 1, 12, 1},  {"ja", 0, 1, 12, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the menus are created, because the captions get their font and rows at
        // creation.
        SPXSettings::setUserLanguage_isSync(std::string(c.language), true);
        auto face = SPXBeautyFaceMenuView::create(panel);
        auto eyes = SPXBeautyEyesMenuView::create(panel);
        const auto& caption = face->faceSelectLabel();
        EXPECT_EQ(caption->numberOfLines(), c.rows);
        EXPECT_EQ(caption->frame().size.height, c.height);
        EXPECT_EQ(caption->frame().size.width, 61);
        if (c.systemFontSize > 0) { EXPECT_EQ(caption->font()->pointSize(), c.systemFontSize); }
        // Two rows start four points higher than one, centred under the figure either way.
        EXPECT_FLOAT_EQ(caption->frame().midX(), face->faceslimSelectBtn()->frame().midX());
        EXPECT_EQ(face->lrStrengthLabel()->numberOfLines(), c.balanceRows);
        EXPECT_EQ(eyes->eyesLrStrengthLabel()->numberOfLines(), c.balanceRows);
        // A static question about the current language, so it has to be asked while this case's
        // language is still set.
        EXPECT_EQ(SPXBeautyFaceMenuView::isLongTextLanguage(), c.balanceRows == 2);
    }
    SPXSettings::setUserLanguage_isSync(std::string("en"), true);
    auto en = SPXBeautyFaceMenuView::create(panel);
    SPXSettings::setUserLanguage_isSync(std::string("fr"), true);
    auto fr = SPXBeautyFaceMenuView::create(panel);
    // Compares two menus living side by side. The English one was laid out before the switch to
    // French and keeps its place, which shows that a language change doesn't touch existing menus.
    EXPECT_EQ(fr->faceSelectLabel()->frame().origin.y, en->faceSelectLabel()->frame().origin.y - 4);
}

TEST_F(SPXBeautyPanelsTest, TheFaceControllerOpensOneChooserAndClosesItOnAnotherTab) {
    auto screen = std::make_shared<platform::ui::ViewController>();
    screen->view()->setFrame(Rect{0, 0, 320, 568});
    auto context = std::make_shared<SPXBeautyEditContext>();
    // The screen's 320 by 568 view is the one the chooser is placed against. The context must have
    // it before the chooser is opened.
    context->setViewController(screen);
    auto face = std::make_shared<SPXBeautyFaceController>(context, std::weak_ptr<SPXBeautyStaticControlDelegate>{},
                                                          std::weak_ptr<SPXBeautyCommonControlDelegate>{});
    auto calls = std::make_shared<FaceControllerRecorder>();
    face->setDelegate(calls);
    auto container = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 107});
    face->setupView(container);
    ASSERT_EQ(face->faceMenuView()->superview(), container);
    EXPECT_TRUE(face->faceMenuView()->isHidden());

    face->showFaceslimSelectMenuView_animated(true, false);
    face->showFaceslimSelectMenuView_animated(true, false);  // already open: nothing
    ASSERT_TRUE(face->faceSlimSelectView());
    // 354 is the 160-point menu plus 194 for the chooser, which puts its top at 214 and its foot
    // at 408, where the menu begins.
    EXPECT_EQ(face->faceSlimSelectView()->frame().origin.y, 568 - 354) << "its foot on the 160-point menu";
    EXPECT_EQ(calls->calls, (std::vector<std::string>{"willOpen"}));
    // An unconfirmed choice is dropped when another tab opens: no area change is reported.
    face->faceSlimSelectView()->tapFaceslimSelectBtn(*face->faceSlimSelectView()->faceSlimSelectButtons()[0]);
    // A second reference, because the controller lets go of the chooser when it closes. It is
    // needed to check that the view also left its superview.
    auto chooser = face->faceSlimSelectView();
    // This close is checked with no run of the loop: on a tab change the chooser must be gone at
    // once, not after an animation.
    face->handleEditMenuPreprocessing();
    EXPECT_FALSE(face->faceSlimSelectView());
    EXPECT_FALSE(chooser->superview());
    EXPECT_EQ(calls->calls, (std::vector<std::string>{"willOpen", "didClose"}));
    // Still the starting areas, although the first button had been tapped: a tap changes the
    // chooser's own state until it is confirmed.
    EXPECT_EQ(face->faceSlimSelection(), (std::array<bool, 4>{false, false, true, true}));
    face->showFaceslimSelectMenuView_animated(false, false);  // already closed: nothing
    EXPECT_EQ(calls->calls.size(), 2u);

    // A confirmed change: the new areas, the figure, then the change before the close.
    face->showFaceslimSelectMenuView_animated(true, false);
    face->faceSlimSelectView()->tapFaceslimSelectBtn(*face->faceSlimSelectView()->faceSlimSelectButtons()[0]);
    // The close button is what confirms the choice. It closes with a delay, so the loop has to run
    // before the results are read.
    face->faceSlimSelectView()->tapCloseButton(nullptr);
    run(0.5);
    EXPECT_EQ(face->faceSlimSelection(), (std::array<bool, 4>{true, false, true, true}));
    // The controller and the menu's figure each hold the areas. They must agree, as the menu
    // builds the operation types it sends from its own copy.
    EXPECT_EQ(face->faceMenuView()->faceSlimSelectStatus(), face->faceSlimSelection());
    EXPECT_EQ(calls->calls, (std::vector<std::string>{"willOpen", "didClose", "willOpen", "changed", "didClose"}));
}

TEST_F(SPXBeautyPanelsTest, NoFaceCoversTheFaceAndEyesPanelsOnce) {
    auto context = std::make_shared<SPXBeautyEditContext>();
    auto face = std::make_shared<SPXBeautyFaceController>(context, std::weak_ptr<SPXBeautyStaticControlDelegate>{},
                                                          std::weak_ptr<SPXBeautyCommonControlDelegate>{});
    auto eyes = std::make_shared<SPXBeautyEyesController>(context, std::weak_ptr<SPXBeautyStaticControlDelegate>{},
                                                          std::weak_ptr<SPXBeautyCommonControlDelegate>{});
    auto container = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 107});
    face->setupView(container);
    eyes->setupView(container);
    // Counts the covers among the menu's direct subviews by tag; each comparison adds 0 or 1.
    auto covers = [](const std::shared_ptr<platform::ui::View>& menu) {
        int n = 0;
        for (const auto& v : menu->subviews()) n += v->tag() == SPXBeautyFaceRecognitionFailView::kTag;
        return n;
    };
    // The same answer twice, as when recognition reports again. A second cover would stay behind
    // after the first was removed.
    for (int i = 0; i < 2; ++i) {
        face->setFaceRecognition(false);
        eyes->setFaceRecognition(false);
    }
    EXPECT_EQ(covers(face->faceMenuView()), 1);
    EXPECT_EQ(covers(eyes->eyesMenuView()), 1);
    EXPECT_EQ(face->faceMenuView()->subviews().back()->tag(), SPXBeautyFaceRecognitionFailView::kTag) << "on top";
    face->setFaceRecognition(true);
    eyes->setFaceRecognition(true);
    // The covers are taken out of the menu, not hidden, since the count would still find a hidden
    // view.
    EXPECT_EQ(covers(face->faceMenuView()), 0);
    EXPECT_EQ(covers(eyes->eyesMenuView()), 0);
}
