// The transform tool under injected taps on a 320 x 568 screen: its menu layout, the crop-ratio
// pop-up and what each ratio does, the fit/fill toggle, the editor's buttons, the mode change on
// entering and leaving, and its part of the change snapshot.
#include <gtest/gtest.h>

#include <memory>

#include "EditorStageTestSupport.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXStageEditPhotoView.h"
#include "editkit/SPXStagePhotoGridView.h"
#include "editor/SPXStaticStageController.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"

using namespace editorstage;
using platform::ui::EventInjector;
using platform::ui::kControlStateNormal;

namespace {

// Builds a small working editor for each test: one context ties together a recording editor, a
// view controller, the photo stage and the crop grid. Stage and grid share the top 408 points of
// the 320 x 568 view, and the tool's menu sits in the 160 points below. Tests tap through the
// window, then read the grid, the stage layer, the recorded editor calls and the click statistics.
class SPXStaticStageControllerTest : public EditorUITest {
protected:
    void SetUp() override {
        EditorUITest::SetUp();
        editor = std::make_shared<RecordingEditor>();
        owner = std::make_shared<platform::ui::ViewController>();
        owner->view()->setFrame(Rect(0, 0, 320, 568));
        window->addSubview(owner->view());
        context = std::make_shared<SPXImageEditContext>();
        context->setEditViewDelegate(editor);
        context->setViewController(owner);

        stage = SPXStageEditPhotoView::create(Rect(0, 0, 320, 408));
        owner->view()->addSubview(stage);
        stage->setEditContext(context);
        context->stageEditPhotoView = stage;
        grid = SPXStagePhotoGridView::create(Rect(0, 0, 320, 408));
        owner->view()->addSubview(grid);
        grid->setCanvasView(owner->view());
        grid->setCropImageSize({300, 400});
        // The crop image size has to be known before this call, because the free ratio is taken
        // from it: 300 x 400 gives a 3:4 border. The stage is then laid out in the resulting crop
        // rectangle, so the grid must be ready first.
        grid->updateCropRectWithCropMode_isForce(SPXStageCropModeFree, true);
        context->stagePhotoGridView = grid;
        stage->setSourceImageForSaving_restore(quadrantImage(300, 400), false);
        stage->resetStagePhotoView_animation(grid->cropRect(), false);

        container = std::make_shared<platform::ui::View>(Rect(0, 408, 320, 160));
        owner->view()->addSubview(container);
        tool = std::make_shared<SPXStaticStageController>(context, nullptr);
        tool->setupView(container);
        tool->menuView()->setHidden(false);
    }

    // Click counts are compared exactly, so the tracker is emptied here; otherwise a click from
    // one test would be counted in the next.
    void TearDown() override {
        context->clear();
        TapsyTracker::resetForTesting();
        EditorUITest::TearDown();
    }

    // Taps the button's centre, converted from its own coordinates to the window's, so it works
    // for the menu and for the nested pop-up rows alike. It then runs for half a second, so the
    // caller can check the result at once.
    void tapButton(const std::shared_ptr<platform::ui::View>& button) {
        const Rect b = button->bounds();
        EventInjector::tap(button->convertPoint_toView({b.midX(), b.midY()}, nullptr), window);
        run(0.5);
    }

    // A button without a title reads as an empty string, so a missing title shows up as a failed
    // comparison.
    std::string title(const std::shared_ptr<platform::ui::Button>& button) {
        return button->titleForState(kControlStateNormal).value_or("");
    }

    std::shared_ptr<RecordingEditor> editor;
    std::shared_ptr<platform::ui::ViewController> owner;
    std::shared_ptr<SPXImageEditContext> context;
    std::shared_ptr<SPXStageEditPhotoView> stage;
    std::shared_ptr<SPXStagePhotoGridView> grid;
    std::shared_ptr<platform::ui::View> container;
    std::shared_ptr<SPXStaticStageController> tool;
};

TEST_F(SPXStaticStageControllerTest, MenuSpreadsFiveButtonsAndPlacesThePopupAboveTheRatioButton) {
    const auto& menu = tool->menuView();
    EXPECT_EQ(menu->frame(), Rect(0, 0, 320, 107));
    // Five buttons of 47 points take 235 of the 320, and the remaining 85 are split into six equal
    // gaps of about 14.17, counting both edges. The second button thus starts at 2 x 14.17 + 47 =
    // 75.33, and the last ends one gap before the right edge.
    const float g = (320.0f - 235.0f) / 6.0f;
    const std::shared_ptr<platform::ui::Button> buttons[] = {menu->ratioButton(), menu->rotateButton(),
                                                             menu->flipButton(), menu->scalingButton(),
                                                             menu->resetButton()};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(buttons[i]->frame().origin.x, static_cast<float>(i + 1) * g + 47.0f * static_cast<float>(i), 1e-3);
        EXPECT_EQ(buttons[i]->frame().origin.y, 24);
        EXPECT_EQ(buttons[i]->frame().size, Size(47, 59));
        EXPECT_TRUE(buttons[i]->isExclusiveTouch());
    }
    // Reset starts disabled, which is why the reset test enables it by hand before tapping.
    EXPECT_FALSE(menu->resetButton()->isEnabled());
    EXPECT_EQ(title(menu->rotateButton()), SPXLocalizedString("edit_image_rotate"));
    EXPECT_EQ(title(menu->scalingButton()), SPXLocalizedString("crop_image_fit"));

    const auto& popup = tool->cropRatioMenuView();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isHidden());
    EXPECT_EQ(popup->superview(), owner->view());
    // The 54-point column is centred on the ratio button: its middle is at 14.17 + 23.5 = 37.67,
    // and half the column is 27, so the left edge falls at 10.67.
    EXPECT_NEAR(popup->containerView()->frame().origin.x, g + 23.5f - 27, 1e-3);
    EXPECT_EQ(popup->containerView()->frame().origin.y, 408 - 282 + 30);
    // Rows are 45 points high and counted from 0, so the sixth starts at 5 x 45 = 225.
    EXPECT_EQ(popup->buttonAtRow(5)->frame(), Rect(0, 225, 54, 45));
}

TEST_F(SPXStaticStageControllerTest, EachPopupRowSetsItsModeTitleAndStatistics) {
    // FREE comes last because the fixture starts in that mode. In this order every row changes the
    // mode, so a row that did nothing would be noticed.
    const struct {
        int row;
        std::int32_t mode;
        const char* title;
        const char* action;
    } rows[] = {
        {0, SPXStageCropModeSquare, "1:1", "ratio11"},       {1, SPXStageCropModePortrait, "3:4", "ratio34"},
        {2, SPXStageCropModeLandscape, "4:3", "ratio43"},    {3, SPXStageCropModeFull, "FULL", "ratiofull"},
        {4, SPXStageCropModeCover, "VOMO Cover", "ratiovomo"}, {5, SPXStageCropModeFree, "FREE", "ratiofree"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        tapButton(tool->menuView()->ratioButton());
        ASSERT_FALSE(tool->cropRatioMenuView()->isHidden());
        tapButton(tool->cropRatioMenuView()->buttonAtRow(row.row));
        EXPECT_TRUE(tool->cropRatioMenuView()->isHidden());
        EXPECT_EQ(grid->cropMode(), row.mode);
        // The grid and the menu each hold a crop mode, and the two must agree after a choice; the
        // button's title follows the same mode.
        EXPECT_EQ(tool->menuView()->cropMode(), row.mode);
        EXPECT_EQ(title(tool->menuView()->ratioButton()), row.title);
        EXPECT_EQ(tool->menuView()->scalingButtonMode(), 1);  // now offers fill
        EXPECT_EQ(title(tool->menuView()->scalingButton()), SPXLocalizedString("crop_image_fill"));
        EXPECT_EQ(clickCount("cmr_ecp", row.action), 1);
    }
    EXPECT_EQ(editor->count("updateStageWithIsReset NO"), 6);
    // Opening the pop-up is counted under its own action, apart from the chosen ratio, so six
    // rounds give six here and one for each row's action.
    EXPECT_EQ(clickCount("cmr_ecp", "ratio"), 6);
    // FULL on this 568-point screen is exactly 9:16.
    grid->updateCropRectWithCropMode_isForce(SPXStageCropModeFull, true);
    // The screen itself is 320 / 568 = 0.5634, so this close comparison tells a true 9:16 border,
    // 0.5625, from one that merely copies the screen's shape.
    EXPECT_FLOAT_EQ(grid->cropRect().size.width / grid->cropRect().size.height, 0.5625f);
}

TEST_F(SPXStaticStageControllerTest, TapOutsideThePopupButtonsClosesItWithoutAChange) {
    const std::int32_t mode = grid->cropMode();
    tapButton(tool->menuView()->ratioButton());
    // The row buttons span roughly x 10.67 to 64.67, so x = 250 is well to their right.
    EventInjector::tap({250, 100}, window);
    run(0.5);
    EXPECT_TRUE(tool->cropRatioMenuView()->isHidden());
    EXPECT_EQ(grid->cropMode(), mode);
    // The mode was already FREE, so an unchanged mode could not reveal that FREE had been chosen
    // again. The zero counts here and below rule that out.
    EXPECT_EQ(editor->count("updateStageWithIsReset NO"), 0);
    EXPECT_EQ(clickCount("cmr_ecp", "ratiofree"), 0);
}

// As in the editor, the stage's recognisers sit on the screen's whole view, under the pop-up: a
// double click on a ratio (with the desktop's slow double click) chooses the ratio, and the
// stage's double tap, which switches Fit and Fill, takes neither click.
TEST_F(SPXStaticStageControllerTest, ADoubleClickOnARatioChoosesItAndLeavesFitAndFillAlone) {
    // Counts the double taps that the stage reports to its delegate, which here must stay at none.
    struct DoubleTaps : SPXStageEditPhotoViewDelegate {
        int count = 0;
        void stageEditPhotoViewDidDoubleTap(SPXStageEditPhotoView&) override { ++count; }
    };
    auto doubleTaps = std::make_shared<DoubleTaps>();
    stage->setDelegate(doubleTaps);
    stage->setGestureView(owner->view());
    // The limit of 0.5 lies above the longest spacing tried below, 0.45, so each pair of clicks is
    // close enough to be taken for a double click.
    platform::ui::TapGestureRecognizer::setDoubleClickLimits(0.5, 45);
    const std::int32_t modes[] = {SPXStageCropModeSquare, SPXStageCropModePortrait, SPXStageCropModeLandscape,
                                  SPXStageCropModeFull,   SPXStageCropModeCover,    SPXStageCropModeFree};
    for (double apart : {0.2, 0.3, 0.45}) {
        for (int row = 0; row < 6; ++row) {
            SCOPED_TRACE(std::to_string(apart) + " s, row " + std::to_string(row));
            // Start from another ratio, so that choosing this one shows.
            grid->updateCropRectWithCropMode_isForce(row == 0 ? SPXStageCropModeFree : SPXStageCropModeSquare, true);
            tapButton(tool->menuView()->ratioButton());
            ASSERT_FALSE(tool->cropRatioMenuView()->isHidden());
            const auto entry = tool->cropRatioMenuView()->buttonAtRow(row);
            const Rect b = entry->bounds();
            // Worked out before the first click, since that click may already close the pop-up,
            // and the second must land on the same spot.
            const Point at = entry->convertPoint_toView({b.midX(), b.midY()}, nullptr);
            doubleTaps->count = 0;
            auto touches = EventInjector::touchDown({at}, window);
            EventInjector::wait(0.05);
            EventInjector::touchUp(touches);
            // The spacing runs from press to press: 0.05 seconds held plus this wait. For 0.45 the
            // wait is therefore 0.40.
            EventInjector::wait(apart - 0.05);
            touches = EventInjector::touchDown({at}, window);
            EventInjector::wait(0.05);
            EventInjector::touchUp(touches);
            // A full second outlasts the 0.5 limit, so a double tap recognised late would still be
            // counted before the checks.
            run(1);
            EXPECT_TRUE(tool->cropRatioMenuView()->isHidden());
            EXPECT_EQ(grid->cropMode(), modes[row]);
            EXPECT_EQ(doubleTaps->count, 0) << "the stage switched between Fit and Fill";
        }
    }
    // The limits are set through a static call and would outlast this test, so they are set to
    // zero at the end.
    platform::ui::TapGestureRecognizer::setDoubleClickLimits(0, 0);
}

TEST_F(SPXStaticStageControllerTest, ScalingButtonAlternatesFitAndFillOnTheStage) {
    const auto& menu = tool->menuView();
    // The layer is first scaled away from its fitted size, so the check after the tap cannot pass
    // unless the button really resized the photo. The half-size scale before the second tap serves
    // the same purpose for fill.
    stage->editImageLayer()->setTransform(platform::ui::Transform3D::makeScale(2, 2, 1));
    tapButton(menu->scalingButton());
    run(0.5);
    EXPECT_EQ(menu->scalingButtonMode(), 1);
    EXPECT_EQ(title(menu->scalingButton()), SPXLocalizedString("crop_image_fill"));
    // Fit: the whole photo inside the free (3:4) border.
    EXPECT_NEAR(stage->editImageLayer()->frame().size.height, grid->cropRect().size.height, 1e-2);

    stage->editImageLayer()->setTransform(platform::ui::Transform3D::makeScale(0.5f, 0.5f, 1));
    tapButton(menu->scalingButton());
    run(0.5);
    // The mode names what the button offers next: 0 offers fit and 1 offers fill. Two taps
    // therefore go 0, 1, 0, and each is counted under the action that was on offer when it was
    // tapped.
    EXPECT_EQ(menu->scalingButtonMode(), 0);
    EXPECT_NEAR(stage->editImageLayer()->frame().size.width, grid->cropRect().size.width, 1e-2);
    EXPECT_EQ(clickCount("cmr_ecp", "fit"), 1);
    EXPECT_EQ(clickCount("cmr_ecp", "fill"), 1);

    // The stage's double tap goes the same way.
    menu->updateFitFillStatus();
    // The mode was back at 0, so this direct call performs a fit and raises that count from 1 to
    // 2.
    EXPECT_EQ(clickCount("cmr_ecp", "fit"), 2);
}

TEST_F(SPXStaticStageControllerTest, TurnMirrorAndResetGoToTheEditorAndResetShowsFree) {
    const auto& menu = tool->menuView();
    menu->resetButton()->setEnabled(true);
    tapButton(menu->rotateButton());
    tapButton(menu->flipButton());
    tapButton(menu->resetButton());
    EXPECT_EQ(editor->count("handleRotateButton"), 1);
    EXPECT_EQ(editor->count("handleFlipButton"), 1);
    EXPECT_EQ(editor->count("handleResetButton"), 1);
    EXPECT_EQ(clickCount("cmr_ecp", "rotate"), 1);
    EXPECT_EQ(clickCount("cmr_ecp", "reverse"), 1);
    EXPECT_EQ(clickCount("cmr_ecp", "reset"), 1);

    // The square ratio and mode 1 are set first so that the forced change to FREE has something to
    // undo: the ratio title, the fit/fill button and the border, which returns to 300 / 400 =
    // 0.75.
    tool->changeCropMode_isForce(SPXStageCropModeSquare, false);
    menu->updateScalingButtonMode(1);
    tool->changeCropMode_isForce(SPXStageCropModeFree, true);  // what the editor's reset does
    EXPECT_EQ(title(menu->ratioButton()), "FREE");
    EXPECT_EQ(title(menu->scalingButton()), SPXLocalizedString("crop_image_fit"));
    EXPECT_NEAR(grid->cropRect().size.width / grid->cropRect().size.height, 0.75f, 1e-4);
}

TEST_F(SPXStaticStageControllerTest, EnteringShrinksTheStageAndLeavingRestoresIt) {
    tool->handleEditMenuChanged();
    tool->handleEditMenuPreprocessing();
    // Comparing whole lists checks number and order too: the edit mode is set once, on entering,
    // while the scale goes to 0.9 and then back to 1.
    EXPECT_EQ(editor->editModes, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(editor->stageScales, (std::vector<float>{0.9f, 1.0f}));
}

TEST_F(SPXStaticStageControllerTest, ChangeTrackingUsesItsTolerances) {
    SPXImageEditChangeManager snapshot;
    tool->saveChangeManagerStatus(snapshot);
    EXPECT_FALSE(tool->isImageChanged(snapshot));

    const Point position = stage->editImageLayer()->position();
    // A shift of 0.0005 in position and 0.4 in the crop origin must both pass as unchanged, while
    // 0.01 in position must not.
    stage->editImageLayer()->setPosition({position.x + 0.0005f, position.y});
    Rect crop = grid->cropRect();
    crop.origin.x += 0.4f;
    grid->setCropRect(crop);
    EXPECT_FALSE(tool->isImageChanged(snapshot));

    stage->editImageLayer()->setPosition({position.x + 0.01f, position.y});
    EXPECT_TRUE(tool->isImageChanged(snapshot));
    // The position goes back first, so that the transform alone decides the checks that follow.
    // The crop stays 0.4 off, which is within tolerance.
    stage->editImageLayer()->setPosition(position);
    // The transform compares to two decimals, truncated: 1.01 (1.0099999 in single precision)
    // still reads as unchanged, 1.02 does not.
    stage->editImageLayer()->setTransform(platform::ui::Transform3D::makeScale(1.01f, 1.01f, 1));
    EXPECT_FALSE(tool->isImageChanged(snapshot));
    stage->editImageLayer()->setTransform(platform::ui::Transform3D::makeScale(1.02f, 1.02f, 1));
    EXPECT_TRUE(tool->isImageChanged(snapshot));
}

}  // namespace
