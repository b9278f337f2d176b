// RastelMonochromeFilter: tints the luminance with color (0.6, 0.45, 0.3) by overlay, mixed with
// the input by intensity (1); alpha kept. setColorRed_green_blue reaches the shader only.
#pragma once

#include "gpu/RastelFilter.h"

class RastelMonochromeFilter : public RastelFilter {
public:
    RastelMonochromeFilter();
    void init() override;

    float intensity() const { return intensity_; }
    void setIntensity(float newValue);
    GPUVector4 color() const { return color_; }
    void setColor(GPUVector4 newValue);
    // Reaches the shader only: color() keeps its value.
    void setColorRed_green_blue(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent);

private:
    GLint intensityUniform = -1;
    float intensity_ = 1.0f;
    GLint colorUniform = -1;
    GPUVector4 color_{0.6f, 0.45f, 0.3f, 1.0f};
};
