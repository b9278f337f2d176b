// SPXCamStampListV2Contract: the stamp catalogue's new-goods check as the home screen's shop tile
// calls it, its delegate, and its slot.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Told on the main queue which picture and colour stand for the newest stamp goods.
class SPXCamStampListDelegate {
public:
    virtual ~SPXCamStampListDelegate() = default;
    virtual void updateNewmarkStamp_backgroundColor(const std::optional<std::string>& url, std::uint32_t color) = 0;
};

// SPXCamStampListV2: hasUpdatedStampWithDelegate answers 1 (a new stamp set in the shop
// category), 2 (in another category) or 0, and later tells the delegate the goods' picture.
// Called on a global queue. While the slot is empty the check answers 0.
class SPXCamStampListV2Contract {
public:
    // The camera's plain check: 0 nothing new, 1 or 2 new items.
    static std::function<std::int32_t()>& hasUpdatedStamp() {
        static std::function<std::int32_t()> slot;
        return slot;
    }
    using Check = std::function<int(std::weak_ptr<SPXCamStampListDelegate> delegate)>;
    static Check& hasUpdatedStampWithDelegate() {
        static Check slot;
        return slot;
    }
};
