/*
 * Composites sharp and blurred pictures by using the framebuffer's alpha as a scratch mask.
 * Callers store quads per person; rendering first adds up all face and body masks in alpha, then
 * draws the blurred picture, then the sharp one weighted by that alpha. The order matters, since
 * each draw reads through blending what the previous ones left. The two mask textures are made on
 * first use and kept until destruction.
 */
#include "filters/FilterFioroOutFocusMaskFilter.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "filters/FilterFioroUtils.h"
#include "gpu/RastelContext.h"

namespace {

// Writes the corners in triangle strip order: both at rb.y, then both at lt.y, left before right.
// This matches the order that texture coordinates are paired with.
void quad(GLfloat* out, FilterFioroOutFocusMaskFilter::CGPoint lt, FilterFioroOutFocusMaskFilter::CGPoint rb) {
    const GLfloat v[8] = {lt.x, rb.y, rb.x, rb.y, lt.x, lt.y, rb.x, lt.y};
    std::copy(v, v + 8, out);
}

}  // namespace

FilterFioroOutFocusMaskFilter::FilterFioroOutFocusMaskFilter() : RastelTwoInputFilter(kRastelPassthroughFragmentShaderString) {}

FilterFioroOutFocusMaskFilter::~FilterFioroOutFocusMaskFilter() {
    FilterFioroUtils::deleteTextures({textureFace_, textureBody_});
}

void FilterFioroOutFocusMaskFilter::setVerticesAtIndex_facePointLT_facePointRB_bodyPointLT_bodyPointRB(
    int index, CGPoint faceLT, CGPoint faceRB, CGPoint bodyLT, CGPoint bodyRB) {
    // There are room and indices for five people, 0 to 4; other indices are ignored.
    if (index < 0 || index >= 5) return;
    quad(faceVertices_[index], faceLT, faceRB);
    quad(bodyVertices_[index], bodyLT, bodyRB);
    // The count follows the last index set, so people should be given in rising order: setting 2
    // and then 0 leaves a count of 1.
    humanCount_ = index + 1;
}

// Takes the member by reference so that the new id is kept for later frames. The texture is left
// bound on the caller's active unit.
GLuint FilterFioroOutFocusMaskFilter::maskTexture(GLuint& texture, const char* name) {
    if (texture == 0) {
        std::vector<std::uint8_t> alpha(128 * 128, 0);
        if (auto image = FilterFioroUtils::bundleImage(name)) {
            auto bitmap = image->uprightBitmap();
            const int w = bitmap->width(), h = bitmap->height();
            for (int y = 0; y < 128; ++y) {
                for (int x = 0; x < 128; ++x) {
                    // Nearest-texel scaling to 128 x 128: for an image 256 wide, column 10 reads
                    // source column 20. The min keeps the index inside the image.
                    const int sx = std::min(w - 1, x * w / 128), sy = std::min(h - 1, y * h / 128);
                    const std::uint8_t* p = bitmap->data() + bitmap->bytesPerRow() * sy;
                    // Colour bitmaps hold blue, green, red in that byte order, hence the red
                    // weight 0.299 on offset 2.
                    const double g = bitmap->format() == platform::graphics::Bitmap::Format::Gray8
                                         ? p[sx]
                                         : 0.299 * p[4 * sx + 2] + 0.587 * p[4 * sx + 1] + 0.114 * p[4 * sx];
                    alpha[y * 128 + x] = static_cast<std::uint8_t>(std::lround(g));
                }
            }
        }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // An alpha-only texture samples as black with the mask value in alpha, so the additive
        // mask draws change alpha and leave colour alone.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 128, 128, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

void FilterFioroOutFocusMaskFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                                   const GLfloat* textureCoordinates) {
    if (!beginRender()) return;
    if (bindInputsForDrawing(vertices, textureCoordinates)) {
        const auto position = static_cast<GLuint>(filterPositionAttribute);
        const auto coordinate = static_cast<GLuint>(filterTextureCoordinateAttribute);
        if (humanCount_ >= 1) {
            // Only the texture coordinates turn with the rotation code; the quads stay where the
            // caller put them.
            const GLfloat* maskCoordinates = textureCoordinatesForRotation(static_cast<RastelRotationMode>(maskRotation_));
            glEnable(GL_BLEND);
            // Overlapping masks add up, so a face and a body mask of 0.3 each give 0.6.
            glBlendFunc(GL_ONE, GL_ONE);
            // Unit 4 keeps the masks off units 2 and 3, which hold the sharp and blurred inputs
            // for the later draws.
            glActiveTexture(GL_TEXTURE4);
            glUniform1i(filterInputTextureUniform, 4);
            glVertexAttribPointer(coordinate, 2, GL_FLOAT, GL_FALSE, 0, maskCoordinates);
            for (int pass = 0; pass < 2; ++pass) {
                maskTexture(pass == 0 ? textureFace_ : textureBody_,
                            pass == 0 ? "FilterFioro.bundle/images/mask/mask_face.jpg"
                                      : "FilterFioro.bundle/images/mask/mask_body.jpg");
                for (int i = 0; i < humanCount_; ++i) {
                    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, pass == 0 ? faceVertices_[i] : bodyVertices_[i]);
                    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                }
            }
            // The mask draws replaced both attribute pointers, so the full-picture ones are put
            // back before the inputs are drawn.
            glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
            glVertexAttribPointer(coordinate, 2, GL_FLOAT, GL_FALSE, 0, textureCoordinates);
            // Blurred picture, keeping the people mask in alpha.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ZERO, GL_DST_ALPHA, GL_ZERO);
            // For an opaque input, colour is overwritten and alpha becomes 1 x mask, so the mask
            // survives this draw.
            glUniform1i(filterInputTextureUniform, 3);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            // Sharp picture where the mask is.
            glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_ONE);
            // With mask 0.25, sharp 0.8 and blurred 0.4, the result is 0.8 x 0.25 + 0.4 x 0.75 =
            // 0.5.
            glUniform1i(filterInputTextureUniform, 2);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glDisable(GL_BLEND);
        } else {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    }
    endRender();
}
