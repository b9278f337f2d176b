/*
 * Recolours a picture by brightness, blending between two colours held as uniforms. init() looks
 * up their locations and then sends the default colours through the ordinary setters. Each full
 * setter stores the colour for its getter and passes three components on to its Red_green_blue
 * setter, which does the upload.
 */
#include "gpu/filters/RastelFalseColorFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The three weights add up to 1, so white gives L = 1 and exactly secondColor, and black gives
// firstColor. With the default colours, pure green has L = 0.7154 and becomes about (0.715, 0,
// 0.142).
const char* const kFalseColorFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform lowp vec3 firstColor;
uniform lowp vec3 secondColor;

void main()
{
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    highp float L = dot(c.rgb, vec3(0.2125, 0.7154, 0.0721));
    gl_FragColor = vec4(mix(firstColor, secondColor, L), c.a);
}
)";

}  // namespace

RastelFalseColorFilter::RastelFalseColorFilter() : RastelFilter(kFalseColorFilterFragmentShaderString) {}

void RastelFalseColorFilter::init() {
    RastelFilter::init();
    // The locations must be known before the two colour setters below use them; without a program
    // they stay -1.
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        firstColorUniform = static_cast<GLint>(filterProgram->uniformIndex("firstColor"));
        secondColorUniform = static_cast<GLint>(filterProgram->uniformIndex("secondColor"));
    });
    setFirstColor(GPUVector4{0.0f, 0.0f, 0.5f, 1.0f});
    setSecondColor(GPUVector4{1.0f, 0.0f, 0.0f, 1.0f});
}

// The fourth component is kept for firstColor() but not sent: output alpha comes from the input
// pixel.
void RastelFalseColorFilter::setFirstColor(GPUVector4 newValue) {
    firstColor_ = newValue;
    setFirstColorRed_green_blue(newValue.one, newValue.two, newValue.three);
}

void RastelFalseColorFilter::setFirstColorRed_green_blue(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent) {
    setVec3_forUniform_program(GPUVector3{redComponent, greenComponent, blueComponent}, firstColorUniform, filterProgram);
}

// As with the first colour, the alpha given here has no effect on the drawing.
void RastelFalseColorFilter::setSecondColor(GPUVector4 newValue) {
    secondColor_ = newValue;
    setSecondColorRed_green_blue(newValue.one, newValue.two, newValue.three);
}

void RastelFalseColorFilter::setSecondColorRed_green_blue(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent) {
    setVec3_forUniform_program(GPUVector3{redComponent, greenComponent, blueComponent}, secondColorUniform, filterProgram);
}
