/*
 * Writes the fragment shader text for a four-window, edge-keeping smoothing and drives its radius.
 * shaderForWindowOrder emits one block of code per window, so the window order and an optional
 * constant radius are fixed when the text is built; RastelKuwaharaRadius3Filter uses the same
 * builder. With a fixedRadius of 0 the shader reads the radius uniform, whose location init looks
 * up before setRadius sends a value to it.
 */
#include "gpu/filters/RastelKuwaharaFilter.h"

#include <algorithm>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// GLSL ES 1.00 only guarantees loops with constant bounds, so the shader loops up to this constant
// and breaks once past r.
constexpr int kLargestRadius = 8;
// Windows 0-3: (i <= 0, j <= 0), (i >= 0, j <= 0), (i >= 0, j >= 0), (i <= 0, j >= 0).
const int kWindowOrder[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

}  // namespace

std::string RastelKuwaharaFilter::shaderForWindowOrder(const int (&order)[4][2], int fixedRadius) {
    const std::string largest = std::to_string(fixedRadius > 0 ? fixedRadius : kLargestRadius);
    std::string shader = R"(
precision highp float;
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform int radius;
const vec2 src_size = vec2(1.0 / 768.0, 1.0 / 1024.0);

void main()
{
    vec2 uv = textureCoordinate;
)";
    shader += fixedRadius > 0 ? "    int r = " + std::to_string(fixedRadius) + ";\n" : "    int r = radius;\n";
    // A window spans 0 to r on both axes, so radius 3 averages 4 x 4 = 16 texels. With colours in
    // 0 to 1 the summed variance stays below 1, so the first window tried always beats 100.
    shader += "    float n = float((r + 1) * (r + 1));\n"
              "    float min_sigma2 = 100.0;\n"
              "    vec3 result = vec3(0.0);\n";
    // The strict comparison keeps the earlier window on a tie.
    for (int w = 0; w < 4; ++w) {
        const std::string si = std::to_string(order[w][0]), sj = std::to_string(order[w][1]);
        shader += "    {\n"
                  "        vec3 m = vec3(0.0);\n"
                  "        vec3 s = vec3(0.0);\n"
                  "        for (int j = 0; j <= " + largest + "; ++j) {\n"
                  "            if (j > r) break;\n"
                  "            for (int i = 0; i <= " + largest + "; ++i) {\n"
                  "                if (i > r) break;\n"
                  "                vec3 c = texture2D(inputImageTexture, uv + vec2(float(" + si + " * i), float(" + sj + " * j)) * src_size).rgb;\n"
                  "                m += c;\n"
                  "                s += c * c;\n"
                  "            }\n"
                  "        }\n"
                  "        m /= n;\n"
                  "        s = abs(s / n - m * m);\n"
                  "        float sigma2 = s.r + s.g + s.b;\n"
                  "        if (sigma2 < min_sigma2) {\n"
                  "            min_sigma2 = sigma2;\n"
                  "            result = m;\n"
                  "        }\n"
                  "    }\n";
    }
    shader += "    gl_FragColor = vec4(result, 1.0);\n}\n";
    return shader;
}

RastelKuwaharaFilter::RastelKuwaharaFilter() : RastelFilter(shaderForWindowOrder(kWindowOrder, 0)) {}

void RastelKuwaharaFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) radiusUniform = static_cast<GLint>(filterProgram->uniformIndex("radius"));
    });
    setRadius(3);
}

void RastelKuwaharaFilter::setRadius(unsigned newValue) {
    // Above 8 the loops would stop short while n still grew with r, and the mean would come out
    // too dark.
    radius_ = std::min<unsigned>(newValue, kLargestRadius);
    setInteger_forUniform_program(static_cast<GLint>(radius_), radiusUniform, filterProgram);
}
