/*
 * Draws the picture as ink lines with hatched shadows. The source feeds four stages: two tensor
 * passes, the Lab conversion and the final mix. The tensor passes are smoothed and joined into a
 * field of edge directions, which steers three stages in turn: a bilateral blur of the Lab
 * picture, a difference of two Gaussians that marks lines, and a blur of those marks along the
 * edge. The mix lays lines and hatching over the source. Tensor and direction vectors travel
 * packed as 16-bit pairs, so writer and reader must agree on the packing range.
 */
#include "filters/FilterFioroMangaFilter.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "filters/FilterFioroUtils.h"
#include "gpu/GLProgram.h"
#include "gpu/Rastel3x3TextureSamplingFilter.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelTwoInputCrossTextureSamplingFilter.h"

namespace {

// 16-bit fixed-point vectors in one texel.
const char* const kCodec = R"(
precision highp float;
vec4 encode(vec2 v, float sigma) {
    vec2 q = clamp(0.5 + v / sigma, 0.0, 1.0);
    vec2 big = q * 65535.0 / 256.0;
    vec2 high = floor(big) / 255.0;
    vec2 low = fract(big);
    return vec4(low.x, high.x, low.y, high.y);
}
vec2 decode(vec4 texel, float sigma) {
    vec4 e = floor(texel * 255.0 + 0.5);
    vec2 q = vec2(e.g * 256.0 + e.r, e.a * 256.0 + e.b) / 65535.0;
    return (q - 0.5) * sigma;
}
)";

// Horizontal (u) and vertical (v) Sobel gradients of the three colour channels give the tensor
// entries E = u.u, F = u.v and G = v.v. One RGBA texel holds only two 16-bit values, so the shader
// runs twice: pass 0 writes E and F, pass 1 writes G and a filler the tangent stage ignores.
// Packing range 1 holds -0.5 to 0.5; larger values clamp.
const char* const kTensor = R"(
varying vec2 textureCoordinate;
varying vec2 leftTextureCoordinate;
varying vec2 rightTextureCoordinate;
varying vec2 topTextureCoordinate;
varying vec2 topLeftTextureCoordinate;
varying vec2 topRightTextureCoordinate;
varying vec2 bottomTextureCoordinate;
varying vec2 bottomLeftTextureCoordinate;
varying vec2 bottomRightTextureCoordinate;
uniform sampler2D inputImageTexture;
uniform float pass;
vec3 at(vec2 p) { return texture2D(inputImageTexture, p).rgb; }
void main() {
    vec3 u = ((at(topRightTextureCoordinate) + 2.0 * at(rightTextureCoordinate) + at(bottomRightTextureCoordinate))
            - (at(topLeftTextureCoordinate) + 2.0 * at(leftTextureCoordinate) + at(bottomLeftTextureCoordinate))) / 4.0;
    vec3 v = ((at(topLeftTextureCoordinate) + 2.0 * at(topTextureCoordinate) + at(topRightTextureCoordinate))
            - (at(bottomLeftTextureCoordinate) + 2.0 * at(bottomTextureCoordinate) + at(bottomRightTextureCoordinate))) / 4.0;
    gl_FragColor = pass < 0.5 ? encode(vec2(dot(u, u), dot(u, v)), 1.0) : encode(vec2(dot(v, v), 1.0), 1.0);
}
)";

// Each texel is unpacked before weighting and the mean packed again, since averaging raw bytes
// would lose the carry between low and high halves. Dividing by the summed weights keeps a uniform
// area unchanged.
const char* const kSmooth = R"(
varying vec2 textureCoordinate;
varying vec2 leftTextureCoordinate;
varying vec2 rightTextureCoordinate;
varying vec2 topTextureCoordinate;
varying vec2 topLeftTextureCoordinate;
varying vec2 topRightTextureCoordinate;
varying vec2 bottomTextureCoordinate;
varying vec2 bottomLeftTextureCoordinate;
varying vec2 bottomRightTextureCoordinate;
uniform sampler2D inputImageTexture;
uniform float sigma;
void add(inout vec2 sum, inout float weights, vec2 p) {
    float d = distance(p, textureCoordinate);
    float w = exp(-d * d / (2.0 * sigma * sigma));
    sum += decode(texture2D(inputImageTexture, p), 1.0) * w;
    weights += w;
}
void main() {
    vec2 sum = decode(texture2D(inputImageTexture, textureCoordinate), 1.0);
    float weights = 1.0;
    add(sum, weights, leftTextureCoordinate);
    add(sum, weights, rightTextureCoordinate);
    add(sum, weights, topTextureCoordinate);
    add(sum, weights, bottomTextureCoordinate);
    add(sum, weights, topLeftTextureCoordinate);
    add(sum, weights, topRightTextureCoordinate);
    add(sum, weights, bottomLeftTextureCoordinate);
    add(sum, weights, bottomRightTextureCoordinate);
    gl_FragColor = encode(sum / weights, 1.0);
}
)";

// The larger eigenvalue lambda belongs to the direction across the edge; (E - lambda, F) is
// perpendicular to that, so it runs along the edge. With E = F = 0 and G = 0.4, a horizontal edge,
// lambda is 0.4 and the direction (-1, 0). A flat area or an exactly vertical edge gives a zero
// vector, which cannot be normalized, so (0, 1) stands in.
const char* const kTangent = R"(
varying vec2 textureCoordinate;
varying vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
void main() {
    vec2 ef = decode(texture2D(inputImageTexture, textureCoordinate), 1.0);
    float g = decode(texture2D(inputImageTexture2, textureCoordinate2), 1.0).x;
    float e = ef.x, f = ef.y;
    float r = sqrt((e - g) * (e - g) + 4.0 * f * f);
    float lambda = (e + g + r) / 2.0;
    vec2 t = vec2(e - lambda, f);
    t = length(t) > 0.0 ? normalize(t) : vec2(0.0, 1.0);
    gl_FragColor = encode(t, 1.0);
}
)";

// Undoes the sRGB curve, then goes through XYZ to Lab, so later colour distances are closer to
// perceived ones. The results are packed into 0-1: white becomes about (1, 0.5, 0.5) and black (0,
// 0.5, 0.5). The line stage reads only the first, lightness.
const char* const kLab = R"(
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
float lin(float c) { return c > 0.04045 ? pow((c + 0.055) / 1.055, 2.4) : c / 12.92; }
float f(float t) { return t > 0.008856 ? pow(t, 1.0 / 3.0) : 7.787 * t + 16.0 / 116.0; }
void main() {
    vec3 c = texture2D(inputImageTexture, textureCoordinate).rgb;
    vec3 l = vec3(lin(c.r), lin(c.g), lin(c.b)) * 100.0;
    float x = dot(l, vec3(0.4124, 0.3576, 0.1805)) / 95.047;
    float y = dot(l, vec3(0.2126, 0.7152, 0.0722)) / 100.0;
    float z = dot(l, vec3(0.0193, 0.1192, 0.9505)) / 108.883;
    float L = 116.0 * f(y) - 16.0;
    float a = 500.0 * (f(x) - f(y));
    float b = 200.0 * (f(y) - f(z));
    gl_FragColor = vec4(L / 100.0, 0.5 + 0.5 * a / 127.0, 0.5 + 0.5 * b / 127.0, 1.0);
}
)";

// Blurs across the edge: n is the tangent turned a quarter. Dividing by the larger component of t
// makes each step one pixel times blurSize on the main axis, whatever the length of t: (0.3, 0.4)
// gives s = 2.5 and an offset of (1, -0.75). Colour distance is measured in packed Lab, so at
// sigma_r 0.0425 a sample 0.085 away keeps only exp(-2), about 0.14, of its weight and strong
// edges survive.
const char* const kBilateral = R"(
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform float texelWidth;
uniform float texelHeight;
uniform float blurSize;
uniform float sigma_d;
uniform float sigma_r;
void main() {
    vec2 t = decode(texture2D(inputImageTexture, textureCoordinate), 1.0);
    vec2 n = vec2(t.y, -t.x) * vec2(texelWidth, texelHeight) * blurSize;
    float s = 1.0 / max(abs(t.x), abs(t.y));
    vec3 c0 = texture2D(inputImageTexture2, textureCoordinate).rgb;
    vec3 sum = c0;
    float weights = 1.0;
    float d = 0.0;
    for (int i = 0; i < 3; ++i) {
        d += s;
        vec3 c1 = texture2D(inputImageTexture2, textureCoordinate + d * n).rgb;
        vec3 c2 = texture2D(inputImageTexture2, textureCoordinate - d * n).rgb;
        float wd = exp(-d * d / (2.0 * sigma_d * sigma_d));
        float w1 = wd * exp(-dot(c0 - c1, c0 - c1) / (2.0 * sigma_r * sigma_r));
        float w2 = wd * exp(-dot(c0 - c2, c0 - c2) / (2.0 * sigma_r * sigma_r));
        sum += c1 * w1 + c2 * w2;
        weights += w1 + w2;
    }
    gl_FragColor = vec4(sum / weights, 1.0);
}
)";

// Compares a narrow and a wide Gaussian of lightness across the edge. On a flat area both means
// equal L, so with tau 0.99 D = 100 * (L - 0.99 * L) = L, which is not negative, and the result is
// white. A line appears where the narrow mean falls below 0.99 of the wide one. The inputs are the
// reverse of the bilateral stage: picture first, tangent second.
const char* const kDog = R"(
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform float texelWidth;
uniform float texelHeight;
uniform float blurSize;
uniform float sigma_e;
uniform float sigma_r;
uniform float tau;
void main() {
    vec2 t = decode(texture2D(inputImageTexture2, textureCoordinate), 1.0);
    vec2 n = vec2(t.y, -t.x) * vec2(texelWidth, texelHeight) * blurSize;
    float s = 1.0 / max(abs(t.x), abs(t.y));
    float l0 = texture2D(inputImageTexture, textureCoordinate).r;
    vec2 sum = vec2(l0);
    vec2 weights = vec2(1.0);
    float d = 0.0;
    for (int i = 0; i < 3; ++i) {
        d += s;
        float l = texture2D(inputImageTexture, textureCoordinate + d * n).r + texture2D(inputImageTexture, textureCoordinate - d * n).r;
        vec2 w = vec2(exp(-d * d / (2.0 * sigma_e * sigma_e)), exp(-d * d / (2.0 * sigma_r * sigma_r)));
        sum += l * w;
        weights += 2.0 * w;
    }
    vec2 mean = sum / weights;
    float D = 100.0 * (mean.x - tau * mean.y);
    gl_FragColor = vec4(vec3(D >= 0.0 ? 1.0 : 0.0), 1.0);
}
)";

// Averages the line marks along the edge, three steps each way, reading the tangent anew after
// every step so that the path bends with the line. Unpacked with range 4, the 0 and 1 of the line
// stage become -2 and 2. A mean above 0 turns white, and the smoothstep meets it at 0 without a
// jump: with phi 2, a mean of -0.5 gives about 0.31 and -1 or less gives black.
const char* const kFlow = R"(
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform float texelWidth;
uniform float texelHeight;
uniform float blurSize;
uniform float sigma_m;
uniform float phi;
vec2 tangentAt(vec2 p) { return decode(texture2D(inputImageTexture2, p), 1.0); }
float edgeAt(vec2 p) { return decode(texture2D(inputImageTexture, p), 4.0).x; }
float stepLength(vec2 p, vec2 t) {
    vec2 pixel = p / vec2(texelWidth, texelHeight);
    if (abs(t.x) > abs(t.y)) return abs((fract(pixel.x) - 0.5 - sign(t.x)) / t.x);
    return abs((fract(pixel.y) - 0.5 - sign(t.y)) / t.y);
}
void main() {
    vec2 u = vec2(texelWidth, texelHeight) * blurSize;
    float sum = edgeAt(textureCoordinate);
    float weights = 1.0;
    for (int dir = 0; dir < 2; ++dir) {
        float sgn = dir == 0 ? 1.0 : -1.0;
        vec2 p = textureCoordinate;
        vec2 t = tangentAt(p);
        float d = 0.0;
        for (int i = 0; i < 3; ++i) {
            float s = stepLength(p, t);
            p += sgn * s * (t * u);
            t = tangentAt(p);
            s = stepLength(p, t);
            d += s;
            float w = s * exp(-d * d / (2.0 * sigma_m * sigma_m));
            sum += edgeAt(p) * w;
            weights += w;
        }
    }
    float c = sum / weights;
    float v = c > 0.0 ? 1.0 : 2.0 * smoothstep(-2.0, 2.0, c * phi);
    gl_FragColor = vec4(vec3(v), 1.0);
}
)";

// The red channel alone sets the tone, in 255ths: below 32 black, 32 to 59 the dense hatch, 60 to
// 79 the sparse one, from 80 white. Halving y reads the first half of the line texture and adding
// 0.5 the second, so one texture carries both.
const char* const kMix = R"(
precision highp float;
varying vec2 textureCoordinate;
varying vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform sampler2D samplerLine;
uniform float opacity;
void main() {
    vec4 picture = texture2D(inputImageTexture, textureCoordinate);
    float g = picture.r;
    float e = texture2D(inputImageTexture2, textureCoordinate2).r;
    float tone = 1.0;
    if (g < 32.0 / 255.0) tone = 0.0;
    else if (g < 60.0 / 255.0) tone = texture2D(samplerLine, vec2(textureCoordinate.x, textureCoordinate.y / 2.0)).r;
    else if (g < 80.0 / 255.0) tone = texture2D(samplerLine, vec2(textureCoordinate.x, textureCoordinate.y / 2.0 + 0.5)).r;
    vec4 drawing = vec4(vec3(tone * e), 1.0);
    gl_FragColor = opacity == 1.0 ? drawing : vec4(mix(picture.rgb, drawing.rgb, opacity), 1.0);
}
)";

// The codec has to come first: it sets the float precision the stage bodies leave out, and GLSL
// needs encode and decode declared before use.
std::string withCodec(const char* body) { return std::string(kCodec) + body; }

}  // namespace

// ---- Compositing pass ----

FilterFioroMangaFDoG0Filter::FilterFioroMangaFDoG0Filter() : RastelTwoInputFilter(kMix) {}

FilterFioroMangaFDoG0Filter::~FilterFioroMangaFDoG0Filter() {
    FilterFioroUtils::deleteTextures({lineImageTexture_});
}

void FilterFioroMangaFDoG0Filter::init() {
    RastelTwoInputFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) lineImageUniformLocation_ = filterProgram->uniformIndex("samplerLine");
    });
}

std::vector<std::uint8_t> FilterFioroMangaFDoG0Filter::lineTextureBytes() {
    std::vector<std::uint8_t> bytes(480 * 640 * 4, 255);
    for (int y = 0; y < 640; ++y) {
        // Rows 0-319 hold a line every 3 pixels, the rest every 5. The start moves left by one per
        // row (3, 2, 1, then 3 again), which slants the lines.
        const int period = y < 320 ? 3 : 5;
        for (int x = period - y % period; x < 480; x += period) {
            std::uint8_t* p = &bytes[(static_cast<size_t>(y) * 480 + x) * 4];
            p[0] = p[1] = p[2] = p[3] = 0;
        }
    }
    return bytes;
}

bool FilterFioroMangaFDoG0Filter::bindInputsForDrawing(const GLfloat* vertices, const GLfloat* textureCoordinates) {
    if (!RastelTwoInputFilter::bindInputsForDrawing(vertices, textureCoordinates)) return false;
    // Selected before the texture is created, so the binds below land on unit 4 and leave the
    // previously active unit alone.
    glActiveTexture(GL_TEXTURE4);
    if (lineImageTexture_ == 0) {
        const auto bytes = lineTextureBytes();
        glGenTextures(1, &lineImageTexture_);
        glBindTexture(GL_TEXTURE_2D, lineImageTexture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // 480 x 640 is not a power of two, which OpenGL ES 2.0 samples only with edge clamping and
        // without mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 480, 640, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    }
    glBindTexture(GL_TEXTURE_2D, lineImageTexture_);
    glUniform1i(lineImageUniformLocation_, 4);
    return true;
}

// ---- The group ----

FilterFioroMangaFilter::FilterFioroMangaFilter(FilterFioroRecord record, CGSize targetSize)
    : record_(std::move(record)), targetSize_(targetSize) {}

// A longer side of 1920 gives 0.75 and 2560 gives 1. The floor keeps the taps from collapsing onto
// the centre for tiny or zero sizes; there is no upper limit.
float FilterFioroMangaFilter::blurSizeForTargetSize(CGSize targetSize) {
    return std::max(0.1f, std::max(targetSize.width, targetSize.height) / 2560.0f);
}

void FilterFioroMangaFilter::init() {
    const float blur = blurSizeForTargetSize(targetSize_);
    auto sampling = [this](const char* body) {
        auto stage = RastelMake<Rastel3x3TextureSamplingFilter>(withCodec(body));
        addFilter(stage);
        return stage;
    };
    auto cross = [this](const char* body) {
        auto stage = RastelMake<RastelTwoInputCrossTextureSamplingFilter>(kRastelTwoInputTextureVertexShaderString,
                                                                         withCodec(body));
        addFilter(stage);
        return stage;
    };
    auto t1 = sampling(kTensor);
    t1->setFloat_forUniformName(0.0f, "pass");
    auto s1 = sampling(kSmooth);
    s1->setFloat_forUniformName(2.0f, "sigma");
    t1->addTarget(s1);
    auto t2 = sampling(kTensor);
    t2->setFloat_forUniformName(1.0f, "pass");
    auto s2 = sampling(kSmooth);
    s2->setFloat_forUniformName(2.0f, "sigma");
    t2->addTarget(s2);

    auto tangent = RastelMake<RastelTwoInputFilter>(withCodec(kTangent));
    addFilter(tangent);
    // The tangent shader expects E and F at input 0 and G at input 1; swapped, the direction would
    // be wrong.
    s1->addTarget_atTextureLocation(tangent, 0);
    s2->addTarget_atTextureLocation(tangent, 1);

    auto lab = RastelMake<RastelFilter>(std::string("precision highp float;\n") + kLab);
    addFilter(lab);

    auto bilateral = cross(kBilateral);
    bilateral->setFloat_forUniformName(blur, "blurSize");
    bilateral->setFloat_forUniformName(3.0f, "sigma_d");
    bilateral->setFloat_forUniformName(0.0425f, "sigma_r");
    tangent->addTarget_atTextureLocation(bilateral, 0);
    lab->addTarget_atTextureLocation(bilateral, 1);

    auto dog = cross(kDog);
    dog->setFloat_forUniformName(blur, "blurSize");
    dog->setFloat_forUniformName(2.0f, "sigma_e");
    dog->setFloat_forUniformName(4.25f, "sigma_r");
    dog->setFloat_forUniformName(0.99f, "tau");
    bilateral->addTarget_atTextureLocation(dog, 0);
    tangent->addTarget_atTextureLocation(dog, 1);

    auto flow = cross(kFlow);
    flow->setFloat_forUniformName(blur, "blurSize");
    flow->setFloat_forUniformName(3.0f, "sigma_m");
    flow->setFloat_forUniformName(2.0f, "phi");
    dog->addTarget_atTextureLocation(flow, 0);
    tangent->addTarget_atTextureLocation(flow, 1);

    // Input 0 is left for the source picture, which the shader needs for tone and blend; the lines
    // go to input 1.
    auto mix = RastelMake<FilterFioroMangaFDoG0Filter>();
    addFilter(mix);
    flow->addTarget_atTextureLocation(mix, 1);
    // A non-zero pattern shows the drawing alone; pattern 0 or no record keeps 0.3 of the picture
    // in it.
    mix->setFloat_forUniformName(record_ && record_->patternId != 0 ? 1.0f : 0.7f, "opacity");

    // These four read the source directly; the other stages get their input from the links above.
    setInitialFilters({t1, t2, lab, mix});
    setTerminalFilter(mix);
}
