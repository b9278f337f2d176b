/*
 * Draws the picture and then screen-blends a bundled image over a centred area of it. init takes
 * the area from the record and picks the file name; each render calls bindTexture, which follows
 * changes of the record's frame size and reloads the image only when the name differs from the
 * loaded one. The overlay is skipped when no name is set or the image could not be read.
 */
#include "filters/FilterFioroScreenBlendFilter.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "filters/FilterFioroUtils.h"
#include "gpu/RastelContext.h"
#include "platform/graphics/BitmapContext.h"

FilterFioroScreenBlendFilter::FilterFioroScreenBlendFilter(FilterFioroRecord record, int screenIndex, int filterIndex)
    : record_(std::move(record)), screenIndex_(screenIndex), filterIndex_(filterIndex) {}

FilterFioroScreenBlendFilter::~FilterFioroScreenBlendFilter() {
    FilterFioroUtils::deleteTextures({textureID_});
}

void FilterFioroScreenBlendFilter::init() {
    RastelFilter::init();
    if (record_) {
        screenAreaWidth_ = record_->vignetteRect.size.width;
        screenAreaHeight_ = record_->vignetteRect.size.height;
        adjustVignetteArea();
    }
    setScreenFileNameWithScreenIndex_filterType(screenIndex_, filterIndex_);
}

// Index -1 or 0 gives blend9, 2 gives blend11, and 3 or more blend12. Other filter types leave the
// name as it was.
void FilterFioroScreenBlendFilter::setScreenFileNameWithScreenIndex_filterType(int screenIndex, int filterType) {
    if (filterType != 22) return;
    const int number = screenIndex < 0 ? 9 : std::min(screenIndex, 3) + 9;
    screenFileName_ = "FilterFioro.bundle/images/blend/blend" + std::to_string(number) + ".jpg";
}

void FilterFioroScreenBlendFilter::setScreenAreaWidth(float width) {
    screenAreaWidth_ = width;
    adjustVignetteArea();
}

void FilterFioroScreenBlendFilter::setScreenAreaHeight(float height) {
    screenAreaHeight_ = height;
    adjustVignetteArea();
}

// Shrinks the quad on one axis only, about the centre: width 0.75 gives x from -0.75 to 0.75,
// three quarters of the picture. A width below 1 takes precedence, and height is then ignored.
void FilterFioroScreenBlendFilter::adjustVignetteArea() {
    const float w = screenAreaWidth_, h = screenAreaHeight_;
    GLfloat v[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    if (w < 1) {
        const GLfloat a[8] = {-w, -1, w, -1, -w, 1, w, 1};
        std::copy(a, a + 8, v);
    } else if (h < 1) {
        const GLfloat a[8] = {-1, -h, 1, -h, -1, h, 1, h};
        std::copy(a, a + 8, v);
    }
    std::copy(v, v + 8, screenAreaVertices_);
}

bool FilterFioroScreenBlendFilter::bindTexture() {
    // The record's size is compared on each call, so a new capture frame moves the quad without
    // any setter. Such a change also replaces sizes set by hand.
    if (record_ && !(record_->vignetteRect.size == previousScreenSize_)) {
        previousScreenSize_ = record_->vignetteRect.size;
        screenAreaWidth_ = previousScreenSize_.width;
        screenAreaHeight_ = previousScreenSize_.height;
        adjustVignetteArea();
    }
    // A failed load is remembered too: the name matches and hasImage_ stays false, so the file is
    // not read again on every frame.
    if (textureID_ != 0 && screenFileName_ == previousScreenFileName_) {
        glBindTexture(GL_TEXTURE_2D, textureID_);
        return hasImage_;
    }
    // Low-performance devices get a 256-pixel square; others, and a null record, get 512. The
    // choice is made only when an image is loaded.
    const int s = record_ && record_->performanceDeviceType == 0 ? 256 : 512;
    std::vector<std::uint8_t> rgba(static_cast<size_t>(s) * s * 4, 0);
    hasImage_ = false;
    if (auto image = FilterFioroUtils::bundleImage(screenFileName_)) {
        auto bitmap = image->uprightBitmap()->asARGB32();
        const int w = bitmap->width(), h = bitmap->height();
        for (int y = 0; y < s; ++y) {
            // Nearest-pixel scaling stretches the image to the square whatever its proportions;
            // the quad's shape sets the final ones.
            const int sy = std::min(h - 1, y * h / s);
            for (int x = 0; x < s; ++x) {
                const int sx = std::min(w - 1, x * w / s);
                const std::uint8_t* p = bitmap->data() + bitmap->bytesPerRow() * sy + 4 * sx;
                std::uint8_t* d = &rgba[(static_cast<size_t>(y) * s + x) * 4];
                // The bitmap's bytes are blue, green, red, alpha, so red and blue swap places for
                // the RGBA upload.
                d[0] = p[2], d[1] = p[1], d[2] = p[0], d[3] = p[3];
            }
        }
        hasImage_ = true;
    }
    // A change of file reuses the same texture id and replaces its contents, so nothing has to be
    // deleted.
    if (textureID_ == 0) glGenTextures(1, &textureID_);
    glBindTexture(GL_TEXTURE_2D, textureID_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    FilterFioroUtils::uploadRGBA(textureID_, s, s, rgba.data());
    previousScreenFileName_ = screenFileName_;
    return hasImage_;
}

void FilterFioroScreenBlendFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                                  const GLfloat* textureCoordinates) {
    if (!beginRender()) return;
    if (bindInputsForDrawing(vertices, textureCoordinates)) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        if (!screenFileName_.empty()) {
            // Selected before bindTexture, which binds and uploads on the active unit.
            glActiveTexture(GL_TEXTURE2);
            if (bindTexture()) {
                // Screen blending: source + picture x (1 - source). An overlay of 0.5 over 0.4
                // gives 0.5 + 0.2 = 0.7, and black leaves the picture unchanged.
                glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
                glVertexAttribPointer(static_cast<GLuint>(filterPositionAttribute), 2, GL_FLOAT, GL_FALSE, 0,
                                      screenAreaVertices_);
                // The overlay uses unrotated coordinates of its own, as the picture's may be
                // turned for the input's rotation.
                glVertexAttribPointer(static_cast<GLuint>(filterTextureCoordinateAttribute), 2, GL_FLOAT, GL_FALSE, 0,
                                      textureCoordinatesForRotation(kRastelNoRotation));
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            }
        }
        // Blending is switched off again so that later stages do not inherit it.
        glDisable(GL_BLEND);
    }
    endRender();
}
