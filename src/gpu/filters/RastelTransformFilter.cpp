/*
 * Draws the input on a rectangle that is moved by a 3D or affine transform. An orthographic matrix
 * then maps the rectangle back to clip space. The corner positions in newFrameReadyAtTime_atIndex
 * and that matrix depend on the same two flags and the aspect ratio, so they must be changed
 * together. With the identity transform each pairing fills the whole output.
 */
#include "gpu/filters/RastelTransformFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The transform acts first, in coordinates where both axes have the same scale unless the aspect
// ratio is ignored, so a rotation does not skew the picture. The orthographic matrix stands to the
// right of the vector, which is why its offsets sit in the last element of each row.
const char* const kTransformVertexShaderString = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;
uniform mat4 transformMatrix;
uniform mat4 orthographicMatrix;
varying vec2 textureCoordinate;

void main()
{
    gl_Position = transformMatrix * vec4(position.xyz, 1.0) * orthographicMatrix;
    textureCoordinate = inputTextureCoordinate.xy;
}
)";

}  // namespace

RastelTransformFilter::RastelTransformFilter()
    : RastelFilter(kTransformVertexShaderString, kRastelPassthroughFragmentShaderString) {}

void RastelTransformFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        transformMatrixUniform = static_cast<GLint>(filterProgram->uniformIndex("transformMatrix"));
        orthographicMatrixUniform = static_cast<GLint>(filterProgram->uniformIndex("orthographicMatrix"));
    });
    setTransform3D(Transform3D::identity());
}

void RastelTransformFilter::setTransform3D(const Transform3D& newValue) {
    transform3D_ = newValue;
    GPUMatrix4x4 matrix;
    convert3DTransform_toMatrix(newValue, &matrix);
    setMatrix4f_forUniform_program(matrix, transformMatrixUniform, filterProgram);
}

void RastelTransformFilter::setAffineTransform(const platform::graphics::AffineTransform& newValue) {
    setTransform3D(Transform3D::makeAffineTransform(newValue));
}

void RastelTransformFilter::setIgnoreAspectRatio(bool newValue) {
    // The flag is stored first because setupFilterForSize tests it and would return early on the
    // old value.
    ignoreAspectRatio_ = newValue;
    if (newValue) {
        loadOrthoMatrix_left_right_bottom_top_near_far(&orthographicMatrix_, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
        setMatrix4f_forUniform_program(orthographicMatrix_, orthographicMatrixUniform, filterProgram);
    } else {
        setupFilterForSize(sizeOfFBO());
    }
}

void RastelTransformFilter::setAnchorTopLeft(bool newValue) {
    anchorTopLeft_ = newValue;
    // Setting the unchanged flag again rebuilds the orthographic matrix, whose scale and offset
    // depend on the anchor.
    setIgnoreAspectRatio(ignoreAspectRatio_);
}

void RastelTransformFilter::loadOrthoMatrix_left_right_bottom_top_near_far(GPUMatrix4x4* matrix, float left,
                                                                           float right, float bottom, float top,
                                                                           float near, float far) const {
    // With bounds of -1 and 1, the centred case has scale 2 / 2 = 1 and offset 0. The top-left
    // case has scale 4 / 2 = 2 and offset -1, which takes corners at 0 and 1 to -1 and 1.
    const float k = anchorTopLeft_ ? 4.0f : 2.0f;
    float tx = -(right + left) / (right - left);
    float ty = -(top + bottom) / (top - bottom);
    const float tz = -(far + near) / (far - near);
    if (anchorTopLeft_) tx = ty = -1.0f;
    matrix->one = {k / (right - left), 0.0f, 0.0f, tx};
    matrix->two = {0.0f, k / (top - bottom), 0.0f, ty};
    matrix->three = {0.0f, 0.0f, k / (far - near), tz};
    matrix->four = {0.0f, 0.0f, 0.0f, 1.0f};
}

void RastelTransformFilter::convert3DTransform_toMatrix(const Transform3D& t, GPUMatrix4x4* matrix) {
    matrix->one = {t.m11, t.m12, t.m13, t.m14};
    matrix->two = {t.m21, t.m22, t.m23, t.m24};
    matrix->three = {t.m31, t.m32, t.m33, t.m34};
    matrix->four = {t.m41, t.m42, t.m43, t.m44};
}

void RastelTransformFilter::setupFilterForSize(CGSize filterFrameSize) {
    // The negated comparison also rejects a NaN width. A refused size leaves the previous matrix
    // in place.
    if (ignoreAspectRatio_ || !(filterFrameSize.width > 0)) return;
    // At 1280 x 720 the ratio is 0.5625, so y is scaled by 2 / 1.125 = 1.78 and corners at 0.5625
    // land on 1.
    const float ratio = filterFrameSize.height / filterFrameSize.width;
    loadOrthoMatrix_left_right_bottom_top_near_far(&orthographicMatrix_, -1.0f, 1.0f, -ratio, ratio, -1.0f, 1.0f);
    setMatrix4f_forUniform_program(orthographicMatrix_, orthographicMatrixUniform, filterProgram);
}

void RastelTransformFilter::newFrameReadyAtTime_atIndex(MediaTime frameTime, int) {
    const CGSize size = sizeOfFBO();
    // A ratio of 1 stands in while there is no width, which avoids a division by zero.
    const float a = size.width > 0 ? size.height / size.width : 1.0f;
    GLfloat vertices[8];
    // The four cases are centred or starting at 0, each with the height scaled by the ratio or
    // not. The corners go in pairs, lower y first, and must stay in step with the texture
    // coordinates.
    if (!ignoreAspectRatio_ && !anchorTopLeft_) {
        const GLfloat quad[] = {-1.0f, -a, 1.0f, -a, -1.0f, a, 1.0f, a};
        std::copy(quad, quad + 8, vertices);
    } else if (!ignoreAspectRatio_) {
        const GLfloat quad[] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, a, 1.0f, a};
        std::copy(quad, quad + 8, vertices);
    } else if (!anchorTopLeft_) {
        const GLfloat quad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
        std::copy(quad, quad + 8, vertices);
    } else {
        const GLfloat quad[] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
        std::copy(quad, quad + 8, vertices);
    }
    // The frame is rendered before the targets hear of it, so they find the finished output.
    renderToTextureWithVertices_textureCoordinates(vertices, textureCoordinatesForRotation(inputRotation));
    informTargetsAboutNewFrameAtTime(frameTime);
}
