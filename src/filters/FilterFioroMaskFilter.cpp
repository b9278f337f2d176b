/*
 * Draws the input picture and then, when setMaskArea has found an uncovered axis, lays two strips
 * of one flat colour over it with blending. The setters only prepare state: setMaskArea turns the
 * frame into strip corners and the needMask_ flag, and setMaskColor swaps the one-texel colour
 * texture. The render override reads that state and creates the texture on first need, through
 * bindMaskTexture.
 */
#include "filters/FilterFioroMaskFilter.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "filters/FilterFioroUtils.h"
#include "gpu/RastelContext.h"

FilterFioroMaskFilter::FilterFioroMaskFilter() = default;

FilterFioroMaskFilter::~FilterFioroMaskFilter() {
    FilterFioroUtils::deleteTextures({maskTexture_});
}

// maskColor_ is assigned before the queue block, since bindMaskTexture computes its pixel from it.
// The call waits for the block, so the new texture exists on return.
void FilterFioroMaskFilter::setMaskColor(const Color& color) {
    if (color == maskColor_) return;
    maskColor_ = color;
    RastelRunOnProcessingQueueSync([this] {
        RastelContext::useImageProcessingContext();
        releaseMaskTexture();
        bindMaskTexture();
    });
}

// Maps the 0-1 frame to vertex space (-1 to 1), where a full side is 2 long. With x 0.1 and width
// 0.8, minX is -0.8 and maxX 0.8, so the strips span -1 to -0.8 and 0.8 to 1. Without a short side
// the old corners stay, unused while needMask_ is false.
void FilterFioroMaskFilter::setMaskArea(CGRect area) {
    maskArea_ = area;
    const float minX = area.origin.x * 2 - 1, minY = area.origin.y * 2 - 1;
    const float width = area.size.width * 2, height = area.size.height * 2;
    const float maxX = minX + width, maxY = minY + height;
    needMask_ = false;
    if (width < 2) {
        needMask_ = true;
        const GLfloat first[8] = {-1, -1, minX, -1, -1, 1, minX, 1};
        const GLfloat second[8] = {maxX, -1, 1, -1, maxX, 1, 1, 1};
        std::copy(first, first + 8, firstMaskVertices_);
        std::copy(second, second + 8, secondMaskVertices_);
    } else if (height < 2) {
        needMask_ = true;
        const GLfloat first[8] = {-1, -1, 1, -1, -1, minY, 1, minY};
        const GLfloat second[8] = {-1, maxY, 1, maxY, -1, 1, 1, 1};
        std::copy(first, first + 8, firstMaskVertices_);
        std::copy(second, second + 8, secondMaskVertices_);
    }
}

void FilterFioroMaskFilter::releaseMaskTexture() {
    if (maskTexture_ != 0) glDeleteTextures(1, &maskTexture_);
    // Zero is what makes the next bindMaskTexture build a new texture.
    maskTexture_ = 0;
}

void FilterFioroMaskFilter::bindMaskTexture() {
    if (maskTexture_ == 0) {
        // Colour channels are multiplied by alpha here because the strips are blended with GL_ONE
        // as source factor. The default colour 17, 19, 18 at alpha 0.95 becomes the bytes 16, 18,
        // 17, 242.
        const float a = std::clamp(maskColor_.alpha(), 0.0f, 1.0f);
        auto byte = [a](float c) {
            return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * a * 255.0f));
        };
        const std::uint8_t pixel[4] = {byte(maskColor_.red()), byte(maskColor_.green()), byte(maskColor_.blue()),
                                       static_cast<std::uint8_t>(std::lround(a * 255.0f))};
        glGenTextures(1, &maskTexture_);
        glBindTexture(GL_TEXTURE_2D, maskTexture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, maskTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

void FilterFioroMaskFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                           const GLfloat* textureCoordinates) {
    // Nothing to cover: the picture goes on as it came.
    if (!needMask_ && forwardInputAsOutput()) return;
    if (!beginRender()) return;
    if (bindInputsForDrawing(vertices, textureCoordinates)) {
        glEnable(GL_BLEND);
        // One and zero simply overwrite, so enabled blending does not alter the picture's own
        // draw.
        glBlendFunc(GL_ONE, GL_ZERO);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        if (needMask_) {
            // bindMaskTexture binds to the active unit, so unit 2 has to be selected first.
            glActiveTexture(GL_TEXTURE2);
            bindMaskTexture();
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // Only the positions change; the picture's texture coordinates can stay because every
            // point of a 1 x 1 texture gives the same colour.
            for (const GLfloat* strip : {firstMaskVertices_, secondMaskVertices_}) {
                glVertexAttribPointer(static_cast<GLuint>(filterPositionAttribute), 2, GL_FLOAT, GL_FALSE, 0, strip);
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            }
        }
        glDisable(GL_BLEND);
    }
    // Runs even if binding failed, so each successful beginRender is matched.
    endRender();
}
