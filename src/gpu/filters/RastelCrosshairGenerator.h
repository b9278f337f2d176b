// RastelCrosshairGenerator: draws a crosshair (crosshairWidth 5, green) at each of a list of
// points in normalised image coordinates, over a transparent frame, on request. Frames reaching
// its input are let go without drawing.
#pragma once

#include "gpu/RastelFilter.h"

class RastelCrosshairGenerator : public RastelFilter {
public:
    RastelCrosshairGenerator();
    void init() override;

    void renderCrosshairsFromArray_count_frameTime(const GLfloat* crosshairCoordinates, unsigned numberOfCrosshairs,
                                                   MediaTime frameTime);
    void renderToTextureWithVertices_textureCoordinates(const GLfloat*, const GLfloat*) override;
    float crosshairWidth() const { return crosshairWidth_; }
    void setCrosshairWidth(float newValue);
    void setCrosshairColorRed_green_blue(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent);

private:
    GLint crosshairWidthUniform = -1, crosshairColorUniform = -1;
    float crosshairWidth_ = 5.0f;
};
