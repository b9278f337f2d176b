// SPXLiveFilterMenuView: the camera's filter pop-up menu: a strip of look thumbnails over the
// camera's catalogue followed by the cell that opens the order editor. It turns taps, long
// presses and the order editor's outcome into calls on its delegate, the live filter controller.
// Positions are indexes of the catalogue's displayed list; index 0 is the unfiltered photo.
// Made by SPXLiveFilterController; main thread only.
// Tests: tests/filters/SPXLiveFilterControllerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "filters/SPXFilterEditTableViewController.h"
#include "filters/SPXFilterSelectionView.h"
#include "platform/ui/View.h"

class SPXFilterManager;
class SPXLiveFilterMenuView;

// Adopted by the live filter controller; all required.
class SPXLiveFilterMenuViewDelegate {
public:
    virtual ~SPXLiveFilterMenuViewDelegate() = default;
    // A thumbnail was chosen, or the selection must be applied again.
    virtual void tapFilterThumbnail() = 0;
    virtual void handleLongPress(std::uint64_t index) = 0;
    virtual void liveFilterMenuViewDidTapFilterSettingButton(SPXLiveFilterMenuView& menuView) = 0;
    virtual void liveFilterMenuView_shouldHideRandomButton(SPXLiveFilterMenuView& menuView, bool hide) = 0;
    virtual void liveFilterMenuViewDidPopView(SPXLiveFilterMenuView& menuView) = 0;
};

class SPXLiveFilterMenuView : public platform::ui::View,
                              public SPXFilterSelectionViewDataSource,
                              public SPXFilterSelectionViewDelegate,
                              public SPXFilterEditTableViewControllerDelegate {
public:
    static constexpr platform::graphics::CGFloat kThumbnailSize = 65;

    // initWithDelegate: a zero frame, selectedLiveFilterIndex 0 and the previous app version.
    static std::shared_ptr<SPXLiveFilterMenuView> initWithDelegate(std::weak_ptr<SPXLiveFilterMenuViewDelegate> delegate);
    SPXLiveFilterMenuView();
    std::string className() const override { return "SPXLiveFilterMenuView"; }

    // Builds the strip over the whole view, thumbnails 65 points centred vertically.
    void lazyInit();
    const std::shared_ptr<SPXFilterSelectionView>& liveFilterPickerView() const { return liveFilterPickerView_; }
    const std::optional<std::string>& previousAppVersion() const { return previousAppVersion_; }
    std::shared_ptr<SPXFilterManager> filterManager() const { return filterManager_.lock(); }
    void setFilterManager(std::weak_ptr<SPXFilterManager> manager) { filterManager_ = std::move(manager); }
    // The position of the look applied to the preview; -1 for a moment after a long press ends.
    std::int32_t selectedLiveFilterIndex() const { return selectedLiveFilterIndex_; }
    void setSelectedLiveFilterIndex(std::int32_t index) { selectedLiveFilterIndex_ = index; }

    // ---- Strip data source ----
    std::int64_t imageScrollPickerViewNumberOfImages(SPXFilterSelectionView& picker) override;
    // NO for index 0, without a previous version, once seen; else YES when the look's version is
    // not older than the previous version.
    bool imageScrollPickerView_newMarkAtIndex(SPXFilterSelectionView& picker, std::int64_t index) override;
    std::optional<std::shared_ptr<platform::graphics::Image>> imageScrollPickerView_backgroundImageAtIndex(
        SPXFilterSelectionView& picker, std::int64_t index) override;
    std::optional<std::string> imageScrollPickerView_titleAtIndex(SPXFilterSelectionView& picker,
                                                                  std::int64_t index) override;

    // ---- Strip delegate ----
    void imageScrollPickerView_setImageAtContentView_imageAtIndex(SPXFilterSelectionView& picker,
                                                                 SPXFilterSelectionContentView& contentView,
                                                                 std::int64_t index) override;
    std::optional<bool> imageScrollPickerView_showLoadingAtIndex(SPXFilterSelectionView& picker,
                                                                 std::int64_t index) override;
    void imageScrollPickerView_didSelectAtIndex(SPXFilterSelectionView& picker, std::int64_t index) override;
    void imageScrollPickerViewFilterThumbLongPressBegin_pressedIndex(SPXFilterSelectionView& picker,
                                                                    std::int64_t index) override;
    void imageScrollPickerViewFilterThumbLongPressEnd_pressedIndex(SPXFilterSelectionView& picker,
                                                                  std::int64_t index) override;

    // ---- Order editor ----
    // Done: a hidden applied look falls back to look 0; a changed display clears the swipe
    // histories; the selection is applied again through the tap path.
    void filterEditTableViewControllerDidTapDoneButton_isFilterDisplayChanged(
        SPXFilterEditTableViewController* controller, bool isFilterDisplayChanged) override;
    void filterEditTableViewControllerDidPopView(SPXFilterEditTableViewController* controller) override;

private:
    template <typename F>
    void tellDelegate(F&& call) {
        if (auto d = delegate_.lock()) call(*d);
    }

    std::shared_ptr<SPXFilterSelectionView> liveFilterPickerView_;
    std::optional<std::string> previousAppVersion_;
    std::weak_ptr<SPXFilterManager> filterManager_;
    std::weak_ptr<SPXLiveFilterMenuViewDelegate> delegate_;
    std::int32_t selectedLiveFilterIndex_ = 0;
};
