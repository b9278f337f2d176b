// SPXCamStore: one stamp store of the store list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"

class SPXCamStoreContract : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXCamStore"; }
    virtual std::int64_t storeId() const = 0;
    // 0xRRGGBB of the header gradient.
    virtual std::uint32_t startBGColor() const = 0;
    virtual std::uint32_t endBGColor() const = 0;

    // initWithStoreID: an empty store with only its id.
    using Maker = std::function<std::shared_ptr<SPXCamStoreContract>(std::int64_t storeId)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
