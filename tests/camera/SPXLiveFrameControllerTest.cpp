// The camera's frame mode without the camera: a frame chosen on its strip is composed at the
// preview's size for the image mode, turned with the phone, hidden in split shooting, and kept
// in the camera state when the mode goes; its Detail toast previews, reverts and stores values;
// holding a strip cell previews that frame until the finger lifts.
#include "camera/SPXLiveFrameController.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>

#include "camera/SPXLiveFrameDetailMenuView.h"
#include "camera/SPXLiveFrameMenuView.h"
#include "camera/SPXLiveStampController.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "decorations/SPXPostShopViewController.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXLocalizedString.h"
#include "frames/FrameTestImages.h"
#include "frames/SPXFrameEffectManager.h"
#include "frames/SPXImageFrameHelper.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "net/SPXReachability.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXPinSlider.h"

using namespace frametest;
using platform::ui::IndexPath;
using snapora::testing::TestContentServer;

namespace {

struct Camera : SPXLiveFrameControllerDelegate {
    int changes = 0;
    std::vector<std::int32_t> modalCodes;
    void willAppearModalView(std::int32_t code) override { modalCodes.push_back(code); }
    std::vector<std::string> detailReports;
    void liveFrameControllerDidChangeStatus() override { ++changes; }
    void liveFrameController_willShowDetailMenu(bool show) override { detailReports.push_back(show ? "will show" : "will hide"); }
    void liveFrameController_didShowDetailMenu(bool show) override { detailReports.push_back(show ? "did show" : "did hide"); }
};

// The camera's stamp mode as the frame mode sees it: its menu answers the picker's stamp list.
struct StampMenu : SPXPostStampTableViewControllerDelegate {};
struct StampMode : SPXLiveStampController {
    StampMode() : SPXLiveStampController(nullptr, nullptr) {}
    std::shared_ptr<StampMenu> menu = std::make_shared<StampMenu>();
    SPXStampTableState state{};
    void setDelegate(std::weak_ptr<SPXLiveStampControllerDelegate>) override {}
    std::shared_ptr<platform::ui::View> stickerCanvas() const override { return nullptr; }
    std::shared_ptr<platform::ui::View> gestureView() const override { return nullptr; }
    std::size_t stickerCanvasLayersCount() const override { return 0; }
    void resetCanvas() override {}
    void cleanResource() override {}
    void updateMenuText() override {}
    void setFrameDelegateOfStampMenu(const std::shared_ptr<SPXLiveFrameController>&) override {}
    void showNewMarkOfStampMenu(bool) override {}
    std::shared_ptr<SPXPostStampTableViewControllerDelegate> stampMenuAsPickerDelegate() override { return menu; }
    SPXStampTableState stampMenuTableState() const override { return state; }
};

bool holdsText(const platform::ui::View& view, const std::string& text) {
    if (auto label = dynamic_cast<const platform::ui::Label*>(&view); label && label->text() == text) return true;
    for (const auto& sub : view.subviews())
        if (sub && holdsText(*sub, text)) return true;
    return false;
}

// Whether an alert on screen shows the text.
bool alertSays(const std::string& text) {
    for (const auto& window : platform::ui::Application::sharedApplication().windows())
        for (const auto& view : window->subviews())
            if (std::dynamic_pointer_cast<SPXCustomAlertView>(view) && !view->isHidden() && holdsText(*view, text)) return true;
    return false;
}

class SPXLiveFrameControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        SPXPostFrameHistory::resetSharedHistoryForTesting();
        SPXPostFrameHistory::sharedHistory()->setUserHash("snapora");
        SPXCameraStatusManager::resetForTesting();
        // The camera shoots 3:4, as the 320 x 427 preview below and the ratio each turn passes
        // say: building the menu moves the overlay to the camera ratio's preview frame (with an
        // animation whose end loads the frame again), which must not turn it into a square.
        SPXCameraStatusManager::sharedInstance()->setCameraRatio(1);
        TQDiskCache::resetForTesting();
        TQDiskCache::sharedDiskCache()->addScope(std::string(SPXImageFrameHelper::kDiskCacheScope));
        auto value = platform::foundation::JSONSerialization::JSONObjectWithData(R"({"categories":[
            {"id":"SHOP","sectionSummaries":[{"sectionId":9,"downloadType":"AUTO","frames":[{"name":"shop"}]}]},
            {"id":"SIMPLE","sectionSummaries":[{"sectionId":5,"downloadType":"AUTO","frames":[{"name":"bar","transparency":40},{"name":"dot"}]}]}]})");
        SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
        bar = SPXCamFrameListV4::getFrameWithName("bar");
        // A red band on the top 64 rows of a 640 base: turned, it moves to another side.
        const auto png = *platform::graphics::imagePNGRepresentation(*paint(640, 640, {{0, 0, 640, 64, kRed}}));
        server_->setContent(bar->originalURL(0)->absoluteString().substr(server_.url().size()), std::string(png.begin(), png.end()),
                            "image/png");
        // "dot": a green band along the bottom instead.
        const auto green = *platform::graphics::imagePNGRepresentation(*paint(640, 640, {{0, 576, 640, 64, kGreen}}));
        server_->setContent(SPXCamFrameListV4::getFrameWithName("dot")->originalURL(0)->absoluteString().substr(server_.url().size()),
                            std::string(green.begin(), green.end()), "image/png");
        owner = std::make_shared<platform::ui::ViewController>();
        preview = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 50, 320, 427));
        controller = SPXLiveFrameController::create(preview, owner);
        controller->setDelegate(camera);
    }
    void TearDown() override {
        controller.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        SPXCameraStatusManager::resetForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        SPXPostFrameHistory::resetSharedHistoryForTesting();
        TQDiskCache::resetForTesting();
    }
    // Runs the main loop (its queue and, in steps, its clock) until done; the limit only bounds a
    // hang, as the frame loads run on other threads that a busy machine can keep waiting.
    bool waitFor(const std::function<bool()>& done, double limit = 60) {
        const auto start = std::chrono::steady_clock::now();
        while (!done() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < limit) {
            platform::dispatch::RunLoop::main().runUntil(done, 0.05);
            if (!done()) platform::dispatch::RunLoop::main().runFor(0.05);
        }
        return done();
    }
    // Runs the main loop and its clock for a few turns of 0.1 s: for what must not happen.
    void runTurns(int turns) {
        for (int i = 0; i < turns; ++i) {
            platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.05);
            platform::dispatch::RunLoop::main().runFor(0.05);
        }
    }
    void chooseBar() {
        auto strip = controller->frameTableView();
        ASSERT_TRUE(strip);
        // Building the menu moved the overlay to the camera ratio's preview frame in a 0.25 s
        // animation, whose end loads the applied frame again: let it end before a frame is chosen,
        // or that reload may replace a load the test starts (a held cell's preview).
        if (!menuSettled_) {
            clock->advance(0.3);
            runTurns(2);
            menuSettled_ = true;
        }
        const auto path = strip->getIndexPathWithCategory_section_row(strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple), 2, 0);
        strip->selectRowAtIndexPath_animated_scrollPosition(path, false, platform::ui::TableViewScrollPosition::None);
        strip->tableView_didSelectRowAtIndexPath(*strip, path);
    }
    IndexPath pathOf(std::int64_t row) {
        auto strip = controller->frameTableView();
        return strip->getIndexPathWithCategory_section_row(strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple), 2, row);
    }
    // The strip cell's own long-press recognizer moved to a state and reported.
    void press(std::int64_t row, platform::ui::GestureRecognizerState state) {
        auto strip = controller->frameTableView();
        strip->layoutIfNeeded();
        strip->scrollToRowAtIndexPath_atScrollPosition_animated(pathOf(row), platform::ui::TableViewScrollPosition::Middle, false);
        strip->layoutIfNeeded();
        auto cell = strip->cellForRowAtIndexPath(pathOf(row));
        ASSERT_TRUE(cell) << row;
        std::shared_ptr<platform::ui::GestureRecognizer> recognizer;
        for (const auto& r : cell->gestureRecognizers())
            if (std::dynamic_pointer_cast<platform::ui::LongPressGestureRecognizer>(r)) recognizer = r;
        ASSERT_TRUE(recognizer);
        recognizer->setState(state);
        controller->tapFrameThumbLongPress(*recognizer);
    }
    // Centre pixels of the overlay's top and bottom rows: which band it shows.
    std::uint32_t top() const { return pixel(overlay()->image(), overlay()->image()->CGImage()->width() / 2, 2); }
    std::uint32_t bottom() const {
        auto image = overlay()->image();
        return pixel(image, image->CGImage()->width() / 2, image->CGImage()->height() - 3);
    }
    std::shared_ptr<platform::ui::ImageView> overlay() const {
        return std::dynamic_pointer_cast<platform::ui::ImageView>(controller->frameImageView());
    }

    TestContentServer server_;
    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<SPXCamFrameV4> bar;
    std::shared_ptr<Camera> camera = std::make_shared<Camera>();
    std::shared_ptr<platform::ui::ViewController> owner;
    std::shared_ptr<platform::ui::View> preview;
    std::shared_ptr<SPXLiveFrameController> controller;
    bool menuSettled_ = false;
};

}  // namespace

TEST_F(SPXLiveFrameControllerTest, ImageModesAndComposingSizes) {
    struct Case {
        std::uint32_t ratio;
        std::int32_t orientation;
        std::optional<std::int32_t> mode;
    };
    for (const auto& c : {Case{0, 1, 0}, Case{0, 3, 0}, Case{1, 1, 1}, Case{1, 2, 1}, Case{1, 3, 2}, Case{1, 4, 2}, Case{2, 1, 5},
                          Case{2, 4, 5}, Case{3, 1, std::nullopt}})
        EXPECT_EQ(SPXLiveFrameController::imageModeFor(c.ratio, c.orientation), c.mode) << c.ratio << " " << c.orientation;

    // In image mode 2 a 320 x 427 overlay composes at 427 x 320.
    controller->handleOrientationChange_ratioMode(3, 1);
    EXPECT_EQ(controller->imageMode(), 2);
    EXPECT_EQ(controller->composingSize(3), platform::graphics::Size(427, 320));
    controller->handleOrientationChange_ratioMode(1, 1);
    EXPECT_EQ(controller->imageMode(), 1);
    EXPECT_EQ(controller->composingSize(1), platform::graphics::Size(320, 427));
    // Orientations outside 1-4 turn nothing.
    controller->handleOrientationChange_ratioMode(7, 1);
    EXPECT_EQ(controller->currentOrientation(), 1);
}

TEST_F(SPXLiveFrameControllerTest, AChosenFrameShowsTurnsWithThePhoneAndHidesInSplitShooting) {
    chooseBar();
    ASSERT_TRUE(waitFor([&] { return overlay()->image() != nullptr; }));
    EXPECT_TRUE(controller->isFrameEdited());
    EXPECT_TRUE(SPXCameraStatusManager::sharedInstance()->isFrameApplied());
    EXPECT_EQ(camera->changes, 1);
    EXPECT_FLOAT_EQ(overlay()->alpha(), 0.6f) << "transparency 40";
    auto upright = overlay()->image();
    // 320 x 427 in mode 1: a tall canvas, the band along its top.
    EXPECT_LT(upright->size().width, upright->size().height);
    EXPECT_TRUE(near(pixel(upright, upright->CGImage()->width() / 2, 2), kRed));

    // Orientation 3: mode 2, composed wide and turned a quarter: the band is now on the right.
    controller->handleOrientationChange_ratioMode(3, 1);
    // The turned overlay is the tall one; the quarter turn's load may show nothing new for a while.
    ASSERT_TRUE(waitFor([&] {
        auto image = overlay()->image();
        return image && image != upright && image->CGImage()->width() < image->CGImage()->height();
    })) << "the wide overlay did not turn upright on screen";
    auto turned = overlay()->image();
    const int w = turned->CGImage()->width(), h = turned->CGImage()->height();
    EXPECT_LT(w, h) << "the wide overlay turned upright on screen";
    EXPECT_TRUE(near(pixel(turned, w - 2, h / 2), kRed)) << hex(pixel(turned, w - 2, h / 2));
    EXPECT_FALSE(near(pixel(turned, w / 2, 2), kRed));

    // Split shooting keeps the frame but shows it at alpha 0.
    SPXCameraStatusManager::sharedInstance()->setSplitshootIndex(1);
    controller->changeFrameEffect_withFrameName_animated_orienation(controller->frameOriginalImage(), std::string("bar"), false, 3);
    EXPECT_FLOAT_EQ(overlay()->alpha(), 0.0f);
    SPXCameraStatusManager::sharedInstance()->setSplitshootIndex(0);

    // The no-frame thumbnail clears it all.
    controller->handleOriginalButton(true);
    EXPECT_FALSE(controller->isFrameEdited());
    EXPECT_FALSE(overlay()->image());
    EXPECT_FALSE(SPXCameraStatusManager::sharedInstance()->isFrameApplied());
    EXPECT_EQ(camera->changes, 2);
}

TEST_F(SPXLiveFrameControllerTest, TheFrameListOpensInTheDecorationPickerWithTheStampModesMenuAsStampDelegate) {
    auto stampMode = std::make_shared<StampMode>();
    stampMode->state.isMaintainPosition = true;
    stampMode->state.selectedTabIndex = 4;
    controller->setStampDelegateOfFrameMenu(stampMode);
    auto window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(owner);
    window->makeKeyAndVisible();
    controller->menuView();
    controller->handleOrientationChange_ratioMode(3, 1);  // image mode 2
    SPXFrameTableState state{};
    state.isMaintainPosition = true;
    state.selectedTabIndex = 5;
    state.selectedSectionId = 5;
    controller->presentFrameList_tableState(false, state);

    EXPECT_EQ(camera->modalCodes, std::vector<std::int32_t>{0}) << "the camera is told before the picker covers it";
    auto shop = std::dynamic_pointer_cast<SPXPostShopViewController>(owner->presentedViewController());
    ASSERT_TRUE(shop) << "the picker itself is presented, not a bare list";
    EXPECT_TRUE(shop->isFrameMode());
    ASSERT_TRUE(shop->stampList());
    EXPECT_EQ(shop->stampList()->delegate(), std::static_pointer_cast<SPXPostStampTableViewControllerDelegate>(stampMode->menu));
    ASSERT_TRUE(shop->stampList()->tableState());
    EXPECT_EQ(shop->stampList()->tableState()->selectedTabIndex, 4);
    EXPECT_EQ(shop->stampList()->tabIndex(), 4) << "the stamp list keeps the place the stamp mode lent it";
    EXPECT_TRUE(shop->stampList()->isLiveStampMode());
    auto list = std::dynamic_pointer_cast<SPXPostFrameTableViewController>(shop->frameTableViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->delegate(), std::static_pointer_cast<SPXPostFrameTableViewControllerDelegate>(controller));
    EXPECT_EQ(list->tableState().selectedTabIndex, 5);
    EXPECT_EQ(list->frameRatio, 2) << "the preview's image mode";
    ASSERT_TRUE(list->stagePhotoView);
    EXPECT_NE(list->stagePhotoView, controller->frameImageView()) << "an empty stand-in, not the live overlay";
    EXPECT_EQ(list->stagePhotoView->frame(), controller->frameImageView()->frame());
    EXPECT_FALSE(list->stagePhotoView->image());

    // Without a stamp mode the picker still opens, its stamp side answered by nobody.
    owner->dismissViewControllerAnimated_completion(false);
    controller->setStampDelegateOfFrameMenu(nullptr);
    controller->presentFrameList_tableState(false, state);
    shop = std::dynamic_pointer_cast<SPXPostShopViewController>(owner->presentedViewController());
    ASSERT_TRUE(shop && shop->stampList());
    EXPECT_FALSE(shop->stampList()->delegate());
    ASSERT_TRUE(shop->stampList()->tableState());
    EXPECT_EQ(shop->stampList()->tableState()->selectedTabIndex, 0);
    owner->dismissViewControllerAnimated_completion(false);
    shop.reset();
}

TEST_F(SPXLiveFrameControllerTest, TheChoiceIsKeptInTheCameraStateAndNothingRecordedSelectsNothing) {
    auto menu = std::dynamic_pointer_cast<SPXLiveFrameMenuView>(controller->menuView());
    ASSERT_TRUE(menu);
    menu->selectCurrentFrame();
    EXPECT_FALSE(controller->frameTableView()->indexPathForSelectedFrame());

    chooseBar();
    ASSERT_TRUE(waitFor([&] { return overlay()->image() != nullptr; }));
    controller.reset();
    auto state = SPXCameraStatusManager::sharedInstance();
    EXPECT_EQ(state->selectedFrameName().value_or(""), "bar");
    EXPECT_EQ(state->selectedFrameSection(), 2u);
    EXPECT_EQ(state->selectedFrameIndex(), 0);

    // A new frame mode starts edited from the state and restores the strip's selection.
    controller = SPXLiveFrameController::create(preview, owner);
    EXPECT_TRUE(controller->isFrameEdited());
    controller->restoreFrameStatus(*state);
    EXPECT_TRUE(waitFor([&] { return controller->frameTableView()->selectedFrameName().value_or("") == "bar"; }));

    // Without a frame the state is reset when the mode goes.
    controller->handleOriginalButton(false);
    controller.reset();
    EXPECT_FALSE(state->selectedFrameName());
    EXPECT_EQ(state->selectedFrameIndex(), -1);
}

TEST_F(SPXLiveFrameControllerTest, ARestoredFrameIsScrolledToItsRowStart) {
    // Six SIMPLE packs of four frames: the restored frame lies far from both ends of the strip.
    std::string packs;
    for (int id = 11; id <= 16; ++id) {
        const std::string n = std::to_string(id);
        packs += std::string(packs.empty() ? "" : ",") + R"({"sectionId":)" + n + R"(,"downloadType":"AUTO","frames":[)" +
                 R"({"name":"a)" + n + R"("},{"name":"b)" + n + R"("},{"name":"c)" + n + R"("},{"name":"d)" + n + R"("}]})";
    }
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(
        R"({"categories":[{"id":"SHOP","sectionSummaries":[{"sectionId":9,"downloadType":"AUTO","frames":[{"name":"shop"}]}]},
            {"id":"SIMPLE","sectionSummaries":[)" + packs + "]}]}");
    ASSERT_TRUE(value);
    SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
    auto effects = std::make_shared<SPXFrameEffectManager>();
    auto menu = std::make_shared<SPXLiveFrameMenuView>(platform::graphics::Rect(0, 0, 320, 120), std::weak_ptr<SPXFrameTableViewDelegate>(),
                                                       effects);
    menu->lazyInit();
    auto strip = menu->frameTableView();
    strip->layoutIfNeeded();
    const auto simple = strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple);
    SPXCameraStatusManager state;
    state.setSelectedFrameName("c14");
    state.setSelectedFrameCategory(simple);
    state.setSelectedFrameSection(5);
    state.setSelectedFrameIndex(2);
    menu->restoreFrameStatus(state);
    const auto path = strip->getIndexPathWithCategory_section_row(simple, 5, 2);
    ASSERT_EQ(strip->selectedIndexPathOnScreen(), path);
    const float target = strip->getOffsetForIndexPath(path);
    ASSERT_LT(target, strip->contentSize().height - (320 - 53)) << "not clamped at the end";
    EXPECT_NEAR(strip->contentOffset().y, target, 0.01) << "the row's start, as the strip scrolls to a frame";
}

TEST_F(SPXLiveFrameControllerTest, TheCameraRefreshesTheDetailPanelsTexts) {
    ASSERT_TRUE(controller->menuView());
    auto panel = controller->frameDetailMenuView();
    ASSERT_TRUE(panel && panel->sliderView());
    auto title = std::dynamic_pointer_cast<platform::ui::Label>(panel->sliderView()->viewWithTag(SPXImageManualView::kHueTitleTag));
    ASSERT_TRUE(title);
    title->setText("stale");
    controller->updateMenuText();
    EXPECT_EQ(title->text(), SPXLocalizedString("Hue"));
}

TEST_F(SPXLiveFrameControllerTest, TheMenuAdaptsTheStripToTheRatio) {
    auto menu = std::dynamic_pointer_cast<SPXLiveFrameMenuView>(controller->menuView());
    ASSERT_TRUE(menu);
    const float H = menu->bounds().size.height;
    const auto strip = menu->frameTableView()->frame();
    EXPECT_NEAR(strip.origin.x, 57, 0.01);
    EXPECT_NEAR(strip.origin.y, (H - 106) / 2, 0.01);
    EXPECT_NEAR(strip.size.width, 263, 0.01);
    EXPECT_NEAR(strip.size.height, 106, 0.01);
    struct Case {
        std::uint32_t ratio;
        platform::graphics::Size size;
    };
    for (const auto& c : {Case{0, {65, 65}}, Case{1, {49, 65}}, Case{2, {37, 65}}, Case{9, {37, 65}}}) {
        menu->setRatioMode(c.ratio);
        EXPECT_EQ(menu->frameTableView()->frameThumbSize(), c.size) << c.ratio;
    }
}

TEST_F(SPXLiveFrameControllerTest, TheDetailToastPreviewsRevertsOnCloseAndStoresOnDone) {
    chooseBar();
    ASSERT_TRUE(waitFor([&] { return overlay()->image() != nullptr; }));
    auto button = controller->detailButton();
    EXPECT_FALSE(button->isHidden()) << "bar allows Detail";
    EXPECT_FLOAT_EQ(button->alpha(), 1.0f);
    EXPECT_EQ(controller->shouldHideMenu(), std::optional<bool>(true));

    controller->handleDetailButton();
    clock->advance(0.5);
    ASSERT_TRUE(waitFor([&] {
        auto toast = controller->frameDetailToastMenuView();
        return toast && toast->isMenuShow() && button->isHidden();
    }));
    auto panel = controller->frameDetailMenuView();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(controller->frameDetailToastMenuView()->isMenuShow());
    EXPECT_EQ(controller->shouldHideMenu(), std::optional<bool>(false)) << "the frame menu stays under the toast";
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(panel->selectedFrameNameForManual().value_or(""), "bar");
    EXPECT_FLOAT_EQ(panel->transparencySlider()->value(), 40);
    EXPECT_FALSE(panel->manualResetButton()->isEnabled()) << "at the defaults";

    // A slider move previews only: the overlay's alpha follows, nothing is stored.
    panel->transparencySlider()->setValue(70);
    panel->changeBHST();
    ASSERT_TRUE(waitFor([&] { return std::abs(overlay()->alpha() - 0.3f) < 1e-4; }));
    EXPECT_FLOAT_EQ(controller->frameEffectManager()->effectAtName(std::string("bar"))[SPXFrameEffectManager::kTransparency], 40);
    EXPECT_TRUE(panel->manualDoneButton()->isSelected());
    EXPECT_TRUE(panel->manualResetButton()->isEnabled());

    // Close gives it up: sliders and overlay back to the stored values (the reverted preview
    // still arrives when the toast has gone first: the helper is cleared after it).
    panel->tapFrameManualCloseButton();
    EXPECT_FLOAT_EQ(panel->transparencySlider()->value(), 40);
    clock->advance(0.5);
    waitFor([&] {
        return std::abs(overlay()->alpha() - 0.6f) < 1e-4 && !controller->frameDetailToastMenuView()->isMenuShow() &&
               !button->isHidden();
    });
    EXPECT_NEAR(overlay()->alpha(), 0.6f, 1e-4);
    EXPECT_FALSE(controller->frameDetailToastMenuView()->isMenuShow());
    EXPECT_FALSE(button->isHidden());
    EXPECT_FALSE(button->isSelected());
    EXPECT_EQ(camera->detailReports, (std::vector<std::string>{"will show", "will hide", "did hide"}));

    // Reset puts the frame's own transparency and the unadjusted overlay back.
    controller->showFrameDetailMenuWithAnimation(false);
    panel->transparencySlider()->setValue(90);
    panel->changeBHST();
    ASSERT_TRUE(waitFor([&] { return std::abs(overlay()->alpha() - 0.1f) < 1e-4; }));
    panel->tapFrameManualResetButton();
    EXPECT_FLOAT_EQ(overlay()->alpha(), 0.6f);
    EXPECT_EQ(overlay()->image(), controller->frameOriginalImage());

    // Done stores and saves; the Detail button shows the frame as changed.
    panel->transparencySlider()->setValue(70);
    panel->changeBHST();
    ASSERT_TRUE(waitFor([&] { return std::abs(overlay()->alpha() - 0.3f) < 1e-4; }));
    panel->tapFrameManualDoneButton();
    clock->advance(0.5);
    waitFor([&] { return !controller->frameDetailToastMenuView()->isMenuShow() && button->isSelected(); });
    EXPECT_FALSE(controller->frameDetailToastMenuView()->isMenuShow());
    EXPECT_TRUE(button->isSelected());
    EXPECT_FLOAT_EQ(SPXFrameEffectManager().effectAtName(std::string("bar"))[SPXFrameEffectManager::kTransparency], 70)
        << "saved to the file";

    // A frame shown again takes its stored values.
    controller->handleOriginalButton(false);
    chooseBar();
    ASSERT_TRUE(waitFor([&] { return overlay()->image() != nullptr; }));
    EXPECT_NEAR(overlay()->alpha(), 0.3f, 1e-4);
}

TEST_F(SPXLiveFrameControllerTest, HoldingACellPreviewsItsFrameUntilTheFingerLifts) {
    using S = platform::ui::GestureRecognizerState;
    chooseBar();
    ASSERT_TRUE(waitFor([&] { return overlay()->image() != nullptr; }));
    ASSERT_TRUE(near(top(), kRed));

    // Another frame, not cached: loaded while held, shown with its own values.
    press(1, S::Began);
    EXPECT_FALSE(controller->detailButton()->isEnabled());
    EXPECT_FALSE(controller->frameDetailMenuView()->isUserInteractionEnabled());
    ASSERT_TRUE(waitFor([&] { return overlay()->image() && near(bottom(), kGreen); })) << "the held frame shows";
    EXPECT_FLOAT_EQ(overlay()->alpha(), 1.0f) << "dot has transparency 0";
    press(1, S::Ended);
    ASSERT_TRUE(overlay()->image());
    EXPECT_TRUE(near(top(), kRed)) << "released: the applied frame is back";
    EXPECT_FALSE(near(bottom(), kGreen));
    EXPECT_FLOAT_EQ(overlay()->alpha(), 0.6f);
    EXPECT_TRUE(controller->detailButton()->isEnabled());
    EXPECT_EQ(controller->frameTableView()->selectedFrameName().value_or(""), "bar") << "the selection did not move";

    // The applied frame's own cell: the preview shows bare while held.
    press(0, S::Began);
    EXPECT_FALSE(overlay()->image());
    press(0, S::Cancelled);
    ASSERT_TRUE(overlay()->image());
    EXPECT_TRUE(near(top(), kRed));

    // With no frame applied, releasing empties the overlay again.
    controller->handleOriginalButton(false);
    press(1, S::Began);
    ASSERT_TRUE(waitFor([&] { return overlay()->image() && near(bottom(), kGreen); }));
    press(1, S::Ended);
    EXPECT_FALSE(overlay()->image());
}

TEST_F(SPXLiveFrameControllerTest, TheCameraPanelsDoneAndResetFollowStoredAndDefaultValues) {
    chooseBar();
    ASSERT_TRUE(waitFor([&] { return overlay()->image() != nullptr; }));
    auto panel = controller->frameDetailMenuView();
    ASSERT_TRUE(panel);
    // Stored [10, 0, 40, 0] for a frame of transparency 40.
    controller->frameEffectManager()->updateEffectAtName_withValues("bar", {10, 0, 40, 0});
    panel->setSelectedFrameNameForManual(std::string("bar"));
    panel->updateFrameManualUI(std::string("bar"));
    struct Case {
        float hue, transparency;
        bool done, reset;
    };
    // Done: the sliders differ from the stored values; reset: they differ from the defaults.
    for (const auto& c : {Case{10, 40, false, true}, Case{0, 40, true, false}, Case{0, 55, true, true}, Case{10, 55, true, true}}) {
        panel->hueSlider()->setValue(c.hue);
        panel->transparencySlider()->setValue(c.transparency);
        panel->updateFrameManualCloseButton(std::string("bar"));
        EXPECT_EQ(panel->manualDoneButton()->isSelected(), c.done) << c.hue << " " << c.transparency;
        EXPECT_EQ(panel->manualResetButton()->isEnabled(), c.reset) << c.hue << " " << c.transparency;
    }
    // Reset: the frame's own transparency, nothing stored.
    panel->tapFrameManualResetButton();
    EXPECT_EQ(panel->hueSlider()->value(), 0);
    EXPECT_EQ(panel->transparencySlider()->value(), 40);
    EXPECT_EQ(controller->frameEffectManager()->effectAtName(std::string("bar"))[SPXFrameEffectManager::kHue], 10);
}

// A frame chosen in the list from a pack folded on the strip is the one shown (the pack folds
// again with it as its face); in split shooting the choice only explains itself.
TEST_F(SPXLiveFrameControllerTest, AFrameChosenInTheListFromAFoldedPackIsTheOneShown) {
    auto dot = SPXCamFrameListV4::getFrameWithName("dot");
    ASSERT_TRUE(dot);
    auto strip = controller->frameTableView();
    ASSERT_TRUE(strip);
    SPXCameraStatusManager::sharedInstance()->setSplitshootIndex(1);
    controller->postFrameTableViewController_didFinishWithFrame_positionInfo(nullptr, dot, SPXFrameTabIndexSimple, 0, 1);
    platform::dispatch::RunLoop::main().runFor(0.5);
    EXPECT_FALSE(strip->selectedFrameName()) << "split shooting takes no frame";
    EXPECT_TRUE(SPXPostFrameHistory::sharedHistory()->frameHistoryList().empty());
    SPXCameraStatusManager::sharedInstance()->setSplitshootIndex(0);

    auto pack = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(5);
    pack->fold = true;
    strip->reloadData();
    controller->postFrameTableViewController_didFinishWithFrame_positionInfo(nullptr, dot, SPXFrameTabIndexSimple, 0, 1);
    ASSERT_TRUE(waitFor([&] { return overlay()->image() != nullptr; }));
    EXPECT_EQ(strip->selectedFrameName().value_or(""), "dot");
    EXPECT_TRUE(pack->fold) << "the pack folds again";
    EXPECT_EQ(pack->selectedRow, 1);
    auto shown = strip->getSelectedCategoryFrame(*strip->indexPathForSelectedFrame());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->name.value_or(""), "dot");
}

// A new frame overview while a frame is applied: the Detail values are forgotten, the strip is
// rebuilt from the new catalogue and no frame is left on the preview. Without a network the
// reply changes nothing.
TEST_F(SPXLiveFrameControllerTest, ANewOverviewResetsTheFrameModeToNoFrame) {
    chooseBar();
    ASSERT_TRUE(waitFor([&] { return overlay()->image() != nullptr; }));
    controller->frameEffectManager()->updateEffectAtName_withValues("bar", {30, 0, 40, 0});
    auto strip = controller->frameTableView();
    ASSERT_FALSE(strip->isDisplayFrameCategory(SPXFrameTabIndexSponsor));

    TestContentServer catalogue(snapora::testing::binaryDir() / "deco-catalogue");
    for (const bool online : {false, true}) {
        platform::net::Reachability::resetForTesting();
        platform::net::Reachability::setOverrideStatus(online ? platform::net::NetworkStatus::ReachableViaWiFi
                                                              : platform::net::NetworkStatus::NotReachable);
        SPXReachability::resetForTesting();
        SPXReachability::sharedSPXReachability()->startReachability();
        SPXPostDecoList::resetSharedObjectForTesting();
        controller->requestFrameData();
        if (!online) {
            runTurns(20);
            EXPECT_TRUE(overlay()->image()) << "offline: the frame stays";
            EXPECT_TRUE(controller->frameEffectManager()->hasEffect("bar"));
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return strip->isDisplayFrameCategory(SPXFrameTabIndexSponsor); }));
    }
    EXPECT_FALSE(overlay()->image());
    EXPECT_FALSE(controller->isFrameEdited());
    EXPECT_FALSE(strip->selectedFrameName());
    EXPECT_FALSE(strip->indexPathForSelectedFrame());
    EXPECT_FALSE(SPXCameraStatusManager::sharedInstance()->isFrameApplied());
    EXPECT_FALSE(controller->frameEffectManager()->hasEffect("bar")) << "the Detail values are forgotten";
    platform::net::Reachability::resetForTesting();
    SPXReachability::resetForTesting();
}

// A frame of an expired pack chosen from the history: confirmed, not applied, and the strip goes
// back to its start with every kept category place forgotten.
TEST_F(SPXLiveFrameControllerTest, AnExpiredHistoryPackIsConfirmedAndTheStripReturnsToItsStart) {
    auto frame = SPXCamFrameV4::withFrameName("old");
    frame->sectionId = 77;
    SPXPostFrameHistory::sharedHistory()->addFrame(frame);
    auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(77);
    state->downloadStatus = SPXSectionDownloadStatusDownloaded;
    state->useValidDate = platform::foundation::Date::distantPast();
    auto strip = controller->frameTableView();
    strip->remakeFrameCategoryArray();
    ASSERT_TRUE(strip->isDisplayFrameCategory(SPXFrameTabIndexHistory));
    // The strip moved along, its place kept for the category shown.
    strip->setContentOffset_animated({0, 60}, false);
    strip->saveCategoryOffsets();
    ASSERT_GT(strip->contentOffset().y, 0);
    const auto path = strip->getIndexPathWithCategory_section_row(strip->getCategoryIndexForCategoryType(SPXFrameTabIndexHistory), 2, 0);
    strip->selectRowAtIndexPath_animated_scrollPosition(path, false, platform::ui::TableViewScrollPosition::None);
    strip->tableView_didSelectRowAtIndexPath(*strip, path);
    waitFor([&] { return state->isExpiredConfirmed && strip->contentOffset().y == 0; });
    EXPECT_TRUE(state->isExpiredConfirmed);
    EXPECT_FALSE(overlay()->image());
    EXPECT_FALSE(controller->isFrameEdited());
    for (std::int32_t tab : {0, 1, 3, 4, 5, 6}) EXPECT_FLOAT_EQ(strip->savedCategoryOffset(tab), 0) << tab;
    EXPECT_FLOAT_EQ(strip->contentOffset().y, 0);
}

// With no category shown yet the switcher and the strip point at the shop: position 1 behind a
// history, else 0.
TEST_F(SPXLiveFrameControllerTest, NoShowingCategoryPointsAtTheShopBehindTheHistory) {
    auto strip = controller->frameTableView();
    auto switcher = controller->frameSectionScrollMenuView();
    ASSERT_TRUE(strip && switcher);
    for (const bool history : {false, true}) {
        if (history) {
            SPXPostFrameHistory::sharedHistory()->addFrame(bar);
            strip->remakeFrameCategoryArray();
        }
        ASSERT_EQ(strip->isDisplayFrameCategory(SPXFrameTabIndexHistory), history);
        strip->setShowingFrameCategory(-1);
        controller->remakeFrameScrollMenu();
        EXPECT_EQ(strip->showingFrameCategory(), history ? 1 : 0) << history;
        EXPECT_EQ(switcher->selectedIndex(), history ? 1 : 0) << history;
        EXPECT_EQ(strip->getFrameTabIndexWithCategoryIndex(strip->showingFrameCategory()), SPXFrameTabIndexShop) << history;
    }
}

// The list's report of a changed catalogue: with the frame menu showing and a frame selected the
// user is told; either way the frame mode is left without a frame and without its Detail values.
TEST_F(SPXLiveFrameControllerTest, TheListsCatalogueChangedReportResetsTheFrameMode) {
    auto window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(owner);
    window->makeKeyAndVisible();
    SPXPostFrameTableViewControllerDelegate& list = *controller;
    for (const std::uint32_t menu : {0u, 3u}) {
        SCOPED_TRACE(menu);
        chooseBar();
        ASSERT_TRUE(waitFor([&] { return overlay()->image() != nullptr; }));
        controller->frameEffectManager()->updateEffectAtName_withValues("bar", {30, 0, 40, 0});
        SPXCameraStatusManager::sharedInstance()->setCurrentShowingToastMenuName(menu);
        list.postFrameTableViewControllerDidChagneData(nullptr);
        EXPECT_FALSE(overlay()->image());
        EXPECT_FALSE(controller->isFrameEdited());
        EXPECT_FALSE(controller->frameTableView()->selectedFrameName());
        EXPECT_FALSE(controller->frameEffectManager()->hasEffect("bar"));
        EXPECT_EQ(alertSays("The Frames list has been updated."), menu == 3);
    }
    SPXCustomAlertView::hideAllCustomAlertView();
}

// A frame chosen in the list before the strip was ever shown: the strip, laid out afterwards,
// stays at that frame instead of going to its category's start as a first display does.
TEST_F(SPXLiveFrameControllerTest, AFrameFromTheListKeepsTheStripAtItWhenTheStripFirstShows) {
    std::string packs;
    for (int id = 11; id <= 14; ++id) {
        const std::string n = std::to_string(id);
        packs += std::string(packs.empty() ? "" : ",") + R"({"sectionId":)" + n + R"(,"downloadType":"AUTO","frames":[{"name":"a)" + n +
                 R"("},{"name":"b)" + n + R"("},{"name":"c)" + n + R"("}]})";
    }
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(
        R"({"categories":[{"id":"SHOP","sectionSummaries":[{"sectionId":9,"downloadType":"AUTO","frames":[{"name":"shop"}]}]},
            {"id":"SIMPLE","sectionSummaries":[)" + packs + "]}]}");
    ASSERT_TRUE(value);
    SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
    auto frame = SPXCamFrameListV4::getFrameWithName("c14");
    ASSERT_TRUE(frame);
    auto strip = controller->frameTableView();
    ASSERT_TRUE(strip);
    controller->postFrameTableViewController_didFinishWithFrame_positionInfo(nullptr, frame, SPXFrameTabIndexSimple, 3, 2);
    ASSERT_TRUE(waitFor([&] { return strip->selectedFrameName() == std::optional<std::string>("c14"); }));
    runTurns(2);
    strip->layoutIfNeeded();
    runTurns(2);
    const auto chosen = strip->getIndexPathWithCategory_section_row(strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple), 5, 2);
    const float atFrame = strip->getOffsetForIndexPath(chosen);
    ASSERT_NE(atFrame, strip->getOffsetForCategory(strip->showingFrameCategory())) << "the frame lies away from its category's start";
    // The last pack's frame: the strip goes towards it until the frame is in view (near its end
    // the strip stops short of putting the frame first).
    const float offset = strip->contentOffset().y;
    EXPECT_GT(offset, strip->getOffsetForCategory(strip->showingFrameCategory()));
    EXPECT_GE(atFrame + 0.5f, offset) << "the strip went past the frame";
    EXPECT_LE(atFrame, offset + strip->bounds().size.height - 40) << "the frame is out of view";
    EXPECT_EQ(strip->indexPathForSelectedRow(), chosen);
}
