// FilterFioroVignetteFilter: copies its input and, when a vignette image is chosen (index 1 or
// more), multiplies the capture area by that grey image stretched over it. Below full weight the
// image is lightened towards white: weight x image + (1 - weight) x white. Without a vignette
// image the input framebuffer is handed on undrawn. An unturned input is drawn with the image
// multiplied in by one pass; a turned one is drawn, then the image is laid over the area.
//
// One vignette texture serves the whole process (N x N grey, N = 512, or 256 on a low device),
// rebuilt only when the index, weight or N differs from the last build. A vignette image that
// cannot be read means no vignette (one logged line). Processing queue only.
#pragma once

#include "filters/FilterFioroParam.h"
#include "gpu/RastelFilter.h"

class FilterFioroVignetteFilter : public RastelFilter {
public:
    using CGRect = platform::graphics::Rect;

    // initWithWeight: index -1; the record gives the device class.
    FilterFioroVignetteFilter(FilterFioroRecord record, float weight = 1.0f);
    void init() override;

    int vignetteIndex() const { return vignetteIndex_; }
    void setVignetteIndex(int index) { vignetteIndex_ = index; }
    float vignetteWeight() const { return vignetteWeight_; }
    void setVignetteWeight(float weight) { vignetteWeight_ = weight; }
    CGRect vignetteArea() const { return vignetteArea_; }
    // Stores the area (picture fractions) and its quad in vertex space.
    void setVignetteArea(CGRect area);
    const GLfloat* vignetteAreaVertices() const { return vignetteAreaVertices_; }
    // Binds the shared texture, building it first when needed; NO when there is no image.
    bool bindTexture();

    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;

    // The shared texture's grey bytes as last built (for tests); empty before the first build.
    static std::vector<std::uint8_t> sharedBufferForTesting();

protected:
    // The picture is read once, at the pixel drawn; the vignette image is a texture of its own.
    bool samplesInputTexelCentres(GLuint programIndex) override { return programIndex == 0; }

private:
    FilterFioroRecord record_;
    int vignetteIndex_ = -1;
    float vignetteWeight_ = 1.0f;
    CGRect vignetteArea_{0, 0, 1, 1};
    GLfloat vignetteAreaVertices_[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLint vignetteTextureUniform_ = -1;
    GLint vignetteAreaUniform_ = -1;
};
