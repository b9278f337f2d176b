// The editor's filter strip over the built-in catalogue: programmatic and tapped choices with the
// repeat rule for pattern looks, the ends of the swipes, the long press on the first look, and
// the order editor's Done with the applied look hidden.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterManualRecord.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXFilterSelectionContentView.h"
#include "filters/SPXImageFilterHelper.h"
#include "filters/SPXStaticFilterTableView.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXStateManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXHorizontalTableView.h"

using platform::graphics::Rect;

namespace spx_static_filter_table_view_test {

// Stands in for the strip's delegate and writes each callback as a short string, in the order of
// arrival. Tests compare the whole list, so an extra, missing or reordered callback fails as
// surely as a wrong index.
class Owner : public SPXStaticFilterTableViewDelegate {
public:
    std::vector<std::string> calls;
    void handleTapFilterThumbnail_randomFilter_skipOpacity(std::int64_t index, bool random, bool skip) override {
        // The flags are added as words only when set: index 3 gives "apply 3" with both false and
        // "apply 3 random skip" with both true.
        calls.push_back("apply " + std::to_string(index) + (random ? " random" : "") + (skip ? " skip" : ""));
    }
    void handleFilterThumbLongPress(std::int64_t index) override { calls.push_back("press " + std::to_string(index)); }
    void handleFilterThumbLongPressEnd() override { calls.push_back("release"); }
    void staticFilterTableViewDidTapFilterSettingButton(SPXStaticFilterTableView&) override { calls.push_back("order"); }
    void staticFilterTableViewDidPopView(SPXStaticFilterTableView&) override { calls.push_back("popped"); }
    void staticFilterTableViewDidReloadTableView_filterIndex(SPXStaticFilterTableView&, std::int64_t index) override {
        calls.push_back("reload " + std::to_string(index));
    }
};

// The manager's catalogue, counting the look-ups made off the main thread.
class CountingCatalogue : public SPXImageFilterHelper::Catalogue {
public:
    // Forwards each look-up to the wrapped catalogue unchanged, so the helper sees the real looks
    // while the counter watches which thread asks.
    explicit CountingCatalogue(std::shared_ptr<SPXImageFilterHelper::Catalogue> inner) : inner_(std::move(inner)) {}
    int numberOfFilters() const override {
        count();
        return inner_->numberOfFilters();
    }
    std::optional<SPXImageFilterHelper::Row> filterModelAtIndex(int row) const override {
        count();
        return inner_->filterModelAtIndex(row);
    }
    SPXImageFilterHelper::ManualValues manualValuesForFilterID(int filterId) const override {
        count();
        return inner_->manualValuesForFilterID(filterId);
    }
    // Mutable because the look-ups that raise it are const, and atomic because several worker
    // threads may raise it at once.
    mutable std::atomic<int> lookupsOffMain{0};

private:
    void count() const {
        // Look-ups on the main thread are allowed and leave the counter alone, so a single one
        // from a worker is enough to make it non-zero.
        if (!platform::dispatch::DispatchQueue::main()->isCurrent()) ++lookupsOffMain;
    }
    std::shared_ptr<SPXImageFilterHelper::Catalogue> inner_;
};

class SPXStaticFilterTableViewTest : public viewtest::UITest {
protected:
    // The shared skin and camera state is reset before the manager and strip are built, so neither
    // starts from what an earlier test left. The strip gets its image size and catalogue before
    // reload(), which fills it from them.
    void SetUp() override {
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
        SPXCameraStatusManager::resetForTesting();
        manager = std::make_shared<SPXFilterManager>();
        strip = SPXStaticFilterTableView::create(Rect(0, 400, 320, 90), owner);
        strip->imageWidth = 50;
        strip->imageHeight = 65;
        strip->setCatalogue(manager);
        window->addSubview(strip);
        strip->reload();
    }
    void TearDown() override {
        SPXCameraStatusManager::resetForTesting();
        UITest::TearDown();
    }

    // The first displayed look with random patterns, and one without (look 0 aside).
    std::int64_t lookWithPatterns(bool patterns) const {
        // Starts at 1 to leave look 0 out. The -1 for "none found" is caught by the callers'
        // ASSERT_GT(..., 0) before it can be used as an index.
        for (std::int64_t i = 1; i < manager->numberOfFilters(); ++i)
            if (manager->isRandomFilter(static_cast<long>(i)) == patterns) return i;
        return -1;
    }

    std::shared_ptr<SPXFilterManager> manager;
    // Created with the fixture object, so it already exists when SetUp() hands it to the strip.
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<SPXStaticFilterTableView> strip;
};

TEST_F(SPXStaticFilterTableViewTest, ChoosingTheCurrentLookAgainRepeatsOnlyPatternLooks) {
    const std::int64_t plain = lookWithPatterns(false);
    const std::int64_t patterned = lookWithPatterns(true);
    ASSERT_GT(plain, 0);
    ASSERT_GT(patterned, 0);
    // Five choices must give three callbacks. The plain look is applied once, and both its repeat
    // and the tap on it stay silent. The patterned look is applied once, and the tap on it while
    // it is current asks for a new random pattern with the skip flag.
    strip->selectFilterForIndex_animated(plain, false);
    strip->selectFilterForIndex_animated(plain, false);
    strip->imageScrollPickerView_didSelectAtIndex(*strip, plain);
    strip->selectFilterForIndex_animated(patterned, false);
    strip->imageScrollPickerView_didSelectAtIndex(*strip, patterned);
    const std::string p = std::to_string(plain);
    const std::string q = std::to_string(patterned);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"apply " + p, "apply " + q, "apply " + q + " random skip"}));
    // selectedFilterId() holds a filter's ID, not its position in the strip, so the index is
    // turned into an ID through the model list before comparing.
    EXPECT_EQ(strip->selectedFilterId(), manager->filterModelList()[static_cast<std::size_t>(patterned)]->filterID());
    EXPECT_TRUE(strip->selectedIndexRandomFilter());

    owner->calls.clear();
    // Looks take the indexes 0 to numberOfFilters() - 1, so the index one past them is the order
    // cell. Tapping it opens the order editor and must not apply a look.
    strip->imageScrollPickerView_didSelectAtIndex(*strip, manager->numberOfFilters());
    EXPECT_EQ(owner->calls, std::vector<std::string>{"order"});
}

TEST_F(SPXStaticFilterTableViewTest, SwipesStopAtBothEndsAndTheFirstLookIgnoresItsLongPress) {
    strip->selectPrevFilter();
    EXPECT_TRUE(owner->calls.empty());
    const std::int64_t last = manager->numberOfFilters() - 1;
    strip->selectFilterForIndex_animated(last, false);
    // Selecting the last look reports an apply of its own. Clearing the list here leaves only what
    // the swipe past the end adds, which must be nothing.
    owner->calls.clear();
    strip->selectNextFilter();
    EXPECT_TRUE(owner->calls.empty());
    EXPECT_EQ(strip->currentFilterIndex(), last);

    strip->selectFilterForIndex_animated(0, false);
    owner->calls.clear();
    // Both the start and the end of the press on look 0 must be silent, or the owner would get a
    // release with no press before it. Look 4 shows that other looks report the pair.
    strip->imageScrollPickerViewFilterThumbLongPressBegin_pressedIndex(*strip, 0);
    strip->imageScrollPickerViewFilterThumbLongPressEnd_pressedIndex(*strip, 0);
    strip->imageScrollPickerViewFilterThumbLongPressBegin_pressedIndex(*strip, 4);
    strip->imageScrollPickerViewFilterThumbLongPressEnd_pressedIndex(*strip, 4);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"press 4", "release"}));
}

TEST_F(SPXStaticFilterTableViewTest, DoneWithTheAppliedLookHiddenSelectsLookZeroAndResetsTheSwipes) {
    strip->selectFilterForIndex_animated(5, false);
    // Read before Done, because Done moves the selection away and the ID is needed below to find
    // the entry to hide.
    const int applied = strip->selectedFilterId();
    auto state = SPXCameraStatusManager::sharedInstance();
    // The shared state gets look 7 while the strip has applied look 5, so the two selections
    // differ. Each history gets an entry, so that the checks after Done can tell a reset history
    // from one never used.
    state->setSelectedFilterId(manager->filterModelList()[7]->filterID());
    state->swipeRandomFilterHistoryForward().push_back(manager->filterModelList()[3]);
    state->swipeRandomFilterHistoryBackward().push_back(manager->filterModelList()[4]);

    // The order editor hides the applied look and stores the catalogue.
    auto list = manager->allFilterModelList();
    SPXFilterManager::ModelList edited;
    for (const auto& entry : list) {
        // Works on copies, so hiding the look does not alter the manager's own entries. The change
        // reaches the manager only when the full edited list is stored.
        auto copy = entry->copyWithZone();
        if (copy->filterID() == applied) copy->setIsFilterDisplayOn(false);
        edited.push_back(copy);
    }
    manager->updateFilterModelsWithList(edited);
    owner->calls.clear();
    strip->filterEditTableViewControllerDidTapDoneButton_isFilterDisplayChanged(nullptr, true);

    // Exactly one callback is allowed: Done reports a reload at index 0 and sends no separate
    // apply.
    EXPECT_EQ(owner->calls, std::vector<std::string>{"reload 0"});
    EXPECT_TRUE(state->swipeRandomFilterHistoryForward().empty());
    ASSERT_EQ(state->swipeRandomFilterHistoryBackward().size(), 1u);
    // The backward history held one entry, look 4, before Done as well, so its size alone proves
    // nothing. The ID shows that the old entry was replaced by the look now selected in the shared
    // state.
    EXPECT_EQ(state->swipeRandomFilterHistoryBackward()[0]->filterID(), state->selectedFilterId());

    strip->filterEditTableViewControllerDidPopView(nullptr);
    EXPECT_EQ(owner->calls.back(), "popped");
}

TEST_F(SPXStaticFilterTableViewTest, VisibleCellsGetTheirThumbnailsFromTheQueueThenFromTheCache) {
    auto record = std::make_shared<SPXFilterManualRecord>();
    // The counter is wrapped around the catalogue before the helper is made, so every look-up the
    // helper makes through it is counted.
    auto catalogue = std::make_shared<CountingCatalogue>(SPXImageFilterHelper::catalogueWithFilterManager(manager, record));
    auto helper = std::make_shared<SPXImageFilterHelper>(catalogue);
    helper->initialSettings();
    auto ctx = platform::graphics::BitmapContext::createImageContext(platform::graphics::Size{40, 30}, true, 1);
    ctx->setFillColor(platform::graphics::Color::rgb(0.8f, 0.5f, 0.2f));
    ctx->fillRect(Rect(0, 0, 40, 30));
    // The source thumbnail is set before the strip gets the helper and reloads, so the first
    // layout already has an unfiltered image to show.
    helper->setThumbnailImage(platform::graphics::Image::imageWithCGImage(ctx->makeImage(), 1));
    strip->setFilterHelper(helper);
    strip->reload();
    strip->layoutIfNeeded();

    // Collects the images anew on each call, since cells change theirs as jobs finish. The order
    // cell is left out because it shows no look.
    auto visibleImages = [&] {
        std::vector<std::shared_ptr<platform::graphics::Image>> images;
        for (const auto& cell : strip->tableView()->visibleCells()) {
            auto content = std::dynamic_pointer_cast<SPXFilterSelectionContentView>(
                cell->contentView()->viewWithTag(SPXFilterSelectionView::kContentViewTag));
            if (content && !strip->isFilterSettingCell(content->contentIndex()))
                images.push_back(content->imageView()->image());
        }
        return images;
    };
    // Without this minimum, the loops below would pass over an empty list without checking
    // anything.
    ASSERT_GE(visibleImages().size(), 4u);
    // Until its look is rendered, a cell shows the unfiltered thumbnail, not an empty frame.
    ASSERT_TRUE(helper->thumbnailImage());
    // Compares pointers, so each cell must hold the very same image object as the helper, not just
    // an equal picture.
    for (const auto& image : visibleImages()) EXPECT_EQ(image, helper->thumbnailImage());
    ASSERT_TRUE(helper->thumbnailOperationQueue()->waitUntilAllOperationsAreFinished(60));
    // An empty queue means only that the jobs have ended. The main run loop gets a turn so that
    // work they post to the main thread can run before the cells are read.
    platform::dispatch::RunLoop::main().runFor(0.1);
    for (const auto& image : visibleImages()) EXPECT_NE(image, nullptr);
    EXPECT_NE(helper->thumbnailImageAtFilterIndex(1), nullptr) << "kept in the helper's cache";
    // The jobs are handed their looks: the catalogue's list, which the order editor's Done
    // rebuilds on the main thread, is never read from the queue.
    EXPECT_EQ(catalogue->lookupsOffMain.load(), 0);

    // Reloaded: every visible thumbnail at once, from the cache.
    strip->reload();
    // Nothing waits for the queue or runs the main loop after this reload, so the images must be
    // in place once layout returns.
    strip->layoutIfNeeded();
    for (const auto& image : visibleImages()) EXPECT_NE(image, nullptr);
}

}  // namespace spx_static_filter_table_view_test
using namespace spx_static_filter_table_view_test;

TEST_F(SPXStaticFilterTableViewTest, UpdateNewMarkRefreshesTheMarksOfTheShownCells) {
    // Upgraded from a version older than every look: each look but the first carries a new mark.
    SPXSettings::setPreviousAppVersion(std::string("0.9"));
    // Built again after the previous version is set, because the fixture's manager was created
    // before that setting changed.
    manager = std::make_shared<SPXFilterManager>();
    const std::int64_t look = 1;
    ASSERT_TRUE(manager->shouldShowNewmarkAtStaticFilterIndex(look));
    // Gives no value when the look has no visible cell, so a missing cell fails the checks for
    // false instead of passing as "no mark".
    auto markShown = [&]() -> std::optional<bool> {
        for (const auto& cell : strip->tableView()->visibleCells()) {
            auto content = std::dynamic_pointer_cast<SPXFilterSelectionContentView>(
                cell->contentView()->viewWithTag(SPXFilterSelectionView::kContentViewTag));
            if (content && content->contentIndex() == look) return !content->newMarkView()->isHidden();
        }
        return std::nullopt;
    };

    // The editor fills the strip while it is hidden; its cells are made without marks.
    strip->setHidden(true);
    strip->setCatalogue(manager);
    strip->reload();
    strip->layoutIfNeeded();
    strip->setHidden(false);
    strip->layoutIfNeeded();
    // Showing the strip again does not add the marks by itself. This is the starting point that
    // makes the change after updateNewMark() meaningful.
    ASSERT_EQ(markShown(), std::optional<bool>(false));

    strip->updateNewMark();
    strip->layoutIfNeeded();
    EXPECT_EQ(markShown(), std::optional<bool>(true));

    // Seen elsewhere (the camera's strip shares the state store): the mark goes on the next refresh.
    SPXStateManager::sharedInstance()->setFilterNewMarkChecked_newMark(manager->filterModelAtIndex(look)->filterName(),
                                                                      true);
    // The strip is not told about the change in the state store. It reads the mark again only on
    // this call, and the same cell goes from marked to unmarked without a reload().
    strip->updateNewMark();
    strip->layoutIfNeeded();
    EXPECT_EQ(markShown(), std::optional<bool>(false));
    SPXStateManager::resetForTesting();
    SPXSettings::setPreviousAppVersion(std::nullopt);
}
