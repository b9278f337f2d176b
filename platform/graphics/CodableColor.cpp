/*
 * Turns a colour into a keyed archive and back by wrapping it in an archivable object. Writing
 * stores four numbers under fixed keys; reading goes through a factory registered under the class
 * name, which rebuilds the colour from the same keys. Both static helpers register that factory
 * before they touch the archiver.
 */
#include "platform/graphics/CodableColor.h"

#include <mutex>

#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace platform::graphics {

namespace {
constexpr const char* kClassName = "UIColor";
}  // namespace

std::string CodableColor::archiveClassName() const { return kClassName; }

// The colour-space model is not written, so a white colour comes back as an RGB one that still
// compares equal to it. The keys must match those the factory reads in registerClass.
void CodableColor::encodeWithCoder(foundation::Coder& coder) const {
    coder.encodeDouble_forKey(color_.red(), "red");
    coder.encodeDouble_forKey(color_.green(), "green");
    coder.encodeDouble_forKey(color_.blue(), "blue");
    coder.encodeDouble_forKey(color_.alpha(), "alpha");
}

void CodableColor::registerClass() {
    static std::once_flag once;
    // Concurrent first callers wait here until the registration has finished.
    std::call_once(once, [] {
        foundation::CodableRegistry::registerClass(kClassName, [](foundation::Decoder& decoder) {
            // A colour without its components is damage, not black.
            for (const char* key : {"red", "green", "blue", "alpha"}) {
                if (!decoder.containsValueForKey(key)) {
                    decoder.failWithReason(std::string("colour without its ") + key + " component");
                    // Typed like the final return, since the lambda's return type is deduced and
                    // must agree.
                    return std::shared_ptr<foundation::Codable>();
                }
            }
            const Color color = Color::rgb(static_cast<CGFloat>(decoder.decodeDoubleForKey("red")),
                                           static_cast<CGFloat>(decoder.decodeDoubleForKey("green")),
                                           static_cast<CGFloat>(decoder.decodeDoubleForKey("blue")),
                                           static_cast<CGFloat>(decoder.decodeDoubleForKey("alpha")));
            return std::static_pointer_cast<foundation::Codable>(std::make_shared<CodableColor>(color));
        });
    });
}

foundation::Data CodableColor::archivedDataWithColor(const Color& color) {
    registerClass();
    return foundation::KeyedArchiver::archivedDataWithRootObject(CodableColor(color));
}

std::optional<Color> CodableColor::colorWithArchivedData(std::span<const std::uint8_t> data) {
    registerClass();
    // The cast also yields null when the archive's root is an object of another class.
    auto object = std::dynamic_pointer_cast<CodableColor>(foundation::KeyedUnarchiver::unarchiveObjectWithData(data));
    if (!object) return std::nullopt;
    return object->color();
}

}  // namespace platform::graphics
