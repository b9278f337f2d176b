// SPXFrameTableState: the record with which the frame list opens at a tab and position, and which
// it hands back. The router, the camera and the editor fill it.
#pragma once

#include <cstdint>

#include "platform/graphics/Geometry.h"

struct SPXFrameTableState {
    bool isMaintainPosition = false;
    platform::graphics::Point tableOffset{0, 0};
    platform::graphics::Point scrollOffset{0, 0};
    std::int32_t selectedTabIndex = 0;
    std::int32_t selectedSection = 0;
    std::int64_t selectedSectionId = 0;
};
