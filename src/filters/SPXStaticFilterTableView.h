// SPXStaticFilterTableView: the editor's filter strip: the thumbnail picker as its own data source
// and delegate over the editor's catalogue, turning choices, long presses and the order editor's
// outcome into calls on the editor's filter step.
#pragma once

#include <memory>

#include "filters/SPXFilterEditTableViewController.h"
#include "filters/SPXFilterSelectionView.h"

class SPXImageFilterHelper;
class SPXStaticFilterTableView;
namespace platform::dispatch {
class OperationQueue;
}

class SPXStaticFilterTableViewDelegate {
public:
    virtual ~SPXStaticFilterTableViewDelegate() = default;
    // Apply the look at a displayed position; both flags are YES exactly when the current look,
    // which has patterns, was chosen again.
    virtual void handleTapFilterThumbnail_randomFilter_skipOpacity(std::int64_t index, bool randomFilter,
                                                                   bool skipOpacity) = 0;
    virtual void handleFilterThumbLongPress(std::int64_t index) = 0;
    virtual void handleFilterThumbLongPressEnd() = 0;
    virtual void staticFilterTableViewDidTapFilterSettingButton(SPXStaticFilterTableView& strip) = 0;
    virtual void staticFilterTableViewDidPopView(SPXStaticFilterTableView& strip) = 0;
    virtual void staticFilterTableViewDidReloadTableView_filterIndex(SPXStaticFilterTableView& strip,
                                                                     std::int64_t index) = 0;
};

// currentFilterIndex and selectedFilterId describe what the filter step applies; only the choices
// change them. Main thread.
class SPXStaticFilterTableView : public SPXFilterSelectionView,
                                 public SPXFilterSelectionViewDataSource,
                                 public SPXFilterSelectionViewDelegate,
                                 public SPXFilterEditTableViewControllerDelegate {
public:
    static std::shared_ptr<SPXStaticFilterTableView> create(const Rect& frame,
                                                            std::weak_ptr<SPXStaticFilterTableViewDelegate> filterDelegate);
    explicit SPXStaticFilterTableView(const Rect& frame);
    std::string className() const override { return "SPXStaticFilterTableView"; }

    void setFilterHelper(std::weak_ptr<SPXImageFilterHelper> helper) { filterHelper_ = std::move(helper); }
    void setCatalogue(const std::shared_ptr<SPXFilterManager>& manager);
    int selectedFilterId() const { return selectedFilterId_; }
    std::int64_t currentFilterIndex() const { return currentFilterIndex_; }

    void selectFilterForIndex(std::int64_t index) { selectFilterForIndex_animated(index, true); }
    void selectFilterForIndex_animated(std::int64_t index, bool animated);
    void selectNextFilter() { selectFilterForIndex(currentFilterIndex_ + 1); }
    void selectPrevFilter() { selectFilterForIndex(currentFilterIndex_ - 1); }
    void updateFilterIdWithIndex(std::int64_t index);
    // Shows the new marks as the catalogue says now: cells made while the strip was hidden got
    // none, and a mark checked elsewhere (the camera shares the state store) must go.
    void updateNewMark() override { reload(); }
    // A cached thumbnail at once; otherwise the cell shows the unfiltered thumbnail while its own
    // job on the helper's thumbnail queue renders the look the row shows now, read here on the
    // main thread (replacing the cell's earlier job), and puts it in the helper's cache and in
    // the cell if the cell still shows that look. A render that gives nothing leaves the
    // unfiltered thumbnail.
    void applyThumbnailAtView_atFilterIndex(SPXFilterSelectionContentView& contentView, std::int64_t index);

    // Data source and delegate answers.
    std::int64_t imageScrollPickerViewNumberOfImages(SPXFilterSelectionView& picker) override;
    bool imageScrollPickerView_newMarkAtIndex(SPXFilterSelectionView& picker, std::int64_t index) override;
    std::optional<std::shared_ptr<platform::graphics::Image>> imageScrollPickerView_backgroundImageAtIndex(
        SPXFilterSelectionView& picker, std::int64_t index) override;
    std::optional<std::string> imageScrollPickerView_titleAtIndex(SPXFilterSelectionView& picker,
                                                                  std::int64_t index) override;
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

    // The order editor's outcome.
    void filterEditTableViewControllerDidTapDoneButton_isFilterDisplayChanged(
        SPXFilterEditTableViewController* controller, bool isFilterDisplayChanged) override;
    void filterEditTableViewControllerDidPopView(SPXFilterEditTableViewController* controller) override;

private:
    std::shared_ptr<SPXFilterManager> catalogue() const { return catalogue_; }
    bool isRandom(std::int64_t index) const;
    template <typename F>
    void tellOwner(F&& call) {
        if (auto d = filterDelegate_.lock()) call(*d);
    }

    std::weak_ptr<SPXStaticFilterTableViewDelegate> filterDelegate_;
    std::weak_ptr<SPXImageFilterHelper> filterHelper_;
    std::shared_ptr<SPXFilterManager> catalogue_;
    int selectedFilterId_ = 0;
    std::int64_t currentFilterIndex_ = 0;
};
