/*
 * Draws a histogram image as a bar graph on the GPU: the vertex shader pins sampling to one row
 * and passes on a height, the fragment shader compares each channel with that height, and init
 * looks up the background uniform before setting it to transparent black.
 */
#include "gpu/filters/RastelHistogramGenerator.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

const char* const kHistogramGeneratorVertexShaderString = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;
varying vec2 textureCoordinate;
varying float height;

void main()
{
    gl_Position = position;
    textureCoordinate = vec2(inputTextureCoordinate.x, 0.5);
    height = 1.0 - inputTextureCoordinate.y;
}
)";

// step gives 1 for each channel at or above height: at height 0.3, (0.5, 0.1, 0.1) becomes (1, 0,
// 0), the sum is 1 and the pixel is opaque red. When no channel reaches, the sum is 0 and mix
// leaves the background.
const char* const kHistogramGeneratorFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp float height;
uniform sampler2D inputImageTexture;
uniform lowp vec4 backgroundColor;

void main()
{
    lowp vec3 colorChannels = texture2D(inputImageTexture, textureCoordinate).rgb;
    lowp vec4 heightTest = vec4(step(height, colorChannels), 1.0);
    gl_FragColor = mix(backgroundColor, heightTest, heightTest.r + heightTest.g + heightTest.b);
}
)";

}  // namespace

RastelHistogramGenerator::RastelHistogramGenerator()
    : RastelFilter(kHistogramGeneratorVertexShaderString, kHistogramGeneratorFragmentShaderString) {}

void RastelHistogramGenerator::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) backgroundColorUniform = static_cast<GLint>(filterProgram->uniformIndex("backgroundColor"));
    });
    setBackgroundColorRed_green_blue_alpha(0.0f, 0.0f, 0.0f, 0.0f);
}

void RastelHistogramGenerator::setBackgroundColorRed_green_blue_alpha(GLfloat redComponent, GLfloat greenComponent,
                                                                      GLfloat blueComponent, GLfloat alphaComponent) {
    // The uniform's location is passed as it stands now, so init has to look it up first.
    setVec4_forUniform_program(GPUVector4{redComponent, greenComponent, blueComponent, alphaComponent},
                               backgroundColorUniform, filterProgram);
}
