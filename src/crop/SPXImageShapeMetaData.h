// SPXImageShapeMetaData: the shape crop state that travels with a cut-out to a receiver that
// crops the same photo again later (the collage): which shape was used (0 ..< 16, the row of the
// shape list) or -1 for a drawn outline, and the state to restore (the shape's SPXCropPlacement,
// or the free-form editor's record). Every holder treats the state as opaque. A new record is
// the first shape without a state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"

class SPXImageShapeMetaData : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXImageShapeMetaData"; }

    std::int32_t selectedShapeIndex() const { return selectedShapeIndex_; }
    void setSelectedShapeIndex(std::int32_t index) { selectedShapeIndex_ = index; }
    const std::shared_ptr<platform::foundation::Object>& shapeMetaInfo() const { return shapeMetaInfo_; }
    void setShapeMetaInfo(std::shared_ptr<platform::foundation::Object> info) { shapeMetaInfo_ = std::move(info); }

private:
    std::int32_t selectedShapeIndex_ = 0;
    std::shared_ptr<platform::foundation::Object> shapeMetaInfo_;
};
