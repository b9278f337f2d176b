/*
 * Turns a look's kind into the complete recipe that the tone curve filter runs. The recipes sit in
 * one static table, written compactly: curves as a key plus channel letters, and image paths
 * relative to the bundle. FilterFioroToneCurveLookOf() finds the row, expands the curve names
 * through curves(), completes the paths through mask() and returns a Look that owns its strings.
 * Each shader is tied to the rest of its row by sampler names, curve rows and channel letters, so
 * these have to be changed together.
 */
#include "filters/FilterFioroToneCurveLooks.h"

#include <algorithm>
#include <cassert>

namespace {

using Kind = FilterFioroToneCurveLookKind;
using Look = FilterFioroToneCurveFilter::Look;
using Slot = FilterFioroToneCurveFilter::CurveSlot;
using Image = FilterFioroToneCurveFilter::ImageSlot;
using Pattern = FilterFioroToneCurveFilter::PatternSlot;
using Rotation = FilterFioroToneCurveFilter::PatternRotation;

// One look of the table. Its curves are named "<curveKey>.<channel><suffix>" in the generated curve
// table; `channels` lists, per texture row, the channels the row fills ("*" = one curve
// "<key>.rgb<suffix>" for red, green and blue; 'a' = the row's .a, named "<key>.rgb<suffix>").
// Image and pattern paths are relative to the bundle's images; looks with a pattern read it
// through "textureCoordinate2", declared ahead of their shader.
struct LookRow {
    // The search key; a second row with the same kind would never be reached, as the first match
    // wins. The table sets fields by name, and C++ wants such initialisers in declaration order,
    // so moving a field here means reordering the rows too.
    Kind kind;
    // Only the look's own part of the fragment shader. The filter puts kFilterFioroShaderLibrary
    // in front, which already declares inputImageTexture, curve, the texel offsets and the helper
    // functions; declaring one of them again would not compile. Samplers for images, the pattern
    // and "curve2" must be declared here, under the names given in this row.
    const char* shader;
    // Sets which y a shader must use to reach a row. Row i has its centre at (i + 0.5) / rows, and
    // a y between two centres blends both rows. With two rows, 0.0 and 1.0 clamp to rows 0 and 1.
    // With Calm's three, 0.5 x 3 - 0.5 = 1 hits row 1 exactly. Changing the count therefore means
    // checking each y in the shader. 0 leaves the curve unbound, as in Party, whose shader samples
    // none.
    int curveRows = 2;
    // Need not resemble the kind: Vintage uses "retro", Sweet "sweets" and BW "bw2". It stays
    // empty where channels is empty too (Negative, Party, Snow), so no name is ever built from it.
    const char* curveKey = "";
    // Letters name storage places, not always colours. Cool's "rgba" gives one curve per colour
    // for curveRGB and a common one that curveEach reads with CA. Lovely's "rg" holds two curves
    // that are each applied to all three colours, with CR and then CG. Evergreen sends every
    // colour through CB, then red through CR and blue through CG. A channel the shader reads but
    // the row leaves out returns 0, and a row number at or beyond curveRows is dropped.
    std::vector<std::pair<int, std::string>> channels = {};
    // Needed by any shader that calls blur5 or blur7 or reads the texel offsets, as Sweet does.
    // Without it the offsets are not set, stay 0, and each tap reads the centre pixel.
    bool kernel = false;
    // Written out in full because Nostalgia's names, such as "nostalgia.rcurve2", do not fit the
    // pattern curves() builds. The row must be 0, since this texture is built with a single row;
    // the shader reads it at y 0.5, its centre.
    std::vector<Slot> secondCurve = {};  // explicit names, one row on "curve2"
    // The order decides the texture units, while the sampler name links an image to its uniform.
    // Sunrise and Toy, with three masks behind their curves, reach unit 6, as does Beam with its
    // pattern; OpenGL ES 2 guarantees only units 0 to 7 in a fragment shader, so little room is
    // left for more images.
    std::vector<Image> images = {};
    // When set, it changes both shader stages: the vertex shader passes a second coordinate and
    // the fragment shader gets its declaration. The path must keep exactly one "%d", which is
    // filled with the image number at the first render.
    std::optional<Pattern> pattern = {};
};

// The slots of rows: each entry a row, its channels and per channel the curve's name (see LookRow).
std::vector<Slot> curves(const std::string& key, const std::vector<std::pair<int, std::string>>& rows) {
    std::vector<Slot> slots;
    for (const auto& [row, channels] : rows) {
        // Row 0 has no suffix and later rows count from 2. Toy's rows 0 and 1, both "rgb", give
        // "toy.r", "toy.g", "toy.b", "toy.r2", "toy.g2" and "toy.b2".
        const std::string suffix = row > 0 ? std::to_string(row + 1) : "";
        // One curve is stored three times because curveRGB reads each colour from its own channel.
        // Vintage's row 1 puts "retro.rgb2" into red, green and blue.
        if (channels == "*") {
            for (char c : std::string("rgb")) slots.push_back({row, c, key + ".rgb" + suffix});
            continue;
        }
        // The alpha place holds the curve shared by all colours: Warm's "rgba" ends with {0, 'a',
        // "warm.rgb"}, and Sunrise's second row with {1, 'a', "sunrise.rgb2"}.
        for (char c : channels) slots.push_back({row, c, key + "." + (c == 'a' ? std::string("rgb") : std::string(1, c)) + suffix});
    }
    return slots;
}

// Also used for pattern formats. The prefix contains no percent sign, so the "%d" in the path
// stays the only conversion.
std::string mask(const std::string& path) { return "FilterFioro.bundle/images/" + path; }

// Added only for looks with a pattern, since only their vertex shader writes this varying. A
// fragment shader that read it beside the plain vertex shader would fail to link.
const char* const kPatternDeclarations = R"(
varying highp vec2 textureCoordinate2;
)";

// Lovely and Flower differ only in their curves and pattern.
const char* const kLovelyShader = R"(
uniform sampler2D maskLayer1;
uniform sampler2D maskLayer3;
uniform sampler2D maskLayer2;
void main() {
    vec3 src = texture2D(inputImageTexture, textureCoordinate).rgb;
    vec4 l1 = texture2D(maskLayer1, textureCoordinate);
    vec3 l3 = texture2D(maskLayer3, textureCoordinate).rgb;
    vec3 p = texture2D(maskLayer2, textureCoordinate2).rgb;
    vec3 c = mix(src, curveEach(src, 0.0, CR), 1.0 - l1.a);
    c = curveEach(c, 0.0, CG);
    c = c / max(l1.rgb, vec3(1.0 / 255.0));
    vec3 b = min(c + p, vec3(1.0));
    gl_FragColor = vec4(overlay(b, l3), 1.0);
})";

// Two devices recur in the shaders. overlay(x, vec3(0.0)) darkens: values below 0.5 become 0 and
// the others 2x - 1, so 0.75 becomes 0.5; a mask or a constant then sets how much of it is mixed
// in. Party, Lovely, Flower and Beam divide by a mask to brighten: white changes nothing, while
// 0.4 over a mask of 0.8 gives 0.5. The floor of 1 / 255 prevents division by zero, and min()
// limits the sum with the pattern to 1.
const std::vector<LookRow>& lookTable() {
    // Hue runs from 0 to 1 here, so the 0.0833 in the saturation branches is a twelfth of the
    // circle, the width over which an effect fades. Blackcat boosts reds fully below 0.0417 and
    // above 0.958, two branches because red lies where hue wraps round, and fades to nothing at
    // 0.125 and 0.875. A hue of 0.0833 with saturation 0.5 first becomes 0.5 x 1.2 = 0.6, then
    // gains 0.3 x 0.5 of itself, giving about 0.69.
    static const std::vector<LookRow> table = {
        // ---- Looks without images ----
        {.kind = Kind::Antique, .shader = R"(
void main() {
    vec3 c = curveRGB(texture2D(inputImageTexture, textureCoordinate).rgb, 0.0);
    c = clamp(desatMean(c, 0.65), 0.0, 1.0);
    c = curveEach(c, 0.0, CA);
    vec3 t = c * vec3(250.0 / 255.0, 227.0 / 255.0, 193.0 / 255.0);
    gl_FragColor = vec4(c + (t - c) * 0.850980, 1.0);
})", .curveRows = 2, .curveKey = "antique", .channels = {{0, "rgba"}}},
        {.kind = Kind::Blackcat, .shader = R"(
void main() {
    vec3 c = curveRGB(texture2D(inputImageTexture, textureCoordinate).rgb, 0.0);
    vec3 hsl = RGBtoHSL(c);
    float h = hsl.x;
    float s = hsl.y * 1.2;
    if (h >= 0.0 && h < 0.0417) s = s + s * 0.3;
    else if (h > 0.958 && h <= 1.0) s = s + s * 0.3;
    else if (h >= 0.875 && h <= 0.958) s = s + s * 0.3 * (abs(h - 0.875) / 0.0833);
    else if (h >= 0.0417 && h <= 0.125) s = s + s * 0.3 * (abs(h - 0.125) / 0.0833);
    c = clamp(HSLtoRGB(vec3(h, s, hsl.z)), 0.0, 1.0);
    c = curveEach(c, 1.0, CR);
    c = curveEach(c, 1.0, CG);
    gl_FragColor = vec4(c, 1.0);
})", .curveRows = 2, .curveKey = "blackcat", .channels = {{0, "rgb"}, {1, "rg"}}},
        {.kind = Kind::Cool, .shader = R"(
void main() {
    vec3 src = texture2D(inputImageTexture, textureCoordinate).rgb;
    vec3 c = curveEach(curveRGB(src, 0.0), 0.0, CA);
    c = c * 1.25 - 0.12549;
    gl_FragColor = vec4(c + (src - c) * 0.549, 1.0);
})", .curveRows = 2, .curveKey = "cool", .channels = {{0, "rgba"}}},
        {.kind = Kind::Emerald, .shader = R"(
void main() {
    vec3 c = curveRGB(texture2D(inputImageTexture, textureCoordinate).rgb, 0.0);
    vec3 hsl = RGBtoHSL(c);
    float h = hsl.x;
    float s = hsl.y * 1.5;
    if (h >= 0.625 && h <= 0.708) {
        h = h - h * 0.08;
        s = s + s * 0.15;
    } else if (h >= 0.542 && h < 0.625) {
        float k = abs(h - 0.542) / 0.0833;
        h = h + h * 0.08 * k;
        s = s + s * 0.15 * k;
    } else if (h > 0.708 && h <= 0.792) {
        float k = abs(h - 0.792) / 0.0833;
        h = h + h * 0.08 * k;
        s = s + s * 0.15 * k;
    }
    c = clamp(HSLtoRGB(vec3(h, s, hsl.z)), 0.0, 1.0);
    c = curveEach(c, 1.0, CR);
    c = curveEach(c, 1.0, CG);
    gl_FragColor = vec4(c, 1.0);
})", .curveRows = 2, .curveKey = "emerald", .channels = {{0, "rgb"}, {1, "rg"}}},
        {.kind = Kind::Evergreen, .shader = R"(
void main() {
    vec3 hsl = RGBtoHSL(texture2D(inputImageTexture, textureCoordinate).rgb);
    float h = hsl.x;
    float s = hsl.y * 1.3;
    if (h >= 0.292 && h <= 0.375) s = s + s * 0.5;
    else if (h >= 0.208 && h < 0.292) s = s + s * 0.5 * (abs(h - 0.208) / 0.0833);
    else if (h > 0.375 && h <= 0.458) s = s + s * 0.5 * (abs(h - 0.458) / 0.0833);
    vec3 c = clamp(HSLtoRGB(vec3(h, s, hsl.z)), 0.0, 1.0);
    c = curveEach(c, 0.0, CB);
    c = vec3(curveOne(c.r, 0.0, CR), c.g, curveOne(c.b, 0.0, CG));
    gl_FragColor = vec4(c, 1.0);
})", .curveRows = 1, .curveKey = "evergreen", .channels = {{0, "rgb"}}},
        {.kind = Kind::Latte, .shader = R"(
void main() {
    vec3 src = texture2D(inputImageTexture, textureCoordinate).rgb;
    vec3 c = mix(src, overlay(src, vec3(0.792, 0.58, 0.372)), 0.3);
    c = curveRGB(c, 0.0);
    c = curveEach(c, 1.0, CG);
    vec3 hsl = RGBtoHSL(c);
    float h = hsl.x;
    float s = hsl.y * 0.6;
    if (h >= 0.0 && h < 0.0417) s = s + s * 0.2;
    else if (h > 0.958 && h <= 1.0) s = s + s * 0.2;
    else if (h >= 0.875 && h <= 0.958) s = s + s * 0.2 * (abs(h - 0.875) / 0.0833);
    else if (h >= 0.0417 && h <= 0.125) s = s + s * 0.2 * (abs(h - 0.125) / 0.0833);
    c = clamp(HSLtoRGB(vec3(h, s, hsl.z)), 0.0, 1.0);
    vec3 b = curveEach(c, 1.0, CR);
    gl_FragColor = vec4(mix(b, overlay(b, vec3(0.792, 0.494, 0.372)), 0.15), 1.0);
})", .curveRows = 2, .curveKey = "latte", .channels = {{0, "rgb"}, {1, "rg"}}},
        {.kind = Kind::Memory, .shader = R"(
void main() {
    vec3 c = desatMean(texture2D(inputImageTexture, textureCoordinate).rgb, 0.5);
    gl_FragColor = vec4(curveRGB(c, 0.0), 1.0);
})", .curveRows = 2, .curveKey = "memory", .channels = {{0, "*"}}},
        {.kind = Kind::Negative, .shader = R"(
void main() {
    gl_FragColor = vec4(1.0 - texture2D(inputImageTexture, textureCoordinate).rgb, 1.0);
})", .curveRows = 1},
        {.kind = Kind::Romance, .shader = R"(
void main() {
    vec3 src = texture2D(inputImageTexture, textureCoordinate).rgb;
    vec3 c = curveRGB(screen(src, src), 0.0);
    gl_FragColor = vec4(desatMean(c, 1.15), 1.0);
})", .curveRows = 1, .curveKey = "romance", .channels = {{0, "rgb"}}},
        {.kind = Kind::Whitecat, .shader = R"(
void main() {
    vec3 c = texture2D(inputImageTexture, textureCoordinate).rgb;
    c = c + (2.0 * c - 2.0 * c * c - c) * 0.2;
    c = curveRGB(c, 0.0);
    c = curveEach(c, 1.0, CR);
    c = curveEach(c, 1.0, CG);
    vec3 hsl = RGBtoHSL(c);
    c = clamp(HSLtoRGB(vec3(hsl.x, hsl.y * 0.65, hsl.z)), 0.0, 1.0);
    gl_FragColor = vec4(mix(c, overlay(c, vec3(0.62, 0.6, 0.498)), 0.1), 1.0);
})", .curveRows = 2, .curveKey = "whitecat", .channels = {{0, "rgb"}, {1, "rg"}}},
        {.kind = Kind::Nostalgia, .shader = R"(
uniform sampler2D curve2;
void main() {
    vec3 src = texture2D(inputImageTexture, textureCoordinate).rgb;
    vec3 b = blur5(textureCoordinate);
    vec3 c = clamp(mix(src, clamp(screen(src, b), 0.0, 1.0), 0.7), 0.0, 1.0);
    c = clamp(mix(c, overlay(c, vec3(0.0)), 0.3), 0.0, 1.0);
    c = curveRGB(c, 0.0);
    c = curveEach(c, 1.0, CR);
    c = curveEach(c, 1.0, CG);
    c = vec3(texture2D(curve2, vec2(c.r, 0.5)).r, texture2D(curve2, vec2(c.g, 0.5)).g, texture2D(curve2, vec2(c.b, 0.5)).b);
    c = curveEach(c, 1.0, CB);
    gl_FragColor = vec4(c, 1.0);
})", .curveRows = 2, .curveKey = "nostalgia", .channels = {{0, "rgb"}, {1, "rgb"}}, .kernel = true,
         .secondCurve = {{0, 'r', "nostalgia.rcurve2"}, {0, 'g', "nostalgia.gcurve2"}, {0, 'b', "nostalgia.bcurve2"}}},
        {.kind = Kind::BeautyS2, .shader = R"(
void main() {
    vec3 src = texture2D(inputImageTexture, textureCoordinate).rgb;
    vec3 b = desatLum(blur7(textureCoordinate), 0.7);
    vec3 v = min(vec3(1.0), curveEach(src, 0.0, CR) - 1.0 / 510.0);
    gl_FragColor = vec4(overlay(v, b), 1.0);
})", .curveRows = 1, .curveKey = "beauty", .channels = {{0, "r"}}, .kernel = true},
        {.kind = Kind::SakuraS2, .shader = R"(
void main() {
    vec4 src = texture2D(inputImageTexture, textureCoordinate);
    vec3 b = curveEach(blur7(textureCoordinate), 0.0, CR);
    vec4 o = vec4(overlay(src.rgb, b), 1.0);
    gl_FragColor = mix(src, o, 0.15);
})", .curveRows = 1, .curveKey = "sakura", .channels = {{0, "r"}}, .kernel = true},
        // ---- Looks with mask images ----
        {.kind = Kind::Calm, .shader = R"(
uniform sampler2D grey1Frame;
uniform sampler2D grey2Frame;
void main() {
    vec3 c = desatLum(texture2D(inputImageTexture, textureCoordinate).rgb, 0.5);
    float m1 = texture2D(grey1Frame, textureCoordinate).r;
    float m2 = texture2D(grey2Frame, textureCoordinate).r;
    vec3 b = curveRGB(c, 0.0);
    b = vec3(curveOne(b.r, 0.5, CR), curveOne(b.g, 0.5, CG), curveOne(curveOne(b.b, 0.5, CB), 0.5, CG));
    b = mix(b, curveEach(b, 1.0, CR), m1);
    gl_FragColor = vec4(mix(b, curveEach(b, 1.0, CG), m2), 1.0);
})", .curveRows = 3, .curveKey = "calm", .channels = {{0, "*"}, {1, "rgb"}, {2, "rg"}},
         .images = {{"grey1Frame", "blend/calm/02_mask1.jpg"}, {"grey2Frame", "blend/calm/02_mask2.jpg"}}},
        {.kind = Kind::HealthyS2, .shader = R"(
uniform sampler2D mask;
void main() {
    vec4 t = texture2D(mask, textureCoordinate);
    vec3 c = texture2D(inputImageTexture, textureCoordinate).rgb;
    vec3 k = curveEach(blur7(textureCoordinate), 0.0, CR);
    vec3 c5 = mix(c, overlay(c, k), 0.15);
    vec3 hsl = RGBtoHSL(c5);
    float h = hsl.x;
    float s = hsl.y;
    if (h >= 0.125 && h <= 0.208) s = s - s * 0.06;
    else if (h >= 0.208 && h < 0.292) s = s - s * 0.06 * (abs(h - 0.208) / 0.0833);
    else if (h > 0.042 && h <= 0.125) s = s - s * 0.06 * (abs(h - 0.125) / 0.0833);
    vec3 c6 = HSLtoRGB(vec3(h, s, hsl.z));
    c6 = mix(c6, screen(c6, c6), 0.275);
    c6 = mix(c6, overlay(c6, vec3(1.0, 0.61176, 0.25098)), 0.04);
    c6 = mix(c6, c6 * t.rgb * 1.01, 0.262);
    gl_FragColor = vec4(curveEach(curveEach(c6, 0.0, CR), 0.0, CG), 1.0);
})", .curveRows = 1, .curveKey = "healthy", .channels = {{0, "rg"}}, .kernel = true,
         .images = {{"mask", "blend/healthy/healthy_mask_1.jpg"}}},
        {.kind = Kind::Sunrise, .shader = R"(
uniform sampler2D grey1Frame;
uniform sampler2D grey2Frame;
uniform sampler2D grey3Frame;
void main() {
    vec3 src = texture2D(inputImageTexture, textureCoordinate).rgb;
    float m1 = texture2D(grey1Frame, textureCoordinate).r;
    float m2 = texture2D(grey2Frame, textureCoordinate).r;
    float m3 = texture2D(grey3Frame, textureCoordinate).r;
    vec3 c = mix(src, overlay(src, vec3(0.0)), m1 * 0.1019);
    c = mix(c, exclusion(c, vec3(0.098, 0.0, 0.1843)), 0.6);
    c = mix(c, curveRGB(c, 0.0), m2);
    c = mix(c, curveRGB(c, 1.0), m3);
    c = overlay(c, vec3(0.6117));
    c = mix(c, exclusion(c, vec3(0.113725, 0.0039, 0.0)), 0.3);
    c = curveEach(c, 1.0, CA);
    gl_FragColor = vec4(mix(c, vec3(1.0), 0.05098), 1.0);
})", .curveRows = 2, .curveKey = "sunrise", .channels = {{0, "rgb"}, {1, "rgba"}},
         .images = {{"grey1Frame", "blend/amaro/amaro_mask1.jpg"},
                     {"grey2Frame", "blend/amaro/amaro_mask2.jpg"},
                     {"grey3Frame", "blend/toy/07_mask1.jpg"}}},
        {.kind = Kind::Sunset, .shader = R"(
uniform sampler2D grey1Frame;
uniform sampler2D grey2Frame;
void main() {
    vec3 src = texture2D(inputImageTexture, textureCoordinate).rgb;
    vec3 first = texture2D(grey1Frame, textureCoordinate).rgb;
    float second = texture2D(grey2Frame, textureCoordinate).r;
    vec3 c = mix(src, curveRGB(src, 0.0), second);
    c = curveEach(c, 0.0, CA);
    c = mix(c, exclusion(c, vec3(0.08627, 0.03529, 0.15294)), 0.6784);
    c = overlay(c, vec3(0.6431, 0.5882, 0.5803));
    gl_FragColor = vec4(c + (overlay(c, vec3(0.0)) - c) * (0.549 * first), 1.0);
})", .curveRows = 2, .curveKey = "sunset", .channels = {{0, "rgba"}},
         .images = {{"grey1Frame", "blend/sunset/sunset_mask1.jpg"}, {"grey2Frame", "blend/sunset/sunset_mask2.jpg"}}},
        {.kind = Kind::Sweet, .shader = R"(
uniform sampler2D samplerMask;
vec3 star(vec2 uv) {
    vec2 w = vec2(texelWidthOffset, 0.0);
    vec2 h = vec2(0.0, texelHeightOffset);
    vec2 d = vec2(texelWidthOffset, texelHeightOffset);
    vec2 e = vec2(texelWidthOffset, -texelHeightOffset);
    vec3 sum = tap(uv) * 0.0443;
    sum += (tap(uv + w * 1.49583) + tap(uv - w * 1.49583) + tap(uv + h * 1.49583) + tap(uv - h * 1.49583)) * 0.04321;
    sum += (tap(uv + d * 2.4719250988753685) + tap(uv - d * 2.4719250988753685) + tap(uv + e * 2.4719250988753685) + tap(uv - e * 2.4719250988753685)) * 0.041795;
    sum += (tap(uv + w * 5.49583) + tap(uv - w * 5.49583) + tap(uv + h * 5.49583) + tap(uv - h * 5.49583)) * 0.040425;
    sum += (tap(uv + d * 5.300352223621558) + tap(uv - d * 5.300352223621558) + tap(uv + e * 5.300352223621558) + tap(uv - e * 5.300352223621558)) * 0.0391;
    sum += (tap(uv + w * 9.49583) + tap(uv - w * 9.49583) + tap(uv + h * 9.49583) + tap(uv - h * 9.49583)) * 0.037815;
    sum += (tap(uv + d * 8.128779348367749) + tap(uv - d * 8.128779348367749) + tap(uv + e * 8.128779348367749) + tap(uv - e * 8.128779348367749)) * 0.03658;
    return sum;
}
void main() {
    vec2 uv = textureCoordinate;
    vec3 src = tap(uv);
    vec3 c1 = 2.0 * src - 0.25 * (tap(uv + vec2(texelWidthOffset, 0.0)) + tap(uv - vec2(texelWidthOffset, 0.0))
        + tap(uv + vec2(0.0, texelHeightOffset)) + tap(uv - vec2(0.0, texelHeightOffset)));
    vec3 c2 = mix(c1, star(uv), 0.8);
    vec3 c3 = mix(c1, max(c1, c2), 0.6);
    vec3 v = c3 * 1.12;
    float i = dot(v, vec3(0.299, 0.587, 0.114));
    vec3 c = i + (v - i) * 1.05;
    c = curveRGB(c, 0.0);
    float lum = (c.r + c.g + c.b) / 3.0;
    float mx = max(max(c.r, c.g), c.b);
    float a = (mx - lum) * -0.5;
    c = c * (1.0 - a) + mx * a;
    float m = texture2D(samplerMask, uv).r;
    gl_FragColor = vec4(mix(c, overlay(c, vec3(0.0)), 1.0 - m), 1.0);
})", .curveRows = 1, .curveKey = "sweets", .channels = {{0, "*"}}, .kernel = true,
         .images = {{"samplerMask", "blend/sweet/sweet_mask.jpg"}}},
        {.kind = Kind::Tender, .shader = R"(
uniform sampler2D grey1Frame;
void main() {
    vec3 c = curveRGB(texture2D(inputImageTexture, textureCoordinate).rgb, 0.0);
    c = mix(c, exclusion(c, vec3(29.0, 43.0, 95.0) / 255.0), 0.3);
    float m1 = texture2D(grey1Frame, textureCoordinate).r;
    gl_FragColor = vec4(mix(c, overlay(c, vec3(0.0)), m1 / 2.0), 1.0);
})", .curveRows = 1, .curveKey = "tender", .channels = {{0, "rgb"}},
         .images = {{"grey1Frame", "blend/bluevintage/03_mask1.jpg"}}},
        {.kind = Kind::Toy, .shader = R"(
uniform sampler2D grey1Frame;
uniform sampler2D grey2Frame;
uniform sampler2D grey3Frame;
void main() {
    float m1 = texture2D(grey1Frame, textureCoordinate).r;
    float m2 = texture2D(grey2Frame, textureCoordinate).r;
    float m3 = texture2D(grey3Frame, textureCoordinate).r;
    vec3 c = curveEach(curveRGB(texture2D(inputImageTexture, textureCoordinate).rgb, 0.0), 1.0, CR);
    c = mix(c, curveEach(c, 1.0, CG), 1.0 - m1);
    vec3 b = mix(c, curveEach(c, 1.0, CB), 1.0 - m2);
    gl_FragColor = vec4(mix(b, b * m3, 0.698), 1.0);
})", .curveRows = 2, .curveKey = "toy", .channels = {{0, "rgb"}, {1, "rgb"}},
         .images = {{"grey1Frame", "blend/toy/07_mask1.jpg"},
                     {"grey2Frame", "blend/toy/07_mask2.jpg"},
                     {"grey3Frame", "blend/toy/07_mask3.jpg"}}},
        {.kind = Kind::Vintage, .shader = R"(
uniform sampler2D grey1Frame;
void main() {
    vec3 src = texture2D(inputImageTexture, textureCoordinate).rgb;
    float m1 = texture2D(grey1Frame, textureCoordinate).r;
    float r = curveOne(curveOne(curveOne(src.r, 0.0, CR), 0.25, CR), 0.5, CR);
    float g = curveOne(curveOne(src.g, 0.0, CG), 0.25, CG);
    float b = curveOne(curveOne(curveOne(src.b, 0.0, CB), 0.25, CB), 0.5, CB);
    vec3 c = desatMean(vec3(r, g, b), 0.76);
    c = mix(c, curveRGB(c, 0.75), m1);
    c = mix(c, curveEach(c, 1.0, CR), m1);
    gl_FragColor = vec4(mix(c, overlay(c, vec3(0.0)), m1), 1.0);
})", .curveRows = 5, .curveKey = "retro", .channels = {{0, "rgb"}, {1, "*"}, {2, "rgb"}, {3, "*"}, {4, "rgb"}},
         .images = {{"grey1Frame", "blend/bluevintage/03_mask1.jpg"}}},
        {.kind = Kind::Warm, .shader = R"(
uniform sampler2D layerImage;
uniform sampler2D greyFrame;
void main() {
    vec3 c = curveRGB(texture2D(inputImageTexture, textureCoordinate).rgb, 0.0);
    float g = texture2D(greyFrame, textureCoordinate).r;
    vec3 b = mix(c, curveEach(c, 0.0, CA), 1.0 - g);
    c = mix(b, screen(b, texture2D(layerImage, textureCoordinate).rgb), 0.6);
    gl_FragColor = vec4(curveRGB(c, 1.0), 1.0);
})", .curveRows = 2, .curveKey = "warm", .channels = {{0, "rgba"}, {1, "rgb"}},
         .images = {{"layerImage", "blend/warm/warm_layer.jpg"}, {"greyFrame", "blend/bluevintage/03_mask1.jpg"}}},
        // ---- Looks with pattern layers ----
        {.kind = Kind::BW, .shader = R"(
uniform sampler2D inputImageTexture2;
vec3 darken(vec3 x, float p) { return mix(x, overlay(x, vec3(0.0)), 1.0 - p); }
void main() {
    vec3 src = texture2D(inputImageTexture, textureCoordinate).rgb;
    float p = texture2D(inputImageTexture2, textureCoordinate2).r;
    float f = curveOne(dot(src, vec3(0.299, 0.587, 0.114)), 0.0, CR);
    vec3 c = clamp((vec3(f) - 0.5) * 1.5 + 0.5, 0.0, 1.0);
    c = darken(c, p);
    c = mix(c, darken(c, p), 0.5);
    gl_FragColor = vec4(c, 1.0);
})", .curveRows = 1, .curveKey = "bw2", .channels = {{0, "r"}}, .kernel = true,
         .pattern = Pattern{"inputImageTexture2", "blend/bw/monochrome%d.jpg"}},
        {.kind = Kind::Party, .shader = R"(
uniform sampler2D maskRainbow;
uniform sampler2D maskBubble;
void main() {
    vec3 c = texture2D(inputImageTexture, textureCoordinate).rgb;
    vec3 l = texture2D(maskRainbow, textureCoordinate).rgb;
    vec3 p = texture2D(maskBubble, textureCoordinate2).rgb;
    gl_FragColor = vec4(min(c / max(l, vec3(1.0 / 255.0)) + p, vec3(1.0)), 1.0);
})", .curveRows = 0,
         .images = {{"maskRainbow", "blend/party/14_layer1.jpg"}},
         .pattern = Pattern{"maskBubble", "blend/party/14_layer5_%d.jpg"}},
        {.kind = Kind::Lovely, .shader = kLovelyShader,
         .curveRows = 1, .curveKey = "lovely", .channels = {{0, "rg"}},
         .images = {{"maskLayer1", "blend/lovely/15_layer1.jpg"}, {"maskLayer3", "blend/lovely/15_layer3.jpg"}},
         .pattern = Pattern{"maskLayer2", "blend/lovely/15_layer2_%d.jpg", Rotation::MirrorOnly}},
        {.kind = Kind::Flower, .shader = kLovelyShader,
         .curveRows = 1, .curveKey = "flower", .channels = {{0, "rg"}},
         .images = {{"maskLayer1", "blend/lovely/15_layer1.jpg"}, {"maskLayer3", "blend/lovely/15_layer3.jpg"}},
         .pattern = Pattern{"maskLayer2", "blend/flower/flower_layer2_%d.jpg"}},
        {.kind = Kind::Beam, .shader = R"(
uniform sampler2D maskRainbow;
uniform sampler2D maskBokehGrey;
uniform sampler2D maskTopLayer;
void main() {
    vec3 src = texture2D(inputImageTexture, textureCoordinate).rgb;
    vec3 l = texture2D(maskRainbow, textureCoordinate).rgb;
    vec3 g = texture2D(maskBokehGrey, textureCoordinate).rgb;
    vec3 p = texture2D(maskTopLayer, textureCoordinate2).rgb;
    vec3 c = src / max(l, vec3(1.0 / 255.0));
    c = mix(c, curveEach(c, 0.0, CR), g.r);
    c = mix(c, curveEach(c, 0.0, CG), g.g);
    gl_FragColor = vec4(min(c + p, vec3(1.0)), 1.0);
})", .curveRows = 1, .curveKey = "beam", .channels = {{0, "rg"}},
         .images = {{"maskRainbow", "blend/vomo_bokeh/bokeh_vomo_img1.jpg"},
                     {"maskBokehGrey", "blend/toy/07_mask1.jpg"}},
         .pattern = Pattern{"maskTopLayer", "blend/vomo_bokeh/vomo_layer_%d.jpg", Rotation::UprightFromImage4}},
        {.kind = Kind::Snow, .shader = R"(
uniform sampler2D maskTopLayer;
void main() {
    vec3 b = texture2D(inputImageTexture, textureCoordinate).rgb * 1.155 - 0.05019;
    gl_FragColor = vec4(screen(b, texture2D(maskTopLayer, textureCoordinate2).rgb), 1.0);
})", .curveRows = 1,
         .pattern = Pattern{"maskTopLayer", "blend/snow/snow_pattern%d.jpg"}},
        {.kind = Kind::Grunge, .shader = R"(
uniform sampler2D maskTopLayer;
void main() {
    vec3 c = desatMean(texture2D(inputImageTexture, textureCoordinate).rgb, 0.7);
    c = curveRGB(c, 0.0);
    c = curveEach(c, 1.0, CR);
    c = c * vec3(1.0, 227.0 / 255.0, 185.0 / 255.0);
    c = curveEach(c, 1.0, CG);
    vec3 k = vec3(176.0, 166.0, 156.0) / 255.0 * (1.0 - texture2D(maskTopLayer, textureCoordinate2).rgb);
    gl_FragColor = vec4(screen(c, k), 1.0);
})", .curveRows = 2, .curveKey = "grunge", .channels = {{0, "rgb"}, {1, "rg"}},
         .pattern = Pattern{"maskTopLayer", "blend/grunge/08_screen%d.jpg"}},
        {.kind = Kind::Paper, .shader = R"(
uniform sampler2D maskTopLayer;
void main() {
    vec3 c = curveRGB(desatMean(texture2D(inputImageTexture, textureCoordinate).rgb, 0.64), 0.0);
    c = mix(c, exclusion(c, vec3(29.0, 45.0, 95.0) / 255.0), 0.3);
    gl_FragColor = vec4(c + texture2D(maskTopLayer, textureCoordinate2).rgb, 1.0);
})", .curveRows = 1, .curveKey = "paper", .channels = {{0, "rgb"}},
         .pattern = Pattern{"maskTopLayer", "blend/paper/paper_layer%d.jpg"}},
    };
    // The table is built on the first call and lives until the program ends, so references and
    // iterators into it stay valid.
    return table;
}

}  // namespace

// Returns a separate copy, so the caller may change or move the Look without touching the table.
Look FilterFioroToneCurveLookOf(FilterFioroToneCurveLookKind kind) {
    const auto& table = lookTable();
    const auto row = std::find_if(table.begin(), table.end(), [kind](const LookRow& r) { return r.kind == kind; });
    // A new kind needs its table row in the same change: the check is compiled out when NDEBUG is
    // defined, and the lines below dereference the result.
    assert(row != table.end());
    Look look;
    // The declaration has to stand ahead of the body that uses it; the filter's constructor later
    // puts the library in front of both.
    look.fragmentShader = row->pattern ? kPatternDeclarations + std::string(row->shader) : std::string(row->shader);
    look.curveRows = row->curveRows;
    look.curves = curves(row->curveKey, row->channels);
    look.secondCurve = row->secondCurve;
    for (const Image& image : row->images) look.images.push_back({image.sampler, mask(image.path)});
    // Only the path is rewritten; sampler and rotation pass through. Snow with pattern id 10 ends
    // up with image 10 / 8 + 1 = 2, "snow_pattern2.jpg", and rotation code 2. Lovely limits its
    // codes to 0 and 4, and Beam uses 0 from image 4 on.
    if (row->pattern) look.pattern = Pattern{row->pattern->sampler, mask(row->pattern->pathFormat), row->pattern->rotation};
    look.kernel = row->kernel;
    return look;
}
