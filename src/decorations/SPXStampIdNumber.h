// SPXStampIdNumber: a photo-stamp, brush-stamp or external stamp id as the stamp list hands it
// over in place of an item.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"

class SPXStampIdNumber : public platform::foundation::Object {
public:
    explicit SPXStampIdNumber(std::int64_t value) : value_(value) {}
    static std::shared_ptr<SPXStampIdNumber> numberWithLongLong(std::int64_t value) {
        return std::make_shared<SPXStampIdNumber>(value);
    }
    std::string className() const override { return "NSNumber"; }
    std::int64_t longLongValue() const { return value_; }
    // The id an item carries; nullopt when the item is not an id.
    static std::optional<std::int64_t> idOf(const std::shared_ptr<platform::foundation::Object>& item) {
        auto number = std::dynamic_pointer_cast<SPXStampIdNumber>(item);
        return number ? std::optional<std::int64_t>(number->value_) : std::nullopt;
    }

private:
    std::int64_t value_;
};
