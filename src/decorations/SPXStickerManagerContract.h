// SPXStickerManager: the undo snapshots of the sticker canvas, as the editor and the hub use them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"

class SPXStickerManagerContract : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXStickerManager"; }
    virtual void clearHistories() {}

    using Maker = std::function<std::shared_ptr<SPXStickerManagerContract>()>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
