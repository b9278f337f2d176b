#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"

namespace platform::graphics {

// platform::graphics::CodableColor: makes a Color archivable with the keyed archiver, as the
// phone's colour class is. Archived under the class name "UIColor" with its red, green, blue
// and alpha components (reals, 0..1). The class registers itself with the keyed unarchiver the
// first time any member below is used.
// Tests: tests/platform/foundation/KeyedArchiveTest.cpp
class CodableColor final : public foundation::Object, public foundation::Codable {
public:
    explicit CodableColor(Color color) : color_(color) {}

    const Color& color() const { return color_; }

    std::string archiveClassName() const override;
    void encodeWithCoder(foundation::Coder& coder) const override;

    // Registers the class with the unarchiver (done by the helpers below; idempotent).
    static void registerClass();
    // A keyed archive holding the colour.
    static foundation::Data archivedDataWithColor(const Color& color);
    // The colour in an archive made by archivedDataWithColor; nullopt for anything else.
    static std::optional<Color> colorWithArchivedData(std::span<const std::uint8_t> data);

private:
    Color color_;
};

}  // namespace platform::graphics
