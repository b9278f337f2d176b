// SPXButtonLayer: a handle drawn as a layer, showing its normal or its highlighted image.
// The crop canvas's handles and the outline canvases' point handles are of this kind.
#pragma once

#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"

class SPXButtonLayer : public platform::ui::Layer {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    // Switches the contents to the highlighted or the normal image (nothing else changes).
    void setHighlighted(bool highlighted);

    // A pulse between the handle's size at the zoom and 0.6 of it (0.8 s each way, endless),
    // under the key "blinkAnimation"; starting it again while it runs changes nothing.
    static constexpr const char* kBlinkAnimationKey = "blinkAnimation";
    void startBlinking(platform::graphics::CGFloat zoom);
    void stopBlinking();
    bool isBlinking() const { return animationForKey(kBlinkAnimationKey) != nullptr; }

    // Setting an image changes nothing on screen until the next setHighlighted.
    const ImagePtr& normalImage() const { return normalImage_; }
    void setNormalImage(ImagePtr image) { normalImage_ = std::move(image); }
    const ImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImagePtr image) { highlightedImage_ = std::move(image); }

private:
    ImagePtr normalImage_;
    ImagePtr highlightedImage_;
};
