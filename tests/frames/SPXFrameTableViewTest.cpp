#include "frames/SPXFrameTableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "foundation/SPXStateManager.h"
#include "frames/SPXFrameClickableButton.h"
#include "frames/SPXFrameEffectManager.h"
#include "frames/SPXImageFrameHelper.h"
#include "frames/SPXPostFrameCell.h"
#include "frames/SPXStaticFrameTableView.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "support/Waits.h"

using platform::graphics::Image;
using platform::ui::IndexPath;

namespace {

struct Recorder : SPXFrameTableViewDelegate {
    std::vector<std::string> calls;
    void tapFrameThumbLongPress(platform::ui::GestureRecognizer&) override { calls.push_back("press"); }
    void tableView_didSelectRowAtIndexPath(SPXFrameTableView&, const IndexPath& path) override {
        calls.push_back("select " + std::to_string(path.section()) + "," + std::to_string(path.row()));
    }
    void tableView_didSelectCategory_section_sectionId(SPXFrameTableView&, std::int32_t tab, std::int32_t section,
                                                       std::int64_t id) override {
        calls.push_back("category " + std::to_string(tab) + " " + std::to_string(section) + " " + std::to_string(id));
    }
    void tableView_didScrollCategory(SPXFrameTableView&, std::int32_t position) override {
        calls.push_back("scroll " + std::to_string(position));
    }
    void tableView_didFinishReloadCheckMark(SPXFrameTableView&, bool) override {}
    void tableView_didChangeFrameCategory_withInit(SPXFrameTableView&, std::int32_t position, bool init) override {
        calls.push_back("change " + std::to_string(position) + (init ? " init" : ""));
    }
    void tableView_didTapOriginalThumbnailView(SPXFrameTableView&, platform::ui::GestureRecognizer*) override {}
};

// SHOP with one pack, SIMPLE with five automatic packs (ids 11-15, three frames each), PATTERN
// with one manual pack that is not downloaded (not usable, so PATTERN is not shown).
std::string catalogue() {
    std::string simple;
    for (int id = 11; id <= 15; ++id) {
        if (!simple.empty()) simple += ",";
        const std::string n = std::to_string(id);
        simple += R"({"sectionId":)" + n + R"(,"downloadType":"AUTO","frames":[{"name":"a)" + n + R"("},{"name":"b)" + n +
                  R"("},{"name":"c)" + n + R"("}]})";
    }
    return R"({"categories":[{"id":"SHOP","sectionSummaries":[{"sectionId":9,"downloadType":"AUTO","frames":[{"name":"s"}]}]},
        {"id":"SIMPLE","sectionSummaries":[)" +
           simple + R"(]},
        {"id":"PATTERN","sectionSummaries":[{"sectionId":21,"representativeFrameNames":["rep"],"downloadableDate":"2060-01-01T00:00:00+0000"}]}]})";
}

class SPXFrameTableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        SPXPostFrameHistory::resetSharedHistoryForTesting();
        SPXPostFrameHistory::sharedHistory()->setUserHash("snapora");
        auto value = platform::foundation::JSONSerialization::JSONObjectWithData(catalogue());
        ASSERT_TRUE(value);
        SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
    }
    void TearDown() override {
        strip.reset();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        SPXPostFrameHistory::resetSharedHistoryForTesting();
    }
    void make() {
        strip = SPXFrameTableView::create({0, 0, 262, 107}, std::weak_ptr<SPXFrameTableViewDelegate>(recorder), effects);
    }
    static void addHistory(const std::string& name) {
        auto frame = SPXCamFrameV4::withFrameName(name);
        frame->sectionId = 11;
        SPXPostFrameHistory::sharedHistory()->addFrame(frame);
    }
    std::shared_ptr<SPXFrameSectionState> state(std::int64_t id) { return SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(id); }
    std::vector<std::int64_t> simpleIds() const {
        std::vector<std::int64_t> ids;
        for (const auto& pack : *strip->getFrameSectionListWithFrameTabIndex(SPXFrameTabIndexSimple)) ids.push_back(pack->sectionId);
        return ids;
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<SPXFrameEffectManager> effects = std::make_shared<SPXFrameEffectManager>();
    std::shared_ptr<SPXFrameTableView> strip;
};

}  // namespace

TEST_F(SPXFrameTableViewTest, CategoriesAndTheirTableSections) {
    // History empty: SHOP first (sections 0 and 1), SIMPLE's first pack at table section 4; the
    // pattern pack is not usable, so PATTERN is not listed.
    make();
    EXPECT_EQ(strip->frameCategoryArray(), (std::vector<std::int32_t>{SPXFrameTabIndexShop, SPXFrameTabIndexSimple}));
    EXPECT_EQ(strip->numberOfSections(), 2 + 7);
    auto first = strip->getFrameIndexPathFromTableSection(4);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->description(), "categoryIndex:1, sectionInCategory:2, frameTabIndex:4");
    EXPECT_EQ(strip->numberOfRowsInSection(4), 3);
    EXPECT_EQ(strip->frameNameFromIndexPathRow(IndexPath(4, 1)).value_or(""), "b11");
    EXPECT_FALSE(strip->frameNameFromIndexPathRow(IndexPath(1, 0))) << "a head row names no frame";

    // With a history frame: HISTORY takes 3 sections, SHOP 2, so SIMPLE starts at 5 and its third
    // pack is section 9.
    addHistory("a12");
    strip->remakeFrameCategoryArray();
    EXPECT_EQ(strip->frameCategoryArray().front(), SPXFrameTabIndexHistory);
    EXPECT_EQ(strip->getIndexPathWithCategory_section_row(2, 0, 0).section(), 5);
    EXPECT_EQ(strip->getIndexPathWithCategory_section_row(2, 4, 0).section(), 9);
    EXPECT_EQ(strip->frameNameFromIndexPathRow(IndexPath(9, 2)).value_or(""), "c13");
    EXPECT_EQ(strip->frameNameFromIndexPathRow(IndexPath(2, 0)).value_or(""), "a12");
    EXPECT_FALSE(strip->frameNameFromIndexPathRow(IndexPath(2, 1))) << "past the history's end";
}

TEST_F(SPXFrameTableViewTest, PacksWithoutAPlaceComeFirstThenBySavedPlace) {
    state(13)->sectionRow = 0;
    state(11)->sectionRow = 2;
    state(15)->sectionRow = 1;
    make();
    EXPECT_EQ(simpleIds(), (std::vector<std::int64_t>{12, 14, 13, 15, 11}));
}

TEST_F(SPXFrameTableViewTest, AFoldedPackShowsOneRowWithTheFrameLastChosenInIt) {
    make();
    const std::int64_t section = 4;  // pack 11
    state(11)->selectedRow = 2;
    strip->foldSection(section);
    EXPECT_TRUE(state(11)->fold);
    EXPECT_EQ(strip->numberOfRowsInSection(section), 1);
    EXPECT_EQ(strip->getFrameItem_indexPath_foldCheck(SPXFrameTabIndexSimple, IndexPath(2, 0), true)->name.value_or(""), "c11");
    state(11)->selectedRow = 7;
    EXPECT_EQ(strip->getFrameItem_indexPath_foldCheck(SPXFrameTabIndexSimple, IndexPath(2, 0), true)->name.value_or(""), "a11");
    EXPECT_EQ(state(11)->selectedRow, 0) << "an out-of-range row is reset";

    // A selection of row 2 in the folded pack falls back to its row 0.
    strip->setSelectedFrameCategory(1);
    strip->setSelectedFrameSection(2);
    strip->selectRowAtIndexPath_animated_scrollPosition(IndexPath(section, 2), false, platform::ui::TableViewScrollPosition::None);
    ASSERT_TRUE(strip->selectedIndexPathOnScreen());
    EXPECT_EQ(*strip->selectedIndexPathOnScreen(), IndexPath(section, 0));
    // A folded HISTORY finds any name at its single row.
    addHistory("a11");
    strip->remakeFrameCategoryArray();
    state(SPXFrameTableView::kHistorySectionId)->fold = true;
    EXPECT_EQ(strip->getIndexPathWithCategoryIndex_frameName(0, "nowhere"), IndexPath(2, 0));
    EXPECT_FALSE(strip->getIndexPathWithCategoryIndex_frameName(-1, "a11"));
}

TEST_F(SPXFrameTableViewTest, SelectionFollowsRebuildsAndOnlyFrameRowsSelect) {
    addHistory("a11");
    make();
    ASSERT_EQ(strip->frameCategoryArray().size(), 3u);  // HISTORY, SHOP, SIMPLE
    // A head row reports nothing; a frame row records the selection and reports it.
    strip->tableView_didSelectRowAtIndexPath(*strip, IndexPath(1, 0));
    EXPECT_TRUE(recorder->calls.empty());
    strip->tableView_didSelectRowAtIndexPath(*strip, IndexPath(8, 1));  // pack 12
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"select 8,1"}));
    EXPECT_EQ(strip->selectedFrameCategory(), 2);
    EXPECT_EQ(strip->selectedFrameSection(), 3);
    EXPECT_EQ(strip->selectedFrameIndex(), 1);
    EXPECT_EQ(strip->getSectionListOfSelectedFrame(), strip->getFrameSectionListWithFrameTabIndex(SPXFrameTabIndexSimple));
    strip->setShowingFrameCategory(1);
    EXPECT_EQ(strip->getSectionListOfShowingCategory(), strip->getFrameSectionListWithFrameTabIndex(SPXFrameTabIndexShop));
    EXPECT_TRUE(strip->originalThumbnailView()->viewWithTag(101)->isHidden()) << "a frame is chosen";

    // HISTORY goes: SIMPLE's position moves from 2 to 1 and the selection with it; a showing
    // category that went moves one back.
    SPXPostFrameHistory::sharedHistory()->removeFrameHistory();
    strip->setShowingFrameCategory(0);
    strip->remakeFrameCategoryArray();
    EXPECT_EQ(strip->selectedFrameCategory(), 1);
    EXPECT_EQ(strip->showingFrameCategory(), 0);
    strip->setSelectedFrameIndex(-1);
    EXPECT_FALSE(strip->originalThumbnailView()->viewWithTag(101)->isHidden());
}

TEST_F(SPXFrameTableViewTest, HeadButtonsReportTheirCategoryAndDownloadsRebuild) {
    make();
    auto press = [&](std::int64_t section) {
        auto cell = std::dynamic_pointer_cast<SPXPostFrameCell>(strip->tableView_cellForRowAtIndexPath(*strip, IndexPath(section, 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->tag(), SPXFrameTableView::kUnselectableTag);
        cell->clickableButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    };
    press(1);  // SHOP's head
    press(3);  // SIMPLE's head
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"category 1 -3 0", "category 4 -1 0"}));

    recorder->calls.clear();
    strip->remakeFrameCategoryArrayForDownloadComplete(999);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"change 0"}));
}

TEST_F(SPXFrameTableViewTest, OnlyTheUsersScrollingReportsTheCategoryUnderTheOffset) {
    make();
    strip->layoutIfNeeded();
    recorder->calls.clear();  // the first displayed cell's report
    const float simple = strip->getOffsetForCategory(1);
    ASSERT_GT(simple, 0);
    EXPECT_EQ(strip->getCategoryForContentOffset(-5), 0);
    EXPECT_EQ(strip->getCategoryForContentOffset(simple + 1), 1);
    // Programmatic scrolling (the offset set, which tells the strip it scrolled) reports nothing.
    strip->setShowingFrameCategory(0);
    strip->setContentOffset_animated({0, simple + 10}, false);
    EXPECT_TRUE(recorder->calls.empty());
    // A drag that crosses into SIMPLE reports it.
    strip->setContentOffset_animated({0, 0}, false);
    strip->scrollViewWillBeginDragging(*strip);
    strip->setContentOffset_animated({0, simple + 10}, false);
    strip->scrollViewDidEndDragging_willDecelerate(*strip, false);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"scroll 1"}));
}

TEST_F(SPXFrameTableViewTest, CellsLayTheirThumbnailOutByKindAndDropLateThumbnails) {
    struct Case {
        std::int32_t kind;
        platform::graphics::Size size;
        float x, side;
    };
    auto cell = SPXPostFrameCell::create("id", {65, 65}, effects);
    for (const auto& c : {Case{SPXFrameCellTypeShop, {53, 53}, 25, 53}, Case{SPXFrameCellTypeFrame, {65, 65}, 21, 65},
                          Case{SPXFrameCellTypeFrame, {49, 65}, 21, 65}, Case{SPXFrameCellTypeFrame, {65, 49}, 13, 65}}) {
        cell->setFrameCellType(c.kind);
        cell->adjustFrameCell_offset(c.size, 0);
        EXPECT_FLOAT_EQ(cell->backgroundImageView()->frame().origin.x, c.x) << c.size.width << " x " << c.size.height;
    }
    EXPECT_FLOAT_EQ(SPXPostFrameCell::calcHeight({49, 65}), 49);

    // A thumbnail composed for frame A that arrives after the cell shows frame B is dropped; B's
    // own (cached) thumbnail shows at its Detail transparency.
    auto helper = std::make_shared<SPXImageFrameHelper>();
    auto a = SPXCamFrameV4::withFrameName("a11");
    auto b = SPXCamFrameV4::withFrameName("b11");
    const auto thumbB = Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(65, 65, 0xFF00FF00));
    helper->setFrameThumb("b11", thumbB);
    effects->updateEffectAtName_withValues("b11", {0, 0, 30.9f, 0});
    // a's thumbnail is on disk: its composition comes back on the main queue, late.
    TQDiskCache::sharedDiskCache()->setImage_forRemoteURL_scope(
        Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(130, 130, 0xFFFF0000)), a->thumbnailURL(0),
        std::string(SPXImageFrameHelper::kDiskCacheScope));
    cell->setFrameCellType(SPXFrameCellTypeFrame);
    cell->updateView_withIndex_imageSize_imageFrameHelper_offset(a, 0, {65, 65}, helper, 9);  // not cached: asked for
    cell->updateView_withIndex_imageSize_imageFrameHelper_offset(b, 0, {65, 65}, helper, 9);
    EXPECT_EQ(cell->frameImageView()->image(), thumbB);
    EXPECT_FLOAT_EQ(cell->frameImageView()->alpha(), 0.7f);
    platform::dispatch::RunLoop::main().runUntil([&] { return helper->getFrameThumbImagesFromCache_ratio_size(*a, 0, {65, 65}) != nullptr; }, snapora::testing::kHangLimit);
    platform::dispatch::RunLoop::main().runFor(0.2);
    ASSERT_TRUE(helper->getFrameThumbImagesFromCache_ratio_size(*a, 0, {65, 65})) << "a's thumbnail was composed";
    EXPECT_EQ(cell->frameImageView()->image(), thumbB) << "and dropped: the cell shows b";
}

TEST_F(SPXFrameTableViewTest, NewPacksAreMarkedOnTheirRowsAndHeadAndAcknowledgedOnce) {
    // SIMPLE's pack 12 became new yesterday.
    const auto yesterday = platform::foundation::Date::withTimeIntervalSinceReferenceDate(
        platform::foundation::Date::now().timeIntervalSinceReferenceDate() - 86400);
    std::shared_ptr<SPXCamFrameSection> fresh;
    for (const auto& pack : SPXPostDecoList::sharedObject()->frameCategoryWithCategoryIndex(3)->sectionList)
        if (pack->sectionId == 12) fresh = pack;
    ASSERT_TRUE(fresh);
    fresh->newmarkDate = yesterday;
    make();
    EXPECT_FALSE(strip->checkNewMarkStatus()) << "no result yet: the current flag";
    // The check runs in the background; its result lands on the main queue.
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return strip->isHasCheckMark(); }, snapora::testing::kHangLimit));
    EXPECT_TRUE(strip->checkNewMarkStatus());
    EXPECT_TRUE(strip->searchNerMarkFrame_category(12, SPXFrameTabIndexSimple));
    EXPECT_FALSE(strip->searchNerMarkFrame_category(12, SPXFrameTabIndexPattern));
    EXPECT_FALSE(strip->getNewMarkCheckedList(2)) << "tab 2 has no list";
    // A strip never dragged opens at its first category when something is new.
    EXPECT_NE(std::find(recorder->calls.begin(), recorder->calls.end(), "change 0 init"), recorder->calls.end());
    EXPECT_FALSE(strip->firstInitSectionScroll());
    EXPECT_EQ(strip->categoryNewMarkRepresentativeFrame(SPXFrameTabIndexSimple)->name.value_or(""), "a12");

    // The head of SIMPLE shows the mark and the new pack's frame in place of its arrow; pack 12's
    // rows are marked, pack 11's not.
    const auto simple = strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple);
    auto cellAt = [&](std::int32_t sectionInCategory, std::int64_t row) {
        const auto path = strip->getIndexPathWithCategory_section_row(simple, sectionInCategory, row);
        return std::dynamic_pointer_cast<SPXPostFrameCell>(strip->tableView_cellForRowAtIndexPath(*strip, path));
    };
    auto head = cellAt(1, 0);
    EXPECT_FALSE(head->shopNewMarkImageView()->isHidden());
    EXPECT_TRUE(head->shopArrowImageView()->isHidden());
    EXPECT_EQ(head->frameData() ? head->frameData()->name.value_or("") : "", "a12");
    EXPECT_TRUE(cellAt(2, 0)->mNewmarkView()->isHidden()) << "pack 11";
    EXPECT_FALSE(cellAt(3, 1)->mNewmarkView()->isHidden()) << "pack 12";
    EXPECT_EQ(strip->disableNewmarkList(), std::vector<std::int64_t>{12});

    // Seen rows are acknowledged: the pack leaves the list and its state keeps the mark's date.
    strip->updateNewMark();
    EXPECT_FALSE(strip->searchNerMarkFrame_category(12, SPXFrameTabIndexSimple));
    EXPECT_FALSE(strip->checkNewMarkStatus());
    EXPECT_TRUE(strip->disableNewmarkList().empty());
    ASSERT_TRUE(state(12)->sectionNewMarkDate);
    EXPECT_EQ(state(12)->sectionNewMarkDate->timeIntervalSinceReferenceDate(), yesterday.timeIntervalSinceReferenceDate());
    EXPECT_TRUE(cellAt(1, 0)->shopNewMarkImageView()->isHidden());
    // Once more: nothing left to acknowledge, nothing saved.
    std::filesystem::remove(SPXFrameSectionStateManager::stateFilePath());
    strip->updateNewMark();
    EXPECT_FALSE(std::filesystem::exists(SPXFrameSectionStateManager::stateFilePath()));
    // And the next check no longer finds it.
    strip->reloadCheckMark();
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return !strip->isHasCheckMark(); }, snapora::testing::kHangLimit));
}

TEST_F(SPXFrameTableViewTest, ANewMarkResultReplacesOnlyTheCategoriesItNames) {
    make();
    auto pack = [](std::int64_t id) {
        auto section = std::make_shared<SPXCamFrameSection>();
        section->sectionId = id;
        return section;
    };
    strip->updateNewmarkFrame({{0, {pack(9)}}, {3, {pack(11)}}});
    EXPECT_TRUE(strip->hasCheckMark());
    EXPECT_TRUE(strip->searchNerMarkFrame_category(9, SPXFrameTabIndexShop));
    // Only key 3: SIMPLE replaced, SHOP kept.
    strip->updateNewmarkFrame({{3, {pack(13)}}, {1, {pack(99)}}});
    EXPECT_TRUE(strip->searchNerMarkFrame_category(9, SPXFrameTabIndexShop));
    EXPECT_TRUE(strip->searchNerMarkFrame_category(13, SPXFrameTabIndexSimple));
    EXPECT_FALSE(strip->searchNerMarkFrame_category(11, SPXFrameTabIndexSimple));
    // All empty: no marks.
    strip->updateNewmarkFrame({{0, {}}, {3, {}}});
    EXPECT_FALSE(strip->hasCheckMark());
    EXPECT_FALSE(strip->checkNewMarkStatus());
    // The SHOP list marks HISTORY's head too.
    strip->updateNewmarkFrame({{0, {pack(9)}}});
    addHistory("a12");
    strip->remakeFrameCategoryArray();
    auto head = std::dynamic_pointer_cast<SPXPostFrameCell>(
        strip->tableView_cellForRowAtIndexPath(*strip, strip->getIndexPathWithCategory_section_row(0, 1, 0)));
    EXPECT_FALSE(head->shopNewMarkImageView()->isHidden());

    // A pack new in SHOP and in SIMPLE, seen on SIMPLE's rows: acknowledging it clears SIMPLE's
    // mark only; the shop keeps announcing it.
    strip->updateNewmarkFrame({{0, {pack(11)}}, {3, {pack(11)}}});
    const auto simple = strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple);
    strip->tableView_cellForRowAtIndexPath(*strip, strip->getIndexPathWithCategory_section_row(simple, 2, 0));
    ASSERT_EQ(strip->disableNewmarkList(), std::vector<std::int64_t>{11});
    strip->updateNewMark();
    EXPECT_FALSE(strip->searchNerMarkFrame_category(11, SPXFrameTabIndexSimple));
    EXPECT_TRUE(strip->searchNerMarkFrame_category(11, SPXFrameTabIndexShop));
}

TEST_F(SPXFrameTableViewTest, RowOffsetsClampedScrollsAndRememberedOffsets) {
    make();
    strip->layoutIfNeeded();
    const float W = strip->frameThumbSize().width;
    const auto simple = strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple);
    const float start = strip->getOffsetForCategory(simple);
    // SIMPLE is not first, so its divider takes no room: its first row lies past the 65-point
    // head, less 6. Row 2 of its second pack lies past the first pack (three rows and its
    // 36-point gap) and two rows, less 4.5.
    const float first = strip->getOffsetForIndexPath(strip->getIndexPathWithCategory_section_row(simple, 2, 0));
    // (Within 0.1: every section header and the gaps' ends are 0.01 points long.)
    EXPECT_NEAR(first, start + 65 - 6, 0.1);
    EXPECT_NEAR(strip->getOffsetForIndexPath(strip->getIndexPathWithCategory_section_row(simple, 3, 2)),
                first + 6 + (3 * (W + 9) - 9 + 36) + 2 * (W + 9) - 4.5f, 0.1);
    // A folded pack's one row stands for all of them.
    strip->foldSection(strip->getIndexPathWithCategory_section_row(simple, 2, 0).section());
    EXPECT_NEAR(strip->getOffsetForIndexPath(strip->getIndexPathWithCategory_section_row(simple, 2, 2)), first + 1.5f, 0.1);
    strip->foldSection(strip->getIndexPathWithCategory_section_row(simple, 2, 0).section());
    EXPECT_EQ(strip->getOffsetForIndexPath(std::nullopt), 0);

    // Scroll targets: the first category's start stays at 0; one past the end stops where the
    // strip is still full.
    const float S = 320;
    const float end = strip->contentSize().height - (S - 53);
    ASSERT_GT(end, start);
    strip->moveToScrollForCategory_animated(simple, false);
    EXPECT_NEAR(strip->contentOffset().y, start, 0.01);
    strip->moveToScrollForIndexPath_animated(strip->getIndexPathWithCategory_section_row(simple, 6, 2), false);
    EXPECT_NEAR(strip->contentOffset().y, end, 0.01);
    strip->moveToScrollForIndexPath_animated(strip->getIndexPathWithCategory_section_row(0, 1, 0), false);
    EXPECT_EQ(strip->contentOffset().y, 0);

    // Remembered offsets by tab: saved for the showing category, cleared by tab or all at once.
    strip->setShowingFrameCategory(simple);
    strip->setContentOffset_animated({0, 150}, false);
    strip->saveCategoryOffsets();
    strip->setShowingFrameCategory(0);
    strip->setContentOffset_animated({0, 40}, false);
    strip->saveCategoryOffsets();
    EXPECT_EQ(strip->savedCategoryOffset(SPXFrameTabIndexSimple), 150);
    EXPECT_EQ(strip->savedCategoryOffset(SPXFrameTabIndexShop), 40);
    strip->setShowingFrameCategory(simple);
    strip->moveToSavedCategoryOffset(false);
    EXPECT_EQ(strip->contentOffset().y, 150);
    strip->resetCategoryOffsets(5);
    EXPECT_EQ(strip->savedCategoryOffset(SPXFrameTabIndexSimple), 150) << "5 clears only PATTERN";
    strip->resetCategoryOffsets(SPXFrameTabIndexSimple);
    EXPECT_EQ(strip->savedCategoryOffset(SPXFrameTabIndexSimple), 0);
    EXPECT_EQ(strip->savedCategoryOffset(SPXFrameTabIndexShop), 40);
    strip->resetCategoryOffsets(7);
    EXPECT_EQ(strip->savedCategoryOffset(SPXFrameTabIndexShop), 0);
}

TEST_F(SPXFrameTableViewTest, AFlingShowsTheArrowOfItsEndWhichJumpsThereAndFadesAtRest) {
    make();
    auto host = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 320, 107));
    host->addSubview(strip);
    strip->setupFastScrollView(host);
    strip->layoutIfNeeded();
    auto left = strip->leftFastScroll(), right = strip->rightFastScroll();
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->frame().origin.x, 57);
    EXPECT_EQ(right->frame().origin.x, 293);
    EXPECT_NEAR(left->frame().size.height, 107, 0.01) << "the strip's thickness";
    EXPECT_EQ(left->layer()->opacity(), 0);
    EXPECT_EQ(right->layer()->opacity(), 0);

    // Flung towards the end: the right arrow; at rest it fades 0.8 s later.
    strip->scrollViewWillBeginDragging(*strip);
    strip->setContentOffset_animated({0, 100}, false);
    strip->scrollViewDidEndDragging_willDecelerate(*strip, true);
    strip->scrollViewWillBeginDecelerating(*strip);
    EXPECT_EQ(right->layer()->opacity(), 1);
    EXPECT_EQ(left->layer()->opacity(), 0);
    EXPECT_FALSE(strip->firstInitSectionScroll()) << "dragged";
    strip->scrollViewDidEndDecelerating(*strip);
    EXPECT_EQ(right->layer()->opacity(), 1);
    EXPECT_TRUE(snapora::testing::runUntil([&] { return right->layer()->opacity() == 0; }));

    // Flung back towards the start: the left arrow, which jumps to the start and reports it.
    strip->scrollViewWillBeginDragging(*strip);
    strip->setContentOffset_animated({0, 60}, false);
    strip->scrollViewWillBeginDecelerating(*strip);
    EXPECT_EQ(left->layer()->opacity(), 1);
    EXPECT_EQ(right->layer()->opacity(), 0);
    strip->scrollViewDidEndDragging_willDecelerate(*strip, false);
    strip->scrollViewDidEndDecelerating(*strip);
    recorder->calls.clear();
    strip->handleLeftFastScroll();
    EXPECT_EQ(left->layer()->opacity(), 0);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"scroll 0"}));
    strip->hideFastScroll();
    EXPECT_EQ(right->layer()->opacity(), 0);
}

TEST_F(SPXFrameTableViewTest, APacksGapHoldsItsFoldButton) {
    make();
    const auto simple = strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple);
    const auto section = strip->getIndexPathWithCategory_section_row(simple, 2, 0).section();
    auto footer = strip->tableView_viewForFooterInSection(*strip, section);
    ASSERT_TRUE(footer);
    ASSERT_EQ(footer->subviews().size(), 1u);
    auto button = std::dynamic_pointer_cast<platform::ui::Button>(footer->subviews().front());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->tag(), section + SPXFrameClickableButton::kUnfoldTagBase);
    EXPECT_EQ(button->frame(), platform::graphics::Rect(19, 0, 69, 20));
    button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_TRUE(strip->isSectionFolded(section));
    EXPECT_EQ(strip->numberOfRowsInSection(section), 1);
    // No fold button for heads, SHOP, or a pack still to download.
    EXPECT_FALSE(strip->tableView_viewForFooterInSection(*strip, strip->getIndexPathWithCategory_section_row(simple, 1, 0).section()));
    EXPECT_FALSE(strip->tableView_viewForFooterInSection(*strip, strip->getIndexPathWithCategory_section_row(0, 1, 0).section()));
}

TEST_F(SPXFrameTableViewTest, ATappedRowTellsItsFrameModeWhatToDo) {
    using Kind = SPXFrameTableView::FrameChoice::Kind;
    addHistory("a12");
    make();
    const auto simple = strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple);
    const auto shop = strip->getCategoryIndexForCategoryType(SPXFrameTabIndexShop);
    auto choose = [&](std::int32_t position, std::int32_t sectionInCategory, std::int64_t row) {
        strip->setSelectedFrameSection(sectionInCategory);
        return strip->frameChoiceAtIndexPath(strip->getIndexPathWithCategory_section_row(position, sectionInCategory, row));
    };
    auto applied = choose(simple, 3, 1);
    EXPECT_EQ(applied.kind, Kind::Apply);
    EXPECT_EQ(applied.frame ? applied.frame->name.value_or("") : "", "b12");
    EXPECT_EQ(choose(simple, 3, 7).kind, Kind::Nothing) << "past the pack's end";
    EXPECT_EQ(choose(shop, 1, 0).kind, Kind::NoFrame);
    EXPECT_EQ(choose(0, 2, 0).kind, Kind::Apply) << "the history entry";
    EXPECT_EQ(choose(0, 2, 3).kind, Kind::NoFrame) << "past the history's end";
    // A history entry of a downloaded pack whose validity ended asks for confirmation first.
    state(11)->downloadStatus = SPXSectionDownloadStatusDownloaded;
    auto expired = choose(0, 2, 0);
    EXPECT_EQ(expired.kind, Kind::ConfirmExpiry);
    EXPECT_EQ(expired.sectionId, 11);
    state(11)->isExpiredConfirmed = true;
    EXPECT_EQ(choose(0, 2, 0).kind, Kind::Apply);
}

TEST_F(SPXFrameTableViewTest, OneExplanationForAnUnusableCategoryAndNoTransparencyCarriedByAReusedCell) {
    auto load = [](const std::string& simplePacks) {
        SPXPostDecoList::resetSharedObjectForTesting();
        auto value = platform::foundation::JSONSerialization::JSONObjectWithData(
            R"({"categories":[{"id":"SHOP","sectionSummaries":[{"sectionId":9,"downloadType":"AUTO","frames":[{"name":"s"}]}]},
                {"id":"SIMPLE","sectionSummaries":[)" + simplePacks + "]}]}");
        ASSERT_TRUE(value);
        SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
    };
    const std::string manual31 = R"({"sectionId":31,"representativeFrameNames":["r31"],"downloadableDate":"2060-01-01T00:00:00+0000"})";
    const std::string manual32 = R"({"sectionId":32,"representativeFrameNames":["r32"],"downloadableDate":"2060-01-01T00:00:00+0000"})";
    auto cellAt = [&](std::int32_t sectionInCategory) {
        const auto simple = strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple);
        return std::dynamic_pointer_cast<SPXPostFrameCell>(
            strip->tableView_cellForRowAtIndexPath(*strip, strip->getIndexPathWithCategory_section_row(simple, sectionInCategory, 0)));
    };
    // No SIMPLE pack is usable: the first pack's row explains, the second keeps its download row.
    load(manual31 + "," + manual32);
    state(31)->fold = true;
    state(32)->fold = true;
    make();
    ASSERT_TRUE(cellAt(2) && cellAt(3));
    EXPECT_EQ(cellAt(2)->frameCellType(), SPXFrameCellTypeExplain);
    EXPECT_EQ(cellAt(3)->frameCellType(), SPXFrameCellTypeShop);

    // A frame cell dimmed by its frame's transparency is reused for a download row: full alpha.
    strip.reset();
    state(32)->fold = true;
    load(manual32 + R"(,{"sectionId":33,"downloadType":"AUTO","frames":[{"name":"x"},{"name":"y"}]})");
    make();
    strip->layoutIfNeeded();
    const auto visible = strip->visibleCells();
    ASSERT_GE(visible.size(), 3u);
    for (const auto& cell : visible)
        if (auto frameCell = std::dynamic_pointer_cast<SPXPostFrameCell>(cell)) frameCell->frameImageView()->setAlpha(0.3f);
    strip->reloadData();
    strip->layoutIfNeeded();
    const auto simple = strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple);
    auto download = std::dynamic_pointer_cast<SPXPostFrameCell>(strip->cellForRowAtIndexPath(strip->getIndexPathWithCategory_section_row(simple, 2, 0)));
    ASSERT_TRUE(download);
    EXPECT_EQ(download->frameCellType(), SPXFrameCellTypeShop);
    EXPECT_FLOAT_EQ(download->frameImageView()->alpha(), 1.0f);
}

TEST_F(SPXFrameTableViewTest, ATurnedPhotoKeepsTheEditorStripAtTheRowItShowedFirst) {
    auto editorStrip = SPXFrameTableView::create<SPXStaticFrameTableView>({0, 0, 262, 107}, std::weak_ptr<SPXFrameTableViewDelegate>(recorder),
                                                                           effects);
    editorStrip->layoutIfNeeded();
    const auto simple = editorStrip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple);
    const auto row = editorStrip->getIndexPathWithCategory_section_row(simple, 4, 1);
    editorStrip->setContentOffset_animated({0, editorStrip->rectForRowAtIndexPath(row).origin.y}, false);
    editorStrip->layoutIfNeeded();
    ASSERT_EQ(editorStrip->indexPathsForVisibleRows().front(), row);
    SPXStateManager::sharedInstance()->setImageEditMode(1);
    editorStrip->setRotateFrame(true);
    editorStrip->layoutFrameThumbnail();
    SPXStateManager::resetForTesting();
    EXPECT_FALSE(editorStrip->rotateFrame());
    // Scrolled as the strip scrolls to any frame: the row's start less 4.5 points.
    EXPECT_NEAR(editorStrip->contentOffset().y, editorStrip->getOffsetForIndexPath(row), 0.01);
    EXPECT_NEAR(editorStrip->contentOffset().y, editorStrip->rectForRowAtIndexPath(row).origin.y - 4.5f, 0.1);
}

TEST_F(SPXFrameTableViewTest, UnfoldingKeepsThePackInView) {
    make();
    strip->layoutIfNeeded();
    const auto simple = strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple);
    const auto near = strip->getIndexPathWithCategory_section_row(simple, 3, 0).section();
    const auto far = strip->getIndexPathWithCategory_section_row(simple, 4, 0).section();
    state(12)->fold = true;
    state(13)->fold = true;
    strip->reloadData();
    strip->layoutIfNeeded();

    // A pack that begins before the offset: the strip goes back to its start.
    const float start = strip->rectForHeaderInSection(near).origin.y;
    strip->setContentOffset_animated({0, start + 20}, false);
    strip->foldSection(near);
    ASSERT_FALSE(state(12)->fold);
    platform::dispatch::RunLoop::main().runUntil([&] { return std::fabs(strip->contentOffset().y - start) < 0.01f; }, snapora::testing::kHangLimit);
    EXPECT_NEAR(strip->contentOffset().y, start, 0.01);

    // A pack more than half a screen beyond the offset: its first row comes to the middle.
    strip->setContentOffset_animated({0, 0}, false);
    ASSERT_GT(strip->rectForHeaderInSection(far).origin.y, 160);
    const auto row = strip->rectForRowAtIndexPath(IndexPath(far, 0));  // the folded row, where the pack opens
    strip->foldSection(far);
    ASSERT_FALSE(state(13)->fold);
    EXPECT_NEAR(row.origin.y + row.size.height / 2, strip->contentOffset().y + strip->bounds().size.height / 2, 1);
}

TEST_F(SPXFrameTableViewTest, ARatioChangeReloadsTheStripWithItsHalfSecondFade) {
    make();
    strip->moveToScrollForRatio(1);
    EXPECT_FALSE(strip->layer()->animationForKey("reloadAnimation")) << "no category start is known yet: nothing happens";
    strip->layoutIfNeeded();  // the first cells compute the category starts
    strip->moveToScrollForRatio(1);
    auto fade = strip->layer()->animationForKey("reloadAnimation");
    ASSERT_TRUE(fade);
    EXPECT_DOUBLE_EQ(fade->duration(), 0.5);
}

// Opening a folded pack that holds the applied frame brings that frame into view.
TEST_F(SPXFrameTableViewTest, OpeningThePackOfTheAppliedFrameScrollsToTheFrame) {
    make();
    strip->layoutIfNeeded();
    const auto simple = strip->getCategoryIndexForCategoryType(SPXFrameTabIndexSimple);
    const auto section = strip->getIndexPathWithCategory_section_row(simple, 6, 0).section();  // pack 15, the last
    state(15)->fold = true;
    strip->reloadData();
    strip->setSelectedFrameCategory(simple);
    strip->setSelectedFrameSection(6);
    strip->setSelectedFrameIndex(2);
    strip->setSelectedFrameName(std::string("c15"));
    strip->setContentOffset_animated({0, 0}, false);
    strip->layoutIfNeeded();
    strip->foldSection(section);
    ASSERT_FALSE(state(15)->fold);
    const IndexPath frame(section, 2);
    EXPECT_EQ(strip->indexPathForSelectedRow(), frame);
    // The last pack's frame: the strip scrolls until the frame is in view (near its end the
    // strip stops short of putting the frame first).
    const float atFrame = strip->getOffsetForIndexPath(frame);
    ASSERT_GT(atFrame, 100) << "the frame lies out of view at the strip's start";
    const auto inView = [&] {
        const float offset = strip->contentOffset().y;
        return atFrame + 0.5f >= offset && atFrame <= offset + strip->bounds().size.height - 40;
    };
    platform::dispatch::RunLoop::main().runUntil(inView, snapora::testing::kHangLimit);
    EXPECT_TRUE(inView()) << "offset " << strip->contentOffset().y << ", frame at " << atFrame;
}

// Packs reordered in the list (their list marked stale) while another category shows: the frame
// chosen there is selected on a table laid out on the new order, not on the old one.
TEST_F(SPXFrameTableViewTest, AFrameFromTheListIsSelectedOnTheRebuiltPackOrder) {
    state(11)->fold = true;  // the first pack shows one row
    make();
    strip->setShowingFrameCategory(0);  // SHOP
    strip->reloadData();
    const std::pair<std::int64_t, std::int64_t> rows[] = {{12, 0}, {13, 1}, {14, 2}, {15, 3}, {11, 4}};
    for (const auto& [id, row] : rows) state(id)->sectionRow = row;
    strip->setTableUpdate(SPXFrameTabIndexSimple);
    const auto chosen = strip->selectFrameFromList(SPXFrameTabIndexSimple, std::string("c12"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->indexPath, IndexPath(4, 2));  // pack 12 now leads SIMPLE
    EXPECT_FALSE(chosen->unfolded);
    EXPECT_EQ(strip->numberOfRowsInSection(4), 3);
    EXPECT_EQ(strip->indexPathForSelectedRow(), chosen->indexPath);
    EXPECT_EQ(strip->showingFrameCategory(), 1);
}
