// FilterFioroOutFocusMaskFilter: keeps people sharp over a blurred picture (sharp first input,
// blurred second). Each person is a face quad and a body quad (vertex space) drawn with soft
// alpha masks added into the framebuffer's alpha; the result is sharp x mask + blurred x
// (1 - mask). Without people the sharp input passes unchanged. Mask images that cannot be read
// give empty masks.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class FilterFioroOutFocusMaskFilter : public RastelTwoInputFilter {
public:
    using CGPoint = platform::graphics::Point;

    FilterFioroOutFocusMaskFilter();
    ~FilterFioroOutFocusMaskFilter() override;

    int humanCount() const { return humanCount_; }
    void setHumanCount(int count) { humanCount_ = count; }
    int maskRotation() const { return maskRotation_; }
    void setMaskRotation(int rotation) { maskRotation_ = rotation; }
    // Stores person index's quads and makes the count index + 1.
    void setVerticesAtIndex_facePointLT_facePointRB_bodyPointLT_bodyPointRB(int index, CGPoint faceLT, CGPoint faceRB,
                                                                          CGPoint bodyLT, CGPoint bodyRB);
    const GLfloat* faceVertices(int index) const { return faceVertices_[index]; }
    const GLfloat* bodyVertices(int index) const { return bodyVertices_[index]; }

    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;

private:
    GLuint maskTexture(GLuint& texture, const char* name);

    int humanCount_ = 0;
    int maskRotation_ = 0;
    GLfloat faceVertices_[5][8] = {};
    GLfloat bodyVertices_[5][8] = {};
    GLuint textureFace_ = 0;
    GLuint textureBody_ = 0;
};
