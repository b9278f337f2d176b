#pragma once

#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

// The keyed-archive form of the interface kit's archivable views: the view's frame under "frame"
// as an array of four numbers (x, y, width, height). An archive without the key gives the zero
// frame; a "frame" of another form fails the archive. The class's own state is set up again as
// when it is made from a frame. Tests: tests/ui/SPXArchivedViewTest.cpp
inline void SPXArchiveViewFrame(platform::foundation::Coder& coder, const platform::graphics::Rect& frame) {
    using platform::foundation::Value;
    coder.encodeObject_forKey(Value(platform::foundation::Array{Value(static_cast<double>(frame.origin.x)),
                                                                Value(static_cast<double>(frame.origin.y)),
                                                                Value(static_cast<double>(frame.size.width)),
                                                                Value(static_cast<double>(frame.size.height))}),
                              "frame");
}

inline platform::graphics::Rect SPXArchivedViewFrame(platform::foundation::Decoder& decoder) {
    if (!decoder.containsValueForKey("frame")) return {};
    const auto numbers = decoder.decodeArrayForKey("frame");
    if (!numbers || numbers->size() != 4 || !(*numbers)[0].isNumber() || !(*numbers)[1].isNumber() ||
        !(*numbers)[2].isNumber() || !(*numbers)[3].isNumber()) {
        decoder.failWithReason("\"frame\" is not four numbers");
        return {};
    }
    return {(*numbers)[0].floatValue(), (*numbers)[1].floatValue(), (*numbers)[2].floatValue(), (*numbers)[3].floatValue()};
}
