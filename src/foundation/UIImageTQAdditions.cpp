/*
 * Turns a raw byte range into an image by copying it into a data object for the platform's
 * decoder, refusing a null or empty range up front.
 */
#include "foundation/UIImageTQAdditions.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"

namespace UIImageTQAdditions {

std::shared_ptr<platform::graphics::Image> imageWithBytes_length(const std::uint8_t* bytes, std::size_t length) {
    if (!bytes || length == 0) {
        platform::foundation::log("UIImageTQAdditions: imageWithBytes without bytes");
        return nullptr;
    }
    return platform::graphics::Image::imageWithData(platform::foundation::Data(bytes, bytes + length));
}

}  // namespace UIImageTQAdditions
