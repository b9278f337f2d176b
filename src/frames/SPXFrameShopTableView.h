// SPXFrameShopTableView: the table of the frame list's shop tab: a header with two promotion
// banners (none while fewer than two are drawn) and one SPXFrameProductCell row, 112 points high,
// per pack of the shop category whose download date has not passed. Its own data source and
// delegate; a row tap is counted and handed to the item-select callback.
// Geometry at width W: banners bw = (W - 28) / 2 wide and bw x 121 / 146 high at (10, 10) and
// (W / 2 + 4, 10); the header is 21 higher than a banner, with a 0.5-point separator (tag 9983).
// Main thread only. Tests: tests/frames/SPXFrameShopTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "frames/SPXFrameBannerButton.h"
#include "frames/SPXFrameProductCell.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class SPXCamFrameBannerImage;
class SPXCamFrameSection;

class SPXFrameShopTableView : public platform::ui::TableView,
                              public platform::ui::TableViewDataSource,
                              public platform::ui::TableViewDelegate {
public:
    using SectionPtr = std::shared_ptr<SPXCamFrameSection>;
    using ItemCallback = std::function<void(const SectionPtr& section)>;
    static constexpr std::int64_t kSeparatorTag = 9983;

    static std::shared_ptr<SPXFrameShopTableView> initWithFrame(const platform::ui::Rect& frame);
    explicit SPXFrameShopTableView(const platform::ui::Rect& frame);
    ~SPXFrameShopTableView() override;
    std::string className() const override { return "SPXFrameShopTableView"; }

    const std::vector<SectionPtr>& frameSectionList() const { return frameSectionList_; }
    void setIsTableUpdate(bool flag) { isTableUpdate_ = flag; }
    bool isTableUpdate() const { return isTableUpdate_; }
    void setItemSelectCallback(ItemCallback callback) { itemSelectCallbackBlock_ = std::move(callback); }
    // The frame list: told the rows whose new mark shows.
    void setNewMarkListener(SPXFrameProductCell::NewMarkListener listener) { newMarkListener_ = std::move(listener); }
    const std::shared_ptr<SPXFrameBannerButton>& leftBannerButton() const { return leftBannerButton_; }
    const std::shared_ptr<SPXFrameBannerButton>& rightBannerButton() const { return rightBannerButton_; }

    void reloadData() override;
    void setupHeaderView();
    // Fewer than two banners remove the header; otherwise the left shows the first, the right the last.
    void updateBanner_buttonCallback(const std::vector<std::shared_ptr<SPXCamFrameBannerImage>>& banners,
                                     const SPXFrameBannerButton::Callback& callback);
    SectionPtr getFrameSectionFromIndex(std::int64_t row) const;

    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& table, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView& table,
                                                                                const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView& table,
                                                                                const platform::ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;

private:
    void loadSections();

    std::vector<SectionPtr> frameSectionList_;
    bool isTableUpdate_ = false;
    ItemCallback itemSelectCallbackBlock_;
    SPXFrameProductCell::NewMarkListener newMarkListener_;
    std::shared_ptr<SPXFrameBannerButton> leftBannerButton_, rightBannerButton_;
};
