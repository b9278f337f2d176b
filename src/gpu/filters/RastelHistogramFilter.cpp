/*
 * Draws a histogram by adding points into a framebuffer, one column for each byte value. A render
 * reads the input texture back into vertexSamplingCoordinates and steps through it at intervals
 * set by downsamplingFactor_. For red, green, blue and RGB the samples are counted on the CPU and
 * drawn as one point per filled column. Luminance, or a counting program that failed to link,
 * takes the slower path of one blended point per sample. That path needs two more programs for
 * RGB, which init prepares.
 */
#include "gpu/filters/RastelHistogramFilter.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "gpu/filters/RastelAverageColor.h"
#include "platform/foundation/Log.h"

namespace {

// Value v is drawn at the centre of column v (half a column in): at the column's edge the
// rasteriser's tie rule would decide, and on some (llvmpipe) every value lands one column low and
// 0 falls off the image.
std::string samplingVertexShader(const char* factor, const char* value) {
    // The factor 0.0078125 is 2/256, one column in clip space, so value 0 lands at x = -0.99609375
    // and 255 at 0.99609375. This relies on the attribute holding raw bytes from 0 to 255, which
    // is why drawPoints passes GL_FALSE for normalisation.
    return std::string(R"(
attribute vec4 position;
varying vec3 colorFactor;

void main()
{
    colorFactor = )") + factor + R"(;
    gl_Position = vec4(-1.0 + ()" + value + R"( + 0.5) * 0.0078125, 0.0, 0.0, 1.0);
    gl_PointSize = 1.0;
}
)";
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const std::string& redSamplingVertexShader() {
    static const std::string shader = samplingVertexShader("vec3(1.0, 0.0, 0.0)", "position.x");
    return shader;
}
const std::string& greenSamplingVertexShader() {
    static const std::string shader = samplingVertexShader("vec3(0.0, 1.0, 0.0)", "position.y");
    return shader;
}
const std::string& blueSamplingVertexShader() {
    static const std::string shader = samplingVertexShader("vec3(0.0, 0.0, 1.0)", "position.z");
    return shader;
}
// The weights add up to 1, which keeps the result within 0 to 255, but it is rarely whole: (255,
// 0, 0) gives about 54.19 and falls in column 54.
const std::string& luminanceSamplingVertexShader() {
    static const std::string shader =
        samplingVertexShader("vec3(1.0, 1.0, 1.0)", "dot(position.xyz, vec3(0.2125, 0.7154, 0.0721))");
    return shader;
}

// Each point adds a small step to its column, so 64 equal samples give about a quarter of full
// brightness, and a column stops growing once it is full. colorFactor confines the step to its own
// channel, which lets the three RGB draws share one target.
const char* const kHistogramAccumulationFragmentShaderString = R"(
const lowp float scalingFactor = 1.0 / 256.0;
varying lowp vec3 colorFactor;

void main()
{
    gl_FragColor = vec4(colorFactor * scalingFactor, 1.0);
}
)";

// The default covers RGB as well as red: the main program then draws red, and init adds those for
// green and blue.
const std::string& vertexShaderForType(RastelHistogramType type) {
    switch (type) {
    case RastelHistogramTypeGreen: return greenSamplingVertexShader();
    case RastelHistogramTypeBlue: return blueSamplingVertexShader();
    case RastelHistogramTypeLuminance: return luminanceSamplingVertexShader();
    default: return redSamplingVertexShader();
    }
}

std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

// One point per column of a channel instead of one per sample: its count n (at most 255) as the
// colour n / 255, which the 8-bit framebuffer stores as n, what n additions of 1/256 leave there.
const char* const kBinnedVertexShaderString = R"(
attribute vec4 position;
uniform vec3 channelFactor;
varying vec3 weightedColor;

void main()
{
    weightedColor = channelFactor * (position.y / 255.0);
    gl_Position = vec4(-1.0 + (position.x + 0.5) * 0.0078125, 0.0, 0.0, 1.0);
    gl_PointSize = 1.0;
}
)";

const char* const kBinnedFragmentShaderString = R"(
varying mediump vec3 weightedColor;

void main()
{
    gl_FragColor = vec4(weightedColor, 1.0);
}
)";

}  // namespace

// The range is tested while the value is still an int, before the cast to the enum. The test
// relies on red being the lowest type and luminance the highest. Callers have to expect a null
// result.
std::shared_ptr<RastelHistogramFilter> RastelHistogramFilter::initWithHistogramType(int newHistogramType) {
    if (newHistogramType < RastelHistogramTypeRed || newHistogramType > RastelHistogramTypeLuminance) {
        platform::foundation::log("RastelHistogramFilter: no histogram of type " + std::to_string(newHistogramType));
        return nullptr;
    }
    return RastelMake<RastelHistogramFilter>(static_cast<RastelHistogramType>(newHistogramType));
}

RastelHistogramFilter::RastelHistogramFilter(RastelHistogramType newHistogramType)
    : RastelFilter(vertexShaderForType(newHistogramType), kHistogramAccumulationFragmentShaderString),
      histogramType_(newHistogramType) {}

// The sampling shaders read no texture coordinates, so position is the only attribute to register.
void RastelHistogramFilter::initializeAttributes() { filterProgram->addAttribute("position"); }

void RastelHistogramFilter::init() {
    RastelFilter::init();
    if (histogramType_ == RastelHistogramTypeRGB) {
        RastelRunOnProcessingQueueSync([this] {
            auto context = RastelContext::sharedImageProcessingContext();
            // Without a GL context neither program is made; the draw loop skips a null one.
            if (!context->context()) return;
            RastelContext::useImageProcessingContext();
            auto make = [&](const std::string& vertex, GLint* positionAttribute) -> std::shared_ptr<GLProgram> {
                auto program = context->programForVertexShaderString_fragmentShaderString(
                    vertex, kHistogramAccumulationFragmentShaderString);
                // The program comes from the shared context and may already be linked, in which
                // case this step is skipped. The attribute is added before link because a binding
                // takes effect only at link time.
                if (!program->initialized()) {
                    program->addAttribute("position");
                    if (!program->link()) {
                        platform::foundation::log("Program link log: " + orNull(program->programLog()));
                        platform::foundation::log("Fragment shader compile log: " + orNull(program->fragmentShaderLog()));
                        platform::foundation::log("Vertex shader compile log: " + orNull(program->vertexShaderLog()));
                        return nullptr;
                    }
                }
                *positionAttribute = static_cast<GLint>(program->attributeIndex("position"));
                RastelContext::setActiveShaderProgram(program);
                glEnableVertexAttribArray(static_cast<GLuint>(*positionAttribute));
                return program;
            };
            secondFilterProgram = make(greenSamplingVertexShader(), &secondFilterPositionAttribute);
            thirdFilterProgram = make(blueSamplingVertexShader(), &thirdFilterPositionAttribute);
        });
    }
    // At 16, a 640 x 480 frame yields 19200 samples.
    downsamplingFactor_ = 16;
}

// Stores the size exactly as given, without calling the base class.
void RastelHistogramFilter::setInputSize_atIndex(CGSize newSize, int) {
    if (preventRendering_) return;
    inputTextureSize = newSize;
}

// The requested rotation is replaced by none, since turning a picture does not change how often a
// value occurs.
void RastelHistogramFilter::setInputRotation_atIndex(RastelRotationMode, int textureIndex) {
    RastelFilter::setInputRotation_atIndex(kRastelNoRotation, textureIndex);
}

// A factor of 16 gives a stride of 60 bytes, or 15 pixels. A factor of 1 gives 0, which GL takes
// as tightly packed, so each pixel is read. The pointer leads straight into
// vertexSamplingCoordinates, which must not be resized before the draw call returns.
void RastelHistogramFilter::drawPoints(GLint positionAttribute, int count) {
    const GLsizei stride = static_cast<GLsizei>((downsamplingFactor_ > 0 ? downsamplingFactor_ - 1 : 0) * 4);
    glVertexAttribPointer(static_cast<GLuint>(positionAttribute), 4, GL_UNSIGNED_BYTE, GL_FALSE, stride,
                          vertexSamplingCoordinates.data());
    glDrawArrays(GL_POINTS, 0, count);
}

void RastelHistogramFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat*, const GLfloat*) {
    if (preventRendering_) {
        // The input is released even though nothing is drawn.
        unlockInputFramebuffers();
        return;
    }
    RastelContext::useImageProcessingContext();
    const int width = static_cast<int>(inputTextureSize.width), height = static_cast<int>(inputTextureSize.height);
    // The input is read from its own texture, whatever framebuffer its producer left bound; the
    // buffer follows the frame's size.
    if (firstInputFramebuffer) {
        RastelAverageColor::readTexture(firstInputFramebuffer->texture(), width, height, vertexSamplingCoordinates);
    } else {
        vertexSamplingCoordinates.clear();
    }
    outputFramebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_textureOptions_onlyTexture(
        sizeOfFBO(), outputTextureOptions_, false);
    outputFramebuffer->activateFramebuffer();
    if (usingNextFrameForImageCapture) outputFramebuffer->lock();
    RastelContext::setActiveShaderProgram(filterProgram);
    // Columns build up by addition, so they have to start from black.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Raises a factor of 0 to 1, which keeps the division below valid.
    const int factor = static_cast<int>(std::max(1u, downsamplingFactor_));
    // The last point read must lie inside the buffer: the stride is (factor - 1) pixels.
    int count = width * height / factor;
    // Matches the stride in drawPoints, so both paths look at the same pixels: at factor 16 the
    // 19200 samples of a 640 x 480 frame end at pixel 287985. With no input the buffer is empty
    // and the count falls to 0; neither path draws, but endRender still runs on the cleared
    // target.
    const std::size_t stridePixels = downsamplingFactor_ > 1 ? downsamplingFactor_ - 1 : 1;
    while (count > 0 && (static_cast<std::size_t>(count - 1) * stridePixels + 1) * 4 > vertexSamplingCoordinates.size()) --count;
    // Red, green and blue columns are the samples' byte values: counted here, each column is one
    // point. A software GPU sets up every point on the CPU, far dearer than counting the sample.
    // The luminance column comes from the shader's arithmetic, so its samples are drawn one by one.
    if (filterProgram && count > 0 && histogramType_ != RastelHistogramTypeLuminance && drawCountedColumns(count, stridePixels)) {
        endRender();
        return;
    }
    if (filterProgram && count > 0) {
        // Only the position is read per point: arrays other programs left enabled (over their
        // four-vertex quads) are switched off for the draw, then restored.
        GLint enabled[8] = {0};
        for (GLuint i = 1; i < 8; ++i) {
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled[i]);
            if (enabled[i]) glDisableVertexAttribArray(i);
        }
        // Source and target are added at full weight, so points on the same column pile up instead
        // of replacing each other.
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ONE);
        glEnable(GL_BLEND);
        drawPoints(filterPositionAttribute, count);
        // Red is already drawn by the main program; green and blue add to the same columns in
        // their own channels.
        if (histogramType_ == RastelHistogramTypeRGB) {
            for (const auto& [program, attribute] : {std::pair{secondFilterProgram, secondFilterPositionAttribute},
                                                     std::pair{thirdFilterProgram, thirdFilterPositionAttribute}}) {
                if (!program) continue;
                RastelContext::setActiveShaderProgram(program);
                drawPoints(attribute, count);
            }
        }
        // Blending is context-wide state; left on, it would make later draws add to their targets.
        glDisable(GL_BLEND);
        for (GLuint i = 1; i < 8; ++i) {
            if (enabled[i]) glEnableVertexAttribArray(i);
        }
    }
    endRender();
}

// Counts the samples per channel, then draws each filled column once with its total. Returns
// false, before touching any drawing state, if its program cannot be linked.
bool RastelHistogramFilter::drawCountedColumns(int count, std::size_t stridePixels) {
    if (!binnedProgram_) {
        auto program = RastelContext::sharedImageProcessingContext()->programForVertexShaderString_fragmentShaderString(
            kBinnedVertexShaderString, kBinnedFragmentShaderString);
        if (!program->initialized()) {
            program->addAttribute("position");
            if (!program->link()) {
                platform::foundation::log("Program link log: " + orNull(program->programLog()));
                binnedProgramFailed_ = true;
            }
        }
        // The flag is a member, so later frames fall back too.
        if (binnedProgramFailed_) return false;
        binnedProgram_ = program;
    }
    // Starts at zero through the empty braces. The counters are 32 bits wide because a flat
    // picture can put all samples in one column, far more than a byte holds.
    std::array<std::array<std::uint32_t, 256>, 3> counts{};
    const std::uint8_t* sample = vertexSamplingCoordinates.data();
    for (int i = 0; i < count; ++i, sample += stridePixels * 4) {
        ++counts[0][sample[0]];
        ++counts[1][sample[1]];
        ++counts[2][sample[2]];
    }
    RastelContext::setActiveShaderProgram(binnedProgram_);
    const GLuint position = binnedProgram_->attributeIndex("position");
    const GLint channelFactor = static_cast<GLint>(binnedProgram_->uniformIndex("channelFactor"));
    GLint enabled[8] = {0};
    // Covers all eight slots, the number OpenGL ES 2.0 guarantees, and records the state of the
    // position slot too so that it can be put back at the end.
    for (GLuint i = 0; i < 8; ++i) {
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled[i]);
        if (enabled[i] && i != position) glDisableVertexAttribArray(i);
    }
    glEnableVertexAttribArray(position);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    std::vector<std::uint8_t> columns;
    columns.reserve(256 * 2);
    for (int channel = 0; channel < 3; ++channel) {
        // Relies on the enum values for red, green and blue being 0, 1 and 2, the order of the
        // channels in counts.
        const bool drawn = histogramType_ == RastelHistogramTypeRGB || static_cast<int>(histogramType_) == channel;
        if (!drawn) continue;
        columns.clear();
        for (int value = 0; value < 256; ++value) {
            const std::uint32_t n = counts[static_cast<std::size_t>(channel)][static_cast<std::size_t>(value)];
            // An empty column needs no point, as the clear has already left it black.
            if (n == 0) continue;
            columns.push_back(static_cast<std::uint8_t>(value));
            // A count of 300 is sent as 255, the level at which a blended column would be full as
            // well.
            columns.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(n, 255)));
        }
        if (columns.empty()) continue;
        // Lets through one channel only, so the passes for RGB do not disturb one another.
        glUniform3f(channelFactor, channel == 0 ? 1.0f : 0.0f, channel == 1 ? 1.0f : 0.0f, channel == 2 ? 1.0f : 0.0f);
        // Each vertex is two bytes, the column and its count. GL reads them from columns during
        // the draw call below, so the vector may be refilled only after that.
        glVertexAttribPointer(position, 2, GL_UNSIGNED_BYTE, GL_FALSE, 0, columns.data());
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(columns.size() / 2));
    }
    glDisable(GL_BLEND);
    // Puts each slot back as it was found, which includes switching the position slot off again if
    // it had been off.
    for (GLuint i = 0; i < 8; ++i) {
        if (enabled[i]) glEnableVertexAttribArray(i);
        else if (i == position) glDisableVertexAttribArray(i);
    }
    return true;
}
