// The share page's store sample carousels: one block for stamp sets and one for frame sets
// below the send grid, each an endless carousel of the sets' two sample pictures whose tap opens
// the set's detail page inside the download pager.
#include <cmath>
#include <cstdio>
#include <random>

#include "app/AppDelegate.h"
#include "app/SPXNavigationController.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/NSArraySPXAdditions.h"
#include "foundation/SPXUtility.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "share/SPXSharePageViewController.h"
#include "share/SPXSkinManager+Share.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "store/SPXFrameDownloadViewController.h"
#include "store/SPXStampDownloadViewController.h"
#include "ui/SPXBaseNavigationController.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::ScrollView;
using platform::ui::View;

namespace {

constexpr std::uint32_t kLabelFontKey = 22;
constexpr std::uint32_t kLabelColorKey = 71;
constexpr std::uint32_t kSeparatorColorKey = 52;

platform::graphics::CGFloat portraitWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

// The four bases keep a carousel's first and second pictures apart: a stamp's second picture with
// index 3 gets 20003, a frame's first picture with index 3 gets 1003. The result is above 0 for
// every valid index, which updateSampleImageWithType relies on to recognise tagged buttons. The
// ranges stay distinct only while a frame list has no more than 1000 entries and a stamp list no
// more than 10000.
int tagOf(bool stamp, bool second, std::int32_t index) {
    return (stamp ? (second ? 20000 : 10000) : (second ? 2000 : 1000)) + index;
}

const char* scopeOf(bool stamp) { return stamp ? "TQURLImage/Stamp" : "TQURLImage/Frame"; }

}  // namespace

// ---- Geometry ------------------------------------------------------------------------------------

SPXSharePageViewController::CGFloat SPXSharePageViewController::shopSamplePageWidth() {
    // The page is narrower than the block so that part of the next page shows at its right. For a
    // 320 wide screen, m = trunc(300 / 20) = 15 and the page is 320 - 35 - 15 = 270; for 375, m =
    // 17 and the page is 323.
    const CGFloat w = portraitWidth();
    const CGFloat m = std::trunc((w - 20) / 20);
    return w - 35 - m;
}

SPXSharePageViewController::CGFloat SPXSharePageViewController::shopSamplePictureWidth() {
    // Half of what is left of the page after 22 points of spacing, rounded down: (270 - 22) / 2 =
    // 124 for a 270 wide page, 150 for a 323 wide one.
    return std::trunc((shopSamplePageWidth() - 22) / 2);
}

SPXSharePageViewController::CGFloat SPXSharePageViewController::shopSamplePictureHeight() {
    // 0.375 of the width of both pictures together gives each a 4:3 shape: 0.375 * 248 = 93 for
    // pictures 124 wide. The block, the scroll view and the tap strip all take their height from
    // this value.
    return std::trunc(0.375f * (shopSamplePageWidth() - 22));
}

// ---- Empty blocks --------------------------------------------------------------------------------

void SPXSharePageViewController::setupStampShopSampleView() { setupShopSampleView(true); }
void SPXSharePageViewController::setupFrameShopSampleView() { setupShopSampleView(false); }

// Reserves the space of one carousel at the current positionY_ and leaves it hidden and empty.
// This has to run before setupShopSampleCarousel, which fills the block and does nothing without
// one. positionY_ moves on by the gap and the block's height even though the block is still
// hidden, so whatever is laid out next starts below it.
void SPXSharePageViewController::setupShopSampleView(bool stamp) {
    positionY_ += 19;
    // The 56 points beyond the pictures are split by the carousel into 39 above, where the label
    // sits, and 17 below.
    auto block = std::make_shared<ImageView>(Rect(10, positionY_, screenSize_.width - 20, shopSamplePictureHeight() + 56));
    block->setUserInteractionEnabled(true);
    // The scroll view inside does not clip, so this is what cuts the peeking next page off at the
    // block's edge.
    block->setClipsToBounds(true);
    block->setHidden(true);
    SPXSkinManager::setShareLayeredImageBackground(block, "post_btn_send", 50, 52, EdgeInsets{6, 6, 6, 6});
    scrollView_->addSubview(block);
    // Slot 0 holds the stamp views and slot 1 the frame views; every lookup in samples_ by kind
    // depends on this order.
    samples_[stamp ? 0 : 1].block = block;
    positionY_ += block->frame().size.height;
}

// ---- Catalogue refresh ---------------------------------------------------------------------------

void SPXSharePageViewController::requestStampData() {
    // First link of a chain: the frame overview is requested only once the stamp overview has
    // succeeded, and the carousels are built only after both. If either request fails, nothing is
    // built. The handlers hold the page weakly, so a page closed in the meantime is not kept alive
    // by a pending request.
    auto client = SPXClient::sharedClient();
    if (!client) return;
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    client->requestStampOverviewWithSuccess_failure(
        [weak](const auto&) {
            if (auto page = weak.lock()) page->requestFrameData();
        },
        [](const auto&) {});
}

void SPXSharePageViewController::requestFrameData() {
    auto client = SPXClient::sharedClient();
    if (!client) return;
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    client->requestFrameOverviewWithSuccess_failure(
        [weak](const auto&) {
            // The connection is checked again here because the sample pictures still have to be
            // fetched by URL after the overviews have arrived.
            auto page = weak.lock();
            auto reachability = SPXReachability::sharedSPXReachability();
            if (page && reachability && reachability->m_connect()) page->setupShopSampleScrollView();
        },
        [](const auto&) {});
}

// ---- Building ------------------------------------------------------------------------------------

void SPXSharePageViewController::setupShopSampleScrollView() {
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    // Views are changed on the main queue only. The page is locked again inside the block because
    // it may have gone away while the block was waiting.
    platform::dispatch::DispatchQueue::main()->async([weak] {
        auto page = weak.lock();
        if (!page) return;
        bool built = false;
        // For each kind the order matters: the list is chosen first, since the carousel takes its
        // page count and names from it, and the block is revealed only once it is filled. A kind
        // without usable sets does not stop the other from being built.
        if (page->setStampShopSampleData()) {
            page->setupStampShopSampleScrollView();
            page->showStampShopSampleView();
            built = true;
        }
        if (page->setFrameShopSampleData()) {
            page->setupFrameShopSampleScrollView();
            page->showFrameShopSampleView();
            built = true;
        }
        // The content size is worked out once, after both kinds are done, and only if something
        // was built.
        if (built) page->updateScrollViewContentSize();
    });
}

bool SPXSharePageViewController::setStampShopSampleData() {
    auto store = SPXPostDecoList::sharedObject();
    std::vector<std::shared_ptr<SPXCamStampSection>> usable;
    // Collects the sets that have a first sample picture and are still within their download
    // period. The second picture is not required here, so shopSamplePictureURL has to cope with
    // its absence. The lock covers only the walk over the shared section list; the page then works
    // on its own vector of shared pointers.
    if (auto category = store->stampCategoryWithCategoryIndex(0)) {
        std::lock_guard lock(store->stampDataLock());
        for (const auto& section : category->sectionList)
            if (section && section->sampleImageName1 && !section->isDownloadableDateExpired()) usable.push_back(section);
    }
    // Emptying the old list makes shopSampleCount return 0, so index lookups reject everything
    // instead of serving sets from an earlier refresh.
    if (usable.empty()) {
        stampShopSampleList_.clear();
        return false;
    }
    // The order is drawn anew on each refresh. An index is therefore a position in this list, not
    // in the store's catalogue, and is valid only until the list is replaced.
    stampShopSampleList_ = NSArraySPXAdditions::randomSelectionInArrayWithCount(usable, usable.size());
    return true;
}

bool SPXSharePageViewController::setFrameShopSampleData() {
    auto store = SPXPostDecoList::sharedObject();
    // Frames may not have been read yet, so they are loaded before the category is looked up and
    // before frameDataLock is taken. The filtering that follows is the same as for stamps.
    if (!store->isFrameDataLoaded()) store->loadFrameJSONV4();
    std::vector<std::shared_ptr<SPXCamFrameSection>> usable;
    if (auto category = store->frameCategoryWithCategoryIndex(0)) {
        std::lock_guard lock(store->frameDataLock());
        for (const auto& section : category->sectionList)
            if (section && section->sampleImageName1 && !section->isDownloadableDateExpired()) usable.push_back(section);
    }
    if (usable.empty()) {
        frameShopSampleList_.clear();
        return false;
    }
    frameShopSampleList_ = NSArraySPXAdditions::randomSelectionInArrayWithCount(usable, usable.size());
    return true;
}

std::int32_t SPXSharePageViewController::shopSampleCount(bool stamp) const {
    return static_cast<std::int32_t>(stamp ? stampShopSampleList_.size() : frameShopSampleList_.size());
}

std::optional<platform::foundation::URL> SPXSharePageViewController::shopSamplePictureURL(std::int32_t index, bool stamp,
                                                                                         bool second) const {
    // Returns no URL for an index outside the list and for a set that lacks the requested picture
    // name, so a set with one sample leaves its second button without a URL.
    if (index < 0 || index >= shopSampleCount(stamp)) return std::nullopt;
    if (stamp) {
        const auto& section = *stampShopSampleList_[index];
        const auto& name = second ? section.sampleImageName2 : section.sampleImageName1;
        return name ? section.imageURL(*name) : std::nullopt;
    }
    const auto& section = *frameShopSampleList_[index];
    const auto& name = second ? section.sampleImageName2 : section.sampleImageName1;
    return name ? section.imageURL(*name) : std::nullopt;
}

std::string SPXSharePageViewController::shopSampleName(std::int32_t index, bool stamp) const {
    if (index < 0 || index >= shopSampleCount(stamp)) return "";
    return (stamp ? stampShopSampleList_[index]->name : frameShopSampleList_[index]->name).value_or("");
}

void SPXSharePageViewController::setupStampShopSampleScrollView() { setupShopSampleCarousel(true); }
void SPXSharePageViewController::setupFrameShopSampleScrollView() { setupShopSampleCarousel(false); }

// Rebuilds a block's contents from the current list: label, tap strip, paged scroll view and two
// buttons per page. The block must already exist and the list must be chosen. At the end the start
// page is set, then pictures and label are filled in, as both are derived from the scroll offset.
void SPXSharePageViewController::setupShopSampleCarousel(bool stamp) {
    auto& views = samples_[stamp ? 0 : 1];
    if (!views.block) return;
    // Iterates over a copy because removeFromSuperview changes the block's own list of subviews.
    for (const auto& subview : std::vector<std::shared_ptr<View>>(views.block->subviews())) subview->removeFromSuperview();
    const std::int32_t n = shopSampleCount(stamp);
    if (n == 0) return;
    const CGFloat P = shopSamplePageWidth(), B = shopSamplePictureWidth(), H = shopSamplePictureHeight();
    const CGFloat m = std::trunc((portraitWidth() - 20) / 20);
    const Rect block = views.block->frame();
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();

    views.label = std::make_shared<Label>(Rect(16, 6, block.size.width - 32, 28));
    views.label->setBackgroundColor(Color::clear());
    views.label->setFont(SPXSkinManager::fontFromFontKey(kLabelFontKey));
    views.label->setTextColor(SPXSkinManager::colorFromColorKey(kLabelColorKey));
    views.block->addSubview(views.label);

    // Shared by the tap strip and the scroll view. The position is measured in the block's
    // coordinates whichever view was tapped, so handleShopSampleTapAtX_type can compare both
    // against the same limit.
    const auto tapHandler = [weak, stamp](platform::ui::GestureRecognizer& recognizer) {
        if (recognizer.state() != platform::ui::GestureRecognizerState::Ended) return;
        auto page = weak.lock();
        if (!page) return;
        const auto& block = page->samples_[stamp ? 0 : 1].block;
        page->handleShopSampleTapAtX_type(recognizer.locationInView(block.get()).x, stamp);
    };
    if (n >= 2) {
        // The strip is a child of scrollView_, not of the block, so clearing the block's subviews
        // above does not remove it.
        if (views.eventView) views.eventView->removeFromSuperview();
        // Covers the area right of the scroll view, where the next page peeks out but touches
        // would miss the scroll view. On a 320 wide screen the scroll view spans 26 to 296 and the
        // strip 295 to 320. The 39 matches the scroll view's top inside the block.
        views.eventView = std::make_shared<View>(Rect(screenSize_.width - m - 10, block.origin.y + 39, m + 10, H));
        views.eventView->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
            selfPtr(), stamp ? "handleStampSampleTapGesture:" : "handleFrameSampleTapGesture:", tapHandler));
        scrollView_->addSubview(views.eventView);
    }

    // Three extra pages make the carousel look endless: one before the sets and two after. With n
    // = 3 the six pages show sets 2, 0, 1, 2, 0, 1. The last one is there so that page n + 1 also
    // has a neighbour peeking in at its right. A single set gets one page and cannot scroll.
    const std::int32_t pages = n >= 2 ? n + 3 : 1;
    // The view is exactly one page wide because paging stops at multiples of the view's own width,
    // and the index calculations divide the offset by that same P.
    views.scroll = std::make_shared<ScrollView>(Rect(16, block.size.height - 17 - H, P, H));
    views.scroll->setDelegate(std::weak_ptr<platform::ui::ScrollViewDelegate>(selfPtr()));
    views.scroll->setPagingEnabled(true);
    views.scroll->setBounces(false);
    views.scroll->setBouncesZoom(false);
    views.scroll->setDelaysContentTouches(true);
    views.scroll->setShowsHorizontalScrollIndicator(false);
    views.scroll->setDirectionalLockEnabled(true);
    // Lets the next page be drawn beyond the scroll view's right edge; the block does the
    // clipping.
    views.scroll->setClipsToBounds(false);
    views.scroll->setContentSize(Size(pages * P, H));
    views.block->addSubview(views.scroll);
    // The strip overlaps the block, so it has to lie in front of it to receive the taps.
    if (views.eventView) scrollView_->bringSubviewToFront(views.eventView);

    for (CGFloat x : {CGFloat(0), block.size.width - 0.5f}) {
        auto separator = std::make_shared<View>(Rect(x, views.scroll->frame().origin.y, 0.5f, H));
        separator->setBackgroundColor(SPXSkinManager::colorFromColorKey(kSeparatorColorKey));
        views.block->addSubview(separator);
    }
    auto carouselTap = std::make_shared<platform::ui::TapGestureRecognizer>(
        selfPtr(), stamp ? "handleStampSampleTapGesture:" : "handleFrameSampleTapGesture:", tapHandler);
    // A recognised tap must not cancel the touches the scroll view is handling itself.
    carouselTap->setCancelsTouchesInView(false);
    views.scroll->addGestureRecognizer(carouselTap);

    for (std::int32_t p = 0; p < pages; ++p) {
        // Page p shows set n - 1 first, then 0, 1, ... n - 1, 0, 1.
        const std::int32_t set = n < 2 ? 0 : p == 0 ? n - 1 : p == n + 1 ? 0 : p == n + 2 ? 1 : p - 1;
        // The two pictures lie 5 points apart. With P = 270 and B = 124 they cover 0 to 124 and
        // 129 to 253, which leaves 17 points before the next page begins.
        for (bool second : {false, true}) {
            auto button = std::make_shared<TQURLImageButton>(Rect(p * P + (second ? B + 5 : 0), 0, B, H));
            button->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Fill);
            button->setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Fill);
            // Fill: the sample is stretched over the whole button, never drawn at its own size.
            button->imageView()->setContentMode(platform::ui::ContentMode::ScaleToFill);
            // With interaction off, touches pass through the button to the scroll view, whose
            // recognizer handles taps for the whole page.
            button->setUserInteractionEnabled(false);
            button->setAdjustsImageWhenHighlighted(false);
            // Fades a picture in over half a second, provided it can be encoded as a JPEG; the
            // encoded data itself is not kept. The opacity is put back to 1 after the animation is
            // added because the animation does not change the layer's own value, and the button
            // would vanish when it ended. The button arrives as a parameter, so the callback holds
            // no reference to it.
            button->setUpdateCallback([](TQURLImageButton& shown, const std::shared_ptr<platform::graphics::Image>& image) {
                if (image && platform::graphics::imageJPEGRepresentation(*image, 1.0f)) {
                    shown.layer()->setOpacity(0);
                    auto fade = platform::ui::BasicAnimation::animationWithKeyPath("opacity");
                    fade->setFromValue(0.0);
                    fade->setToValue(1.0);
                    fade->setDuration(0.5);
                    shown.layer()->addAnimation_forKey(fade, "opacity");
                    shown.layer()->setOpacity(1);
                }
                return true;
            });
            views.scroll->addSubview(button);
            if (p < n)
                button->setTag(tagOf(stamp, second, p));
            else
                loadShopSamplePicture(button, set, stamp, second);
        }
    }
    if (pages > 1) {
        // Seeded once and shared by both carousels across rebuilds. The start page lies in 0 to n
        // - 1; as page 0 shows set n - 1 and page p shows set p - 1, every set can come up first.
        static std::mt19937 random(std::random_device{}());
        views.scroll->setContentOffset_animated(Point((random() % static_cast<unsigned>(n)) * P, 0), false);
    }
    // Must follow the offset change above, since the current index is read from the scroll
    // position.
    updateSampleImageWithType(stamp);
    views.label->setText(shopSampleName(getShopSampleIndex(stamp), stamp));
}

void SPXSharePageViewController::loadShopSamplePicture(const std::shared_ptr<platform::ui::Button>& button, std::int32_t index,
                                                       bool stamp, bool second) {
    // Shows the picture directly if it is already at hand, otherwise passes the loading image to
    // stand in for it. Buttons of another class are ignored.
    auto shown = std::dynamic_pointer_cast<TQURLImageButton>(button);
    if (!shown) return;
    auto image = TQURLImage::imageWithURL_scope(shopSamplePictureURL(index, stamp, second), std::string(scopeOf(stamp)));
    if (image && image->image())
        shown->setURLImage(image);
    else
        shown->setURLImage_placeholderImage(image, SPXSkinManager::classicImageWithName("post_sample_loading.png"));
}

void SPXSharePageViewController::showStampShopSampleView() { showShopSampleView(true); }
void SPXSharePageViewController::showFrameShopSampleView() { showShopSampleView(false); }

void SPXSharePageViewController::showShopSampleView(bool stamp) {
    // Both views are checked because a kind may have no block yet, and a carousel built with a
    // single set has no tap strip.
    auto& views = samples_[stamp ? 0 : 1];
    if (views.block) views.block->setHidden(false);
    if (views.eventView) views.eventView->setHidden(false);
}

void SPXSharePageViewController::hideShopSampleViews() {
    for (auto& views : samples_) {
        if (views.block) views.block->setHidden(true);
        if (views.eventView) views.eventView->setHidden(true);
    }
}

// ---- Paging --------------------------------------------------------------------------------------

std::int32_t SPXSharePageViewController::getShopSampleIndex(bool stamp) const {
    // Turns the scroll position into a list index, undoing the page order laid out in
    // setupShopSampleCarousel. With n = 3, pages 0 to 5 give 2, 0, 1, 2, 0, 1. The division is cut
    // down to a whole page, so in the middle of a scroll the page on the left counts. Returns 0
    // when there is no list or no scroll view, so callers must check the count before using the
    // result as an index.
    const std::int32_t n = shopSampleCount(stamp);
    const auto& scroll = samples_[stamp ? 0 : 1].scroll;
    if (n == 0 || !scroll) return 0;
    const auto p = static_cast<std::int32_t>(scroll->contentOffset().x / shopSamplePageWidth());
    if (n < 2) return 0;
    if (p == n + 2) return 1;
    if (p == n + 1) return 0;
    if (p == 0) return n - 1;
    return p - 1;
}

std::int32_t SPXSharePageViewController::getPrevShopSampleIndex(bool stamp) const {
    // Wraps from the first set to the last. The list must not be empty: with a count of 0 the
    // result is -1.
    const std::int32_t current = getShopSampleIndex(stamp);
    return current == 0 ? shopSampleCount(stamp) - 1 : current - 1;
}

std::int32_t SPXSharePageViewController::getNextShopSampleIndex(bool stamp) const {
    const std::int32_t current = getShopSampleIndex(stamp);
    return current + 1 == shopSampleCount(stamp) ? 0 : current + 1;
}

std::int32_t SPXSharePageViewController::getNextNextShopSampleIndex(bool stamp) const {
    const std::int32_t next = getNextShopSampleIndex(stamp);
    return next + 1 == shopSampleCount(stamp) ? 0 : next + 1;
}

std::int32_t SPXSharePageViewController::validPageIndex_withListCount(std::int32_t index, std::int32_t count) {
    // Wraps by a single step and is not a modulo: with 5 sets, -1 gives 4 and 5 gives 0, but -3
    // also gives 4. For an empty list the result is -1 or 0, both of which shopSampleDetailPage
    // rejects.
    if (index < 0) return count - 1;
    if (index >= count) return 0;
    return index;
}

void SPXSharePageViewController::updateSampleImageWithType(bool stamp) {
    const auto& scroll = samples_[stamp ? 0 : 1].scroll;
    if (!scroll) return;
    const std::int32_t n = shopSampleCount(stamp);
    // Drops the pictures of all tagged buttons before loading those around the current index
    // again, so tagged buttons hold pictures for at most four indexes however long the list is.
    // Untagged buttons keep the picture they were given when the carousel was built.
    for (const auto& subview : scroll->subviews())
        if (auto button = std::dynamic_pointer_cast<TQURLImageButton>(subview); button && button->tag() > 0)
            button->setURLImage(nullptr);
    updateSampleImageWithIndex_type(getPrevShopSampleIndex(stamp), stamp);
    updateSampleImageWithIndex_type(getShopSampleIndex(stamp), stamp);
    updateSampleImageWithIndex_type(getNextShopSampleIndex(stamp), stamp);
    // With two sets the one after next is the current one, which has just been loaded.
    if (n > 2) updateSampleImageWithIndex_type(getNextNextShopSampleIndex(stamp), stamp);
}

void SPXSharePageViewController::updateSampleImageWithIndex_type(std::int32_t index, bool stamp) {
    const auto& scroll = samples_[stamp ? 0 : 1].scroll;
    if (!scroll) return;
    for (bool second : {false, true})
        if (auto button = std::dynamic_pointer_cast<platform::ui::Button>(scroll->viewWithTag(tagOf(stamp, second, index))))
            loadShopSamplePicture(button, index, stamp, second);
}

void SPXSharePageViewController::scrollViewDidEndDecelerating(ScrollView& scrollView) {
    // The scroll view is matched by address, so events from a scroll view that is neither carousel
    // are ignored.
    for (bool stamp : {true, false})
        if (&scrollView == samples_[stamp ? 0 : 1].scroll.get()) updateScrollView_withType(scrollView, stamp);
}

void SPXSharePageViewController::updateScrollView_withType(ScrollView& scrollView, bool stamp) {
    // Settles a carousel after it has come to rest, whether from a swipe or from the animated step
    // in handleShopSampleTapAtX_type. The label may be set before the jump below because the jump
    // does not change which set is shown.
    auto& views = samples_[stamp ? 0 : 1];
    if (views.label) views.label->setText(shopSampleName(getShopSampleIndex(stamp), stamp));
    const std::int32_t n = shopSampleCount(stamp);
    const CGFloat P = shopSamplePageWidth();
    const CGFloat x = scrollView.contentOffset().x;
    // The end pages repeat others: jump to the page that shows the same set.
    if (n >= 2) {
        // The jumps are not animated, so they go unnoticed. With n = 3, page 0 goes to page 3 (set
        // 2), page 4 to page 1 (set 0) and page 5 to page 2 (set 1). Exact comparison works
        // because paging rests at multiples of P, which is a whole number for a whole screen
        // width.
        if (x == 0)
            scrollView.setContentOffset_animated(Point(n * P, 0), false);
        else if (x == (n + 1) * P)
            scrollView.setContentOffset_animated(Point(P, 0), false);
        else if (x == (n + 2) * P)
            scrollView.setContentOffset_animated(Point(2 * P, 0), false);
    }
    updateSampleImageWithType(stamp);
}

// ---- Taps ----------------------------------------------------------------------------------------

void SPXSharePageViewController::handleShopSampleTapAtX_type(CGFloat x, bool stamp) {
    // Decides between paging on and opening the set. x is in the block's coordinates, where the
    // pictures start at 16: on a 320 wide screen the second one ends at 16 + 253 = 269, just short
    // of P = 270, so a tap at or beyond P lies on the gap or the next page. A single set has
    // nowhere to page to and opens at once.
    const CGFloat P = shopSamplePageWidth();
    auto scroll = samples_[stamp ? 0 : 1].scroll;
    if (scroll && x >= P && shopSampleCount(stamp) > 1) {
        // The offset is cut down to its page before one is added: at offset 540 with P = 270 the
        // target is (2 + 1) * 270 = 810.
        const CGFloat target = (std::trunc(scroll->contentOffset().x / P) + 1) * P;
        std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
        std::weak_ptr<ScrollView> weakScroll = scroll;
        // An offset set from code does not end in scrollViewDidEndDecelerating, so the completion
        // does the settling itself. Without it the label would stay on the old set and the
        // carousel would stop at its repeated end pages.
        View::animateWithDuration_animations_completion(
            0.3, [scroll, target] { scroll->setContentOffset(Point(target, 0)); },
            [weak, weakScroll, stamp](bool) {
                auto page = weak.lock();
                auto shown = weakScroll.lock();
                if (page && shown) page->updateScrollView_withType(*shown, stamp);
            });
        return;
    }
    handleShopSampleTap(stamp);
}

void SPXSharePageViewController::handleShopSampleTap(bool stamp) {
    // A drag in either carousel, not just the tapped one, makes the tap void and releases the
    // button lock.
    for (const auto& views : samples_)
        if (views.scroll && views.scroll->isDragging()) {
            setDisableButtonToFree();
            return;
        }
    if (isDisableButton_) return;
    const std::int32_t n = shopSampleCount(stamp);
    if (n == 0) return;
    const std::int32_t index = getShopSampleIndex(stamp);
    std::int64_t sectionId = stamp ? stampShopSampleList_[index]->sectionId : frameShopSampleList_[index]->sectionId;
    char documentId[32];
    std::snprintf(documentId, sizeof documentId, "%lld", static_cast<long long>(sectionId));
    auto pager = std::make_shared<SPXDownloadPageViewController>(stamp ? SPXDownloadPageViewController::Kind::Stamp
                                                                       : SPXDownloadPageViewController::Kind::Frame);
    // The detail page is made before prepareButtonAction and disableButtonStart, so a failure here
    // leaves the buttons usable.
    auto detail = shopSampleDetailPage(index, stamp);
    if (!detail) return;
    prepareButtonAction();
    disableButtonStart();
    if (auto app = std::dynamic_pointer_cast<AppDelegate>(platform::ui::Application::sharedApplication().delegate()))
        if (const auto& router = app->viewController()) router->observeDownloadComplete();
    pager->setPageDelegate(std::static_pointer_cast<SPXDownloadPageViewControllerDelegate>(selfPtr()));
    pager->setPageSource(std::static_pointer_cast<SPXDownloadPageSource>(selfPtr()));
    // Starting point for the first flick, which
    // pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted compares
    // with the page then shown.
    previousPageIndex_ = index;
    TapsyTracker::didClickWithAreaId_action_documentId(std::string("shr_prm"), std::string(stamp ? "select" : "frameselect"),
                                                       std::string(documentId));
    pager->setViewControllers_direction_animated_completion({detail}, SPXDownloadPageViewController::Direction::Forward,
                                                            false, nullptr);
    auto navigation = SPXBaseNavigationController::initWithRootViewController(pager);
    SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
    std::weak_ptr<SPXDownloadPageViewController> weakPager = pager;
    std::weak_ptr<SPXSharePageViewController> weak = selfPtr();
    // The set is marked as seen only once the pager is on screen. index and n are the values at
    // the time of the tap; markShopSampleSeen checks the index again because a refresh may have
    // replaced the list by then.
    presentViewController_animated_completion(navigation, true, [weak, weakPager, index, n, detail, stamp] {
        if (auto page = weak.lock()) page->markShopSampleSeen(detail, index, stamp);
        if (auto pagerShown = weakPager.lock()) pagerShown->updateButtonForIndex_listCount_isRolling(index, n, true);
    });
    if (auto client = SPXClient::sharedClient()) client->sendSectionDetailEvent_logType(sectionId, stamp ? 0 : 1);
}

// ---- Pager ---------------------------------------------------------------------------------------

namespace {

// The list index of a detail page and its kind, read from its class; index -1 for anything else.
struct DetailPage {
    // Callers treat a negative index as "not one of our pages" and must test it before using
    // stamp, which is true by default and means nothing in that case.
    std::int32_t index = -1;
    bool stamp = true;
};

DetailPage detailPageOf(const std::shared_ptr<platform::ui::ViewController>& page) {
    if (auto detail = std::dynamic_pointer_cast<SPXStampDownloadViewController>(page))
        return {static_cast<std::int32_t>(detail->pageIndex()), true};
    if (auto detail = std::dynamic_pointer_cast<SPXFrameDownloadViewController>(page))
        return {static_cast<std::int32_t>(detail->pageIndex()), false};
    return {};
}

// The statistics area of the pager of a kind.
std::string pagerAreaOf(bool stamp) { return stamp ? "cmr_sds" : "cmr_fdl"; }

}  // namespace

std::shared_ptr<platform::ui::ViewController> SPXSharePageViewController::shopSampleDetailPage(std::int32_t index, bool stamp) {
    // The range check here is what lets callers pass on a wrapped index from an empty list; they
    // get nullptr.
    if (index < 0 || index >= shopSampleCount(stamp)) return nullptr;
    if (stamp)
        return SPXStampDownloadViewController::stampDownloadViewControllerForPageIndex_sectionList_delegate(
            index, stampShopSampleList_, std::static_pointer_cast<SPXStampDownloadViewControllerDelegate>(selfPtr()));
    return SPXFrameDownloadViewController::frameDownloadViewControllerForPageIndex_sectionList_delegate(
        index, frameShopSampleList_, std::static_pointer_cast<SPXFrameDownloadViewControllerDelegate>(selfPtr()));
}

void SPXSharePageViewController::markShopSampleSeen(const std::shared_ptr<platform::ui::ViewController>& page, std::int32_t index,
                                                    bool stamp) {
    if (index < 0 || index >= shopSampleCount(stamp)) return;
    // The page's class has to match the kind; if it does not, the mark is left alone.
    if (stamp) {
        if (auto detail = std::dynamic_pointer_cast<SPXStampDownloadViewController>(page))
            detail->updateSectionNewMark(*stampShopSampleList_[index]);
    } else if (auto detail = std::dynamic_pointer_cast<SPXFrameDownloadViewController>(page)) {
        detail->updateSectionNewMark(*frameShopSampleList_[index]);
    }
}

std::shared_ptr<platform::ui::ViewController> SPXSharePageViewController::pageViewController_viewControllerBeforeViewController(
    SPXDownloadPageViewController*, const std::shared_ptr<platform::ui::ViewController>& page) {
    // The neighbour is found from the page's own index, not from previousPageIndex_, so it is
    // right even if the pager asks ahead of time. Wrapping makes the pager endless; with a single
    // set the neighbour is a new page for the same set.
    const DetailPage shown = detailPageOf(page);
    if (shown.index < 0) return nullptr;
    return shopSampleDetailPage(validPageIndex_withListCount(shown.index - 1, shopSampleCount(shown.stamp)), shown.stamp);
}

std::shared_ptr<platform::ui::ViewController> SPXSharePageViewController::pageViewController_viewControllerAfterViewController(
    SPXDownloadPageViewController*, const std::shared_ptr<platform::ui::ViewController>& page) {
    const DetailPage shown = detailPageOf(page);
    if (shown.index < 0) return nullptr;
    return shopSampleDetailPage(validPageIndex_withListCount(shown.index + 1, shopSampleCount(shown.stamp)), shown.stamp);
}

void SPXSharePageViewController::pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(
    SPXDownloadPageViewController* pager, bool, const std::vector<std::shared_ptr<platform::ui::ViewController>>&, bool) {
    // Reads the page actually shown and ignores the completion flags. After a flick that was
    // called off, the index equals previousPageIndex_, so neither statistic is sent.
    const auto pages = pager->viewControllers();
    if (pages.empty()) return;
    const DetailPage shown = detailPageOf(pages.front());
    const std::int32_t i = shown.index;
    if (i < 0 || i >= shopSampleCount(shown.stamp)) return;
    markShopSampleSeen(pages.front(), i, shown.stamp);
    // The flick statistics compare list indexes: the wrap from the last set to 0 counts as back.
    if (i < previousPageIndex_) TapsyTracker::didClickWithAreaId_action(pagerAreaOf(shown.stamp), std::string("flickprev"));
    if (i > previousPageIndex_) TapsyTracker::didClickWithAreaId_action(pagerAreaOf(shown.stamp), std::string("flicknext"));
    // Updated only after both comparisons, which need the old value.
    previousPageIndex_ = i;
    pager->updateButtonForIndex_listCount_isRolling(i, shopSampleCount(shown.stamp), true);
}

void SPXSharePageViewController::showShopSamplePage(SPXDownloadPageViewController* pager, std::int32_t index, bool stamp,
                                                    bool forward) {
    // Common path of the previous and next buttons. Storing previousPageIndex_ here makes the next
    // flick count from the page reached by button. The pager has to be owned by a shared_ptr, as
    // shared_from_this throws otherwise.
    auto page = shopSampleDetailPage(index, stamp);
    if (!page || !pager) return;
    markShopSampleSeen(page, index, stamp);
    previousPageIndex_ = index;
    std::weak_ptr<SPXDownloadPageViewController> weakPager =
        std::static_pointer_cast<SPXDownloadPageViewController>(pager->shared_from_this());
    const std::int32_t n = shopSampleCount(stamp);
    pager->setViewControllers_direction_animated_completion(
        {page}, forward ? SPXDownloadPageViewController::Direction::Forward : SPXDownloadPageViewController::Direction::Reverse,
        true, [weakPager, index, n](bool) {
            if (auto shown = weakPager.lock()) shown->updateButtonForIndex_listCount_isRolling(index, n, true);
        });
}

void SPXSharePageViewController::downloadPageViewController_didTapPrevButton(SPXDownloadPageViewController* pager,
                                                                            const std::shared_ptr<platform::ui::ViewController>& page) {
    // The tap is counted even if the page is not recognised. The direction stays backwards when
    // the index wraps, so going from set 0 to the last one still slides like any other step back.
    const DetailPage shown = detailPageOf(page);
    TapsyTracker::didClickWithAreaId_action(pagerAreaOf(shown.stamp), std::string("prev"));
    if (shown.index < 0) return;
    showShopSamplePage(pager, validPageIndex_withListCount(shown.index - 1, shopSampleCount(shown.stamp)), shown.stamp, false);
}

void SPXSharePageViewController::downloadPageViewController_didTapNextButton(SPXDownloadPageViewController* pager,
                                                                            const std::shared_ptr<platform::ui::ViewController>& page) {
    // Mirror of the previous button: with 5 sets, index 4 leads to 0 and still slides forwards.
    const DetailPage shown = detailPageOf(page);
    TapsyTracker::didClickWithAreaId_action(pagerAreaOf(shown.stamp), std::string("next"));
    if (shown.index < 0) return;
    showShopSamplePage(pager, validPageIndex_withListCount(shown.index + 1, shopSampleCount(shown.stamp)), shown.stamp, true);
}

namespace {
void stopRouterObservingDownloads() {
    // Ends the observation begun in handleShopSampleTap; does nothing if the application's
    // delegate is of another class or has no router.
    if (auto app = std::dynamic_pointer_cast<AppDelegate>(platform::ui::Application::sharedApplication().delegate()))
        if (const auto& router = app->viewController()) router->stopObservingDownloadComplete();
}
}  // namespace

void SPXSharePageViewController::stampDownloadViewControllerTapClose(SPXStampDownloadViewController*) {
    stopRouterObservingDownloads();
}

void SPXSharePageViewController::frameDownloadViewControllerTapClose(SPXFrameDownloadViewController*) {
    stopRouterObservingDownloads();
}
