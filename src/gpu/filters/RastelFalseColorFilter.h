// RastelFalseColorFilter: maps the luminance from firstColor (dark blue) to secondColor (red);
// alpha kept. The Red_green_blue setters reach the shader only.
#pragma once

#include "gpu/RastelFilter.h"

class RastelFalseColorFilter : public RastelFilter {
public:
    RastelFalseColorFilter();
    void init() override;

    GPUVector4 firstColor() const { return firstColor_; }
    void setFirstColor(GPUVector4 newValue);
    // Reaches the shader only: firstColor() keeps its value.
    void setFirstColorRed_green_blue(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent);
    GPUVector4 secondColor() const { return secondColor_; }
    void setSecondColor(GPUVector4 newValue);
    // Reaches the shader only: secondColor() keeps its value.
    void setSecondColorRed_green_blue(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent);

private:
    GLint firstColorUniform = -1;
    GPUVector4 firstColor_{0.0f, 0.0f, 0.5f, 1.0f};
    GLint secondColorUniform = -1;
    GPUVector4 secondColor_{1.0f, 0.0f, 0.0f, 1.0f};
};
