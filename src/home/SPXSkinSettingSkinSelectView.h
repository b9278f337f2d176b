// SPXSkinSettingSkinSelectView and SPXSkinSelectTableViewCell: the home design screen's skin list,
// 37 rows showing each skin by its colours, with a check on the chosen skin and new marks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "home/SPXSkinSettingMenuView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class SPXSkinSettingSkinSelectView;

// Told of the skin list's back button and of a newly picked skin (both required).
class SPXSkinSelectViewDelegate {
public:
    virtual ~SPXSkinSelectViewDelegate() = default;
    virtual void skinSelectView_didTapBackButton(SPXSkinSettingSkinSelectView& view) = 0;
    virtual void skinSelectView_didSelectSkin(SPXSkinSettingSkinSelectView& view, std::uint32_t skinType) = 0;
};

// One row: a background button (not interactive) holding the colour bar, three squares, the check
// mark (tag 100) and the new mark (tag 101). initView builds the subviews.
class SPXSkinSelectTableViewCell : public platform::ui::TableViewCell {
public:
    using platform::ui::TableViewCell::TableViewCell;
    std::string className() const override { return "SPXSkinSelectTableViewCell"; }
    void initView();

    std::shared_ptr<platform::ui::Button> menuButton;
    std::shared_ptr<platform::ui::ImageView> iconImageView[4];
    std::shared_ptr<platform::ui::ImageView> checkImageView, skinNewMarkImageView;
};

// The list. Rows follow SPXSkinStyleModel's display order; every colour of a row comes from that
// row's own skin, not the current one. Picking only tells the delegate; the back button stores the
// new-skin list (QBSkinNewlyAddedListKey) without the skins whose new mark was shown or picked.
// Call initWithFrame after making it. Main thread only.
// Tests: tests/home/SPXHomeDesignPanelsTest.cpp
class SPXSkinSettingSkinSelectView : public SPXHomeDesignBaseMenuView,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate {
public:
    static constexpr std::int64_t kSkinCount = 37;

    using SPXHomeDesignBaseMenuView::SPXHomeDesignBaseMenuView;
    std::string className() const override { return "SPXSkinSettingSkinSelectView"; }

    void initWithFrame(const platform::graphics::Rect& frame);
    void setDelegate(std::weak_ptr<SPXSkinSelectViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void setDisplaySkinType(std::uint32_t skinType);
    void hideNewMarkForShownSkin();
    void handleBackButton() override;

    std::uint32_t selectedSkinType() const { return selectedSkinType_; }
    const std::vector<std::uint32_t>& newlyAddedSkinArray() const { return newlyAddedSkinArray_; }
    const std::vector<std::uint32_t>& shownSkinTypeArray() const { return shownSkinTypeArray_; }

    // Table callbacks.
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView&, std::int64_t) override { return kSkinCount; }
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(platform::ui::TableView&,
                                                                                const platform::ui::IndexPath& path) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(platform::ui::TableView& table,
                                                                                const platform::ui::IndexPath& path) override;
    void tableView_didSelectRowAtIndexPath(platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
    void tableView_didDeselectRowAtIndexPath(platform::ui::TableView& table, const platform::ui::IndexPath& path) override;

private:
    bool isNewlyAdded(std::uint32_t skinType) const;

    std::weak_ptr<SPXSkinSelectViewDelegate> delegate_;
    std::uint32_t selectedSkinType_ = 0;
    std::vector<std::uint32_t> shownSkinTypeArray_;
    std::vector<std::uint32_t> newlyAddedSkinArray_;
};
