#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/Error.h"

class TQURLImage;
namespace platform::graphics {
class Image;
}

// TQURLImageObserving: what a view showing a TQURLImage is told when the image's load ends
// (main thread): the image (nullptr when none) and the error (nullopt when none).
class TQURLImageObserving {
public:
    virtual ~TQURLImageObserving() = default;
    virtual void URLImage_didLoadImage_error(const std::shared_ptr<TQURLImage>& urlImage,
                                             const std::shared_ptr<platform::graphics::Image>& image,
                                             const std::optional<platform::foundation::Error>& error) = 0;
};
