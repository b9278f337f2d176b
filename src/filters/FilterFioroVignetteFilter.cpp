/*
 * Darkens a picture with a grey image, either inside the fragment shader or by a second, blended
 * draw. The render method picks the way, and both call bindTexture(), which rebuilds the
 * process-wide texture when its key no longer matches and reports whether there is an image to
 * use. That texture and its key are shared by the filter instances, while index, weight and area
 * belong to each one. init() has to run before rendering, since it looks up the shader's uniforms.
 */
#include "filters/FilterFioroVignetteFilter.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "filters/FilterFioroUtils.h"
#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "platform/graphics/Bitmap.h"

namespace {

// The process-wide vignette texture; touched on the processing queue only, the mutex guards the
// test read from elsewhere.
struct SharedVignette {
    std::mutex mutex;
    GLuint texture = 0;
    // Row by row, n x n bytes, with the weight already mixed in.
    std::vector<std::uint8_t> buffer;
    // Size, index and weight together are the key of the last build; a difference in one of them
    // forces a new one.
    int size = 0;
    int index = -1;
    float weight = -1;
    // Kept apart from texture, because a failed image load still leaves a valid texture name
    // behind.
    bool hasImage = false;
};

// Allocated once and not deleted, so no destructor runs at process exit while another thread may
// still hold the mutex.
SharedVignette& shared() {
    static SharedVignette* vignette = new SharedVignette;
    return *vignette;
}

// The image's grey levels stretched over n x n (bilinear at pixel centres).
bool drawGrey(const std::string& name, int n, std::vector<std::uint8_t>& out) {
    // A missing image returns before out is touched, so the buffer keeps its earlier bytes and the
    // false result has to be heeded.
    auto image = FilterFioroUtils::bundleImage(name);
    if (!image) return false;
    auto bitmap = image->uprightBitmap();
    const int w = bitmap->width(), h = bitmap->height();
    // Clamping repeats the border pixels for coordinates outside the image. Pixels that are not
    // Gray8 are read as four bytes with blue first, hence red at q[2].
    auto grey = [&](int x, int y) -> double {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const std::uint8_t* p = bitmap->data() + bitmap->bytesPerRow() * y;
        if (bitmap->format() == platform::graphics::Bitmap::Format::Gray8) return p[x];
        const std::uint8_t* q = p + 4 * x;
        return 0.299 * q[2] + 0.587 * q[1] + 0.114 * q[0];
    };
    for (int y = 0; y < n; ++y) {
        // Maps pixel centre to pixel centre. With h = 1024 and n = 512, row 0 gives 0.5 x 2 - 0.5
        // = 0.5, an even mix of rows 0 and 1. With h = 256 it gives -0.25: floor makes that row -1
        // with fraction 0.75, where a plain cast would give row 0 and a negative fraction.
        const double sy = (y + 0.5) * h / n - 0.5;
        const int y0 = static_cast<int>(std::floor(sy));
        const double fy = sy - y0;
        for (int x = 0; x < n; ++x) {
            const double sx = (x + 0.5) * w / n - 0.5;
            const int x0 = static_cast<int>(std::floor(sx));
            const double fx = sx - x0;
            const double v = (grey(x0, y0) * (1 - fx) + grey(x0 + 1, y0) * fx) * (1 - fy) +
                             (grey(x0, y0 + 1) * (1 - fx) + grey(x0 + 1, y0 + 1) * fx) * fy;
            out[static_cast<size_t>(y) * n + x] = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
        }
    }
    return true;
}

// The picture, multiplied by the vignette image where the output point lies in the area (x, y,
// width, height in output fractions, the image stretched over it). An area outside the picture
// makes it a plain copy, which also draws the grey image itself when that is bound as the input.
const char* const kVignetteFragmentShaderString = R"(
varying highp vec2 textureCoordinate;

uniform sampler2D inputImageTexture;
uniform sampler2D vignetteTexture;
uniform highp vec4 vignetteArea;

void main()
{
    lowp vec4 color = texture2D(inputImageTexture, textureCoordinate);
    highp vec2 inArea = (textureCoordinate - vignetteArea.xy) / vignetteArea.zw;
    if (all(greaterThanEqual(inArea, vec2(0.0))) && all(lessThan(inArea, vec2(1.0)))) {
        color.rgb *= texture2D(vignetteTexture, inArea).r;
    }
    gl_FragColor = color;
}
)";

// An area no output point lies in.
constexpr GLfloat kNoArea[4] = {2, 2, 1, 1};

}  // namespace

FilterFioroVignetteFilter::FilterFioroVignetteFilter(FilterFioroRecord record, float weight)
    : RastelFilter(kVignetteFragmentShaderString), record_(std::move(record)), vignetteWeight_(weight) {}

// The base class goes first because the uniforms are looked up in its program. Without a program
// both locations stay -1, which GL ignores when a uniform is set.
void FilterFioroVignetteFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        vignetteTextureUniform_ = static_cast<GLint>(filterProgram->uniformIndex("vignetteTexture"));
        vignetteAreaUniform_ = static_cast<GLint>(filterProgram->uniformIndex("vignetteArea"));
    });
}

// Turns fractions 0 to 1 into clip space -1 to 1 by 2v - 1. An area at x 0.25 with width 0.5 spans
// -0.5 to 0.5. The corners are in triangle strip order, as the blended draw needs them.
void FilterFioroVignetteFilter::setVignetteArea(CGRect area) {
    vignetteArea_ = area;
    const float minX = area.origin.x * 2 - 1, minY = area.origin.y * 2 - 1;
    const float maxX = (area.origin.x + area.size.width) * 2 - 1, maxY = (area.origin.y + area.size.height) * 2 - 1;
    const GLfloat v[8] = {minX, minY, maxX, minY, minX, maxY, maxX, maxY};
    std::copy(v, v + 8, vignetteAreaVertices_);
}

// Binds to whichever texture unit is active, so the caller selects the unit first.
bool FilterFioroVignetteFilter::bindTexture() {
    SharedVignette& vignette = shared();
    std::lock_guard<std::mutex> lock(vignette.mutex);
    // A null record counts as the larger size.
    const int n = record_ && record_->performanceDeviceType == 0 ? 256 : 512;
    // Two filters with different settings that render in turn rebuild the texture at each switch,
    // as there is one slot.
    if (vignette.texture == 0 || vignette.index != vignetteIndex_ || vignette.weight != vignetteWeight_ ||
        vignette.size != n) {
        // Has to come before drawGrey, which writes n x n bytes by index and does not resize.
        if (vignette.size != n) vignette.buffer.assign(static_cast<size_t>(n) * n, 0);
        vignette.size = n;
        vignette.hasImage = drawGrey("FilterFioro.bundle/images/vignette/vignette" + std::to_string(vignetteIndex_) + ".jpg",
                                     n, vignette.buffer);
        // At weight 0.5 a grey of 100 becomes 50 + 127.5, rounded to 178. Weights from 0 to 1 keep
        // the result within a byte.
        if (vignette.hasImage && vignetteWeight_ != 1.0f) {
            for (auto& v : vignette.buffer) {
                v = static_cast<std::uint8_t>(std::lround(vignetteWeight_ * v + (1.0f - vignetteWeight_) * 255.0f));
            }
        }
        if (vignette.texture == 0) glGenTextures(1, &vignette.texture);
        glBindTexture(GL_TEXTURE_2D, vignette.texture);
        // A minifying filter without mipmaps is required: only level 0 is uploaded, and GL's
        // default filter would leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Luminance is sampled as equal red, green and blue with alpha 1, so the shader can read
        // .r and the blended draw leaves the picture's alpha alone.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, n, n, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, vignette.buffer.data());
        // The key is stored after a failed load too, so an unreadable image is not tried again on
        // each frame.
        vignette.index = vignetteIndex_;
        vignette.weight = vignetteWeight_;
        return vignette.hasImage;
    }
    glBindTexture(GL_TEXTURE_2D, vignette.texture);
    return vignette.hasImage;
}

// Returns a copy made under the lock, so a later rebuild cannot change it in the caller's hands.
std::vector<std::uint8_t> FilterFioroVignetteFilter::sharedBufferForTesting() {
    SharedVignette& vignette = shared();
    std::lock_guard<std::mutex> lock(vignette.mutex);
    return vignette.buffer;
}

void FilterFioroVignetteFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                               const GLfloat* textureCoordinates) {
    // Without a vignette the picture goes on as it came.
    if (vignetteIndex_ < 1 && forwardInputAsOutput()) return;
    if (!beginRender()) return;
    if (bindInputsForDrawing(vertices, textureCoordinates)) {
        // Starts from a plain copy: a coordinate of 0.5 gives (0.5 - 2) / 1 = -1.5, outside the
        // area. This stays in force when no image can be bound and for the turned path.
        glUniform4fv(vignetteAreaUniform_, 1, kNoArea);
        // The shader compares input coordinates with an area given in output fractions; the two
        // agree only without a turn.
        if (vignetteIndex_ >= 1 && inputRotation == kRastelNoRotation) {
            // One draw: the picture with the image multiplied in over the area.
            glActiveTexture(GL_TEXTURE3);
            if (bindTexture()) {
                const GLfloat area[4] = {vignetteArea_.origin.x, vignetteArea_.origin.y, vignetteArea_.size.width,
                                         vignetteArea_.size.height};
                glUniform1i(vignetteTextureUniform_, 3);
                glUniform4fv(vignetteAreaUniform_, 1, area);
            }
            // Leaves unit 3 so that later texture calls do not act on the vignette.
            glActiveTexture(GL_TEXTURE2);
            const bool nearest = sampleInputNearestForDraw(0, *firstInputFramebuffer, sizeOfFBO());
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            if (nearest) restoreInputSampling(*firstInputFramebuffer);
        } else {
            // A turned input: the picture, then the image drawn over the area with the turn's own
            // corner coordinates and multiplied in.
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            if (vignetteIndex_ >= 1) {
                glActiveTexture(GL_TEXTURE2);
                if (bindTexture()) {
                    // Source times destination plus zero: a picture value of 200 under a grey of
                    // 128 becomes 200 x 128 / 255, about 100.
                    glEnable(GL_BLEND);
                    glBlendFunc(GL_DST_COLOR, GL_ZERO);
                    // Only the positions are replaced; the texture coordinates bound for the first
                    // draw stay in use and turn the image as well.
                    glVertexAttribPointer(static_cast<GLuint>(filterPositionAttribute), 2, GL_FLOAT, GL_FALSE, 0,
                                          vignetteAreaVertices_);
                    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                    // Blending is context state, and left on it would multiply later draws into
                    // their targets.
                    glDisable(GL_BLEND);
                }
            }
        }
    }
    endRender();
}
