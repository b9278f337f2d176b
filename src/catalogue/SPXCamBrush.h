// SPXCamBrush: one brush of the built-in catalogue: its id (which decides style and variant, see
// SPXBrushManager) and the pictures the picker rows and the bar's sample show. Archived into the
// brush style history under "kBrushIDKey", "kDisplayImageNameKey" and "kIconImageNameKey". Two
// brush objects are equal only when they are the same object; look brushes up by id.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Object.h"

class SPXCamBrush : public platform::foundation::Object, public platform::foundation::Codable {
public:
    // initWithID:withDisplayName:andIconName:
    SPXCamBrush(std::int32_t brushId, std::string displayImageName, std::string iconImageName)
        : brushID_(brushId), displayImageName_(std::move(displayImageName)), iconImageName_(std::move(iconImageName)) {}
    // initWithID:withDisplayName: (the display name is the icon name too)
    SPXCamBrush(std::int32_t brushId, const std::string& displayImageName)
        : SPXCamBrush(brushId, displayImageName, displayImageName) {}
    std::string className() const override { return "SPXCamBrush"; }

    std::int32_t brushID() const { return brushID_; }
    void setBrushID(std::int32_t brushId) { brushID_ = brushId; }
    const std::string& displayImageName() const { return displayImageName_; }
    void setDisplayImageName(std::string name) { displayImageName_ = std::move(name); }
    const std::string& iconImageName() const { return iconImageName_; }
    void setIconImageName(std::string name) { iconImageName_ = std::move(name); }

    std::string archiveClassName() const override { return "SPXCamBrush"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    // Registers the archive reader (once).
    static void registerClass();

private:
    std::int32_t brushID_ = 0;
    std::string displayImageName_;
    std::string iconImageName_;
};
