// FilterFioroMaskFilter: copies the picture and covers what lies outside the capture frame with a
// translucent colour (premultiplied, laid over with its alpha). Only one axis is ever covered: a
// frame narrower than the picture gets left and right strips, else a shorter one top and bottom;
// a frame that covers the picture hands the input framebuffer on undrawn.
// Processing queue for rendering; the colour and area may be set from the engine's queue.
#pragma once

#include "gpu/RastelFilter.h"
#include "platform/graphics/Color.h"

class FilterFioroMaskFilter : public RastelFilter {
public:
    using CGRect = platform::graphics::Rect;
    using Color = platform::graphics::Color;

    FilterFioroMaskFilter();
    ~FilterFioroMaskFilter() override;

    const Color& maskColor() const { return maskColor_; }
    // A different colour replaces the colour texture; an equal one keeps it.
    void setMaskColor(const Color& color);
    CGRect maskArea() const { return maskArea_; }
    void setMaskArea(CGRect area);
    bool needMask() const { return needMask_; }
    const GLfloat* firstMaskVertices() const { return firstMaskVertices_; }
    const GLfloat* secondMaskVertices() const { return secondMaskVertices_; }

    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;

private:
    void releaseMaskTexture();
    void bindMaskTexture();

    Color maskColor_ = Color::rgb(17 / 255.0f, 19 / 255.0f, 18 / 255.0f, 0.95f);
    CGRect maskArea_{0, 0, 1, 1};
    bool needMask_ = false;
    GLfloat firstMaskVertices_[8] = {};
    GLfloat secondMaskVertices_[8] = {};
    GLuint maskTexture_ = 0;
};
