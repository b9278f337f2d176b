/*
 * Shows sample pictures full screen by swapping two layers: a single image view that flies between
 * the detail page and full screen, and a paged scroll view that is hidden while the flight runs.
 * presentSamples collects pictures, frames and URLs, viewDidLoad builds both layers, and
 * viewWillAppear flies the picture in and then swaps them. scrollViewDidEndDecelerating is the
 * hub: it sets currentIndex_, which the title, the tap handlers, the zooming and the fetch
 * callback read. Fetches run on the operation queue and hand their picture back on the main run
 * loop, where the index is checked again.
 */
#include "store/SPXImageEndViewController.h"

#include <algorithm>

#include "foundation/SPXUtility.h"
#include "net/UIImageSPXAdditions+Remote.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/BlockOperation.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringFormat.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "skin/SPXSkinManager.h"
#include "store/SPXStoreNotifications.h"

using platform::dispatch::RunLoop;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {
// The cache lookup and the fetch must name the same scope, or a fetched picture would not be found
// on the next visit to its page.
constexpr const char* kFullSizeScope = "TQURLImage/Stamp";
// Tag bases for finding views by sample index: sample 2 is the page tagged 102, holding the image
// view tagged 22.
constexpr std::int64_t kPageTag = 100;
constexpr std::int64_t kImageTag = 20;

// A key the skin has no colour for gives black.
Color skinColor(std::uint32_t key) { return SPXSkinManager::colorFromColorKey(key).value_or(Color::rgb(0, 0, 0)); }
}  // namespace

SPXImageEndViewController::SPXImageEndViewController(std::vector<ImagePtr> imageList,
                                                     std::vector<std::optional<platform::foundation::URL>> originalImageUrlList,
                                                     std::vector<Rect> originalFrameList, std::uint32_t currentIndex)
    : imageList_(std::move(imageList)),
      originalImageUrlList_(std::move(originalImageUrlList)),
      originalFrameList_(std::move(originalFrameList)),
      currentIndex_(currentIndex) {
    // Without URLs there is no queue, so code that touches it must test the pointer or have ruled
    // out an empty URL list first. One operation at a time keeps the fetches serial.
    if (!originalImageUrlList_.empty()) {
        operationQueue_ = std::make_shared<platform::dispatch::OperationQueue>();
        operationQueue_->setMaxConcurrentOperationCount(1);
    }
    // The three lists are read by index together: keep them one length.
    const std::size_t count = imageList_.size();
    // The URL list is only cut to the picture count, while the frame list is also padded, with
    // empty rectangles.
    originalImageUrlList_.resize(std::min(originalImageUrlList_.size(), count));
    originalFrameList_.resize(count);
    // An index past the end becomes the last one, so 7 in a list of 3 turns into 2. The count test
    // keeps count - 1 from wrapping on an empty list.
    if (count > 0 && currentIndex_ >= count) currentIndex_ = static_cast<std::uint32_t>(count - 1);
}

// Builds the viewer's lists from the buttons in container and presents it. The tag is the sample
// index plus 10, so tag 12 opens sample 2.
std::shared_ptr<SPXImageEndViewController> SPXImageEndViewController::presentSamples(
    platform::ui::ViewController& presenter, platform::ui::View& container, platform::ui::View* target,
    std::vector<std::optional<platform::foundation::URL>> originalImageUrlList, std::int64_t tappedTag) {
    auto tapped = std::dynamic_pointer_cast<platform::ui::Button>(container.viewWithTag(tappedTag));
    if (!tapped || !tapped->imageForState(platform::ui::kControlStateNormal)) return nullptr;
    std::vector<ImagePtr> images;
    std::vector<Rect> frames;
    for (std::size_t i = 0; i < originalImageUrlList.size(); ++i) {
        auto button = std::dynamic_pointer_cast<platform::ui::Button>(container.viewWithTag(10 + static_cast<std::int64_t>(i)));
        images.push_back(button ? button->imageForState(platform::ui::kControlStateNormal) : nullptr);
        // Frames are converted while the buttons are still laid out on the detail page; the viewer
        // later uses them as the start and end of its flights. A missing button gives an empty
        // rectangle, which keeps the later samples at their index.
        Rect frame = button && button->superview() ? button->superview()->convertRect_toView(button->frame(), target) : Rect();
        if (!SPXUtility::isOSVersionOverIOS7())
            frame.origin.y -= platform::ui::Application::sharedApplication().statusBarFrame().size.height;
        frames.push_back(frame);
    }
    auto viewer = std::make_shared<SPXImageEndViewController>(std::move(images), std::move(originalImageUrlList),
                                                              std::move(frames), static_cast<std::uint32_t>(tappedTag - 10));
    // The interface orientation stands in for the device's (above 2: landscape).
    const bool landscape = static_cast<int>(platform::ui::Application::sharedApplication().statusBarOrientation()) > 2;
    if (landscape) viewer->setModalTransitionStyle(platform::ui::ModalTransitionStyle::CrossDissolve);
    presenter.presentViewController_animated_completion(viewer, landscape);
    return viewer;
}

// Cancelling keeps waiting fetches from starting. One already running holds the viewer weakly and
// drops its picture once it sees the cancellation.
SPXImageEndViewController::~SPXImageEndViewController() {
    if (operationQueue_) operationQueue_->cancelAllOperations();
}

// Gives nullptr before viewDidLoad has made the scroll view, and for an index outside the list.
std::shared_ptr<platform::ui::ScrollView> SPXImageEndViewController::pageScrollView(std::size_t index) const {
    if (!scrollView_ || index >= imageList_.size()) return nullptr;
    return std::dynamic_pointer_cast<platform::ui::ScrollView>(scrollView_->viewWithTag(kPageTag + static_cast<std::int64_t>(index)));
}

// Searches inside the sample's own page, so a missing page also means no image view.
std::shared_ptr<platform::ui::ImageView> SPXImageEndViewController::pageImageView(std::size_t index) const {
    auto page = pageScrollView(index);
    return page ? std::dynamic_pointer_cast<platform::ui::ImageView>(page->viewWithTag(kImageTag + static_cast<std::int64_t>(index)))
                : nullptr;
}

// Builds the views bottom to top: flying picture, pager, spinner, title. The pager covers the
// flying picture and therefore starts hidden.
void SPXImageEndViewController::viewDidLoad() {
    platform::ui::ViewController::viewDidLoad();
    auto root = view();
    const Size size = root->bounds().size;
    const float W = size.width, H = size.height;
    root->setBackgroundColor(skinColor(51));
    auto self = std::static_pointer_cast<SPXImageEndViewController>(shared_from_this());
    std::weak_ptr<SPXImageEndViewController> weakSelf = self;

    const Rect start = currentIndex_ < originalFrameList_.size() ? originalFrameList_[currentIndex_] : Rect();
    wrapperImageView_ = std::make_shared<platform::ui::ImageView>(start);
    wrapperImageView_->setBackgroundColor(skinColor(51));
    wrapperImageView_->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    if (currentIndex_ < imageList_.size()) wrapperImageView_->setImage(imageList_[currentIndex_]);
    root->addSubview(wrapperImageView_);

    scrollView_ = std::make_shared<platform::ui::ScrollView>(Rect(0, 0, W, H));
    scrollView_->setDelegate(std::static_pointer_cast<platform::ui::ScrollViewDelegate>(self));
    scrollView_->setBackgroundColor(skinColor(51));
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
    scrollView_->setPagingEnabled(true);
    // One screen width per sample: with a width of 320 and three samples the content is 960 wide
    // and sample 2 starts at 640.
    scrollView_->setContentSize(Size(W * static_cast<float>(imageList_.size()), H));
    scrollView_->setHidden(true);
    root->addSubview(scrollView_);
    for (std::size_t i = 0; i < imageList_.size(); ++i) {
        auto page = std::make_shared<platform::ui::ScrollView>(Rect(W * static_cast<float>(i), 0, W, H));
        page->setTag(kPageTag + static_cast<std::int64_t>(i));
        // The pages share their delegate with the outer pager, so the delegate methods have to
        // compare the scroll view they are given.
        page->setDelegate(std::static_pointer_cast<platform::ui::ScrollViewDelegate>(self));
        page->setBackgroundColor(Color::clear());
        page->setShowsHorizontalScrollIndicator(false);
        page->setShowsVerticalScrollIndicator(false);
        page->setMinimumZoomScale(1);
        page->setMaximumZoomScale(4);
        page->setContentSize(Size(W, H));
        auto image = std::make_shared<platform::ui::ImageView>(Rect(0, 0, W, H));
        image->setTag(kImageTag + static_cast<std::int64_t>(i));
        image->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
        image->setImage(imageList_[i]);
        page->addSubview(image);
        scrollView_->addSubview(page);
    }
    // Has to come before the call that ends this method, which works the index out from this
    // offset; at offset 0 the viewer would open on the first sample.
    scrollView_->setContentOffset(Point(static_cast<float>(currentIndex_) * W, 0));

    // The handlers hold the viewer weakly because the viewer owns the scroll view and that owns
    // the recognizers. The tap is located in the current page, the coordinates
    // handleDoubleTapGesture expects.
    auto doubleTap = std::make_shared<platform::ui::TapGestureRecognizer>(
        weakSelf, "handleDoubleTapGesture:", [weakSelf](platform::ui::GestureRecognizer& recognizer) {
            auto viewer = weakSelf.lock();
            if (!viewer) return;
            auto page = viewer->pageScrollView(viewer->currentIndex_);
            if (page) viewer->handleDoubleTapGesture(recognizer.locationInView(page.get()));
        });
    doubleTap->setNumberOfTapsRequired(2);
    auto singleTap = std::make_shared<platform::ui::TapGestureRecognizer>(
        weakSelf, "handleSingleTapGesture", [weakSelf](platform::ui::GestureRecognizer&) {
            if (auto viewer = weakSelf.lock()) viewer->handleSingleTapGesture();
        });
    // Without this wait the first tap of a double tap would close the viewer.
    singleTap->requireGestureRecognizerToFail(doubleTap);
    scrollView_->addGestureRecognizer(singleTap);
    scrollView_->addGestureRecognizer(doubleTap);

    indicatorView_ = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::White);
    indicatorView_->setCenter(Point(W / 2, H / 2));
    root->addSubview(indicatorView_);

    titleView_ = std::make_shared<platform::ui::Label>(Rect(0, 16, W, 18));
    titleView_->setTextAlignment(platform::graphics::TextAlignment::Center);
    titleView_->setFont(SPXSkinManager::fontFromFontKey(29));
    titleView_->setTextColor(skinColor(71));
    titleView_->setBackgroundColor(Color::clear());
    root->addSubview(titleView_);
    // No scrolling has happened yet, so the settled step is run by hand to set the title and load
    // the first full-size picture. It uses the pager, spinner and title, so all three must exist
    // by now.
    scrollViewDidEndDecelerating(*scrollView_);
}

// Sizes the view to the portrait screen and schedules the flight from the sample's place to full
// screen.
void SPXImageEndViewController::viewWillAppear(bool animated) {
    platform::ui::ViewController::viewWillAppear(animated);
    isViewWillAppeared_ = true;
    UIApplicationSPXAdditions::setStatusBarHidden(true);
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    view()->setFrame(Rect(0, 0, screen.size.width, screen.size.height));
    std::weak_ptr<SPXImageEndViewController> weakSelf =
        std::static_pointer_cast<SPXImageEndViewController>(shared_from_this());
    // The pager's frame and the orientation are read when the block runs, 0.1 seconds later, not
    // when it is scheduled. The weak pointer makes it do nothing if the viewer has gone by then.
    RunLoop::main().performAfterDelay(this, "flyIn", [weakSelf] {
        auto viewer = weakSelf.lock();
        if (!viewer) return;
        const auto orientation = platform::ui::Application::sharedApplication().statusBarOrientation();
        const bool portrait = orientation == platform::ui::InterfaceOrientation::Portrait ||
                              orientation == platform::ui::InterfaceOrientation::PortraitUpsideDown;
        const Rect target = viewer->scrollView_->frame();
        // Swaps the flying picture for the pager. The completion flag is ignored, so the pager
        // appears even when the animation was cut short.
        const auto finish = [weakSelf](bool) {
            if (auto shown = weakSelf.lock()) {
                shown->wrapperImageView_->setHidden(true);
                shown->scrollView_->setHidden(false);
            }
        };
        // Outside portrait there is no flight, as presentSamples has the page cross-dissolve; the
        // swap is made at once.
        if (!portrait) {
            viewer->wrapperImageView_->setFrame(target);
            finish(true);
            return;
        }
        platform::ui::View::animateWithDuration_animations_completion(
            0.4, [weakSelf, target] {
                if (auto shown = weakSelf.lock()) shown->wrapperImageView_->setFrame(target);
            },
            finish);
    }, 0.1);
}

// The index counts from 0 and the title from 1: index 0 of three samples reads "1 / 3".
void SPXImageEndViewController::updateTitle() {
    titleView_->setText(platform::foundation::stringWithFormat("%d / %d", static_cast<int>(currentIndex_) + 1,
                                                               static_cast<int>(imageList_.size())));
}

// Runs when the pager comes to rest. It settles the index and title, gives the neighbours their
// small pictures back, then shows the cached full-size picture or queues a fetch for it.
void SPXImageEndViewController::scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) {
    if (&scrollView != scrollView_.get()) return;
    indicatorView_->stopAnimating();
    const float width = view()->bounds().size.width;
    // Offset 640 at width 320 gives index 2. A negative offset counts as 0, since converting a
    // negative float to an unsigned integer is undefined, and a zero width is kept out of the
    // division.
    const auto byOffset = static_cast<std::uint32_t>(width > 0 ? std::max(0.0f, scrollView.contentOffset().x / width) : 0);
    const auto last = static_cast<std::uint32_t>(originalImageUrlList_.empty() ? 0 : originalImageUrlList_.size() - 1);
    currentIndex_ = std::min(byOffset, last);
    updateTitle();
    // Past this point the list has an entry at the index and the queue exists.
    if (originalImageUrlList_.empty()) return;

    const std::uint32_t index = currentIndex_;
    const auto url = originalImageUrlList_[index];
    auto cached = TQDiskCache::sharedDiskCache()->imageForRemoteURL_scope(url, std::string(kFullSizeScope));
    // A sample that came without a small picture is left as it is, so its page is not blanked.
    const auto restore = [this](std::uint32_t neighbour) {
        if (!imageList_[neighbour]) return;
        if (auto image = pageImageView(neighbour)) image->setImage(imageList_[neighbour]);
    };
    if (index > 0) restore(index - 1);
    if (index + 1 < imageList_.size()) restore(index + 1);
    // No fetch is needed here. One still running for another page is not cancelled on this path,
    // but its index check keeps it off this page.
    if (cached) {
        if (auto image = pageImageView(index)) image->setImage(cached);
        return;
    }
    if (!url) return;
    indicatorView_->startAnimating();
    operationQueue_->cancelAllOperations();
    std::weak_ptr<SPXImageEndViewController> weakSelf =
        std::static_pointer_cast<SPXImageEndViewController>(shared_from_this());
    // The block must ask its own operation whether it was cancelled, yet the operation exists only
    // after the block is made. This shared slot is filled afterwards, and it is weak so that the
    // operation does not keep itself alive.
    auto operation = std::make_shared<std::weak_ptr<platform::dispatch::BlockOperation>>();
    auto block = platform::dispatch::BlockOperation::make([weakSelf, operation, fetch = *url, index] {
        auto image = UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(fetch, 2, std::string(kFullSizeScope));
        auto self = operation->lock();
        // Cancelling does not interrupt a fetch under way, so the flag is tested once the picture
        // has arrived.
        if (!image || !self || self->isCancelled()) return;
        // Views are touched on the main run loop only. The user may have turned the page before
        // this runs, hence the new index comparison.
        RunLoop::main().post([weakSelf, image, index] {
            auto viewer = weakSelf.lock();
            if (!viewer) return;
            if (viewer->currentIndex_ == index)
                if (auto view = viewer->pageImageView(index)) view->setImage(image);
            viewer->indicatorView_->stopAnimating();
        });
    });
    *operation = block;
    // Queued only after the slot is filled; otherwise a quick fetch could find it empty and drop
    // its picture.
    operationQueue_->addOperation(block);
}

// The outer pager gets a null view and so does not zoom. A page gets its image view by the current
// index, which fits because the page being zoomed is the one on screen.
std::optional<std::shared_ptr<platform::ui::View>> SPXImageEndViewController::viewForZoomingInScrollView(
    platform::ui::ScrollView& scrollView) {
    if (&scrollView == scrollView_.get()) return std::shared_ptr<platform::ui::View>();
    return scrollView.viewWithTag(kImageTag + static_cast<std::int64_t>(currentIndex_));
}

// Toggles the zoom around the tapped point, given in the page's content coordinates.
void SPXImageEndViewController::handleDoubleTapGesture(Point location) {
    auto page = pageScrollView(currentIndex_);
    if (!page) return;
    const Size content = page->contentSize();
    location.x = std::clamp(location.x, 0.0f, content.width);
    location.y = std::clamp(location.y, 0.0f, content.height);
    if (page->zoomScale() <= page->minimumZoomScale()) {
        const float scale = page->minimumZoomScale() * 2;
        const Size bounds = scrollView_->bounds().size;
        // Scales the tapped point and puts it mid-screen: a tap at (200, 300) on a 320 by 480
        // page, going from 1x to 2x, gives offset (400 - 160, 600 - 240) = (240, 360). Near the
        // left or top edge the result would be negative and becomes 0. It is computed before the
        // zoom changes because it divides by the old scale.
        const Point target(std::max(0.0f, location.x * scale / page->zoomScale() - bounds.width / 2),
                           std::max(0.0f, location.y * scale / page->zoomScale() - bounds.height / 2));
        page->setZoomScale_animated(scale, true);
        page->setContentInset(platform::graphics::EdgeInsets{});
        page->setContentOffset(target);
        return;
    }
    // Any larger scale, such as a pinch to 1.5x, goes back to the minimum.
    page->setZoomScale_animated(page->minimumZoomScale(), true);
}

// Closes the viewer. Observers are notified at the start, before the picture has flown back or the
// page is dismissed.
void SPXImageEndViewController::handleSingleTapGesture() {
    platform::foundation::NotificationCenter::defaultCenter().post(ImageEndViewClosedNotification, nullptr, {});
    indicatorView_->stopAnimating();
    indicatorView_->setHidden(true);
    if (operationQueue_) operationQueue_->cancelAllOperations();
    // The user may have leafed on since opening, so the flying picture takes over what the current
    // page shows.
    if (auto image = pageImageView(currentIndex_)) wrapperImageView_->setImage(image->image());
    const float portraitWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // A pager width other than the portrait width means landscape, where the page dissolves
    // instead of flying back.
    if (scrollView_->frame().size.width != portraitWidth) {
        setModalTransitionStyle(platform::ui::ModalTransitionStyle::CrossDissolve);
        dismissViewControllerAnimated_completion(true);
        return;
    }
    wrapperImageView_->setHidden(false);
    scrollView_->setHidden(true);
    // The flight ends at the current sample's place, not at the one first tapped.
    const Rect back = currentIndex_ < originalFrameList_.size() ? originalFrameList_[currentIndex_] : Rect();
    std::weak_ptr<SPXImageEndViewController> weakSelf =
        std::static_pointer_cast<SPXImageEndViewController>(shared_from_this());
    platform::ui::View::animateWithDuration_animations_completion(
        0.4, [weakSelf, back] {
            if (auto viewer = weakSelf.lock()) viewer->wrapperImageView_->setFrame(back);
        },
        [weakSelf](bool) {
            // The flight was the closing animation, so the dismissal itself has none.
            if (auto viewer = weakSelf.lock()) viewer->dismissViewControllerAnimated_completion(false);
        });
}
