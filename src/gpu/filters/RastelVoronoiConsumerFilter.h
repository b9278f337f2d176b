// RastelVoronoiConsumerFilter: colours an image (first input) by a Voronoi map (second input):
// each pixel shows the image at its seed's position. The map's side (sizeInPixels) must be a
// power of two and square (logged otherwise, and not sent).
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelVoronoiConsumerFilter : public RastelTwoInputFilter {
public:
    RastelVoronoiConsumerFilter();
    void init() override;
    CGSize sizeInPixels() const { return sizeInPixels_; }
    void setSizeInPixels(CGSize newValue);

private:
    GLint sizeUniform = -1;
    CGSize sizeInPixels_;
};
