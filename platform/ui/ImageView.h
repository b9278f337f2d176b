// platform::ui::ImageView: stands in for the phone's image view (UIImageView): a view that shows
// an image, placed by its content mode.
// Reproduced: image and highlighted image (shown while highlighted, when there is one); the
//   content modes (the view's contentMode places the image as the layer's contents gravity);
//   resizable images (cap insets) drawn stretched or tiled over the bounds; frame animations:
//   animationImages shown in turn over animationDuration (0: a thirtieth of a second per
//   image), animationRepeatCount times (0: until stopped), on the main run loop's clock;
//   while not animating the still image shows; sizeThatFits answers the image's size; image
//   views take no touches by default.
// Main thread only. Tests: tests/platform/ui/ImageViewTest.cpp
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform::dispatch {
class Timer;
}

namespace platform::ui {

using graphics::Image;

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    // A view the size of the image, at the origin.
    explicit ImageView(std::shared_ptr<Image> image, std::shared_ptr<Image> highlightedImage = nullptr);
    ~ImageView() override;

    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image);
    const std::shared_ptr<Image>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<Image> image);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    // ---- Frame animation ----
    const std::vector<std::shared_ptr<Image>>& animationImages() const { return animationImages_; }
    // Setting the images stops an animation under way.
    void setAnimationImages(std::vector<std::shared_ptr<Image>> images);
    // Seconds for one pass through the images.
    double animationDuration() const;
    void setAnimationDuration(double duration) { animationDuration_ = duration; }
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
    // Nothing without animation images; starting again restarts from the first image.
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animationTimer_ != nullptr; }

    // The image on screen now: a frame of the animation, the highlighted image or the image.
    std::shared_ptr<Image> displayedImage() const;

    Size sizeThatFits(Size size) const override;
    void drawRect(const Rect& rect) override;

private:
    void updateContents();
    void animationTick();

    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> highlightedImage_;
    std::vector<std::shared_ptr<Image>> animationImages_;
    std::shared_ptr<Image> drawnImage_;  // a resizable image drawn by drawRect
    double animationDuration_ = 0;
    double animationStart_ = 0;
    std::size_t animationFrame_ = 0;
    int animationRepeatCount_ = 0;
    bool highlighted_ = false;
    std::shared_ptr<dispatch::Timer> animationTimer_;
};

}  // namespace platform::ui
