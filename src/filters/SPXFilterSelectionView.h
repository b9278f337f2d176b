// SPXFilterSelectionView: the horizontal strip of filter thumbnails (camera filter menu and, as a
// subclass, the editor's strip): one cell per displayed filter and one that opens the order
// editor, a selection marker, new, random and special marks, fast-scroll buttons at both ends
// and drag-following for the camera's menu.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/View.h"

class SPXFilterManager;
class SPXFilterSelectionContentView;
class SPXFilterSelectionView;
class SPXHorizontalTableView;
namespace platform::ui {
class ImageView;
class TableViewCell;
}  // namespace platform::ui

// What the strip asks of its owner. The count and the new mark must be answered; the background
// and title have defaults, so a source that supplies only thumbnails can leave them out.
class SPXFilterSelectionViewDataSource {
public:
    virtual ~SPXFilterSelectionViewDataSource() = default;
    virtual std::int64_t imageScrollPickerViewNumberOfImages(SPXFilterSelectionView& picker) = 0;
    virtual bool imageScrollPickerView_newMarkAtIndex(SPXFilterSelectionView& picker, std::int64_t index) = 0;
    // nullopt: not answered (the picker's own background image, or no title).
    virtual std::optional<std::shared_ptr<platform::graphics::Image>> imageScrollPickerView_backgroundImageAtIndex(
        SPXFilterSelectionView& picker, std::int64_t index) {
        (void)picker, (void)index;
        // An empty optional differs from an optional holding a null pointer: the first means the
        // source gave no answer, the second is an answer whose image happens to be null. A caller
        // has to test the optional before the pointer.
        return std::nullopt;
    }
    virtual std::optional<std::string> imageScrollPickerView_titleAtIndex(SPXFilterSelectionView& picker,
                                                                          std::int64_t index) {
        (void)picker, (void)index;
        // An empty string would count as an answer here, so a source that wants no title has to
        // return nullopt and not "".
        return std::nullopt;
    }
};

// What the strip tells its owner. Filling a cell's content view is the one duty without a default;
// the loading flag, the selection and the two long-press calls can be left alone.
class SPXFilterSelectionViewDelegate {
public:
    virtual ~SPXFilterSelectionViewDelegate() = default;
    // The delegate writes into the content view it is handed and returns nothing, so whatever it
    // leaves unset stays as the view already had it.
    virtual void imageScrollPickerView_setImageAtContentView_imageAtIndex(SPXFilterSelectionView& picker,
                                                                         SPXFilterSelectionContentView& contentView,
                                                                         std::int64_t index) = 0;
    // Three outcomes are possible: true, false and no answer. showLoadingAtIndex returns a plain
    // bool, so the unanswered case has to be settled there and not by each user of the strip.
    virtual std::optional<bool> imageScrollPickerView_showLoadingAtIndex(SPXFilterSelectionView& picker,
                                                                         std::int64_t index) {
        (void)picker, (void)index;
        return std::nullopt;
    }
    virtual void imageScrollPickerView_didSelectAtIndex(SPXFilterSelectionView& picker, std::int64_t index) {
        (void)picker, (void)index;
    }
    // The press is reported in two separate calls, each with its own index. A delegate that starts
    // something here needs the matching End override to undo it.
    virtual void imageScrollPickerViewFilterThumbLongPressBegin_pressedIndex(SPXFilterSelectionView& picker,
                                                                            std::int64_t index) {
        (void)picker, (void)index;
    }
    virtual void imageScrollPickerViewFilterThumbLongPressEnd_pressedIndex(SPXFilterSelectionView& picker,
                                                                          std::int64_t index) {
        (void)picker, (void)index;
    }
};

// Positions along the strip are the turned table's content offset (its y); the strip rests at -7
// (7-point insets at both ends). The drag arithmetic uses the row pitch p (thumbnail width + 2 x
// padding, 68 for the camera's 65-point thumbnails, 68 when no width is set): slot i spans p i to
// p (i + 1). Main thread.
class SPXFilterSelectionView : public platform::ui::View,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate,
                               public platform::ui::GestureRecognizerDelegate {
public:
    using Rect = platform::graphics::Rect;
    using Point = platform::graphics::Point;
    using CGFloat = platform::graphics::CGFloat;
    // Equals a 65-point thumbnail with the default padding of 1.5 on both sides: 65 + 2 x 1.5 =
    // 68. Changing imagePaddingX's default without this value would break that match.
    static constexpr CGFloat kSlot = 68;
    static constexpr CGFloat kEndInset = 7;
    static constexpr std::int64_t kContentViewTag = 10000;
    static constexpr const char* kCellIdentifier = "SPXFilterSelectionView";

    // Gives the view a shared owner from the start. The constructor is public as well, but init()
    // is protected, so code outside the class that constructs a view directly cannot call it.
    static std::shared_ptr<SPXFilterSelectionView> create(const Rect& frame);
    explicit SPXFilterSelectionView(const Rect& frame);
    ~SPXFilterSelectionView() override;
    std::string className() const override { return "SPXFilterSelectionView"; }

    // ---- Properties ----
    const std::shared_ptr<SPXHorizontalTableView>& tableView() const { return tableView_; }
    const std::set<std::string>& newmarkCheckedList() const { return newmarkCheckedList_; }
    // Stores the pointer and nothing more; cells already on screen are not redrawn by this call.
    void setBackgroundImage(std::shared_ptr<platform::graphics::Image> image) { backgroundImage_ = std::move(image); }
    const std::shared_ptr<platform::ui::ImageView>& markerView() const { return markerView_; }
    const std::shared_ptr<platform::ui::View>& leftFastScroll() const { return leftFastScroll_; }
    const std::shared_ptr<platform::ui::View>& rightFastScroll() const { return rightFastScroll_; }
    // Held weakly, like the delegate and the filter manager below: the strip does not keep them
    // alive. An object passed here that nobody else owns is gone as soon as the caller's last
    // pointer to it goes.
    void setDataSource(std::weak_ptr<SPXFilterSelectionViewDataSource> d) { dataSource_ = std::move(d); }
    void setDelegate(std::weak_ptr<SPXFilterSelectionViewDelegate> d) { delegate_ = std::move(d); }
    void setFilterManager(std::weak_ptr<SPXFilterManager> manager) { filterManager_ = std::move(manager); }
    // Plain fields, so assigning one triggers no layout or reload. A width of 0 stands for "not
    // set" and gives the 68-point pitch; a width of 80 with the default padding gives 80 + 2 x 1.5
    // = 83.
    CGFloat imageWidth = 0, imageHeight = 0, imagePaddingX = 1.5f, imagePaddingY = 0;
    CGFloat prevContentOffsetY() const { return prevContentOffsetY_; }
    std::int64_t selectedIndex() const { return selectedIndex_; }
    // Only the index: no marker move, no scroll (reload places the marker).
    void setSelectedIndex(std::int64_t index) { selectedIndex_ = index; }
    bool selectedIndexRandomFilter() const { return selectedIndexRandomFilter_; }
    std::uint32_t labelEffect() const { return labelEffect_; }
    bool isLiveFilter = false;

    // ---- Operations ----
    void reload();
    void reloadImageAtIndex(std::int64_t index);
    void selectItemAtIndex_isAutoSelect(std::int64_t index, bool isAutoSelect);
    void moveToIndex_animated(std::int64_t index, bool animated);
    void scrollToIndex_animated(std::int64_t index, bool animated);
    void moveMarkerToIndex_animated(std::int64_t index, bool animated);
    void updateRandomFilterMark(bool random);
    void setLabelEffect(std::uint32_t effect);
    // Does nothing in this class, so calling it on a plain strip changes no mark; a subclass
    // overrides it to act.
    virtual void updateNewMark() {}
    std::int64_t rowCount() const;
    bool isFilterSettingCell(std::int64_t index) const;
    bool isOrboFilter(std::int64_t index) const;
    // Not const: a const method could not pass *this to the data source, whose callbacks take the
    // picker by non-const reference.
    std::optional<std::string> titleAtIndex(std::int64_t index);
    std::shared_ptr<platform::graphics::Image> backgroundImageAtIndex(std::int64_t index);
    bool showLoadingAtIndex(std::int64_t index);

    // ---- Drag support for the camera's menu ----
    CGFloat contentOffsetAlongStrip() const;
    void setContentOffsetAlongStrip(CGFloat offset);
    // The marker's leading edge along the strip.
    CGFloat markerLeadingEdge() const;
    // Divides positions into slots. With a pitch of 68, position 150 lies in slot 2, which spans
    // 136 to 204.
    CGFloat rowPitch() const;
    void scrollTableViewByOffset(CGFloat x);
    void adjustTableContentOffset();
    bool isInitialContentOffset() const;
    void bounceAnimationWithNewPosition(CGFloat offset);

    void handleLeftFastScroll();
    void handleRightFastScroll();
    void tapFilterThumbLongPress(platform::ui::GestureRecognizer& recognizer);

    // ---- Table ----
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    // The table is turned, so a row's height is the cell's extent along the strip, which is its
    // width on screen.
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                             const platform::ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                           const platform::ui::IndexPath& indexPath) override;
    // As in UIKit, dragging begins once, scrolling is reported many times, and the two
    // deceleration calls come only when the strip glides on after the finger lifts. Work placed
    // solely in those two is skipped when the finger stops first and then lifts.
    void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDecelerating(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;

protected:
    void init();
    virtual void configureCell_atIndexPath(platform::ui::TableViewCell& cell, std::int64_t row);
    std::shared_ptr<SPXFilterSelectionContentView> contentViewOfCell(platform::ui::TableViewCell& cell) const;
    std::int64_t numberOfImages();
    CGFloat contentLength() const;
    CGFloat visibleLength() const;

private:
    std::shared_ptr<platform::ui::View> makeFastScroll(bool left);
    void setMarkerLeadingEdge(CGFloat edge);
    void fadeOutFastScroll(const std::shared_ptr<platform::ui::View>& button, const char* key);

    std::shared_ptr<SPXHorizontalTableView> tableView_;
    // A set, so adding the same string twice leaves one entry and the order of adding is lost.
    std::set<std::string> newmarkCheckedList_;
    std::shared_ptr<platform::graphics::Image> backgroundImage_;
    std::shared_ptr<platform::ui::ImageView> markerView_;
    std::shared_ptr<platform::ui::View> leftFastScroll_, rightFastScroll_;
    // Lock each of these three at the time of use and hold the result for the whole call; the
    // target may disappear between two calls.
    std::weak_ptr<SPXFilterSelectionViewDataSource> dataSource_;
    std::weak_ptr<SPXFilterSelectionViewDelegate> delegate_;
    std::weak_ptr<SPXFilterManager> filterManager_;
    CGFloat prevContentOffsetY_ = 0;
    // Starts at 0, so a new strip reports the first index as selected before anything has been
    // chosen.
    std::int64_t selectedIndex_ = 0;
    bool selectedIndexRandomFilter_ = false;
    std::uint32_t labelEffect_ = 0;
};
