/*
 * Writes a brush's id and two picture names to the archive and registers the reader that rebuilds
 * it from the same three keys.
 */
#include "catalogue/SPXCamBrush.h"

#include <mutex>

#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/Value.h"

using platform::foundation::Value;

void SPXCamBrush::encodeWithCoder(platform::foundation::Coder& coder) const {
    coder.encodeInteger_forKey(brushID_, "kBrushIDKey");
    coder.encodeObject_forKey(Value(displayImageName_), "kDisplayImageNameKey");
    coder.encodeObject_forKey(Value(iconImageName_), "kIconImageNameKey");
}

void SPXCamBrush::registerClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        // This name has to match archiveClassName(). A picture name absent from the archive
        // becomes an empty string, so the brush is still built.
        platform::foundation::CodableRegistry::registerClass("SPXCamBrush", [](platform::foundation::Decoder& decoder) {
            auto brush = std::make_shared<SPXCamBrush>(static_cast<std::int32_t>(decoder.decodeIntegerForKey("kBrushIDKey")),
                                                       decoder.decodeStringForKey("kDisplayImageNameKey").value_or(""),
                                                       decoder.decodeStringForKey("kIconImageNameKey").value_or(""));
            // The lambda declares no return type, so the cast makes it return the Codable pointer
            // rather than a brush pointer.
            return std::static_pointer_cast<platform::foundation::Codable>(brush);
        });
    });
}
