/*
 * Hands out palette colours from a vector that each factory holds and an index that lives in a
 * function-local static. color() reorders its own vector whenever the index stands at zero and
 * then advances the index, while colorExcludeColors() shuffles a filtered copy and touches
 * neither.
 */
#include "collage/canvas/SPXCollageGridImageLayerColorFactory.h"

#include <algorithm>
#include <cstdint>

#include "foundation/UIColorColorSpaces.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/foundation/RandomSource.h"

namespace {

std::size_t& passCounter() {
    static std::size_t counter = 0;
    return counter;
}

}  // namespace

SPXCollageGridImageLayerColorFactory::SPXCollageGridImageLayerColorFactory() {
    for (std::uint32_t rgb : {0xADD44Eu, 0x74BA3Bu, 0x208B5Fu, 0x72CBB6u, 0x37B6B4u, 0x3C7AB6u, 0xFF867Du, 0xEB6A8Au,
                              0x54A8D8u, 0xE9C536u, 0xEB9530u, 0xDE582Eu})
        colorArray_.push_back(UIColorSPXAdditions::colorWithRGB(rgb));
}

void SPXCollageGridImageLayerColorFactory::resetPassForTesting() { passCounter() = 0; }

void SPXCollageGridImageLayerColorFactory::shuffleArray(std::vector<Color>& array) {
    const std::size_t count = array.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The modulus is count - i, so it cannot be zero inside the loop. With 12 entries, i = 0
        // picks j from 0 to 11, and i = 11 can only swap the last entry with itself.
        const std::size_t j = i + platform::foundation::arc4random() % static_cast<std::uint32_t>(count - i);
        std::swap(array[i], array[j]);
    }
}

platform::graphics::Color SPXCollageGridImageLayerColorFactory::color() {
    auto& counter = passCounter();
    // After the twelfth colour the index is 12, so the next call wraps it to 0, which also
    // triggers the reshuffle below.
    if (counter >= colorArray_.size()) counter = 0;
    if (counter == 0) shuffleArray(colorArray_);
    return colorArray_[counter++];
}

platform::graphics::Color SPXCollageGridImageLayerColorFactory::colorExcludeColors(const std::vector<Color>& colors) {
    std::vector<Color> left;
    for (const auto& candidate : colorArray_) {
        const bool used = std::any_of(colors.begin(), colors.end(), [&](const Color& taken) {
            return UIColorColorSpaces::isEqualToColor(candidate, taken);
        });
        if (!used) left.push_back(candidate);
    }
    if (left.empty()) return colorArray_.front();
    shuffleArray(left);
    return left.front();
}
