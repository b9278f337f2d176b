// RastelExposureFilter: rgb x 2^exposure, alpha kept. Exposure 0 (the default) is the identity;
// values are not clamped. At exposure 0 the input framebuffer is handed on undrawn.
#pragma once

#include "gpu/RastelFilter.h"

class RastelExposureFilter : public RastelFilter {
public:
    RastelExposureFilter();
    void init() override;
    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;

    float exposure() const { return exposure_; }
    void setExposure(float newValue);

private:
    GLint exposureUniform = -1;
    float exposure_ = 0.0f;
    // The value the program draws with, kept on the processing queue in step with the uniform.
    float drawnExposure_ = 0.0f;
};
