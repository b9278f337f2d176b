// SPXCollageGridImageLayerColorFactory: the colours of empty grid slots. Twelve palette colours;
// `color` deals them in passes, each pass a fresh random order, from one pass counter shared by
// every factory of the process; `colorExcludeColors` picks one not already in use. Random
// choices come from the platform's seedable source. Main thread.
#pragma once

#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"

class SPXCollageGridImageLayerColorFactory : public platform::foundation::Object {
public:
    using Color = platform::graphics::Color;

    SPXCollageGridImageLayerColorFactory();
    std::string className() const override { return "SPXCollageGridImageLayerColorFactory"; }

    // The next colour of the shared pass; a new pass reshuffles the palette.
    Color color();
    // A random palette colour equal to none of the given ones; the palette's first colour (in
    // its current order) when every colour is taken.
    Color colorExcludeColors(const std::vector<Color>& colors);
    // Exchanges element i with element i + random % (count - i), for every i.
    static void shuffleArray(std::vector<Color>& array);

    const std::vector<Color>& colorArray() const { return colorArray_; }
    static void resetPassForTesting();

private:
    std::vector<Color> colorArray_;
};
