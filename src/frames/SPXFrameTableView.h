// SPXFrameTableView: the frame picker strip that the editor's frame tool and the camera's frame
// mode show: every displayed frame category one after another in one table turned a quarter to
// the left, so sections and rows run left to right.
//
// Layout model: categories are named by their tab (0 HISTORY, 1 SHOP, 3 SPONSOR, 4 SIMPLE,
// 5 PATTERN, 6 SHAPE; catalogue slot = tab - 1); a category's position is its index among the
// displayed ones. Each category takes table sections: 0 divider, 1 head, then HISTORY's frames
// (one section) or one section per pack of the tab's list. SHOP's list is always empty. Pack
// lists follow the catalogue order, packs without a saved place first, then by saved place;
// hidden packs are left out. HISTORY is shown while the history holds frames, SIMPLE always,
// SPONSOR, PATTERN and SHAPE while they hold a usable pack. A folded pack (or HISTORY) shows one
// row: the frame last chosen in it.
// Selection: position, section in category and row of the chosen frame (-1 none), and its name;
// it follows rebuilds (a category that went moves it to position 0) and folding.
// Main thread only. Tests: tests/frames/SPXFrameTableViewTest.cpp
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/SPXCamFrameModels.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/SPXFrameTableState.h"

namespace platform::ui {
class GestureRecognizer;
class ImageView;
class Button;
class Control;
class Layer;
}  // namespace platform::ui

class SPXCamFrameV4;
class SPXCamFrameSection;
class SPXFrameSectionState;
class SPXFrameEffectManager;
class SPXImageFrameHelper;
class SPXFrameTableView;

// Tab indexes of the frame categories.
enum SPXFrameTabIndex : std::int32_t {
    SPXFrameTabIndexHistory = 0,
    SPXFrameTabIndexShop = 1,
    SPXFrameTabIndexSponsor = 3,
    SPXFrameTabIndexSimple = 4,
    SPXFrameTabIndexPattern = 5,
    SPXFrameTabIndexShape = 6,
};

// Where a table section lies: the category's position, the section within the category and the
// category's tab.
struct SPXFrameTableViewIndexPath {
    std::int32_t categoryIndex = 0;
    std::int32_t sectionInCategory = 0;
    std::int32_t frameTabIndex = 0;
    std::string description() const;
};

// What the strip tells its owner (main thread).
class SPXFrameTableViewDelegate {
public:
    virtual ~SPXFrameTableViewDelegate() = default;
    virtual void tapFrameThumbLongPress(platform::ui::GestureRecognizer& recognizer) = 0;
    // A frame row was selected; the strip has stored the selection.
    virtual void tableView_didSelectRowAtIndexPath(SPXFrameTableView& tableView, const platform::ui::IndexPath& indexPath) = 0;
    // A head (-3 HISTORY and SHOP, -1 the others) or explain button (-2 HISTORY, 0 the others).
    virtual void tableView_didSelectCategory_section_sectionId(SPXFrameTableView& tableView, std::int32_t tab,
                                                               std::int32_t section, std::int64_t sectionId) = 0;
    virtual void tableView_didScrollCategory(SPXFrameTableView& tableView, std::int32_t position) = 0;
    virtual void tableView_didFinishReloadCheckMark(SPXFrameTableView& tableView, bool hasNew) = 0;
    virtual void tableView_didChangeFrameCategory_withInit(SPXFrameTableView& tableView, std::int32_t position, bool init) = 0;
    virtual void tableView_didTapOriginalThumbnailView(SPXFrameTableView& tableView, platform::ui::GestureRecognizer* recognizer) = 0;
};

class SPXFrameTableView : public platform::ui::TableView,
                          public platform::ui::TableViewDataSource,
                          public platform::ui::TableViewDelegate,
                          public SPXCamFrameListDelegate {
public:
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;
    using CGFloat = platform::graphics::CGFloat;
    using IndexPath = platform::ui::IndexPath;
    using SectionPtr = std::shared_ptr<SPXCamFrameSection>;
    using SectionList = std::vector<SectionPtr>;
    using FramePtr = std::shared_ptr<SPXCamFrameV4>;
    using StatePtr = std::shared_ptr<SPXFrameSectionState>;

    static constexpr std::int64_t kUnselectableTag = 26214;
    static constexpr std::int64_t kHistorySectionId = -1;

    // initWithFrame:frameDelegate:frameEffectManager: then init() (it needs shared_from_this).
    SPXFrameTableView(const Rect& frame, std::weak_ptr<SPXFrameTableViewDelegate> delegate,
                      const std::shared_ptr<SPXFrameEffectManager>& effects);
    ~SPXFrameTableView() override;
    template <class Strip = SPXFrameTableView>
    static std::shared_ptr<Strip> create(const Rect& frame, std::weak_ptr<SPXFrameTableViewDelegate> delegate,
                                         const std::shared_ptr<SPXFrameEffectManager>& effects) {
        auto strip = std::make_shared<Strip>(frame, std::move(delegate), effects);
        strip->init(frame);
        return strip;
    }
    std::string className() const override { return "SPXFrameTableView"; }

    // Screen frame; the table turns itself inside it.
    void setFrame(const Rect& frame) override;

    // ---- Owner settings ----
    void setFrameDelegate(std::weak_ptr<SPXFrameTableViewDelegate> delegate) { frameDelegate_ = std::move(delegate); }
    std::shared_ptr<SPXFrameTableViewDelegate> frameDelegate() const { return frameDelegate_.lock(); }
    void setImageFrameHelper(const std::shared_ptr<SPXImageFrameHelper>& helper) { imageFrameHelper_ = helper; }
    Size frameThumbSize() const { return frameThumbSize_; }
    void setFrameThumbSize(Size size) { frameThumbSize_ = size; }
    bool isLiveFrameTableView() const { return isLiveFrameTableView_; }
    void setIsLiveFrameTableView(bool live) { isLiveFrameTableView_ = live; }
    void setFirstInitDataLoad(bool first) { firstInitDataLoad_ = first; }
    void setOriginalThumbnail(const std::shared_ptr<platform::graphics::Image>& image);
    void setOriginalThumbnailSelectMarkHidden(bool hidden);
    const std::shared_ptr<platform::ui::View>& originalThumbnailView() const { return originalThumbnailView_; }

    // ---- Selection ----
    std::int32_t showingFrameCategory() const { return showingFrameCategory_; }
    void setShowingFrameCategory(std::int32_t position) { showingFrameCategory_ = position; }
    std::int32_t selectedFrameCategory() const { return selectedFrameCategory_; }
    void setSelectedFrameCategory(std::int32_t position) { selectedFrameCategory_ = position; }
    std::int32_t selectedFrameSection() const { return selectedFrameSection_; }
    void setSelectedFrameSection(std::int32_t section) { selectedFrameSection_ = section; }
    std::int32_t selectedFrameIndex() const { return selectedFrameIndex_; }
    // -1 shows the no-frame select mark, any other index hides it.
    void setSelectedFrameIndex(std::int32_t index);
    const std::optional<std::string>& selectedFrameName() const { return selectedFrameName_; }
    void setSelectedFrameName(std::optional<std::string> name) { selectedFrameName_ = std::move(name); }
    const std::optional<IndexPath>& selectedIndexPathOnScreen() const { return selectedIndexPathOnScreen_; }
    void setSelectedIndexPathOnScreen(std::optional<IndexPath> path) { selectedIndexPathOnScreen_ = std::move(path); }
    std::int32_t longPressFrameCategory() const { return longPressFrameCategory_; }
    void setLongPressFrameCategory(std::int32_t position) { longPressFrameCategory_ = position; }
    std::optional<IndexPath> indexPathForSelectedFrame();
    IndexPath indexPathForFoldedSectionOfSelectedFrame();
    // A row a folded pack does not have selects its row 0.
    void selectRowAtIndexPath_animated_scrollPosition(const std::optional<IndexPath>& indexPath, bool animated,
                                                      platform::ui::TableViewScrollPosition position) override;
    // Redraws one frame row's thumbnail with the frame's current Detail values (a folded pack's
    // row 0 when the row is gone).
    void updateFrameThumbnail(const std::optional<IndexPath>& indexPath);
    // Adds the selected frame to the frame history (usable packs only), then rebuilds.
    void saveHistoryFrame();

    // ---- Layout model ----
    const std::vector<std::int32_t>& frameCategoryArray() const { return frameCategoryArray_; }
    std::int32_t getFrameTabIndexWithCategoryIndex(std::int32_t position) const;
    std::int32_t getCategoryIndexForCategoryType(std::int32_t tab) const;
    bool isDisplayFrameCategory(std::int32_t tab) const;
    // HISTORY gives nothing here (see historyList()); tabs 1, 3-6 their pack list.
    const SectionList* getFrameSectionListWithFrameTabIndex(std::int32_t tab) const;
    // The pack list of the category at showingFrameCategory, or at selectedFrameCategory.
    const SectionList* getSectionListOfShowingCategory() const;
    const SectionList* getSectionListOfSelectedFrame() const;
    std::vector<FramePtr> historyList() const;
    std::optional<SPXFrameTableViewIndexPath> getFrameIndexPathFromTableSection(std::int64_t section);
    std::int32_t categoryIndexAtTableSection(std::int64_t section);
    std::int32_t getSectionOfCategoryAtTableSection(std::int64_t section);
    IndexPath getIndexPathWithCategory_section_row(std::int32_t position, std::int32_t sectionInCategory, std::int64_t row) const;
    // Selects the frame on the strip at the place of the given list tab (the tab's strip place,
    // then the frame's section and row there), scrolls to it and answers that index path;
    // nothing when the frame is not on the strip. A folded pack (or history) holding the frame is
    // unfolded first, so that the path is the frame's own row and not the pack's first: the
    // caller applies the frame and then folds that section again (foldSection), which keeps the
    // chosen row as the folded pack's face.
    struct ListSelection {
        IndexPath indexPath;
        bool unfolded = false;
    };
    std::optional<ListSelection> selectFrameFromList(std::int32_t tab, const std::optional<std::string>& name);
    // The table state with which a frame mode opens the list at a tab's top (the switcher's
    // buttons), and the one a category button of this strip asks for (tab, its section code, the
    // pack id): nothing where the present state stays.
    static SPXFrameTableState freshTableState(std::int32_t tab, std::int32_t section = 0);
    static std::optional<SPXFrameTableState> tableStateForCategoryButton(std::int32_t tab, std::int32_t section,
                                                                         std::int64_t sectionId);
    // A pack of the showing category reported by the list (the history: tab 0, any id) with its
    // section in category; nothing when the showing category is another tab or lacks the pack.
    struct PackPlace {
        StatePtr state;
        std::int32_t sectionInCategory = 0;
    };
    std::optional<PackPlace> packStateInShowingCategory(std::int32_t tab, std::int64_t sectionId);
    // (row, section in category) of a frame, or nothing.
    std::optional<IndexPath> getIndexPathWithCategoryIndex_frameName(std::int32_t position, const std::optional<std::string>& name);
    std::optional<std::string> frameNameFromIndexPathRow(const std::optional<IndexPath>& indexPath);
    static std::int64_t frameIndexFromIndexPathRow(std::int64_t row) { return row; }
    // The item at (row, section in category) of a tab.
    FramePtr getFrameItem_indexPath_foldCheck(std::int32_t tab, const IndexPath& indexPath, bool foldCheck);
    StatePtr getSectionStateWithCategoryIndex_categorySection(std::int32_t position, std::int32_t sectionInCategory);
    bool isSectionFolded(std::int64_t section);
    // 0 shown, 1 nothing usable (or loading while online), 2 not loaded while offline.
    std::uint32_t getDisplayStatusOfFrameCategory(std::int32_t tab) const;
    bool showFrameSectionList(std::int32_t tab) const;
    bool searchCategory_withSectionId(std::int32_t tab, std::int64_t sectionId) const;
    void updateTableList(std::int32_t tab);
    void remakeFrameCategoryArray();
    void remakeTableIndexPath();
    void remakeFrameCategoryArrayForDownloadComplete(std::int64_t sectionId);
    // 1 SHOP, 3-6 that tab, 7 all: the lists are rebuilt at the next rebuild or reload.
    void setTableUpdate(std::int32_t update);
    void updateSectionListToSetionState(const SectionList& sections);
    void foldSection(std::int64_t section);
    // The fold button's arrow: open while the section is folded, close while it is open.
    void updateSectionViewArrow_section(const std::shared_ptr<platform::ui::Button>& button, std::int64_t section);
    void reloadData() override;
    // Reloads; animated, the new cells fade in over 0.5 s.
    void reloadData(bool animated);
    // The fade with which the strip's reload and a frame mode's overlay change show: a fade
    // transition under "reloadAnimation" on the layer.
    static void addReloadFade(const std::shared_ptr<platform::ui::Layer>& layer, double duration);
    // The frames a pack shows: a downloaded manual pack's detail frames, else its own.
    static std::vector<FramePtr> framesOfSection(const SPXCamFrameSection& section, const SPXFrameSectionState& state);

    // ---- What both frame modes do with a chosen row ----
    // The frame at a table row: a history entry, or a frame of a usable pack; nothing for heads,
    // SHOP and packs still to download.
    FramePtr getSelectedCategoryFrame(const IndexPath& indexPath);
    // What a tapped frame row asks of its frame mode.
    struct FrameChoice {
        enum Kind { Nothing, NoFrame, Apply, ConfirmExpiry, Loading } kind = Nothing;
        FramePtr frame;             // Apply
        std::int64_t sectionId = 0; // ConfirmExpiry: the pack whose validity ended
    };
    // SHOP or a history row past its end: NoFrame; an expired downloaded pack not yet confirmed:
    // ConfirmExpiry; a pack still to download: Apply its representative frame; a pack without
    // frames yet: Loading; a row past the pack's end: Nothing.
    FrameChoice frameChoiceAtIndexPath(const IndexPath& indexPath);
    // A "ZipChangeDownloadStatusNotification" about a frame pack installed (status 2 and a numeric
    // "sectionId"): the strip takes the pack in and YES; any other: NO.
    bool remakeFrameCategoryArrayForDownloadStatus(const platform::foundation::Dictionary& userInfo);

    // ---- New marks ----
    // New packs per category (SHOP, SPONSOR, SIMPLE, PATTERN, SHAPE), from the catalogue's check,
    // which runs on a global queue; its result replaces the lists on the main queue and is
    // reported there. Frame rows of a listed pack show a mark and collect the pack's id;
    // updateNewMark acknowledges the collected packs (their state keeps the mark's date).
    // Answers the current hasCheckMark at once.
    bool reloadCheckMark();
    // The check's result by catalogue category (0 SHOP, 2 SPONSOR, 3 SIMPLE, 4 PATTERN, 5 SHAPE):
    // each key present replaces its list; other lists stay. Main thread.
    void updateNewmarkFrame(const std::map<std::uint32_t, SectionList>& newMarkList) override;
    // Before any result: hasCheckMark; then whether a list has an entry.
    bool checkNewMarkStatus() const;
    // The list of tab 1, 3, 4, 5 or 6; nothing for another tab or before its first result.
    const SectionList* getNewMarkCheckedList(std::int32_t tab) const;
    bool searchNerMarkFrame_category(std::int64_t sectionId, std::int32_t tab) const;
    // The frame a category head shows for its news (tabs 3-6): the first new pack's first frame
    // (a pack still to download: its representative frame).
    FramePtr categoryNewMarkRepresentativeFrame(std::int32_t tab);
    void updateNewMark();
    const std::vector<std::int64_t>& disableNewmarkList() const { return disableNewmarkList_; }
    bool hasCheckMark() const { return hasCheckMark_; }
    bool isHasCheckMark() const { return isHasCheckMark_; }
    bool firstInitSectionScroll() const { return firstInitSectionScroll_; }
    void setFirstInitSectionScroll(bool first) { firstInitSectionScroll_ = first; }
    // The first section in category past the leading packs still to download (2 for HISTORY, SHOP).
    std::int32_t getSectionAfterDownloadButton(std::int32_t tab) const;

    // ---- Table data source and delegate ----
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView& tableView,
                                                                                const IndexPath& indexPath) override;
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView& tableView, const IndexPath& indexPath) override;
    std::optional<CGFloat> tableView_heightForHeaderInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::optional<CGFloat> tableView_heightForFooterInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    // The gap after a pack (or the history) holds its fold button.
    std::shared_ptr<platform::ui::View> tableView_viewForFooterInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::optional<IndexPath> tableView_willSelectRowAtIndexPath(platform::ui::TableView& tableView, const IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& tableView, const IndexPath& indexPath) override;
    void tableView_willDisplayCell_forRowAtIndexPath(platform::ui::TableView& tableView, platform::ui::TableViewCell& cell,
                                                     const IndexPath& indexPath) override;
    bool touchesShouldCancelInContentView(platform::ui::View& view) override;

    // ---- Scrolling ----
    // Where a category starts along the strip (the content offset of its first section).
    CGFloat getOffsetForCategory(std::int32_t position);
    // The category at a content offset: 0 at or before the start, the last one at or past the end.
    std::int32_t getCategoryForContentOffset(CGFloat offset);
    // Where a row lies along the strip (its category's start for divider and head rows).
    CGFloat getOffsetForIndexPath(const std::optional<IndexPath>& indexPath);
    // Start offsets of the displayed categories, by tab.
    void saveStartCategoryOffsets();
    const std::array<CGFloat, 7>& categoryStartOffsets() const { return mCategoryStartOffsets_; }
    // Scrolls a category's start (or a row) into view: a target within the first thumbnail goes
    // to 0, one past the end to the last place that fills the strip.
    void moveToScrollForCategory_animated(std::int32_t position, bool animated);
    void moveToScrollForIndexPath_animated(const std::optional<IndexPath>& indexPath, bool animated);
    // Re-scrolls to the row under the offset after the camera changed its ratio.
    void moveToScrollForRatio(std::int32_t ratio);
    // Remembered offsets per tab: saved for the showing category, cleared for a tab (any value
    // outside 0-6 clears all), and scrolled back to.
    void saveCategoryOffsets();
    void resetCategoryOffsets(std::int32_t tab);
    void moveToSavedCategoryOffset(bool animated);
    CGFloat savedCategoryOffset(std::int32_t tab) const { return tab >= 0 && tab < 7 ? mCategoryOffsets_[tab] : 0; }
    // Two arrows over the strip's ends that jump to its start or end; shown after a fling
    // towards them, faded 0.8 s after the strip comes to rest.
    void setupFastScrollView(const std::shared_ptr<platform::ui::View>& view);
    void hideFastScroll();
    void handleLeftFastScroll();
    void handleRightFastScroll();
    void hideLeftFastScroll();
    void hideRightFastScroll();
    const std::shared_ptr<platform::ui::ImageView>& leftFastScroll() const { return leftFastScroll_; }
    const std::shared_ptr<platform::ui::ImageView>& rightFastScroll() const { return rightFastScroll_; }
    // Only the user's drags and their deceleration report the category under the offset.
    void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging_willDecelerate(platform::ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewWillBeginDecelerating(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

protected:
    void init(const Rect& frame);
    std::shared_ptr<platform::graphics::Image> originalThumbnail_;

private:
    SectionList* listOfTab(std::int32_t tab);
    const SectionList* listOfTab(std::int32_t tab) const;
    bool& updateFlagOfTab(std::int32_t tab);
    void arrangeFrameCategoryIndex();
    void handleClickableButton(std::int64_t tag);
    void scrollToTarget(CGFloat target, bool animated);
    void configureFrameRow(const std::shared_ptr<class SPXPostFrameCell>& cell, std::int32_t tab, const IndexPath& path,
                           std::int32_t sectionInCategory);

    std::weak_ptr<SPXFrameTableViewDelegate> frameDelegate_;
    std::weak_ptr<SPXFrameEffectManager> frameEffectManager_;
    std::shared_ptr<SPXImageFrameHelper> imageFrameHelper_;
    Size frameThumbSize_{65, 65};
    bool isLiveFrameTableView_ = false;
    bool firstInitDataLoad_ = true;
    bool isTableScrollMoving_ = false;
    CGFloat scrollStartingPosition_ = 0;

    std::int32_t showingFrameCategory_ = -1;
    std::int32_t selectedFrameCategory_ = -1;
    std::int32_t selectedFrameSection_ = 0;
    std::int32_t selectedFrameIndex_ = -1;
    std::int32_t longPressFrameCategory_ = -1;
    std::optional<std::string> selectedFrameName_;
    std::optional<IndexPath> selectedIndexPathOnScreen_;

    std::vector<std::int32_t> frameCategoryArray_, preFrameCategoryArray_;
    SectionList shopFrameSectionList_, sponsorFrameSectionList_, simpleFrameSectionList_, patternFrameSectionList_,
        shapeFrameSectionList_;
    bool isShopTableUpdate_ = true, isSponsorTableUpdate_ = true, isSimpleTableUpdate_ = true, isPatternTableUpdate_ = true,
         isShapeTableUpdate_ = true;
    std::vector<SPXFrameTableViewIndexPath> tableIndexPathMapping_;

    std::optional<SectionList> newmarkCheckedLists_[5];  // SHOP, SPONSOR, SIMPLE, PATTERN, SHAPE
    std::vector<std::int64_t> disableNewmarkList_;
    bool hasCheckMark_ = false;
    bool isHasCheckMark_ = false;
    bool firstInitSectionScroll_ = true;
    bool reCalcStartCategoryOffset_ = true;
    std::array<CGFloat, 7> mCategoryStartOffsets_{}, mCategoryOffsets_{};
    std::shared_ptr<platform::ui::ImageView> leftFastScroll_, rightFastScroll_;

    std::shared_ptr<platform::ui::View> originalThumbnailView_;
    std::shared_ptr<platform::ui::ImageView> originalThumbnailImageView_;
    std::shared_ptr<platform::ui::ImageView> originalSelectMark_;
};
