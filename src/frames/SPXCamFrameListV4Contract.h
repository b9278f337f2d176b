// SPXCamFrameListV4Contract: the frame catalogue's new-goods check as the home screen's shop tile
// calls it, its delegate, and its slot.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SPXCamFrameSection;

// What the new-mark check tells its caller: the new packs by category index (on the checking
// thread, check-all only), each category's new packs and the first new pack's picture and
// colours (on the main queue).
class SPXCamFrameListDelegate {
public:
    virtual ~SPXCamFrameListDelegate() = default;
    using SectionList = std::vector<std::shared_ptr<SPXCamFrameSection>>;
    virtual void updateNewmarkFrame(const std::map<std::uint32_t, SectionList>& newMarkList) { (void)newMarkList; }
    virtual void updateNewmarkFrame_categoryIndex(const SectionList& sections, std::int32_t categoryIndex) {
        (void)sections, (void)categoryIndex;
    }
    virtual void updateNewmarkFrame_backgroundColor_endBackgroundColor(const std::optional<std::string>& url,
                                                                       std::uint32_t color, std::uint32_t endColor) {
        (void)url, (void)color, (void)endColor;
    }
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
