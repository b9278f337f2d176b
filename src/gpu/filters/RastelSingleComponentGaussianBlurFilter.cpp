/*
 * Derives a red-only blur from the Gaussian blur by editing the text of its fragment shader, while
 * the vertex shaders stay as they are. The constructor and the virtual hook both go through the
 * same static function.
 */
#include "gpu/filters/RastelSingleComponentGaussianBlurFilter.h"

namespace {

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not matched again.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string RastelSingleComponentGaussianBlurFilter::fragmentShaderForOptimizedSingleComponentBlurOfRadius_sigma(
    unsigned blurRadius, float sigma) {
    // The Gaussian's own text with the same taps and weights, summing red alone.
    std::string shader = RastelGaussianBlurFilter::fragmentShaderForOptimizedBlurOfRadius_sigma(blurRadius, sigma);
    // Below radius 1 the base text is returned unedited.
    if (blurRadius < 1) return shader;
    // The replacements match the base's text literally; a change of wording there would make them
    // silently do nothing.
    replaceAll(shader, "mediump vec4 sum = vec4(0.0);", "mediump float sum = 0.0;");
    // sum is now a float, so each weighted sample must be cut down to red or the shader would not
    // compile.
    replaceAll(shader, ") * ", ").r * ");
    // Offsets inside the coordinates ("singleStepOffset * 9.5") were caught too: put them back.
    replaceAll(shader, "singleStepOffset).r * ", "singleStepOffset) * ");
    replaceAll(shader, "gl_FragColor = sum;", "gl_FragColor = vec4(sum, sum, sum, 1.0);");
    return shader;
}

// Radius 4 and sigma 2 must agree in all four shaders, as each vertex shader supplies the
// coordinates its fragment shader reads.
RastelSingleComponentGaussianBlurFilter::RastelSingleComponentGaussianBlurFilter()
    : RastelGaussianBlurFilter(vertexShaderForOptimizedBlurOfRadius_sigma(4, 2.0f),
                               fragmentShaderForOptimizedSingleComponentBlurOfRadius_sigma(4, 2.0f),
                               vertexShaderForOptimizedBlurOfRadius_sigma(4, 2.0f),
                               fragmentShaderForOptimizedSingleComponentBlurOfRadius_sigma(4, 2.0f)) {}

// Overridden so that shaders requested through this hook stay red-only too.
std::string RastelSingleComponentGaussianBlurFilter::fragmentShaderForBlurOfRadius_sigma(unsigned blurRadius,
                                                                                         float sigma) const {
    return fragmentShaderForOptimizedSingleComponentBlurOfRadius_sigma(blurRadius, sigma);
}
