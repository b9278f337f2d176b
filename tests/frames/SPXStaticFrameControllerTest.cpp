// The editor with the real frame tool: a frame chosen on the strip is composed from the content
// server's parts, shown over the photo at its Detail transparency, saved into the photo by Next
// and put first in the history; removing it and an expired pack leave no frame.
#include <gtest/gtest.h>

#include "decorations/SPXPostShopViewController.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/SPXStaticStampMenuView.h"

#include "FrameTestImages.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "frames/SPXFrameEffectManager.h"
#include "frames/SPXFrameTableViewCell.h"
#include "frames/SPXGeneralFrameTableView.h"
#include "frames/SPXImageFrameHelper.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "frames/SPXStaticFrameController.h"
#include "frames/SPXStaticFrameTableView.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/graphics/Bitmap.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSmartTooltip.h"

using namespace frametest;
using platform::graphics::Bitmap;
using platform::ui::Application;
using platform::ui::IndexPath;
using snapora::testing::TestContentServer;

namespace {

struct Owner : SPXImageEditViewControllerDelegate {
    std::vector<std::shared_ptr<Image>> results;
    void imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(Editor*, const std::shared_ptr<Image>&,
                                                                               const std::shared_ptr<Image>& result, bool) override {
        results.push_back(result);
    }
};

bool hudShown() { return SPXActivityHUD::sharedView()->superview() != nullptr; }

int channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

bool holdsText(const platform::ui::View& view, const std::string& text) {
    if (auto label = dynamic_cast<const platform::ui::Label*>(&view); label && label->text() == text) return true;
    for (const auto& sub : view.subviews())
        if (sub && holdsText(*sub, text)) return true;
    return false;
}

// Whether an alert on screen shows the text.
bool alertSays(const std::string& text) {
    for (const auto& window : Application::sharedApplication().windows())
        for (const auto& view : window->subviews())
            if (std::dynamic_pointer_cast<SPXCustomAlertView>(view) && !view->isHidden() && holdsText(*view, text)) return true;
    return false;
}

class SPXStaticFrameControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        SPXPostFrameHistory::resetSharedHistoryForTesting();
        SPXPostFrameHistory::sharedHistory()->setUserHash("snapora");
        SPXStaticFrameController::resetProcessFlagsForTesting();
        TQDiskCache::resetForTesting();
        TQDiskCache::sharedDiskCache()->addScope(std::string(SPXImageFrameHelper::kDiskCacheScope));
        // SHOP and SIMPLE packs; "red" (transparency 30) is a red band of 64 on a 640 base.
        auto value = platform::foundation::JSONSerialization::JSONObjectWithData(R"({"categories":[
            {"id":"SHOP","sectionSummaries":[{"sectionId":9,"downloadType":"AUTO","frames":[{"name":"shop"}]}]},
            {"id":"SIMPLE","sectionSummaries":[
              {"sectionId":5,"downloadType":"AUTO","frames":[{"name":"red","transparency":30},{"name":"blue"}]},
              {"sectionId":6,"downloadType":"AUTO","frames":[{"name":"late"}]}]}]})");
        SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
        red = SPXCamFrameListV4::getFrameWithName("red");
        ASSERT_TRUE(red);
        serve(red->originalURL(0), paint(640, 640, {{0, 0, 640, 64, kRed}, {0, 576, 640, 64, kRed}, {0, 64, 64, 512, kRed},
                                                    {576, 64, 64, 512, kRed}}));
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        editor.reset();
        window.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        SPXPostFrameHistory::resetSharedHistoryForTesting();
        TQDiskCache::resetForTesting();
    }
    void serve(const std::optional<platform::foundation::URL>& url, const ImagePtr& image) {
        const auto png = *platform::graphics::imagePNGRepresentation(*image);
        server_->setContent(url->absoluteString().substr(server_.url().size()), std::string(png.begin(), png.end()), "image/png");
    }
    void run(double seconds) { platform::dispatch::RunLoop::main().runFor(seconds); }
    // The frame list the tool opened: inside the decoration picker, which the tool presents.
    std::shared_ptr<SPXPostFrameTableViewController> presentedFrameList() const {
        auto picker = std::dynamic_pointer_cast<SPXPostShopViewController>(editor->presentedViewController());
        if (!picker) return nullptr;
        EXPECT_TRUE(picker->isFrameMode());
        return std::dynamic_pointer_cast<SPXPostFrameTableViewController>(picker->frameTableViewController());
    }
    void settle() {
        run(1.0);
        platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.3);
        run(0.5);
    }
    // Turns the main loop (real time for the loads, manual time for the delays) until done.
    bool waitFor(const std::function<bool()>& done, int turns = 100) {
        for (int i = 0; i < turns && !done(); ++i) {
            platform::dispatch::RunLoop::main().runUntil(done, 0.05);
            if (!done()) run(0.05);
        }
        return done();
    }

    std::shared_ptr<SPXStaticFrameController> openFrameTool() {
        editor = std::make_shared<SPXImageEditViewController>();
        editor->init();
        editor->setDelegate(owner);
        editor->setIsAlbumImage(true);
        editor->setSaveSourceImage(Image::imageWithCGImage(Bitmap::createFilled(800, 600, 0xff808080)));
        editor->setCropImage(Image::imageWithCGImage(Bitmap::createFilled(320, 240, 0xff808080)));
        window->setRootViewController(editor);
        editor->loadViewIfNeeded();
        settle();
        editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentFrame);
        settle();
        return std::dynamic_pointer_cast<SPXStaticFrameController>(editor->staticController()->staticFrameController());
    }
    // Selects a frame row as a tap does: the strip records it and tells the tool.
    static void tapRow(SPXFrameTableView& strip, std::int32_t tab, std::int32_t section, std::int64_t row) {
        const auto path = strip.getIndexPathWithCategory_section_row(strip.getCategoryIndexForCategoryType(tab), section, row);
        strip.selectRowAtIndexPath_animated_scrollPosition(path, false, platform::ui::TableViewScrollPosition::None);
        strip.tableView_didSelectRowAtIndexPath(strip, path);
    }
    std::shared_ptr<platform::ui::ImageView> stage() const { return editor->editContext()->stageFrameView; }

    TestContentServer server_;
    std::shared_ptr<SPXCamFrameV4> red;
    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<SPXImageEditViewController> editor;
};

}  // namespace

TEST_F(SPXStaticFrameControllerTest, AChosenFrameIsShownSavedIntoThePhotoAndHeadsTheHistory) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    ASSERT_TRUE(strip);
    EXPECT_FALSE(tool->menuView()->isHidden());
    EXPECT_EQ(strip->frameCategoryArray(), (std::vector<std::int32_t>{SPXFrameTabIndexShop, SPXFrameTabIndexSimple}));
    EXPECT_FALSE(tool->isFrameEdited());

    tapRow(*strip, SPXFrameTabIndexSimple, 2, 0);
    ASSERT_TRUE(waitFor([&] { return stage()->image() != nullptr; }));
    EXPECT_TRUE(tool->isFrameEdited());
    EXPECT_FALSE(tool->isProgressing());
    EXPECT_FLOAT_EQ(stage()->alpha(), 0.7f) << "transparency 30";
    EXPECT_EQ(strip->selectedFrameName().value_or(""), "red");
    EXPECT_EQ(server_->requestsForPath(red->originalURL(0)->absoluteString().substr(server_.url().size())).size(), 1u);

    editor->handleNext();
    ASSERT_TRUE(waitFor([&] { return !owner->results.empty(); }, 400));
    auto saved = owner->results[0]->CGImage();
    ASSERT_TRUE(saved);
    const int w = saved->width(), h = saved->height();
    // The band: red at 0.7 over grey; the middle: the photo.
    const std::uint32_t band = saved->pixelAt(w / 40, h / 2), middle = saved->pixelAt(w / 2, h / 2);
    EXPECT_NEAR(channel(band, 16), 0.7 * 255 + 0.3 * 128, 8) << hex(band);
    EXPECT_NEAR(channel(band, 8), 0.3 * 128, 8) << hex(band);
    EXPECT_NEAR(channel(middle, 16), 128, 4) << hex(middle);
    const auto history = SPXPostFrameHistory::sharedHistory()->frameHistoryList();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front()->name.value_or(""), "red");
}

TEST_F(SPXStaticFrameControllerTest, LoadingShowsAfterHalfASecondAndACachedFrameShowsNone) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    // The part is answered only once the HUD was judged, however slowly the machine runs the loop.
    server_->setMode(red->originalURL(0)->absoluteString().substr(server_.url().size()),
                     snapora::tools::ResponseMode::Hold);

    tapRow(*strip, SPXFrameTabIndexSimple, 2, 0);
    run(0.4);
    EXPECT_FALSE(hudShown()) << "not before 0.5 s";
    run(0.2);
    EXPECT_TRUE(hudShown());
    server_->releaseHeld();
    ASSERT_TRUE(waitFor([&] { return stage()->image() != nullptr; }));
    EXPECT_FALSE(tool->isProgressing());

    // Removed, then chosen again: the parts are cached now, so no HUD at all.
    tool->tapFrameOriginalImageButton(true);
    EXPECT_FALSE(tool->isFrameEdited());
    EXPECT_FALSE(stage()->image());
    EXPECT_FLOAT_EQ(stage()->alpha(), 1.0f);
    run(1);
    tapRow(*strip, SPXFrameTabIndexSimple, 2, 0);
    ASSERT_TRUE(waitFor([&] { return stage()->image() != nullptr; }));
    run(0.6);
    EXPECT_FALSE(hudShown());
}

TEST_F(SPXStaticFrameControllerTest, AStaleServerResultIsDroppedAndAMissingFrameKeepsTheOldOverlay) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    // "late" (the next pack, row 0) is slow; "blue" (row 1 of the first pack) has no parts at all.
    auto late = SPXCamFrameListV4::getFrameWithName("late");
    serve(late->originalURL(0), flat(640, 640, kGreen));
    // Late's part is answered only after blue was chosen.
    server_->setMode(late->originalURL(0)->absoluteString().substr(server_.url().size()),
                     snapora::tools::ResponseMode::Hold);

    tapRow(*strip, SPXFrameTabIndexSimple, 3, 0);  // late
    tapRow(*strip, SPXFrameTabIndexSimple, 2, 1);  // blue: row 1, so late's row 0 is stale
    server_->releaseHeld();
    ASSERT_TRUE(waitFor([&] { return !tool->isProgressing(); }, 300));
    EXPECT_FALSE(stage()->image()) << "late's overlay arrived for another row and was dropped; blue has none";

    tapRow(*strip, SPXFrameTabIndexSimple, 2, 0);  // red
    ASSERT_TRUE(waitFor([&] { return stage()->image() != nullptr; }));
    auto shown = stage()->image();
    tapRow(*strip, SPXFrameTabIndexSimple, 2, 1);  // blue again: fails, red stays
    ASSERT_TRUE(waitFor([&] { return !tool->isProgressing(); }, 300));
    EXPECT_EQ(stage()->image(), shown);
}

TEST_F(SPXStaticFrameControllerTest, ThumbnailSizesFollowThePhotoShape) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    struct Case {
        int w, h;
        float ratio;
        platform::graphics::Size size;
    };
    for (const auto& c : {Case{1000, 500, 2.0f, {65, 33.75f}}, Case{500, 1000, 0.5f, {33.75f, 65}}, Case{700, 700, 1.0f, {65, 65}},
                          Case{700, 700, NAN, {65, 65}}}) {
        editor->editContext()->stagePhotoView->setImage(Image::imageWithCGImage(Bitmap::createFilled(c.w, c.h, kGrey)));
        tool->updateThumbnailSizeWithImageRatio(c.ratio);
        EXPECT_EQ(tool->frameTableView()->frameThumbSize(), c.size) << c.w << " x " << c.h;
    }
}

TEST_F(SPXStaticFrameControllerTest, AnExpiredHistoryPackIsConfirmedNotApplied) {
    // A downloaded manual pack whose validity ended, with a frame in the history.
    auto frame = SPXCamFrameV4::withFrameName("old");
    frame->sectionId = 77;
    SPXPostFrameHistory::sharedHistory()->addFrame(frame);
    auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(77);
    state->downloadStatus = SPXSectionDownloadStatusDownloaded;
    state->useValidDate = platform::foundation::Date::distantPast();
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    strip->remakeFrameCategoryArray();
    ASSERT_TRUE(strip->isDisplayFrameCategory(SPXFrameTabIndexHistory));
    // The strip was moved along and its place kept for the category shown.
    strip->setContentOffset_animated({0, 60}, false);
    strip->saveCategoryOffsets();
    ASSERT_FLOAT_EQ(strip->contentOffset().y, 60);
    tapRow(*strip, SPXFrameTabIndexHistory, 2, 0);
    waitFor([] { return false; }, 10);
    EXPECT_FALSE(tool->isFrameEdited());
    EXPECT_FALSE(stage()->image());
    EXPECT_TRUE(state->isExpiredConfirmed);
    // Every kept place is forgotten and the strip is back at its start.
    for (std::int32_t tab : {0, 1, 3, 4, 5, 6}) EXPECT_FLOAT_EQ(strip->savedCategoryOffset(tab), 0) << tab;
    EXPECT_FLOAT_EQ(strip->contentOffset().y, 0);
}

TEST_F(SPXStaticFrameControllerTest, TheOverviewRequestFillsTheStrip) {
    TestContentServer catalogue(snapora::testing::binaryDir() / "deco-catalogue");
    SPXPostDecoList::resetSharedObjectForTesting();
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    tool->requestFrameData();
    ASSERT_TRUE(waitFor([&] { return strip->isDisplayFrameCategory(SPXFrameTabIndexSponsor); }, 200));
    EXPECT_EQ(strip->frameNameFromIndexPathRow(strip->getIndexPathWithCategory_section_row(
                  strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSponsor), 2, 0)).value_or(""),
              "fr3004_1");
}

TEST_F(SPXStaticFrameControllerTest, TheDetailPanelAdjustsTheFrameAndItsChangesAreTracked) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    tapRow(*strip, SPXFrameTabIndexSimple, 2, 0);
    ASSERT_TRUE(waitFor([&] { return stage()->image() != nullptr; }));
    ASSERT_FALSE(tool->frameManualButton()->isHidden());
    // The Detail button (its text w wide, the button w + 43) ends 7 points before the screen's
    // right edge, with 44 points of the editor's own controls beyond: x = W - 44 - w - 6.
    const auto detail = tool->frameManualButton()->frame();
    const float w = detail.size.width - 43;
    EXPECT_GT(w, 10);
    EXPECT_FLOAT_EQ(detail.origin.x, editor->view()->bounds().size.width - 44 - w - 6);
    SPXImageEditChangeManager snapshot;
    tool->saveChangeManagerStatus(snapshot);
    EXPECT_EQ(snapshot.frameName.value_or(""), "red");
    EXPECT_FLOAT_EQ(snapshot.frameTransparency, 30);
    EXPECT_FALSE(tool->isImageChanged(snapshot));

    // The Detail button opens the panel over the strip: 140 points high, the button hidden.
    tool->tapFrameManualButton();
    run(0.5);
    auto panel = tool->frameDetailMenuView();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_FLOAT_EQ(panel->frame().size.height, 140);
    EXPECT_TRUE(tool->frameManualButton()->isHidden());
    EXPECT_FLOAT_EQ(panel->transparencySlider()->value(), 30);

    // Transparency 50: stored at once, the overlay at alpha 0.5; the photo counts as changed.
    panel->transparencySlider()->setValue(50);
    panel->changeBHST();
    ASSERT_TRUE(waitFor([&] { return std::fabs(stage()->alpha() - 0.5f) < 0.001f; }));
    EXPECT_EQ(tool->frameEffectManager()->effectAtName("red"), (SPXFrameEffectManager::Values{0, 0, 50, 0}));
    EXPECT_TRUE(tool->isImageChanged(snapshot));
    EXPECT_TRUE(panel->isFrameManualChanged("red"));
    // While the slider moves its buttons lie under the panel's other views; let go, they are on top.
    auto subviews = panel->subviews();
    ASSERT_GE(subviews.size(), 3u);
    EXPECT_EQ(subviews[0], panel->manualResetButton());
    EXPECT_EQ(subviews[1], panel->manualCloseButton());
    panel->transparencySlider()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    subviews = panel->subviews();
    EXPECT_EQ(subviews.back(), panel->manualResetButton());
    EXPECT_EQ(subviews[subviews.size() - 2], panel->manualCloseButton());

    // Close saves the values and closes the panel; the button comes back.
    panel->tapFrameManualCloseButton();
    run(0.5);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(tool->frameManualButton()->isHidden());
    EXPECT_EQ(SPXFrameEffectManager().effectAtName("red"), (SPXFrameEffectManager::Values{0, 0, 50, 0}));

    // Reset: the frame's own transparency again.
    tool->tapFrameManualButton();
    run(0.5);
    panel->tapFrameManualResetButton();
    EXPECT_FLOAT_EQ(stage()->alpha(), 0.7f);
    EXPECT_FALSE(panel->isFrameManualChanged("red"));
}

TEST_F(SPXStaticFrameControllerTest, AFrameAppliedFromTheFrameListIsShownAndHeadsTheHistory) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    SPXFrameTableState state;
    state.isMaintainPosition = true;
    state.selectedTabIndex = SPXFrameTabIndexSimple;
    tool->presentFrameList(state);
    settle();
    auto list = presentedFrameList();
    ASSERT_TRUE(list) << "the tool opens the real list in the picker";
    EXPECT_EQ(list->tabIndex(), SPXFrameTabIndexSimple);

    // The first pack's first thumbnail ("red") previewed over the photo, then applied.
    auto table = list->getTableView(SPXFrameTabIndexSimple);
    auto row = std::dynamic_pointer_cast<SPXFrameTableViewCell>(
        table->tableView_cellForRowAtIndexPath(*table, platform::ui::IndexPath::indexPathForRow_inSection(0, 0)));
    ASSERT_TRUE(row);
    row->buttonArray()[0]->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    auto panel = list->previewController();
    ASSERT_TRUE(panel && panel->selectedFrame());
    EXPECT_EQ(panel->selectedFrame()->name.value_or(""), "red");
    EXPECT_FALSE(panel->editImageView()->isHidden()) << "the photo under the frame";
    ASSERT_TRUE(waitFor([&] { return panel->frameImageView()->image() != nullptr; }));
    panel->applyButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    settle();
    EXPECT_FALSE(editor->presentedViewController()) << "the list is dismissed";
    ASSERT_TRUE(waitFor([&] { return stage()->image() != nullptr; }));
    EXPECT_EQ(tool->frameTableView()->selectedFrameName().value_or(""), "red");
    const auto history = SPXPostFrameHistory::sharedHistory()->frameHistoryList();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front()->name.value_or(""), "red");
}

// A frame chosen in the list from a pack folded on the strip is the frame applied: the pack is
// opened to select it and folded again, its one row now standing for the chosen frame.
TEST_F(SPXStaticFrameControllerTest, AFrameChosenInTheListFromAFoldedPackIsTheOneApplied) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    auto blue = SPXCamFrameListV4::getFrameWithName("blue");
    ASSERT_TRUE(blue);
    serve(blue->originalURL(0), paint(640, 640, {{0, 0, 640, 64, kBlue}, {0, 576, 640, 64, kBlue}, {0, 64, 64, 512, kBlue},
                                                 {576, 64, 64, 512, kBlue}}));
    auto pack = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(5);
    pack->fold = true;
    strip->reloadData();

    tool->postFrameTableViewController_didFinishWithFrame_positionInfo(nullptr, blue, SPXFrameTabIndexSimple, 0, 1);
    ASSERT_TRUE(waitFor([&] { return stage()->image() != nullptr; }));
    const auto overlay = stage()->image();
    EXPECT_TRUE(near(pixel(overlay, 5, overlay->size().height / 2), kBlue, 30)) << hex(pixel(overlay, 5, overlay->size().height / 2));
    EXPECT_EQ(strip->selectedFrameName().value_or(""), "blue");
    EXPECT_EQ(strip->selectedFrameIndex(), 1);
    EXPECT_TRUE(pack->fold) << "the pack folds again";
    EXPECT_EQ(pack->selectedRow, 1) << "the folded pack's row stands for the chosen frame";
    auto shown = strip->getSelectedCategoryFrame(*strip->indexPathForSelectedFrame());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->name.value_or(""), "blue");
    EXPECT_EQ(SPXPostFrameHistory::sharedHistory()->frameHistoryList().front()->name.value_or(""), "blue");
}

// Packs reordered in the list are in that order on the strip at once; a fold in the list of the
// selected frame's pack leaves the strip on that pack's one row when the list closes.
TEST_F(SPXStaticFrameControllerTest, TheListsOrderAndFoldReportsReachTheStrip) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    auto states = SPXFrameSectionStateManager::sharedObject();
    auto firstOnStrip = [&] {
        auto item = strip->getFrameItem_indexPath_foldCheck(SPXFrameTabIndexSimple, IndexPath(2, 0), false);
        return item ? item->name.value_or("") : std::string();
    };
    ASSERT_EQ(firstOnStrip(), "red");
    states->sectionStateInfo(6)->sectionRow = 0;
    states->sectionStateInfo(5)->sectionRow = 1;
    tool->postFrameTableViewController_didChangeSectionOrderOfCategory_section(nullptr, SPXFrameTabIndexSimple, -1);
    tool->postFrameTableViewController_didFinishWithFrame_positionInfo(nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(firstOnStrip(), "late") << "the moved pack leads SIMPLE on the strip";

    // "red" now in the second pack; the list folds that pack and closes.
    tapRow(*strip, SPXFrameTabIndexSimple, 3, 0);
    ASSERT_TRUE(waitFor([&] { return stage()->image() != nullptr; }));
    ASSERT_EQ(strip->selectedFrameSection(), 3);
    states->sectionStateInfo(5)->fold = true;
    tool->postFrameTableViewController_didFold_section_ofCategory(nullptr, true, 5, SPXFrameTabIndexSimple);
    tool->postFrameTableViewController_didFinishWithFrame_positionInfo(nullptr, nullptr, 0, 0, 0);
    const auto folded = strip->getIndexPathWithCategory_section_row(strip->selectedFrameCategory(), 3, 0);
    EXPECT_EQ(strip->selectedIndexPathOnScreen(), std::optional<IndexPath>(folded));
    EXPECT_EQ(strip->selectedFrameName().value_or(""), "red") << "the frame stays applied";
}

// A frame whose pack vanished while the list was open is cleared with the message when the
// list reported a change of its category; the history emptied in the list is such a change.
TEST_F(SPXStaticFrameControllerTest, ClosingTheListClearsAFrameThatVanishedThere) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    tool->postFrameTableViewController_didFinishWithFrame_positionInfo(nullptr, red, SPXFrameTabIndexHistory, 0, 0);
    ASSERT_TRUE(waitFor([&] { return stage()->image() != nullptr; }));
    ASSERT_EQ(strip->getFrameTabIndexWithCategoryIndex(strip->selectedFrameCategory()), SPXFrameTabIndexHistory);

    SPXPostFrameHistory::sharedHistory()->removeFrameHistory();
    tool->postFrameTableViewController_didChangeSectionOrderOfCategory_section(nullptr, SPXFrameTabIndexHistory, -2);
    EXPECT_TRUE(tool->isFrameListUpdated());
    tool->postFrameTableViewController_didFinishWithFrame_positionInfo(nullptr, nullptr, 0, 0, 0);
    EXPECT_FALSE(tool->isFrameListUpdated());
    EXPECT_EQ(strip->selectedFrameCategory(), -1);
    EXPECT_FALSE(strip->selectedFrameName());
    EXPECT_FALSE(stage()->image()) << "no frame is left on the photo";
    EXPECT_FALSE(tool->isFrameEdited());
    EXPECT_TRUE(alertSays("The Frames list has been updated."));
}

// The Detail values kept with Next are stored even though the panel's own button never closed
// it: a new store (the next edit, the camera) reads them.
TEST_F(SPXStaticFrameControllerTest, DetailValuesKeptWithNextAreStored) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    tapRow(*tool->frameTableView(), SPXFrameTabIndexSimple, 2, 0);
    ASSERT_TRUE(waitFor([&] { return stage()->image() != nullptr; }));
    tool->tapFrameManualButton();
    run(0.5);
    auto panel = tool->frameDetailMenuView();
    panel->transparencySlider()->setValue(60);
    panel->changeBHST();
    ASSERT_EQ(tool->frameEffectManager()->effectAtName("red"), (SPXFrameEffectManager::Values{0, 0, 60, 0}));
    EXPECT_EQ(SPXFrameEffectManager().effectAtName("red"), (SPXFrameEffectManager::Values{0, 0, 30, 0})) << "not stored yet";
    editor->handleNext();
    ASSERT_TRUE(waitFor([&] { return !owner->results.empty(); }, 400));
    EXPECT_EQ(SPXFrameEffectManager().effectAtName("red"), (SPXFrameEffectManager::Values{0, 0, 60, 0}));
}

// The switcher's icons and the strip's category buttons open the list at the tab they name.
TEST_F(SPXStaticFrameControllerTest, TheSwitcherAndTheCategoryButtonsOpenTheListAtTheirTab) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    SPXFrameTableState left;
    left.isMaintainPosition = true;
    left.selectedTabIndex = SPXFrameTabIndexHistory;
    left.tableOffset = {0, 120};
    tool->postFrameTableViewController_didFinishWithTableState(nullptr, left);

    struct Case {
        std::function<void()> tap;
        bool opens;
        std::int32_t tab, section;
        float offset;
    };
    const std::vector<Case> cases = {
        {[&] { tool->didTapFrameSectionScrollMenuSimpleButton(*tool->frameSectionScrollMenuView()); }, true, 4, 0, 0},
        {[&] { tool->tableView_didSelectCategory_section_sectionId(*strip, SPXFrameTabIndexHistory, -2, 0); }, false, 0, 0, 0},
        {[&] { tool->tableView_didSelectCategory_section_sectionId(*strip, SPXFrameTabIndexSimple, 1, 0); }, true, 4, 1, 0},
        {[&] { tool->tableView_didSelectCategory_section_sectionId(*strip, SPXFrameTabIndexShop, -3, 0); }, true, 1, 0, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        tool->postFrameTableViewController_didFinishWithTableState(nullptr, left);
        cases[i].tap();
        settle();
        auto shown = editor->presentedViewController();
        EXPECT_EQ(shown != nullptr, cases[i].opens) << "case " << i;
        if (!shown) continue;
        EXPECT_EQ(tool->tableState().selectedTabIndex, cases[i].tab) << "case " << i;
        EXPECT_EQ(tool->tableState().selectedSection, cases[i].section) << "case " << i;
        EXPECT_FLOAT_EQ(tool->tableState().tableOffset.y, cases[i].offset) << "case " << i;
        editor->dismissViewControllerAnimated_completion(false);
        settle();
    }
}

// The strip opens where the switcher points (SIMPLE), not at its start.
TEST_F(SPXStaticFrameControllerTest, TheStripOpensAtTheSwitchersCategory) {
    std::string frames;
    for (int i = 0; i < 6; ++i) frames += std::string(i ? "," : "") + R"({"name":"f)" + std::to_string(i) + R"("})";
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(R"({"categories":[
        {"id":"SHOP","sectionSummaries":[{"sectionId":9,"downloadType":"AUTO","frames":[{"name":"shop"}]}]},
        {"id":"SPONSOR","sectionSummaries":[{"sectionId":7,"downloadType":"AUTO","frames":[)" + frames + R"(]}]},
        {"id":"SIMPLE","sectionSummaries":[{"sectionId":5,"downloadType":"AUTO","frames":[{"name":"red"},{"name":"blue"}]}]}]})");
    SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    const auto simple = strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple);
    ASSERT_EQ(strip->showingFrameCategory(), simple);
    EXPECT_EQ(tool->frameSectionScrollMenuView()->selectedIndex(), simple);
    const float end = strip->contentSize().height - (320 - 53);
    EXPECT_GT(strip->contentOffset().y, 100);
    EXPECT_FLOAT_EQ(strip->contentOffset().y, std::min(strip->getOffsetForCategory(simple), end));
}

// The Detail button's first-use tooltip: on the tenth frame fetched from the server it appears
// 0.3 s after the frame; tapping the Detail button turns it off for good.
TEST_F(SPXStaticFrameControllerTest, TheDetailTooltipFollowsTheTenthServerFrameUntilTheButtonIsTapped) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    SPXTooltipManager::setEnableSmartTooltipFrameDetail();
    for (int i = 0; i < 9; ++i) SPXTooltipManager::setSmartTooltipFrameDetailCount();
    auto tooltipShown = [&] {
        for (const auto& view : editor->view()->subviews())
            if (std::dynamic_pointer_cast<SPXSmartTooltip>(view) && !view->isHidden()) return true;
        return false;
    };
    tapRow(*strip, SPXFrameTabIndexSimple, 2, 0);
    ASSERT_TRUE(waitFor([&] { return stage()->image() != nullptr; }));
    run(0.1);
    EXPECT_FALSE(tooltipShown()) << "not before 0.3 s";
    run(0.3);
    EXPECT_TRUE(tooltipShown());
    EXPECT_TRUE(SPXTooltipManager::isAvailableSmartTooltipFrameDetail());
    tool->tapFrameManualButton();
    EXPECT_FALSE(SPXTooltipManager::isAvailableSmartTooltipFrameDetail());
    for (int i = 0; i < 10; ++i) SPXTooltipManager::setSmartTooltipFrameDetailCount();
    EXPECT_FALSE(SPXTooltipManager::isAvailableSmartTooltipFrameDetail()) << "never offered again";
}

// The frame list's report of a changed catalogue reaches the tool through the list's delegate
// interface: the frame is removed and its Detail values dropped; the user is told only while the
// editor screen itself is in front.
TEST_F(SPXStaticFrameControllerTest, TheListsCatalogueChangedReportRemovesTheFrame) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    SPXPostFrameTableViewControllerDelegate& list = *tool;
    for (const bool covered : {true, false}) {
        SCOPED_TRACE(covered ? "a screen over the editor" : "the editor in front");
        tapRow(*strip, SPXFrameTabIndexSimple, 2, 0);
        ASSERT_TRUE(waitFor([&] { return stage()->image() != nullptr; }));
        tool->frameEffectManager()->updateEffectAtName_withValues("red", {10, 0, 30, 0});
        if (covered) editor->presentViewController_animated_completion(std::make_shared<platform::ui::ViewController>(), false, nullptr);
        list.postFrameTableViewControllerDidChagneData(nullptr);
        EXPECT_FALSE(stage()->image());
        EXPECT_FALSE(tool->isFrameEdited());
        EXPECT_FALSE(strip->selectedFrameName());
        EXPECT_FALSE(tool->frameEffectManager()->hasEffect("red"));
        EXPECT_EQ(alertSays("The Frames list has been updated."), !covered);
        if (covered) editor->dismissViewControllerAnimated_completion(false);
    }
    SPXCustomAlertView::hideAllCustomAlertView();
}

// The Detail panel opens with its close button showing whether the values differ from the
// frame's own; while a strip cell is held the panel takes no touches, and takes them again on
// release.
TEST_F(SPXStaticFrameControllerTest, TheDetailPanelsCloseButtonAndTouchesWhileACellIsHeld) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    tapRow(*strip, SPXFrameTabIndexSimple, 2, 0);
    ASSERT_TRUE(waitFor([&] { return stage()->image() != nullptr; }));
    auto panel = tool->frameDetailMenuView();
    panel->transparencySlider()->setValue(50);  // moved without the panel telling anyone
    ASSERT_FALSE(panel->manualCloseButton()->isSelected());
    tool->tapFrameManualButton();
    run(0.5);
    ASSERT_FALSE(panel->isHidden());
    EXPECT_TRUE(panel->manualCloseButton()->isSelected()) << "the close button of changed values";

    strip->layoutIfNeeded();
    const auto path = *strip->indexPathForSelectedFrame();
    strip->scrollToRowAtIndexPath_atScrollPosition_animated(path, platform::ui::TableViewScrollPosition::Middle, false);
    strip->layoutIfNeeded();
    auto cell = strip->cellForRowAtIndexPath(path);
    ASSERT_TRUE(cell);
    std::shared_ptr<platform::ui::GestureRecognizer> press;
    for (const auto& recognizer : cell->gestureRecognizers())
        if (std::dynamic_pointer_cast<platform::ui::LongPressGestureRecognizer>(recognizer)) press = recognizer;
    ASSERT_TRUE(press);
    press->setState(platform::ui::GestureRecognizerState::Began);
    tool->tapFrameThumbLongPress(*press);
    EXPECT_FALSE(panel->isUserInteractionEnabled());
    press->setState(platform::ui::GestureRecognizerState::Ended);
    tool->tapFrameThumbLongPress(*press);
    EXPECT_TRUE(panel->isUserInteractionEnabled());
}

// The decoration picker that the frame tool opens answers its stamp side with the stamp tool's
// menu, at the place the menu's own list was left.
TEST_F(SPXStaticFrameControllerTest, TheFrameListsPickerHasTheStampToolsMenuAsStampDelegate) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto menu = std::dynamic_pointer_cast<SPXStaticStampMenuView>(editor->staticController()->staticStampController()->stampMenuView());
    ASSERT_TRUE(menu);
    SPXStampTableState stamps{};
    stamps.isMaintainPosition = true;
    stamps.selectedTabIndex = 4;
    menu->setTableState(stamps);
    tool->presentFrameList(SPXFrameTableView::freshTableState(SPXFrameTabIndexSimple));
    settle();
    auto picker = std::dynamic_pointer_cast<SPXPostShopViewController>(editor->presentedViewController());
    ASSERT_TRUE(picker && picker->stampList());
    EXPECT_EQ(picker->stampList()->delegate(), std::static_pointer_cast<SPXPostStampTableViewControllerDelegate>(menu));
    ASSERT_TRUE(picker->stampList()->tableState());
    EXPECT_EQ(picker->stampList()->tableState()->selectedTabIndex, 4);
}

// An overview that has not changed, and one that fails while no frame is applied, rebuild the
// strip from the stored catalogue; the switcher is rebuilt with it both times.
TEST_F(SPXStaticFrameControllerTest, AnUnchangedOrFailedOverviewRebuildsTheSwitcher) {
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    auto strip = tool->frameTableView();
    auto switcher = tool->frameSectionScrollMenuView();
    {
        TestContentServer catalogue(snapora::testing::binaryDir() / "deco-catalogue");
        tool->requestFrameData();
        ASSERT_TRUE(waitFor([&] { return strip->isDisplayFrameCategory(SPXFrameTabIndexSponsor); }, 200));
        switcher->resetMenu();
        ASSERT_TRUE(switcher->frameScrollMenuArray().empty());
        tool->requestFrameData();  // the same overview again: nothing changed
        EXPECT_TRUE(waitFor([&] { return !switcher->frameScrollMenuArray().empty(); }, 200)) << "unchanged";
    }
    switcher->resetMenu();
    TestContentServer failing(snapora::testing::makeTempDir("no-content"));
    tool->requestFrameData();
    EXPECT_TRUE(waitFor([&] { return !switcher->frameScrollMenuArray().empty(); }, 200)) << "failed";
}

// A first launch: no stored catalogue, and the request the editor makes as it opens finds no
// catalogue, so it comes only with a later request, after the strip was built and first shown.
// The strip then stands where the switcher points, at SIMPLE's start, as it does when the
// catalogue is there from the start.
TEST_F(SPXStaticFrameControllerTest, ACatalogueThatComesAfterTheToolOpenedPutsTheStripWhereTheSwitcherPoints) {
    SPXPostDecoList::resetSharedObjectForTesting();
    ASSERT_FALSE(SPXPostDecoList::sharedObject()->isFrameDataLoaded());
    auto tool = openFrameTool();
    ASSERT_TRUE(tool);
    ASSERT_FALSE(SPXPostDecoList::sharedObject()->isFrameDataLoaded());
    TestContentServer catalogue(snapora::testing::binaryDir() / "deco-catalogue");
    tool->requestFrameData();
    auto strip = tool->frameTableView();
    ASSERT_TRUE(waitFor([&] { return strip->isDisplayFrameCategory(SPXFrameTabIndexSponsor); }, 200));
    settle();
    const auto simple = strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple);
    EXPECT_EQ(strip->showingFrameCategory(), simple);
    EXPECT_EQ(tool->frameSectionScrollMenuView()->selectedIndex(), simple);
    const float end = strip->contentSize().height - (320 - 53);
    EXPECT_GT(strip->contentOffset().y, 100) << "the strip stayed at its start, on the shop and the sponsor frames";
    EXPECT_FLOAT_EQ(strip->contentOffset().y, std::min(strip->getOffsetForCategory(simple), end));
    EXPECT_EQ(strip->getCategoryForContentOffset(strip->contentOffset().y + 1), simple);
}
