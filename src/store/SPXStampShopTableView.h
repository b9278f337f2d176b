// SPXStampShopTableView: the stamp shop front's table: a header with two promotion banners and one
// button per store, and one SPXStampProductCell row per stamp set of the shop category. It is its
// own data source and delegate. A header built without banners (store buttons that came before
// the catalogue) is built again with them once two banners are there, keeping its store buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "store/SPXBannerButton.h"
#include "store/SPXStampProductCell.h"
#include "store/SPXStoreButton.h"

class SPXCamStampBannerImage;
class SPXCamStampSection;
class SPXCamStoreList;

// Geometry at width W: banners b = (W - 28) / 2 wide and 0.8b high at (10, 10) and (18 + b, 10);
// store buttons (W - 20) x (W - 20) / 5, 7 apart, in an area starting 7 below the banners (10
// without banners); a 0.5-point separator (tag 9983) closes the header. The header keeps its
// banner row (or its lack of one) for the table's life.
// Main thread. Tests: tests/store/SPXStampShopTest.cpp
class SPXStampShopTableView : public platform::ui::TableView,
                              public platform::ui::TableViewDataSource,
                              public platform::ui::TableViewDelegate {
public:
    using SectionPtr = std::shared_ptr<SPXCamStampSection>;
    using ItemCallback = std::function<void(const SectionPtr& section)>;

    static std::shared_ptr<SPXStampShopTableView> initWithFrame(const platform::ui::Rect& frame);
    explicit SPXStampShopTableView(const platform::ui::Rect& frame);
    ~SPXStampShopTableView() override;
    std::string className() const override { return "SPXStampShopTableView"; }

    const std::vector<SectionPtr>& stampSectionList() const { return stampSectionList_; }
    void setIsTableUpdate(bool flag) { isTableUpdate_ = flag; }
    void setItemSelectCallback(ItemCallback callback) { itemSelectCallbackBlock_ = std::move(callback); }
    void setNewMarkListener(SPXStampProductCell::NewMarkListener listener) { newMarkListener_ = std::move(listener); }
    const std::shared_ptr<SPXBannerButton>& leftBannerButton() const { return leftBannerButton_; }
    const std::shared_ptr<SPXBannerButton>& rightBannerButton() const { return rightBannerButton_; }
    const std::shared_ptr<platform::ui::View>& storeButtonAreaView() const { return storeButtonAreaView_; }

    void reloadData() override;
    void setupHeaderViewContainBannerButton(bool withBanners);
    // A store page's cover at the top of the header (above the banners); nullptr removes it.
    void setCoverImageView(const std::shared_ptr<platform::ui::View>& cover);
    const std::shared_ptr<platform::ui::View>& coverImageView() const { return coverImageView_; }
    void updateBanner_buttonCallback(const std::vector<std::shared_ptr<SPXCamStampBannerImage>>& banners,
                                     const SPXBannerButton::Callback& callback);
    void updateHeaderViewWithStoreList_buttonCallback(const std::shared_ptr<SPXCamStoreList>& list,
                                                      const SPXStoreButton::Callback& callback);
    bool updateStoreNewmark();
    static bool isRequireNewMarkForStore(const SPXCamStore& store);
    void tapStoreButton(SPXStoreButton& button);
    SectionPtr getStampSectionFromIndex(std::int64_t row) const;

    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& table, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView& table,
                                                                                const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView& table,
                                                                                const platform::ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override;

private:
    void loadSections();

    std::vector<SectionPtr> stampSectionList_;
    bool isTableUpdate_ = false;
    ItemCallback itemSelectCallbackBlock_;
    SPXStampProductCell::NewMarkListener newMarkListener_;
    std::shared_ptr<SPXBannerButton> leftBannerButton_, rightBannerButton_;
    std::shared_ptr<platform::ui::View> storeButtonAreaView_;
    std::shared_ptr<platform::ui::View> coverImageView_;
    std::shared_ptr<SPXCamStoreList> storeList_;
    SPXStoreButton::Callback storeCallback_;
};
