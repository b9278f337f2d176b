// SPXGalleryViewUtil: the lookup of the gallery's own pictures in "VomoGallery_CameraSkin.bundle"
// (the map bubble pieces "map_01" to "map_03", "error_icon").
// Main thread.
#pragma once

#include <memory>
#include <string_view>

#include "platform/graphics/Image.h"

class SPXGalleryViewUtil {
public:
    static constexpr const char* kBundleName = "VomoGallery_CameraSkin.bundle";
    // The image of that name from the gallery's bundle; nullptr when missing.
    static std::shared_ptr<platform::graphics::Image> imageNamed(std::string_view name);
};
