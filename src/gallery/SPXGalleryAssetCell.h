// SPXGalleryAssetCell: one square thumbnail of the grid, aspect fill, with a check box in
// multi-select pickers; a thumbnail meant for another index path than the cell's is dropped. A
// photo whose thumbnail cannot be decoded says, in the cell, that it cannot be opened.
// SPXGalleryAssetsSectionHeaderView: a moment's date and photo count; SPXGalleryAssetsSection-
// FooterView: the grid's photo count, or the no-photos text for an empty grid.
// Tests: tests/gallery/SPXGalleryScreensTest.cpp
#pragma once

#include <memory>
#include <optional>

#include "gallery/SPXAsset.h"
#include "gallery/SPXGalleryCheckButton.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"

class SPXGalleryAssetCell;

class SPXGalleryAssetCellDelegate {
public:
    virtual ~SPXGalleryAssetCellDelegate() = default;
    virtual void assetCellDidTapCheckButton_atIndexPath(SPXGalleryAssetCell& cell,
                                                        const platform::ui::IndexPath& indexPath) = 0;
};

class SPXGalleryAssetCell : public platform::ui::CollectionViewCell {
public:
    static constexpr const char* kIdentifier = "SPXGalleryAssetCellIdentifier";

    // Made with create: the subviews are added once the cell is owned.
    static std::shared_ptr<SPXGalleryAssetCell> create(const platform::graphics::Rect& frame);
    explicit SPXGalleryAssetCell(const platform::graphics::Rect& frame) : CollectionViewCell(frame) {}
    void commonInit();

    void setDelegate(std::weak_ptr<SPXGalleryAssetCellDelegate> delegate) { delegate_ = std::move(delegate); }
    void updateWithAsset_atIndexPath(const std::shared_ptr<SPXAsset>& asset, const platform::ui::IndexPath& indexPath);
    void updateThumbnail_atIndexPath(const std::shared_ptr<platform::graphics::Image>& image,
                                     const platform::ui::IndexPath& indexPath);
    // The photo at indexPath cannot be decoded: the cell says it cannot be opened (until it is
    // given another photo or a thumbnail).
    void showCannotBeOpened_atIndexPath(const platform::ui::IndexPath& indexPath);
    // nullptr until a photo could not be opened; hidden while the cell shows a thumbnail.
    const std::shared_ptr<platform::ui::Label>& cannotOpenLabel() const { return cannotOpenLabel_; }
    // The words that stand in a thumbnail's place for a photo that cannot be opened, as every
    // grid of photos shows them (the older picker's rows too); unplaced.
    static std::shared_ptr<platform::ui::Label> newCannotOpenLabel();

    // The grid draws each thumbnail over this light grey: a photo's transparent parts show it.
    static platform::graphics::Color thumbnailBackgroundColor();
    // The thumbnail as the grid shows it, for the other places that show library photos small
    // (the camera's recent-photo button, the picked photos' strip): transparent parts laid over
    // the grid's grey, so they look alike everywhere, whatever lies under those views. An opaque
    // thumbnail is answered as it is; nil for nil.
    static std::shared_ptr<platform::graphics::Image> thumbnailAsInGrid(const std::shared_ptr<platform::graphics::Image>& image);

    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
    // nullptr in single-pick pickers.
    const std::shared_ptr<SPXGalleryCheckButton>& checkButton() const { return checkButton_; }
    const std::optional<platform::ui::IndexPath>& indexPath() const { return indexPath_; }
    const std::shared_ptr<SPXAsset>& asset() const { return asset_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<SPXGalleryCheckButton> checkButton_;
    std::weak_ptr<SPXGalleryAssetCellDelegate> delegate_;
    std::optional<platform::ui::IndexPath> indexPath_;
    std::shared_ptr<SPXAsset> asset_;
    std::shared_ptr<platform::ui::Label> cannotOpenLabel_;
};

class SPXGalleryAssetsSectionHeaderView : public platform::ui::CollectionReusableView {
public:
    static constexpr const char* kIdentifier = "SPXGalleryAssetsSectionHeaderIdentifier";
    static std::shared_ptr<SPXGalleryAssetsSectionHeaderView> create(const platform::graphics::Rect& frame);
    explicit SPXGalleryAssetsSectionHeaderView(const platform::graphics::Rect& frame) : CollectionReusableView(frame) {}
    void commonInit();
    // {"date", "count"} of the data controller, or nullopt (nothing shown). The date text's part
    // after a "/" is the weekday, shown beside the date.
    void updateWithInfo(const std::optional<platform::foundation::Dictionary>& info);
    const std::shared_ptr<platform::ui::Label>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<platform::ui::Label>& weakDayLabel() const { return weakDayLabel_; }
    const std::shared_ptr<platform::ui::Label>& countLabel() const { return countLabel_; }
    // All three on the header's bottom: date at the left, weekday after it, count at the right.
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ui::Label> dateLabel_;
    std::shared_ptr<platform::ui::Label> weakDayLabel_;
    std::shared_ptr<platform::ui::Label> countLabel_;
};

class SPXGalleryAssetsSectionFooterView : public platform::ui::CollectionReusableView {
public:
    static constexpr const char* kIdentifier = "SPXGalleryAssetsSectionFooterIdentifier";
    static std::shared_ptr<SPXGalleryAssetsSectionFooterView> create(const platform::graphics::Rect& frame);
    explicit SPXGalleryAssetsSectionFooterView(const platform::graphics::Rect& frame) : CollectionReusableView(frame) {}
    void commonInit();
    void updateWithAssetsCount(std::size_t count);
    const std::shared_ptr<platform::ui::Label>& label() const { return label_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ui::Label> label_;
};

// The text of a plural gallery key filled with the count ("%d Photos").
std::string SPXGalleryPluralCountText(std::string_view key, std::int64_t count);
