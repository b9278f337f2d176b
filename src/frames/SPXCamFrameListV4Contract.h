// SPXCamFrameListV4Contract: the frame catalogue's new-goods check as the home screen's shop tile
// calls it, its delegate, and its slot.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Told on the main queue which picture and colours stand for the newest frame pack.
class SPXCamFrameListDelegate {
public:
    virtual ~SPXCamFrameListDelegate() = default;
    virtual void updateNewmarkFrame_backgroundColor_endBackgroundColor(const std::optional<std::string>& url,
                                                                       std::uint32_t color, std::uint32_t endColor) = 0;
};

// SPXCamFrameListV4: hasUpdatedFrameWithDelegate:checkAll: answers 1 (a new pack in the shop
// category), 2 (elsewhere) or 0; the catalogue is loaded first when needed. Called on a global
// queue. While the slot is empty the check answers 0.
class SPXCamFrameListV4Contract {
public:
    // The camera's plain check: 0 nothing new, 1 or 2 new items.
    static std::function<std::int32_t()>& hasUpdatedFrame() {
        static std::function<std::int32_t()> slot;
        return slot;
    }
    using Check = std::function<int(std::weak_ptr<SPXCamFrameListDelegate> delegate, bool checkAll)>;
    static Check& hasUpdatedFrameWithDelegate_checkAll() {
        static Check slot;
        return slot;
    }
};
