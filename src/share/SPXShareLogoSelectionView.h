// SPXShareLogoSelectionView: the square crop menu's strip of watermark logos: "no logo" and the
// eight logos, left to right, the chosen one tinted and marked. A choice of another row is
// counted ("shr_sti" / "logoselect", document id "wm000" to "wm008") and reported with the
// logo's image name (nil for no logo). Starts at the stored logo index.
// Main thread only; delegate held weakly. Made with std::make_shared, then init().
// Tests: tests/share/SPXShareImageCropTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/View.h"

class SPXHorizontalTableView;
class SPXShareLogoSelectionView;

class SPXShareLogoSelectionViewDelegate {
public:
    virtual ~SPXShareLogoSelectionViewDelegate() = default;
    virtual void shareLogoSelectionView_didSelectLogo(SPXShareLogoSelectionView* view,
                                                      const std::optional<std::string>& imageName) = 0;
};

class SPXShareLogoSelectionView : public platform::ui::View,
                                  public platform::ui::TableViewDataSource,
                                  public platform::ui::TableViewDelegate {
public:
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;
    using CGFloat = platform::graphics::CGFloat;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using IndexPath = platform::ui::IndexPath;
    using TableView = platform::ui::TableView;

    static constexpr const char* kNoLogoName = "share_watermark_off";
    static constexpr std::size_t kRowCount = 9;

    explicit SPXShareLogoSelectionView(const Rect& frame);
    void init();
    std::string className() const override { return "SPXShareLogoSelectionView"; }

    void setDelegate(std::weak_ptr<SPXShareLogoSelectionViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<std::string>& imageNameList() const { return imageNameList_; }
    int selectedIndex() const { return selectedIndex_; }
    float sizeTuneRatio() const { return sizeTuneRatio_; }
    const std::shared_ptr<SPXHorizontalTableView>& logoTableView() const { return logoTableView_; }
    const std::shared_ptr<platform::ui::ImageView>& markerView() const { return markerView_; }

    // The row's image tinted 66 when chosen, else 57.
    ImagePtr logoImageForIndex(unsigned row) const;
    // The size unchanged for row 0, doubled for the logos.
    static Size logoImageSize_withIndex(Size size, unsigned row);
    void updateMarkerViewFrameForRow(int row);
    // The row's extent along the strip.
    CGFloat rowExtent(unsigned row) const;

    // ---- Table ----
    std::int64_t tableView_numberOfRowsInSection(TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(TableView& tableView,
                                                                                const IndexPath& indexPath) override;
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;

private:
    void configureCell(platform::ui::TableViewCell& cell, unsigned row);

    std::shared_ptr<SPXHorizontalTableView> logoTableView_;
    std::vector<std::string> imageNameList_;
    std::shared_ptr<platform::ui::ImageView> markerView_;
    std::weak_ptr<SPXShareLogoSelectionViewDelegate> delegate_;
    int selectedIndex_ = 0;
    float sizeTuneRatio_ = 0.25f;
};
