#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/graphics/Image.h"

// UIImageTQAdditions: images compiled into the program as byte arrays (the older notice
// module's), decoded from a copy of the bytes. Stateless; any thread.
// Tests: tests/foundation/UIImageTQAdditionsTest.cpp
namespace UIImageTQAdditions {

// The PNG or JPEG image in the bytes at scale 1; nil (one log line) for no bytes or bytes that
// are no image.
std::shared_ptr<platform::graphics::Image> imageWithBytes_length(const std::uint8_t* bytes, std::size_t length);

}  // namespace UIImageTQAdditions
