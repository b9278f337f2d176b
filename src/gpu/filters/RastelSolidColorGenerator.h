// RastelSolidColorGenerator: a frame of one colour (dark blue by default) at the size forced with
// forceProcessingAtSize. It renders when its colour changes, its size is forced or a target is
// added (with a size forced); the output is the cleared framebuffer, so its alpha is the colour's.
#pragma once

#include "gpu/RastelFilter.h"

class RastelSolidColorGenerator : public RastelFilter {
public:
    RastelSolidColorGenerator();
    void init() override;

    GPUVector4 color() const { return color_; }
    void setColor(GPUVector4 newValue);
    void setColorRed_green_blue_alpha(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent,
                                      GLfloat alphaComponent);
    bool useExistingAlpha() const { return useExistingAlpha_; }
    void setUseExistingAlpha(bool newValue);

    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;
    void forceProcessingAtSize(CGSize frameSize) override;
    void addTarget_atTextureLocation(const std::shared_ptr<RastelInput>& newTarget, int textureLocation) override;

private:
    GLint colorUniform = -1, useExistingAlphaUniform = -1;
    bool useExistingAlpha_ = false;
    GPUVector4 color_{0.0f, 0.0f, 0.5f, 1.0f};
};
