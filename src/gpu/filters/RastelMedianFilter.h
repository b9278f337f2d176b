// RastelMedianFilter: the per-channel median (the fifth smallest) of the 3 x 3 neighbourhood's
// colours, by a fixed network of min/max exchanges; alpha 1.
#pragma once

#include "gpu/Rastel3x3TextureSamplingFilter.h"

class RastelMedianFilter : public Rastel3x3TextureSamplingFilter {
public:
    RastelMedianFilter();

protected:
    // The same network over the nine texels read by position, where the sampled program would
    // read texel centres.
    std::string texelFetchFragmentShaderForPass(GLuint programIndex) override;
};
