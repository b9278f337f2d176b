/*
 * Checks the input, pairs every colour with a location, then sorts the pairs before the Gradient
 * takes them over.
 */
#include "platform/graphics/Gradient.h"

#include <algorithm>

namespace platform::graphics {

std::shared_ptr<Gradient> Gradient::create(const std::vector<Color>& colors, const std::vector<CGFloat>& locations) {
    if (colors.empty()) return nullptr;
    if (!locations.empty() && locations.size() != colors.size()) return nullptr;
    std::vector<Stop> stops;
    stops.reserve(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // Three colours without locations get 0, 0.5 and 1; a lone colour gets 0, avoiding 0 / 0.
        CGFloat location = locations.empty()
                               ? (colors.size() == 1 ? 0 : static_cast<CGFloat>(i) / static_cast<CGFloat>(colors.size() - 1))
                               : std::clamp<CGFloat>(locations[i], 0, 1);
        stops.push_back({location, colors[i]});
    }
    // Stable, so colours with equal locations, including those made equal by clamping, keep the
    // caller's order.
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.location < b.location; });
    return std::make_shared<Gradient>(std::move(stops));
}

}  // namespace platform::graphics
