#include "gallery/SPXGalleryViewUtil.h"

#include <string>

std::shared_ptr<platform::graphics::Image> SPXGalleryViewUtil::imageNamed(std::string_view name) {
    if (name.empty()) return nullptr;
    return platform::graphics::Image::imageNamed(std::string(kBundleName) + "/" + std::string(name));
}
