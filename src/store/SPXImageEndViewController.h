// SPXImageEndViewController: the full-screen viewer of an item set's sample pictures. The tapped
// picture flies from its place on the detail page to full screen; the user leafs through the
// samples, zooms one (pinch 1x-4x, double tap 2x) and closes with a single tap, upon which the
// picture flies back and ImageEndViewClosedNotification is posted. The page on screen shows the
// full-size picture, from the disk cache or fetched (3 tries) into it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace platform::dispatch {
class OperationQueue;
}
namespace platform::graphics {
class Image;
}
namespace platform::ui {
class ActivityIndicatorView;
class ImageView;
class Label;
class ScrollView;
}  // namespace platform::ui

// Only the page on screen keeps a full-size picture: a page change gives the neighbours their
// detail-page pictures back and cancels a queued fetch; a fetch that ends after its page went is
// stored in the cache but not shown. Full-size pictures live in the "TQURLImage/Stamp" scope for
// frames too. Main thread; fetches run on the viewer's own queue, one at a time.
// Tests: tests/store/SPXFrameDownloadViewControllerTest.cpp
class SPXImageEndViewController : public platform::ui::ViewController, public platform::ui::ScrollViewDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    // initWithImageList:originalImageUrlList:originalFrameList:currentIndex: (nullptr entries are
    // samples the detail page had no picture for yet).
    SPXImageEndViewController(std::vector<ImagePtr> imageList,
                              std::vector<std::optional<platform::foundation::URL>> originalImageUrlList,
                              std::vector<platform::graphics::Rect> originalFrameList, std::uint32_t currentIndex);
    ~SPXImageEndViewController() override;
    std::string className() const override { return "SPXImageEndViewController"; }

    // The detail pages' hand-over: for sample i the picture of the button tagged 10 + i inside
    // container (nullptr when it shows none), its frame in target's coordinates (moved up by the
    // status bar before iOS 7) and the full-size URL; presented by presenter, cross-dissolving in
    // landscape, else without animation (the viewer flies the picture in itself). Nothing when the
    // tapped button shows no picture yet.
    static std::shared_ptr<SPXImageEndViewController> presentSamples(
        platform::ui::ViewController& presenter, platform::ui::View& container, platform::ui::View* target,
        std::vector<std::optional<platform::foundation::URL>> originalImageUrlList, std::int64_t tappedTag);

    std::uint32_t currentIndex() const { return currentIndex_; }
    const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<platform::ui::ImageView>& wrapperImageView() const { return wrapperImageView_; }
    const std::shared_ptr<platform::ui::Label>& titleView() const { return titleView_; }
    // The image view of sample i (tag 20 + i), nullptr outside the list.
    std::shared_ptr<platform::ui::ImageView> pageImageView(std::size_t index) const;
    std::shared_ptr<platform::ui::ScrollView> pageScrollView(std::size_t index) const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void handleSingleTapGesture();
    void handleDoubleTapGesture(platform::graphics::Point location);
    // The page-settled step: index from the offset, title, full-size picture.
    void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
    std::optional<std::shared_ptr<platform::ui::View>> viewForZoomingInScrollView(platform::ui::ScrollView& scrollView) override;

private:
    void updateTitle();

    std::vector<ImagePtr> imageList_;
    std::vector<std::optional<platform::foundation::URL>> originalImageUrlList_;
    std::vector<platform::graphics::Rect> originalFrameList_;
    std::uint32_t currentIndex_ = 0;
    bool isViewWillAppeared_ = false;
    std::shared_ptr<platform::dispatch::OperationQueue> operationQueue_;
    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    std::shared_ptr<platform::ui::ImageView> wrapperImageView_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> indicatorView_;
    std::shared_ptr<platform::ui::Label> titleView_;
};
