// RastelChromaKeyBlendFilter: the chroma-key blend: base pixels whose chroma lies near the key
// colour (green) give way to the overlay, smoothly between thresholdSensitivity (0.4) and that
// plus smoothing (0.1).
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelChromaKeyBlendFilter : public RastelTwoInputFilter {
public:
    RastelChromaKeyBlendFilter();
    void init() override;

    float thresholdSensitivity() const { return thresholdSensitivity_; }
    void setThresholdSensitivity(float newValue);
    float smoothing() const { return smoothing_; }
    void setSmoothing(float newValue);
    // The key colour reaches the shader only (no property keeps it).
    void setColorToReplaceRed_green_blue(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent);

private:
    GLint thresholdSensitivityUniform = -1;
    float thresholdSensitivity_ = 0.4f;
    GLint smoothingUniform = -1;
    float smoothing_ = 0.1f;
    GLint colorToReplaceUniform = -1;
};
