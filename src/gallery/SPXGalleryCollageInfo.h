// SPXGalleryCollageInfo: the collage context of a multi-photo pick: the layout's slot count and
// the photos the collage already holds, in collage order (they count against the limit).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gallery/SPXAsset.h"

class SPXGalleryCollageInfo : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXGalleryCollageInfo"; }

    std::int32_t layoutCount = 0;
    std::vector<std::shared_ptr<SPXAsset>> prevSelectedAssets;
};
