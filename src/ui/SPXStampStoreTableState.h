// SPXStampStoreTableState: the record with which a stamp store page opens at a tab and position.
#pragma once

#include <cstdint>

#include "platform/graphics/Geometry.h"

struct SPXStampStoreTableState {
    bool isMaintainPosition = false;
    platform::graphics::Point tableOffset{0, 0};
    std::int32_t selectedTabIndex = 0;
    platform::graphics::Point scrollOffset{0, 0};
};
