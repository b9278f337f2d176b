// RastelGrayscaleFilter: (L, L, L) with L = 0.2125 r + 0.7154 g + 0.0721 b; alpha kept. While its
// input is flagged monochrome it draws nothing (the input is released all the same).
#pragma once

#include "gpu/RastelFilter.h"

class RastelGrayscaleFilter : public RastelFilter {
public:
    RastelGrayscaleFilter();
    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;
    bool wantsMonochromeInput() override { return false; }
    bool providesMonochromeOutput() override { return false; }
};
