// SPXShareBeforeAfterViewController: the share page's full-screen viewer of the saved result and,
// when there is one, the source before editing. The tapped picture flies from its place on the
// share page to fill the screen, zooms from 1 to 4 times, switches between before and after by
// two tabs or a sideways swipe, and on a single tap flies back and closes (posting
// "ImageEndViewClosedNotification").
// Main thread only. Tests: tests/share/SPXShareBeforeAfterViewControllerTest.cpp
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/SPXBaseViewController.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ScrollViewDelegate.h"

namespace platform::ui {
class Button;
class ImageView;
class ScrollView;
class GestureRecognizer;
}  // namespace platform::ui

inline constexpr const char* kImageEndViewClosedNotification = "ImageEndViewClosedNotification";

class SPXShareBeforeAfterViewController : public SPXBaseViewController, public platform::ui::ScrollViewDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;
    using CGFloat = platform::graphics::CGFloat;

    // initWithImageList:originalFrameList:currentIndex: (entry 0 the before picture when there
    // are two; the rectangles in screen coordinates).
    SPXShareBeforeAfterViewController(std::vector<ImagePtr> imageList, std::vector<Rect> originalFrameList,
                                      unsigned currentIndex);
    ~SPXShareBeforeAfterViewController() override;
    std::string className() const override { return "SPXShareBeforeAfterViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The picture of the current side in the view, aspect fill when the view's proportions are
    // within 4 / screen width of the picture's, else aspect fit.
    void setCurrentImage(const std::shared_ptr<platform::ui::ImageView>& imageView);
    void changeCurrentImage();
    void updateBeforeAfterButton();
    void setupBeforeAfterButton();
    void setupFitSizeAndScale();

    void handleSwipeLeftGesture();
    void handleSwipeRightGesture();
    void didTapBeforeButton();
    void didTapAfterButton();
    void handleSingleTapGesture(platform::ui::GestureRecognizer& recognizer);

    std::optional<std::shared_ptr<platform::ui::View>> viewForZoomingInScrollView(platform::ui::ScrollView& scrollView) override;

    const std::vector<ImagePtr>& imageList() const { return imageList_; }
    const std::vector<Rect>& originalFrameList() const { return originalFrameList_; }
    bool isBeforeImage() const { return beforeImage_; }
    Size beforeImageFitSize() const { return beforeImageFitSize_; }
    Size afterImageFitSize() const { return afterImageFitSize_; }
    float beforeImageScale() const { return beforeImageScale_; }
    float afterImageScale() const { return afterImageScale_; }
    const std::shared_ptr<platform::ui::ImageView>& wrapperImageView() const { return wrapperImageView_; }
    const std::shared_ptr<platform::ui::ScrollView>& photoScrollView() const { return photoScrollView_; }
    const std::shared_ptr<platform::ui::ImageView>& currentImageView() const { return currentImageView_; }
    const std::shared_ptr<platform::ui::Button>& beforeButton() const { return beforeButton_; }
    const std::shared_ptr<platform::ui::Button>& afterButton() const { return afterButton_; }

private:
    // The entry of the side shown: 0 for before, 1 for after; with one picture always 0.
    std::size_t currentIndex() const;
    Rect currentFrame() const;
    Size currentFitSize() const;
    float currentScale() const;

    std::vector<ImagePtr> imageList_;
    std::vector<Rect> originalFrameList_;
    bool beforeImage_ = false;
    Size beforeImageFitSize_{};
    Size afterImageFitSize_{};
    float beforeImageScale_ = 1;
    float afterImageScale_ = 1;
    std::shared_ptr<platform::ui::ImageView> wrapperImageView_;
    std::shared_ptr<platform::ui::ScrollView> photoScrollView_;
    std::shared_ptr<platform::ui::ImageView> currentImageView_;
    std::shared_ptr<platform::ui::Button> beforeButton_;
    std::shared_ptr<platform::ui::Button> afterButton_;
    bool closing_ = false;
};
