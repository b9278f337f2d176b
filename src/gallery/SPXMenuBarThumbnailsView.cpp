/*
 * Shows chosen photos as a horizontal strip of tiles under two guide labels, with a shadow at the
 * right edge while more tiles lie beyond it. Both update methods turn their photos into plain
 * images and meet in updateTiles, which rebuilds the strip and, if asked, animates the tile that
 * came or goes. A tile's tag carries its index, which the buttons report to the delegate. The
 * shadow is worked out from the total given to the guide label update, not from the tiles, so that
 * update should come before the thumbnails' one for the rebuild to see the new total.
 */
#include "gallery/SPXMenuBarThumbnailsView.h"

#include "gallery/legacy/KXAsset.h"

#include <algorithm>

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "gallery/SPXGalleryAssetCell.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "platform/foundation/StringFormat.h"
#include "platform/ui/Button.h"

using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::View;

namespace {

// Both labels start with the same frame and style, measured on the portrait width so that the
// device's rotation doesn't matter. The label update later refits them to their text.
std::shared_ptr<platform::ui::Label> guideStyleLabel(std::int64_t tag) {
    const double width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    auto label = std::make_shared<platform::ui::Label>(Rect(10, 13, width - 10, 14));
    label->setTag(tag);
    label->setBackgroundColor(Color::clear());
    label->setTextAlignment(platform::graphics::TextAlignment::Left);
    label->setNumberOfLines(1);
    label->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    SPXSkinManager::setGalleryCollageBottomMenuGuideLabel(label);
    return label;
}

}  // namespace

std::shared_ptr<SPXMenuBarThumbnailsView> SPXMenuBarThumbnailsView::create(
    const Rect& frame, std::weak_ptr<SPXMenuBarThumbnailsViewDelegate> delegate) {
    auto strip = std::make_shared<SPXMenuBarThumbnailsView>(frame);
    strip->delegate_ = std::move(delegate);
    // The subviews are built after make_shared and not in the constructor, because build() calls
    // shared_from_this(), which needs an owning shared pointer to exist already.
    strip->build();
    return strip;
}

void SPXMenuBarThumbnailsView::build() {
    // The labels go first: tags 21 and 22 looked up on the strip find them, not tile containers.
    auto guide = guideStyleLabel(kGuideLabelTag);
    addSubview(guide);
    guideLabel_ = guide;
    auto layout = guideStyleLabel(kLayoutLabelTag);
    // Stays hidden until a label update brings a layout count other than 0.
    layout->setHidden(true);
    addSubview(layout);
    layoutLabel_ = layout;

    auto scroll = std::make_shared<platform::ui::ScrollView>(Rect(0, 36, bounds().size.width, 56));
    scroll->setClipsToBounds(true);
    scroll->setBounces(false);
    scroll->setBouncesZoom(false);
    scroll->setDirectionalLockEnabled(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    // Makes the strip the scroll view's delegate, so that each scroll checks the shadow again.
    scroll->setDelegate(std::dynamic_pointer_cast<platform::ui::ScrollViewDelegate>(shared_from_this()));
    addSubview(scroll);
    scrollView_ = scroll;

    // The shadow spans 35 to 93 vertically, one point more at each end than the scroll view's 36
    // to 92, and ends flush with its right edge.
    auto shadow = std::make_shared<platform::ui::ImageView>(Rect(scroll->frame().maxX() - 13, 35, 13, 58));
    shadow->setTag(kShadowTag);
    SPXSkinManager::setGalleryCollageBottomMenuListShadowBar(shadow);
    shadow->setHidden(true);
    addSubview(shadow);
    shadowView_ = shadow;
}

void SPXMenuBarThumbnailsView::updateGudieLabelWithTotalCount_layoutCount(std::int32_t total, std::uint32_t layoutCount) {
    auto guide = guideLabel();
    auto layout = layoutLabel();
    if (!guide || !layout) return;
    guide->setText(platform::foundation::stringWithFormat(SPXLocalizedString("gallery_select_guide"), total));
    guide->sizeToFit();
    // A negative total becomes 0 before the conversion to unsigned; -1 would otherwise turn into
    // 4294967295 and the shadow check would see a huge strip.
    totalCount_ = static_cast<std::uint32_t>(std::max(0, total));
    if (layoutCount == 0) return;
    // Both sides are widened to signed 64 bits, since comparing them directly would turn a
    // negative total into a large unsigned number.
    if (static_cast<std::int64_t>(total) > static_cast<std::int64_t>(layoutCount))
        SPXSkinManager::setGalleryCollageBottomMenuLayoutLabel(layout);
    else
        SPXSkinManager::setGalleryCollageBottomMenuGuideLabel(layout);
    // The larger number is shown. With a layout for 4, a total of 3 shows 4 in the guide style,
    // while a total of 5 shows 5 in the layout style.
    const std::int64_t shown = std::max<std::int64_t>(total, layoutCount);
    layout->setText(platform::foundation::stringWithFormat(SPXLocalizedString("gallery_layout_select_guide"), shown));
    auto frame = layout->frame();
    // The layout label starts 2 points after the guide's text, which is why the guide had to be
    // fitted to its new text first.
    frame.origin.x = guide->frame().maxX() + 2;
    layout->setFrame(frame);
    layout->sizeToFit();
    layout->setHidden(false);
}

std::vector<std::shared_ptr<View>> SPXMenuBarThumbnailsView::tiles() const {
    std::vector<std::shared_ptr<View>> found;
    auto scroll = scrollView();
    if (!scroll) return found;
    // Subviews with lower tags are not tiles and are left out. Sorting by tag then gives index
    // order, whatever the order of the subviews.
    for (const auto& view : scroll->subviews())
        if (view->tag() >= kFirstTileTag) found.push_back(view);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a->tag() < b->tag(); });
    return found;
}

void SPXMenuBarThumbnailsView::clear() {
    auto scroll = scrollView();
    if (!scroll) return;
    // The loop runs over a copy of the list, because removing a view changes the scroll view's own
    // list. Every subview goes, not just the tiles.
    const auto children = scroll->subviews();
    for (const auto& view : children) view->removeFromSuperview();
}

SPXMenuBarThumbnailsView::Images SPXMenuBarThumbnailsView::tileImages(const std::vector<std::shared_ptr<SPXAsset>>& assets) {
    Images images;
    // Each asset adds exactly one entry, null when there is no asset or picture, so that an
    // image's position remains the asset's index.
    for (const auto& asset : assets) {
        std::shared_ptr<platform::graphics::Image> image;
        if (asset) {
            image = asset->thumbnailImage();
            // Without a thumbnail, the screen-sized image is scaled down to 47 by 47, the size of
            // the tile's photo view.
            if (!image)
                if (auto full = asset->fullScreenImage()) image = UIImageSPXAdditions::resize(full, Size(47, 47));
        }
        images.push_back(image);
    }
    return images;
}

// Adds tiles without removing old ones, so callers run clear() first; otherwise two tiles would
// share a tag and lookups by index would become ambiguous.
void SPXMenuBarThumbnailsView::rebuild(const Images& images) {
    auto scroll = scrollView();
    if (!scroll) return;
    std::weak_ptr<SPXMenuBarThumbnailsView> weakSelf = std::static_pointer_cast<SPXMenuBarThumbnailsView>(shared_from_this());
    for (std::size_t i = 0; i < images.size(); ++i) {
        auto container = std::make_shared<View>(Rect(kTileStep * static_cast<double>(i) + 9, 0, 56, 56));
        // The tag is the tile's only record of its index. It holds until the next rebuild numbers
        // the tiles afresh.
        container->setTag(kFirstTileTag + static_cast<std::int64_t>(i));
        scroll->addSubview(container);

        auto photo = std::make_shared<platform::ui::ImageView>(Rect(7.5, 7.5, 47, 47));
        photo->setContentMode(platform::ui::ContentMode::ScaleAspectFill);
        photo->setBackgroundColor(Color::black());
        photo->setClipsToBounds(true);
        // Transparent parts as the grid shows them, not over the tile's black.
        photo->setImage(SPXGalleryAssetCell::thumbnailAsInGrid(images[i]));
        container->addSubview(photo);

        // The container owns the buttons and the buttons own their handlers, so a strong reference
        // to the container in a handler would form a cycle and leak the tile.
        std::weak_ptr<View> weakContainer = container;
        auto frame = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        // Covers the whole photo, which spans 7.5 to 54.5, so a tap on the picture lands on this
        // button.
        frame->setFrame(Rect(6, 6, 50, 50));
        SPXSkinManager::setGalleryCollageBottomMenuAlbumFrame(frame);
        // Exclusive touch on both buttons keeps two fingers from selecting and removing at the
        // same time.
        frame->setExclusiveTouch(true);
        frame->addTarget_action_forControlEvents(
            weakSelf, "didSelectImageButton:",
            [weakSelf, weakContainer](auto&&...) {
                auto self = weakSelf.lock();
                auto tile = weakContainer.lock();
                if (self && tile) self->didSelectImageButton(*tile);
            },
            platform::ui::kControlEventTouchUpInside);
        container->addSubview(frame);

        auto remove = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        remove->setFrame(Rect(-4.75, -5, 28.5, 30));
        SPXSkinManager::setGalleryCollageBottomMenuAlbumIconX(remove);
        remove->setExclusiveTouch(true);
        remove->addTarget_action_forControlEvents(
            weakSelf, "didSelectRemoveButton:",
            [weakSelf, weakContainer](auto&&...) {
                auto self = weakSelf.lock();
                auto tile = weakContainer.lock();
                if (self && tile) self->didSelectRemoveButton(*tile);
            },
            platform::ui::kControlEventTouchUpInside);
        // Added last so that it lies on top: it reaches to 23.75 across and 25 down, overlapping
        // the frame button that starts at 6, and a touch in the shared corner must remove.
        container->addSubview(remove);
    }
    scroll->setContentSize(Size(kTileStep * static_cast<double>(images.size()) + 9, 56));
    // Brings the shadow up to date at once, without waiting for a scroll.
    checkGrayImage(*scroll);
}

void SPXMenuBarThumbnailsView::updateThumbnailsWithAssets_newAsset_viewIndex_isAdded_animated(
    const std::vector<std::shared_ptr<SPXAsset>>& assets, const std::shared_ptr<SPXAsset>& newAsset,
    std::uint32_t viewIndex, bool isAdded, bool animated) {
    // The new asset only tells that something changed; the pictures come from the list, which must
    // already be in its final state.
    updateTiles(tileImages(assets), newAsset != nullptr, viewIndex, isAdded, animated);
}

void SPXMenuBarThumbnailsView::updateThumbnailsWithAssets_newAsset_viewIndex_isAdded_animated(
    const std::vector<std::shared_ptr<KXAsset>>& assets, const std::shared_ptr<KXAsset>& newAsset,
    std::uint32_t viewIndex, bool isAdded, bool animated) {
    Images images;
    for (const auto& asset : assets) images.push_back(asset ? asset->thumbnail() : nullptr);
    updateTiles(images, newAsset != nullptr, viewIndex, isAdded, animated);
}

void SPXMenuBarThumbnailsView::updateTiles(const Images& assets, bool changed, std::uint32_t viewIndex, bool isAdded,
                                           bool animated) {
    auto scroll = scrollView();
    if (!scroll) return;
    // Without a changed photo the tiles are just replaced, with no animation and no scrolling to
    // the end.
    if (!changed) {
        clear();
        rebuild(assets);
        return;
    }
    std::weak_ptr<SPXMenuBarThumbnailsView> weakSelf = std::static_pointer_cast<SPXMenuBarThumbnailsView>(shared_from_this());
    if (isAdded) {
        clear();
        rebuild(assets);
        // The offset that brings the last tile to the right edge. Content 300 wide in a 200 wide
        // view gives 100, and content of 150 gives 0, as a short strip must not scroll.
        const double end = std::max(0.0, kTileStep * static_cast<double>(assets.size()) + 9 - scroll->frame().size.width);
        if (!animated) {
            scroll->setContentOffset(Point(end, 0));
            return;
        }
        std::weak_ptr<platform::ui::ScrollView> weakScroll = scroll;
        View::animateWithDuration_delay_options_animations_completion(
            kAnimationDuration, 0, platform::ui::kViewAnimationOptionAllowUserInteraction,
            [weakScroll, end] {
                if (auto s = weakScroll.lock()) s->setContentOffset(Point(end, 0));
            },
            [weakSelf, viewIndex](bool) {
                // The new tile is enlarged only after the strip has scrolled to its end, and is
                // looked up by its index at that time.
                if (auto self = weakSelf.lock()) self->animateTile(viewIndex, true, nullptr);
            });
        return;
    }
    if (!animated) {
        clear();
        rebuild(assets);
        return;
    }
    // The old tiles stay until the fade ends, so viewIndex counts in the strip as shown, while the
    // images already lack the removed photo. It must name a tile on show, because the rebuild runs
    // only from the animation's completion.
    animateTile(viewIndex, false, [weakSelf, assets] {
        if (auto self = weakSelf.lock()) {
            self->clear();
            self->rebuild(assets);
        }
    });
}

// An added tile grows to 1.3 and then shrinks back in a second animation of the same length; a
// removed one fades out in a single step. The follow-up runs after the last step.
void SPXMenuBarThumbnailsView::animateTile(std::uint32_t viewIndex, bool added, std::function<void()> followUp) {
    auto scroll = scrollView();
    if (!scroll) return;
    auto tile = scroll->viewWithTag(static_cast<std::int64_t>(viewIndex) + kFirstTileTag);
    if (!tile) return;
    // At 1.3 a 56 point tile is 72.8 high and sticks out 8.4 points above and below the equally
    // high scroll view, which would cut it off. The last completion turns clipping on again.
    if (added) scroll->setClipsToBounds(false);
    std::weak_ptr<platform::ui::ScrollView> weakScroll = scroll;
    const unsigned options = platform::ui::kViewAnimationOptionAllowUserInteraction;
    View::animateWithDuration_delay_options_animations_completion(
        kAnimationDuration, 0, options,
        [tile, added] {
            if (added) tile->setTransform(AffineTransform::makeScale(1.3, 1.3));
            else tile->setAlpha(0);
        },
        [tile, added, weakScroll, followUp, options](bool) {
            if (!added) {
                if (auto s = weakScroll.lock()) s->setClipsToBounds(true);
                if (followUp) followUp();
                return;
            }
            View::animateWithDuration_delay_options_animations_completion(
                kAnimationDuration, 0, options, [tile] { tile->setTransform(AffineTransform::identity()); },
                [weakScroll, followUp](bool) {
                    if (auto s = weakScroll.lock()) s->setClipsToBounds(true);
                    if (followUp) followUp();
                });
        });
}

void SPXMenuBarThumbnailsView::showGrayImageView(bool show) {
    auto shadow = shadowView();
    if (!shadow) return;
    shadow->setHidden(!show);
    // Keeps the shadow above the scroll view, whose tiles would cover it otherwise.
    bringSubviewToFront(shadow);
}

void SPXMenuBarThumbnailsView::checkGrayImage(platform::ui::ScrollView& scrollView) {
    // The room is how far the strip can scroll, less a margin. If the total matches the tiles and
    // they take 254 points in a 200 wide view, the content is 263 and can scroll by 63, but the
    // room is 254 + 6 - 200 = 60, so the shadow leaves 3 points before the end. If all fits, the
    // room is 0 and no shadow shows.
    const double room = std::max(0.0, kTileStep * totalCount_ + 6 - scrollView.frame().size.width);
    showGrayImageView(room != 0 && scrollView.contentOffset().x < room);
}

void SPXMenuBarThumbnailsView::scrollViewDidScroll(platform::ui::ScrollView& scrollView) { checkGrayImage(scrollView); }

// Subtracting the first tile's tag gives back the index that rebuild put in. Without a living
// delegate the tap has no effect.
void SPXMenuBarThumbnailsView::didSelectImageButton(View& container) {
    if (auto delegate = delegate_.lock())
        delegate->menuBarThumbnailsView_didSelectImageButtonAtIndex(*this, static_cast<std::int32_t>(container.tag() - kFirstTileTag));
}

// Only reports the tap: the tile remains until an update method is called with the new list.
void SPXMenuBarThumbnailsView::didSelectRemoveButton(View& container) {
    if (auto delegate = delegate_.lock())
        delegate->menuBarThumbnailsView_didSelectRemoveButtonAtIndex(*this,
                                                                     static_cast<std::int32_t>(container.tag() - kFirstTileTag));
}
