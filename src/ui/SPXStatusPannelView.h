#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/View.h"

// SPXStatusPannelView: a view that remembers which of seven status tooltips it shows: one slot
// per tooltip type 0-6, -1 while the type is absent. Adding a type stores it at its own index;
// removing stores -1 there. A type outside 0-6 changes nothing. No screen creates it yet.
// Main thread only. Tests: tests/ui/SPXCommonTooltipTest.cpp
class SPXStatusPannelView : public platform::ui::View {
public:
    static constexpr std::size_t kSlotCount = 7;

    SPXStatusPannelView();
    explicit SPXStatusPannelView(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXStatusPannelView"; }

    void addStatusTooltipType(std::int32_t type);
    void removeStatusTooltipType(std::int32_t type);
    // The seven slots in type order.
    const std::vector<std::int32_t>& statusTooltipTypes() const { return statusTooltipTypes_; }

private:
    static bool isSlot(std::int32_t type) { return type >= 0 && type < static_cast<std::int32_t>(kSlotCount); }

    std::vector<std::int32_t> statusTooltipTypes_ = std::vector<std::int32_t>(kSlotCount, -1);
};
