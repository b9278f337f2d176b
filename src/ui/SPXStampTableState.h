// SPXStampTableState: the record with which the stamp list opens at a tab and position, and which
// it hands back. The router, the camera and the editor fill it. moveToSectionId -1 is none.
#pragma once

#include <cstdint>

#include "platform/graphics/Geometry.h"

struct SPXStampTableState {
    bool isMaintainPosition = false;
    platform::graphics::Point tableOffset{0, 0};
    std::int32_t selectedTabIndex = 0;
    platform::graphics::Point scrollOffset{0, 0};
    std::int64_t moveToSectionId = -1;
};
