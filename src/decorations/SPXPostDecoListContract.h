// SPXPostDecoListContract: the decoration catalogue as the detail pages and the router read it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "store/SPXCamStoreList.h"

// A stamp or frame section as the detail pages need it.
struct SPXPostDecoSectionInfo {
    std::int64_t sectionId = 0;
    std::optional<std::string> saleType;
    std::optional<std::uint32_t> backgroundColor;     // 0xRRGGBB
    std::optional<std::uint32_t> endBackgroundColor;  // frames only
    std::int64_t downloadType = 0;
};

// SPXPostDecoList: the decoration catalogue store.
class SPXPostDecoListContract {
public:
    virtual ~SPXPostDecoListContract() = default;
    // stampSectionWithSectionId: under the stamp catalogue's lock.
    virtual std::optional<SPXPostDecoSectionInfo> stampSectionWithSectionId(std::int64_t sectionId) = 0;
    // sectionFrameInfo: under the frame catalogue's lock.
    virtual std::optional<SPXPostDecoSectionInfo> sectionFrameInfo(std::int64_t sectionId) = 0;
    // loadStoreListCache().storeList: the cached stores, empty when there is no cache.
    virtual std::vector<std::shared_ptr<SPXCamStore>> loadStoreListCache() = 0;

    // sharedObject
    static std::shared_ptr<SPXPostDecoListContract>& instance() {
        static std::shared_ptr<SPXPostDecoListContract> slot;
        return slot;
    }
};
