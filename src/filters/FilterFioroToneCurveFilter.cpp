/*
 * Runs one colour look as a single draw: curve tables are turned into textures at init(), and each
 * render binds them beside the mask and pattern images before drawing the quad. curveBytes() lays
 * out the tables, addToneCurve() uploads them, and bindImage() loads an image the first time it is
 * asked for. The render method hands out texture units with a running counter, so the sampler
 * uniforms follow whatever the look contains. init() has to come before the first render, because
 * it finds the uniform locations and sizes the image lists that rendering indexes.
 */
#include "filters/FilterFioroToneCurveFilter.h"

#include <GLES2/gl2.h>

#include <cstdio>

#include "filters/FilterFioroCurves.h"
#include "filters/FilterFioroUtils.h"
#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelTwoInputFilter.h"

// curveOne reorders the texel to b, g, r, a before the dot product, so CR, with its 1 in third
// place, picks .r and CB picks .b. A level k / 255 lands within half a texel of entry k. blur7 and
// blur5 step both axes together, so their taps lie on one diagonal through the pixel; their
// weights total about 1 (blur7: 0.25449 + 2 x 0.37275 = 0.99999), which keeps flat areas at the
// same brightness.
const char* const kFilterFioroShaderLibrary = R"(
precision highp float;
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D curve;
uniform float texelWidthOffset;
uniform float texelHeightOffset;
uniform float blurSize;

const vec4 CR = vec4(0.0, 0.0, 1.0, 0.0);
const vec4 CG = vec4(0.0, 1.0, 0.0, 0.0);
const vec4 CB = vec4(1.0, 0.0, 0.0, 0.0);
const vec4 CA = vec4(0.0, 0.0, 0.0, 1.0);

// Red through the row's .r, green through .g, blue through .b.
vec3 curveRGB(vec3 c, float y) {
    return vec3(texture2D(curve, vec2(c.r, y)).r, texture2D(curve, vec2(c.g, y)).g, texture2D(curve, vec2(c.b, y)).b);
}
// Each channel through the same curve of the row (channel picked by sel: .r, .g, .b or .a).
float curveOne(float v, float y, vec4 sel) {
    vec4 t = texture2D(curve, vec2(v, y));
    return dot(t.bgra, sel);
}
vec3 curveEach(vec3 c, float y, vec4 sel) {
    return vec3(curveOne(c.r, y, sel), curveOne(c.g, y, sel), curveOne(c.b, y, sel));
}
float overlay1(float b, float o) { return b < 0.5 ? 2.0 * b * o : 1.0 - 2.0 * (1.0 - b) * (1.0 - o); }
vec3 overlay(vec3 b, vec3 o) { return vec3(overlay1(b.r, o.r), overlay1(b.g, o.g), overlay1(b.b, o.b)); }
vec3 screen(vec3 a, vec3 b) { return 1.0 - (1.0 - a) * (1.0 - b); }
vec3 exclusion(vec3 c, vec3 k) { return c + k - 2.0 * k * c; }
vec3 desatMean(vec3 c, float s) { float m = (c.r + c.g + c.b) / 3.0; return (1.0 - s) * m + s * c; }
vec3 desatLum(vec3 c, float s) { float l = dot(c, vec3(0.2125, 0.7154, 0.0721)); return mix(vec3(l), c, s); }
vec3 RGBtoHSL(vec3 c) {
    float mx = max(max(c.r, c.g), c.b);
    float mn = min(min(c.r, c.g), c.b);
    float l = (mx + mn) / 2.0;
    if (mx == mn) return vec3(0.0, 0.0, l);
    float d = mx - mn;
    float s = l > 0.5 ? d / (2.0 - mx - mn) : d / (mx + mn);
    float h;
    if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6.0 : 0.0);
    else if (mx == c.g) h = (c.b - c.r) / d + 2.0;
    else h = (c.r - c.g) / d + 4.0;
    return vec3(h / 6.0, s, l);
}
float hue2rgb(float p, float q, float t) {
    if (t < 0.0) t += 1.0;
    if (t > 1.0) t -= 1.0;
    if (t < 0.1666) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 0.6666) return p + (q - p) * (0.6666 - t) * 6.0;
    return p;
}
vec3 HSLtoRGB(vec3 hsl) {
    if (hsl.y == 0.0) return vec3(hsl.z);
    float q = hsl.z < 0.5 ? hsl.z * (1.0 + hsl.y) : hsl.z + hsl.y - hsl.z * hsl.y;
    float p = 2.0 * hsl.z - q;
    return vec3(hue2rgb(p, q, hsl.x + 0.3333), hue2rgb(p, q, hsl.x), hue2rgb(p, q, hsl.x - 0.3333));
}
vec3 tap(vec2 at) { return texture2D(inputImageTexture, at).rgb; }
vec3 blur7(vec2 uv) {
    vec2 o = vec2(texelWidthOffset, texelHeightOffset);
    return tap(uv) * 0.25449
        + (tap(uv + o * 1.37754) + tap(uv - o * 1.37754)) * 0.24797
        + (tap(uv + o * 3.37754) + tap(uv - o * 3.37754)) * 0.09122
        + (tap(uv + o * 5.37754) + tap(uv - o * 5.37754)) * 0.03356;
}
vec3 blur5(vec2 uv) {
    vec2 o = vec2(texelWidthOffset, texelHeightOffset) * blurSize;
    return tap(uv) * 0.2270270270
        + (tap(uv + o * 1.3846153846) + tap(uv - o * 1.3846153846)) * 0.3162162162
        + (tap(uv + o * 3.2307692308) + tap(uv - o * 3.2307692308)) * 0.0702702703;
}
)";

namespace {

const char* const kPatternVertexShader = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;
attribute vec4 inputTextureCoordinate2;
varying vec2 textureCoordinate;
varying vec2 textureCoordinate2;
void main()
{
    gl_Position = position;
    textureCoordinate = inputTextureCoordinate.xy;
    textureCoordinate2 = inputTextureCoordinate2.xy;
}
)";

int byteOfChannel(char channel) {
    switch (channel) {
        case 'b': return 0;
        case 'g': return 1;
        case 'r': return 2;
        default: return 3;
    }
}

// Works on the active texture unit, so the caller selects that first. The id is created once and
// reused by later uploads. Clamping and the filters without mipmaps are required, not cosmetic:
// OpenGL ES 2 can treat a texture whose height is not a power of two, such as 3 or 5 rows, as
// incomplete otherwise.
void uploadCurve(GLuint& texture, int rows, const std::vector<std::uint8_t>& bytes) {
    if (texture == 0) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Bytes are blue, green, red, alpha; the texture is RGBA (swizzled here, so .r reads byte 2).
    std::vector<std::uint8_t> rgba(bytes.size());
    // For texel 10 of row 0, the red curve's value sits at bytes[42] and moves to rgba[40], the
    // first byte of that texel.
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        rgba[i] = bytes[i + 2];
        rgba[i + 1] = bytes[i + 1];
        rgba[i + 2] = bytes[i];
        rgba[i + 3] = bytes[i + 3];
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, rows, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

}  // namespace

// The base class is initialised before the members, so `look` is still whole when the shaders are
// chosen from it; the move into look_ happens afterwards.
FilterFioroToneCurveFilter::FilterFioroToneCurveFilter(FilterFioroRecord record, Look look)
    : RastelFilter(look.pattern ? kPatternVertexShader : kRastelVertexShaderString,
                   std::string(kFilterFioroShaderLibrary) + look.fragmentShader),
      record_(std::move(record)),
      look_(std::move(look)) {}

FilterFioroToneCurveFilter::~FilterFioroToneCurveFilter() {
    std::vector<GLuint> textures = imageTextures_;
    textures.push_back(toneCurveTexture_);
    textures.push_back(toneCurveTexture2_);
    textures.push_back(patternTexture_);
    FilterFioroUtils::deleteTextures(std::move(textures));
}

// The extra attribute exists only in kPatternVertexShader, which the constructor picks under this
// same condition.
void FilterFioroToneCurveFilter::initializeAttributes() {
    RastelFilter::initializeAttributes();
    if (look_.pattern) filterProgram->addAttribute("inputTextureCoordinate2");
}

// Starts from zeros, so a channel without a slot reads as 0, and a slot outside the rows is
// skipped. Each named table must supply 256 entries. Row 1, channel 'g', entry 128 is written at
// 1024 + 128 x 4 + 1 = 1537.
std::vector<std::uint8_t> FilterFioroToneCurveFilter::curveBytes(int rows, const std::vector<CurveSlot>& curves) {
    std::vector<std::uint8_t> bytes(static_cast<size_t>(std::max(rows, 1)) * 1024, 0);
    for (const CurveSlot& slot : curves) {
        if (slot.row < 0 || slot.row >= rows) continue;
        const unsigned char* table = FilterFioroCurveNamed(slot.name.c_str());
        const int offset = byteOfChannel(slot.channel);
        for (int i = 0; i < 256; ++i) bytes[static_cast<size_t>(slot.row) * 1024 + i * 4 + offset] = table[i];
    }
    return bytes;
}

// Id 29 gives image 29 / 8 + 1 = 4 and code 29 % 8 = 5; MirrorOnly reduces that code to 4, and
// UprightFromImage4 to 0, since ids from 24 up are image 4 and later. Negative ids count as 0:
// image 1, code 0.
std::pair<int, int> FilterFioroToneCurveFilter::patternChoice(int patternId, PatternRotation rotation) {
    const int id = std::max(patternId, 0);
    int code = id % 8;
    if (rotation == PatternRotation::MirrorOnly) code = code < 4 ? 0 : 4;
    if (rotation == PatternRotation::UprightFromImage4 && id >= 24) code = 0;
    return {id / 8 + 1, code};
}

void FilterFioroToneCurveFilter::init() {
    RastelFilter::init();
    toneCurveHeight_ = look_.curveRows > 0 ? look_.curveRows : 2;
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        RastelContext::useImageProcessingContext();
        toneCurveUniform_ = filterProgram->uniformIndex("curve");
        toneCurveUniform2_ = filterProgram->uniformIndex("curve2");
        if (look_.kernel) {
            texelWidthUniform_ = filterProgram->uniformIndex("texelWidthOffset");
            texelHeightUniform_ = filterProgram->uniformIndex("texelHeightOffset");
        }
        // imageUniforms_ and imageTextures_ keep the order of look_.images, because rendering uses
        // one index for all three. A texture id of 0 means not loaded yet.
        for (const ImageSlot& image : look_.images) imageUniforms_.push_back(filterProgram->uniformIndex(image.sampler));
        imageTextures_.assign(look_.images.size(), 0);
        if (look_.pattern) {
            patternUniform_ = filterProgram->uniformIndex(look_.pattern->sampler);
            patternAttribute_ = static_cast<GLint>(filterProgram->attributeIndex("inputTextureCoordinate2"));
            glEnableVertexAttribArray(static_cast<GLuint>(patternAttribute_));
        }
    });
    addToneCurve();
    // blur5 multiplies its offsets by this value. GL starts uniforms at 0, which would put every
    // tap on the centre pixel and remove the blur.
    if (look_.kernel) setFloat_forUniformName(1.0f, "blurSize");
}

// The bytes are built before entering the queue; the lambda can hold them by reference because the
// call waits for it to finish.
void FilterFioroToneCurveFilter::addToneCurve() {
    const auto bytes = curveBytes(toneCurveHeight_, look_.curves);
    const auto second = look_.secondCurve.empty() ? std::vector<std::uint8_t>() : curveBytes(1, look_.secondCurve);
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        glActiveTexture(GL_TEXTURE3);
        uploadCurve(toneCurveTexture_, toneCurveHeight_, bytes);
        if (!second.empty()) {
            glActiveTexture(GL_TEXTURE4);
            uploadCurve(toneCurveTexture2_, 1, second);
        }
    });
}

// Parameters go to whatever texture is bound on the active unit, so the caller must select the
// unit before calling. The id is passed by reference so that the loaded texture is kept for later
// renders.
GLuint FilterFioroToneCurveFilter::bindImage(GLuint& texture, const std::string& path) {
    if (texture == 0) {
        FilterFioroUtils::generateTexture_imageName(&texture, path);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

void FilterFioroToneCurveFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                                const GLfloat* textureCoordinates) {
    if (!beginRender()) return;
    if (bindInputsForDrawing(vertices, textureCoordinates)) {
        // Counts the next free unit. Beam, with curves, two images and a pattern, uses 3, 4, 5 and
        // 6; Party has no curve rows, so its first image takes 3 and its pattern 4. firstImage
        // stops the loop from binding that image twice.
        int unit = 3;
        size_t firstImage = 0;
        if (look_.curveRows > 0) {
            glActiveTexture(GL_TEXTURE3);
            glBindTexture(GL_TEXTURE_2D, toneCurveTexture_);
            glUniform1i(toneCurveUniform_, 3);
            unit = 4;
        } else if (!look_.images.empty()) {
            glActiveTexture(GL_TEXTURE3);
            bindImage(imageTextures_[0], look_.images[0].path);
            glUniform1i(imageUniforms_[0], 3);
            firstImage = 1;
            unit = 4;
        }
        if (toneCurveTexture2_ != 0) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, toneCurveTexture2_);
            glUniform1i(toneCurveUniform2_, unit);
            ++unit;
        }
        for (size_t i = firstImage; i < look_.images.size(); ++i, ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            bindImage(imageTextures_[i], look_.images[i].path);
            glUniform1i(imageUniforms_[i], unit);
        }
        if (look_.pattern) {
            // Image and code are chosen once, at the first render; a later change of the record's
            // patternId has no effect on this filter. The coordinates below are still refreshed
            // each time, and without a record they keep their initial full-image values.
            if (patternTexture_ == 0) {
                const auto [number, code] = patternChoice(record_ ? record_->patternId : 0, look_.pattern->rotation);
                char path[256];
                std::snprintf(path, sizeof path, look_.pattern->pathFormat.c_str(), number);
                patternPath_ = path;
                patternRotationMode_ = code;
            }
            glActiveTexture(GL_TEXTURE0 + unit);
            bindImage(patternTexture_, patternPath_);
            glUniform1i(patternUniform_, unit);
            if (record_) {
                FilterFioroUtils::updateCurrentRotatedTextureCoordinate_rotationMode_centerCrop(
                    *record_, maskTopLayerVertices_, patternRotationMode_, true);
            }
            // GL reads this member array during the draw itself, so it must stay in place and hold
            // its final values until glDrawArrays.
            glVertexAttribPointer(static_cast<GLuint>(patternAttribute_), 2, GL_FLOAT, GL_FALSE, 0, maskTopLayerVertices_);
        }
        if (look_.kernel) {
            // For a 480 x 640 output and an input turned a quarter, the steps are w = 1 / 640 and
            // h = 1 / 480, because the input's axes are swapped against the output's.
            const CGSize size = sizeOfFBO();
            const bool quarter = RastelRotationSwapsWidthAndHeight(inputRotation);
            const GLfloat w = 1.0f / (quarter ? size.height : size.width);
            const GLfloat h = 1.0f / (quarter ? size.width : size.height);
            glUniform1f(texelWidthUniform_, w);
            glUniform1f(texelHeightUniform_, h);
        }
        willDraw();
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    endRender();
}
