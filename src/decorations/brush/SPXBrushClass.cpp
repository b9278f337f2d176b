/*
 * Maps draw types to class names and class names to new brush objects through one table. A draw
 * type is the position in that table, so the order of the entries is part of the contract: type 4
 * gives "SPXBeamBrush", and that name makes an SPXBeamBrush. The canvas chains both lookups to
 * create a stroke.
 */
#include "decorations/brush/SPXBrushClass.h"

#include <array>
#include <functional>

#include "decorations/brush/SPXAnimalPatternBrush.h"
#include "decorations/brush/SPXBeamBrush.h"
#include "decorations/brush/SPXDashBrush.h"
#include "decorations/brush/SPXDashlineBrush.h"
#include "decorations/brush/SPXDefaultBrush.h"
#include "decorations/brush/SPXDoubleBrush.h"
#include "decorations/brush/SPXEraserBrush.h"
#include "decorations/brush/SPXGlitterBrush.h"
#include "decorations/brush/SPXInOutBrush.h"
#include "decorations/brush/SPXInnerBrush.h"
#include "decorations/brush/SPXNeonBrush.h"
#include "decorations/brush/SPXPatternBrush.h"
#include "decorations/brush/SPXPinDotBrush.h"
#include "decorations/brush/SPXPolkaDotBrush.h"
#include "decorations/brush/SPXRollerStampBrush.h"
#include "decorations/brush/SPXSeeThroughBrush.h"
#include "decorations/brush/SPXShadowBrush.h"

namespace {

// Pairs a class name with a plain function that makes one, so the table needs no captured state.
struct Entry {
    const char* name;
    std::shared_ptr<SPXSplinePath> (*make)();
};

// Gives each class a function of the same signature, returning the base type, so that they fit in
// one table.
template <class T>
std::shared_ptr<SPXSplinePath> makeOf() {
    return std::make_shared<T>();
}

// Draw types 0-16 in order.
const std::array<Entry, 17> kClasses = {{
    {"SPXDefaultBrush", makeOf<SPXDefaultBrush>},
    {"SPXDoubleBrush", makeOf<SPXDoubleBrush>},
    {"SPXShadowBrush", makeOf<SPXShadowBrush>},
    {"SPXSeeThroughBrush", makeOf<SPXSeeThroughBrush>},
    {"SPXBeamBrush", makeOf<SPXBeamBrush>},
    {"SPXNeonBrush", makeOf<SPXNeonBrush>},
    {"SPXInnerBrush", makeOf<SPXInnerBrush>},
    {"SPXInOutBrush", makeOf<SPXInOutBrush>},
    {"SPXGlitterBrush", makeOf<SPXGlitterBrush>},
    {"SPXDashBrush", makeOf<SPXDashBrush>},
    {"SPXDashlineBrush", makeOf<SPXDashlineBrush>},
    {"SPXPatternBrush", makeOf<SPXPatternBrush>},
    {"SPXPinDotBrush", makeOf<SPXPinDotBrush>},
    {"SPXPolkaDotBrush", makeOf<SPXPolkaDotBrush>},
    {"SPXAnimalPatternBrush", makeOf<SPXAnimalPatternBrush>},
    {"SPXRollerStampBrush", makeOf<SPXRollerStampBrush>},
    {"SPXEraserBrush", makeOf<SPXEraserBrush>},
}};

}  // namespace

std::optional<std::string> SPXBrushClass::nameForDrawType(int drawType) {
    // Checked before indexing, because a negative or too large type would read outside the array.
    if (drawType < 0 || drawType >= static_cast<int>(kClasses.size())) return std::nullopt;
    return std::string(kClasses[drawType].name);
}

std::shared_ptr<SPXSplinePath> SPXBrushClass::make(std::string_view name) {
    // Needs an exact, case-sensitive match. The new stroke is only default-constructed; the caller
    // still sets its width and preset, as the canvas does in createBrush.
    for (const auto& entry : kClasses) {
        if (name == entry.name) return entry.make();
    }
    return nullptr;
}
