// SPXMenuBarThumbnailsView: the strip of picked photos at the bottom of a multi-pick: a guide
// text ("n picked", and the layout's count beside it once known), a horizontal row of 56-point
// tiles (the photo, a transparent tap area over it and a remove button on its corner) and a
// shadow at the right end while the row can scroll further. Every update rebuilds the tiles from
// the list it is given; an addition scrolls to the end and bounces the new tile, a removal fades
// its tile first. The tiles show the newer gallery's records or the older picker's assets.
// Main thread.
// Tests: tests/gallery/SPXGalleryAlbumMenuBarTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gallery/SPXAsset.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

class KXAsset;
class SPXMenuBarThumbnailsView;

class SPXMenuBarThumbnailsViewDelegate {
public:
    virtual ~SPXMenuBarThumbnailsViewDelegate() = default;
    virtual void menuBarThumbnailsView_didSelectRemoveButtonAtIndex(SPXMenuBarThumbnailsView& view, std::int32_t index) = 0;
    virtual void menuBarThumbnailsView_didSelectImageButtonAtIndex(SPXMenuBarThumbnailsView& view, std::int32_t index) = 0;
};

class SPXMenuBarThumbnailsView : public platform::ui::View, public platform::ui::ScrollViewDelegate {
public:
    static constexpr std::int64_t kGuideLabelTag = 21;
    static constexpr std::int64_t kLayoutLabelTag = 22;
    static constexpr std::int64_t kShadowTag = 999;
    static constexpr std::int64_t kFirstTileTag = 20;
    static constexpr double kTileStep = 58;
    static constexpr double kAnimationDuration = 0.15;

    // initWithFrame:delegate: (built once the view is owned).
    static std::shared_ptr<SPXMenuBarThumbnailsView> create(const platform::graphics::Rect& frame,
                                                            std::weak_ptr<SPXMenuBarThumbnailsViewDelegate> delegate);
    explicit SPXMenuBarThumbnailsView(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "SPXMenuBarThumbnailsView"; }

    void updateGudieLabelWithTotalCount_layoutCount(std::int32_t total, std::uint32_t layoutCount);
    // Rebuilds the tiles from assets; newAsset (or nullptr) is the photo added at or removed from
    // viewIndex.
    void updateThumbnailsWithAssets_newAsset_viewIndex_isAdded_animated(
        const std::vector<std::shared_ptr<SPXAsset>>& assets, const std::shared_ptr<SPXAsset>& newAsset,
        std::uint32_t viewIndex, bool isAdded, bool animated);
    // The same for the older picker's assets (their square thumbnails).
    void updateThumbnailsWithAssets_newAsset_viewIndex_isAdded_animated(
        const std::vector<std::shared_ptr<KXAsset>>& assets, const std::shared_ptr<KXAsset>& newAsset,
        std::uint32_t viewIndex, bool isAdded, bool animated);
    void showGrayImageView(bool show);
    void checkGrayImage(platform::ui::ScrollView& scrollView);
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

    std::shared_ptr<platform::ui::ScrollView> scrollView() const { return scrollView_.lock(); }
    std::shared_ptr<platform::ui::Label> guideLabel() const { return guideLabel_.lock(); }
    std::shared_ptr<platform::ui::Label> layoutLabel() const { return layoutLabel_.lock(); }
    std::shared_ptr<platform::ui::ImageView> shadowView() const { return shadowView_.lock(); }
    // The tile containers in order (tags 20, 21, ...).
    std::vector<std::shared_ptr<platform::ui::View>> tiles() const;
    std::uint32_t totalCount() const { return totalCount_; }

private:
    void build();
    void clear();
    using Images = std::vector<std::shared_ptr<platform::graphics::Image>>;
    static Images tileImages(const std::vector<std::shared_ptr<SPXAsset>>& assets);
    void updateTiles(const Images& images, bool changed, std::uint32_t viewIndex, bool isAdded, bool animated);
    void rebuild(const Images& images);
    void animateTile(std::uint32_t viewIndex, bool added, std::function<void()> followUp);
    void didSelectImageButton(platform::ui::View& container);
    void didSelectRemoveButton(platform::ui::View& container);

    std::weak_ptr<SPXMenuBarThumbnailsViewDelegate> delegate_;
    std::weak_ptr<platform::ui::ScrollView> scrollView_;
    std::weak_ptr<platform::ui::Label> guideLabel_, layoutLabel_;
    std::weak_ptr<platform::ui::ImageView> shadowView_;
    std::uint32_t totalCount_ = 0;
};
