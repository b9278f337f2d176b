/*
 * Runs a shader pass over an input framebuffer and passes the result to a graph of targets. A
 * frame arrives in steps: the framebuffer, its size, then its time, which starts the render; the
 * targets get the output in the same order. Framebuffers are shared by counting locks: a filter
 * locks its input on arrival and gives the lock up after drawing, and an output keeps its fetch
 * lock until the targets hold their own. Setters post to the processing queue, where frames are
 * drawn, and uniform values are stored as blocks that beginRender runs again.
 */
#include "gpu/RastelFilter.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"

const char* const kRastelVertexShaderString = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;

varying vec2 textureCoordinate;

void main()
{
    gl_Position = position;
    textureCoordinate = inputTextureCoordinate.xy;
}
)";

const char* const kRastelPassthroughFragmentShaderString = R"(
varying highp vec2 textureCoordinate;

uniform sampler2D inputImageTexture;

void main()
{
    gl_FragColor = texture2D(inputImageTexture, textureCoordinate);
}
)";

// Reads texels by whole-number position, without filtering. The version directive must open the
// shader text, so the string starts with it and not with a line break. The clamp repeats the edge
// texel as GL_CLAMP_TO_EDGE does: in an input 640 wide, column 642 reads column 639. The helpers
// depend on lastTexel, which the main opening sets.
const char* const kRastelTexelFetchFragmentShaderHeader = R"(#version 300 es
precision highp float;
uniform highp sampler2D inputImageTexture;
out vec4 fragmentColor;
ivec2 lastTexel;
vec4 texel(ivec2 p)
{
    return texelFetch(inputImageTexture, clamp(p, ivec2(0), lastTexel), 0);
}
// The texel dx columns (dy rows) from p, whose own position lies inside the input: only the
// moving axis needs the clamp.
vec4 texelX(ivec2 p, int dx)
{
    return texelFetch(inputImageTexture, ivec2(clamp(p.x + dx, 0, lastTexel.x), p.y), 0);
}
vec4 texelY(ivec2 p, int dy)
{
    return texelFetch(inputImageTexture, ivec2(p.x, clamp(p.y + dy, 0, lastTexel.y)), 0);
}
)";

const char* const kRastelTexelFetchMainOpening = R"(
void main()
{
    lastTexel = textureSize(inputImageTexture, 0) - 1;
    ivec2 p = ivec2(gl_FragCoord.xy);
)";

namespace {

using CGSize = platform::graphics::Size;

// The full-frame quad, drawn as a triangle strip.
const GLfloat kImageVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

// Texture coordinates per rotation code, for the corners (-1,-1), (1,-1), (-1,1), (1,1).
const GLfloat kRotationCoordinates[8][8] = {
    {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f},  // 0 no rotation
    {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f},  // 1 clockwise
    {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},  // 2 180
    {1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},  // 3 counter-clockwise
    {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f},  // 4 flip horizontal
    {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},  // 5 clockwise, flip vertical
    {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f},  // 6 flip vertical
    {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f},  // 7 clockwise, flip horizontal
};

bool isZero(CGSize size) { return size == CGSize::zero(); }

std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

}  // namespace

// ---- Creation ----

RastelFilter::RastelFilter(std::string vertexShaderString, std::string fragmentShaderString)
    : vertexShaderString_(std::move(vertexShaderString)), fragmentShaderString_(std::move(fragmentShaderString)) {
    // The semaphore starts at 1: no capture is pending.
    imageCaptureSemaphore.signal();
}

RastelFilter::RastelFilter(std::string fragmentShaderString)
    : RastelFilter(kRastelVertexShaderString, std::move(fragmentShaderString)) {}

RastelFilter::RastelFilter() : RastelFilter(kRastelVertexShaderString, kRastelPassthroughFragmentShaderString) {}

std::shared_ptr<RastelFilter> RastelFilter::initWithFragmentShaderFromFile(const std::string& fragmentShaderFilename) {
    std::optional<std::string> source;
    if (auto path = platform::foundation::Bundle::mainBundle()->pathForResource(fragmentShaderFilename, "fsh")) {
        if (auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(*path)) {
            source = std::string(data->begin(), data->end());
        }
    }
    auto filter = std::make_shared<RastelFilter>(source.value_or(std::string()));
    // Must be set before init, which then builds the program with no fragment source at all
    // instead of an empty text. The filter is returned even when the file was not found.
    filter->shaderSourcesMissing_ = !source;
    // Runs once a shared_ptr owns the filter, so uniform setters called from an init can post
    // through a weak reference.
    filter->init();
    return filter;
}

// A filter destroyed between receiving an input and drawing it still gives its lock back;
// otherwise the framebuffer's count would never fall to zero.
RastelFilter::~RastelFilter() { unlockFirstInputFramebuffer(); }

void RastelFilter::init() {
    RastelRunOnProcessingQueueSync([this] {
        auto context = RastelContext::sharedImageProcessingContext();
        // Without OpenGL ES there is no program to make; the platform has said why once.
        if (!context->context()) return;
        RastelContext::useImageProcessingContext();
        if (shaderSourcesMissing_) {
            filterProgram = std::make_shared<GLProgram>(vertexShaderString_, std::nullopt);
        } else {
            filterProgram = context->programForVertexShaderString_fragmentShaderString(vertexShaderString_,
                                                                                       fragmentShaderString_);
        }
        // The context may hand out a program that is already linked, which must not be set up
        // twice. For a new one the attributes are added before the link, since GL takes up
        // attribute bindings only when a program links.
        if (!filterProgram->initialized()) {
            initializeAttributes();
            if (!filterProgram->link()) {
                platform::foundation::log("Program link log: " + orNull(filterProgram->programLog()));
                platform::foundation::log("Fragment shader compile log: " + orNull(filterProgram->fragmentShaderLog()));
                platform::foundation::log("Vertex shader compile log: " + orNull(filterProgram->vertexShaderLog()));
                // A null program is the mark of failure: rendering then yields just the background
                // colour, and the uniform setters return without doing anything.
                filterProgram = nullptr;
            }
        }
        if (!filterProgram) return;
        // Locations are fixed by the link, so they are looked up after it.
        filterPositionAttribute = static_cast<GLint>(filterProgram->attributeIndex("position"));
        filterTextureCoordinateAttribute = static_cast<GLint>(filterProgram->attributeIndex("inputTextureCoordinate"));
        filterInputTextureUniform = static_cast<GLint>(filterProgram->uniformIndex("inputImageTexture"));
        RastelContext::setActiveShaderProgram(filterProgram);
        glEnableVertexAttribArray(static_cast<GLuint>(filterPositionAttribute));
        glEnableVertexAttribArray(static_cast<GLuint>(filterTextureCoordinateAttribute));
    });
}

void RastelFilter::initializeAttributes() {
    filterProgram->addAttribute("position");
    filterProgram->addAttribute("inputTextureCoordinate");
}

// ---- Rendering ----

const GLfloat* RastelFilter::textureCoordinatesForRotation(RastelRotationMode rotationMode) {
    const int code = static_cast<int>(rotationMode);
    // A code outside the table falls back to no rotation instead of reading past the end.
    return kRotationCoordinates[code >= 0 && code < 8 ? code : 0];
}

// This filter has a single input, so the index is not used and each announcement renders at once.
void RastelFilter::newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) {
    renderToTextureWithVertices_textureCoordinates(kImageVertices, textureCoordinatesForRotation(inputRotation));
    informTargetsAboutNewFrameAtTime(frameTime);
}

void RastelFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                  const GLfloat* textureCoordinates) {
    // A declined render has already released the input and fetched no output, so endRender and its
    // capture signal are skipped.
    if (!beginRender()) return;
    // Without a program (it failed to link) or an input, the frame is the background colour.
    if (bindInputsForDrawing(vertices, textureCoordinates)) {
        // Unit 2 holds the input and must stay active through the draw, because the sampling
        // changes below act on the active unit's texture.
        glActiveTexture(GL_TEXTURE2);
        // The pass-through program over the whole frame, in one of the rotation tables, copies
        // texel for texel as well.
        const bool plainCopy = vertices == kImageVertices && textureCoordinates >= &kRotationCoordinates[0][0] &&
                               textureCoordinates <= &kRotationCoordinates[7][0] &&
                               vertexShaderString_ == kRastelVertexShaderString &&
                               fragmentShaderString_ == kRastelPassthroughFragmentShaderString;
        // The texel-fetch pass is tried first. If it declines, the sampled program draws, with
        // nearest sampling where each read lands on a texel centre.
        if (!drawPassWithTexelFetch(0, filterProgram, *firstInputFramebuffer, 2, vertices, textureCoordinates)) {
            const bool nearest = sampleInputNearestForDraw(0, *firstInputFramebuffer, sizeOfFBO(), plainCopy);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            // Sampling parameters belong to the texture, which other filters may read next, so
            // they are put back straight after the draw.
            if (nearest) restoreInputSampling(*firstInputFramebuffer);
        }
    }
    endRender();
}

bool RastelFilter::beginRender() {
    if (preventRendering_) {
        // Nothing will be drawn, but the lock taken when the input arrived still has to be
        // returned.
        unlockInputFramebuffers();
        return false;
    }
    RastelContext::setActiveShaderProgram(filterProgram);
    outputFramebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_textureOptions_onlyTexture(
        sizeOfFBO(), outputTextureOptions_, false);
    outputFramebuffer->activateFramebuffer();
    // A second lock on top of the fetch's: it keeps the output from being reused after
    // informTargetsAboutNewFrameAtTime gives up the first, until the image has been read.
    if (usingNextFrameForImageCapture) outputFramebuffer->lock();
    // The program may be shared with other filters, whose values could still be in its uniforms.
    if (filterProgram) setUniformsForProgramAtIndex(0);
    glClearColor(backgroundColorRed, backgroundColorGreen, backgroundColorBlue, backgroundColorAlpha);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

bool RastelFilter::bindInputsForDrawing(const GLfloat* vertices, const GLfloat* textureCoordinates) {
    // Tells the caller to leave the cleared frame as it is.
    if (!filterProgram || !firstInputFramebuffer) return false;
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, firstInputFramebuffer->texture());
    glUniform1i(filterInputTextureUniform, 2);
    // With no buffer object bound, GL keeps the pointers and reads the arrays at the draw call, so
    // both must stay alive until then.
    glVertexAttribPointer(static_cast<GLuint>(filterPositionAttribute), 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(static_cast<GLuint>(filterTextureCoordinateAttribute), 2, GL_FLOAT, GL_FALSE, 0,
                          textureCoordinates);
    return true;
}

void RastelFilter::unlockInputFramebuffers() { unlockFirstInputFramebuffer(); }

bool RastelFilter::sampleInputNearestForDraw(GLuint programIndex, const RastelFramebuffer& input, CGSize drawSize,
                                             bool readsCentres) {
    // False also means that the caller has nothing to restore.
    if (input.textureOptions().minFilter == GL_NEAREST && input.textureOptions().magFilter == GL_NEAREST) return false;
    // Either the caller vouches that the pass reads texel centres, or the filter itself says so
    // for this pass. At a centre, linear and nearest sampling give the same value.
    if (!readsCentres && !samplesInputTexelCentres(programIndex)) return false;
    // A quarter turn exchanges the sides and still maps centres onto centres.
    const CGSize inputSize = input.size();
    // A 1080 x 1920 input turned a quarter into a 1920 x 1080 draw qualifies. A 1920 x 1080 input
    // drawn at 960 x 540 samples between texels and keeps its filtering.
    const bool sameSize = inputSize == drawSize || (RastelRotationSwapsWidthAndHeight(inputRotation) &&
                                                    inputSize == CGSize(drawSize.height, drawSize.width));
    if (!sameSize) return false;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

void RastelFilter::restoreInputSampling(const RastelFramebuffer& input) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(input.textureOptions().minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(input.textureOptions().magFilter));
}

namespace {
// Atomic because passes add to it on the queue while texelFetchPassCount may be called from
// another thread.
std::atomic<std::uint64_t> gTexelFetchPasses{0};
}  // namespace

std::uint64_t RastelFilter::texelFetchPassCount() { return gTexelFetchPasses.load(); }

// Draws a pass with a program that fetches texels instead of sampling them. True means that the
// pass is drawn; false means that nothing was drawn and the caller has to use the sampled program.
// The conditions are checked from the cheap ones to the one that may need a link.
bool RastelFilter::drawPassWithTexelFetch(GLuint programIndex, const std::shared_ptr<GLProgram>& passProgram,
                                          const RastelFramebuffer& input, GLint textureUnit, const GLfloat* vertices,
                                          const GLfloat* textureCoordinates) {
    if (texelFetchUnavailable_) return false;
    // Compares the numbers, not the pointers, so equal coordinates held in another array also
    // pass, such as the crop filter's for an unrotated full frame.
    const auto sameQuad = [](const GLfloat* values, const GLfloat* table) {
        return values && std::equal(table, table + 8, values);
    };
    if (!sameQuad(vertices, kImageVertices) || !sameQuad(textureCoordinates, kRotationCoordinates[0])) return false;
    // The shader takes its output pixel as the input texel, which needs equal sizes. Its helpers
    // clamp at the border, so another wrap mode would give different edge texels.
    if (!(input.size() == sizeOfFBO()) || input.textureOptions().wrapS != GL_CLAMP_TO_EDGE ||
        input.textureOptions().wrapT != GL_CLAMP_TO_EDGE) {
        return false;
    }
    // A pass without a fetch variant returns an empty text here.
    const std::string fragmentShader = texelFetchFragmentShaderForPass(programIndex);
    if (fragmentShader.empty() || !RastelContext::deviceSupportsTexelFetch()) return false;
    static const std::string kVertexShader = "#version 300 es\nin vec4 position;\nvoid main()\n{\n    gl_Position = position;\n}\n";
    auto program =
        RastelContext::sharedImageProcessingContext()->programForVertexShaderString_fragmentShaderString(kVertexShader, fragmentShader);
    if (!program->initialized()) {
        program->addAttribute("position");
        if (!program->link()) {
            // The sampled program draws this filter from now on.
            platform::foundation::log("Texel-fetch program link log: " + orNull(program->programLog()) +
                                      "; fragment shader compile log: " + orNull(program->fragmentShaderLog()));
            // Remembered for the life of this filter, so later frames do not try the link again.
            texelFetchUnavailable_ = true;
            return false;
        }
    }
    RastelContext::setActiveShaderProgram(program);
    glUniform1i(static_cast<GLint>(program->uniformIndex("inputImageTexture")), textureUnit);
    // Set for each pass: the stored uniform blocks use locations of the sampled program, which
    // mean nothing in this one.
    setTexelFetchUniformsForPass(programIndex, *program);
    const auto position = program->attributeIndex("position");
    glEnableVertexAttribArray(position);
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Makes the sampled program current again, so that code after this call finds the one it was
    // working with.
    RastelContext::setActiveShaderProgram(passProgram);
    ++gTexelFetchPasses;
    return true;
}

void RastelFilter::endRender() {
    unlockInputFramebuffers();
    // The first input has been drawn and goes back to the cache: holding on to it would keep a
    // purged framebuffer (and its pixels) alive until the next frame replaces it.
    firstInputFramebuffer.reset();
    // Wakes a thread waiting in newCGImageFromCurrentlyProcessedOutput; by now the output has been
    // drawn and carries the capture's lock.
    if (usingNextFrameForImageCapture) imageCaptureSemaphore.signal();
}

// Turns the input itself into the output, which saves a pass when the filter would change nothing.
// On false the state is untouched and the caller draws as usual.
bool RastelFilter::forwardInputAsOutput() {
    // An input without a lock, such as a still image's, has none to pass on, and a rotated one has
    // its pixels in a different order from the output.
    if (preventRendering_ || !firstInputFramebuffer || !firstInputFramebufferLocked || inputRotation != kRastelNoRotation) {
        return false;
    }
    // The targets must get what a draw would have given them: a 1920 x 1080 input cannot stand in
    // for an output limited to 960 x 540.
    if (!(sizeOfFBO() == firstInputFramebuffer->size()) || !(firstInputFramebuffer->textureOptions() == outputTextureOptions_)) {
        return false;
    }
    // The lock taken when the input arrived becomes the output's fetch lock, which
    // informTargetsAboutNewFrameAtTime gives back once every target holds its own.
    outputFramebuffer = std::move(firstInputFramebuffer);
    // Cleared without an unlock, since the lock now belongs to the output. Unlocking here would
    // let the cache reuse a framebuffer the targets are about to read.
    firstInputFramebufferLocked = false;
    // As beginRender and endRender do for a drawn output: the capture's own lock, and its signal.
    if (usingNextFrameForImageCapture) {
        outputFramebuffer->lock();
        imageCaptureSemaphore.signal();
    }
    return true;
}

void RastelFilter::informTargetsAboutNewFrameAtTime(MediaTime frameTime) {
    // Runs before the targets get the frame, while the output still has its fetch lock.
    if (frameProcessingCompletionBlock_) {
        frameProcessingCompletionBlock_(std::static_pointer_cast<RastelOutput>(shared_from_this()), frameTime);
    }
    // Hand over the framebuffer and size first, to every target ...
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        // The two lists run in parallel, so an entry and its texture index must be added and
        // removed together. The copied pointer keeps the target alive through its calls.
        const auto target = targets_[i];
        if (isTargetToIgnore(target.get())) continue;
        const int textureIndex = targetTextureIndices[i];
        setInputFramebufferForTarget_atIndex(target, textureIndex);
        target->setInputSize_atIndex(outputFrameSize(), textureIndex);
    }
    // ... release the fetch's lock (each target holds its own now) ...
    if (auto framebuffer = framebufferForOutput()) framebuffer->unlock();
    // A pending capture keeps the output here until the image is made from it.
    if (!usingNextFrameForImageCapture) removeOutputFramebuffer();
    // ... then announce the frame.
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        // A separate loop, so that a target connected at two texture locations has both inputs
        // before its first announcement. The fetch lock is gone by now, so the last target to
        // finish can let the framebuffer return to the cache.
        const auto target = targets_[i];
        if (isTargetToIgnore(target.get())) continue;
        target->newFrameReadyAtTime_atIndex(frameTime, targetTextureIndices[i]);
    }
}

RastelFilter::CGSize RastelFilter::sizeOfFBO() {
    const CGSize outputSize = maximumOutputSize();
    // A maximum of zero means no limit.
    if (isZero(outputSize) || inputTextureSize.width < outputSize.width) return inputTextureSize;
    return outputSize;
}

RastelFilter::CGSize RastelFilter::rotatedSize_forIndex(CGSize sizeToRotate, int textureIndex) {
    // Under a quarter turn 1920 x 1080 becomes 1080 x 1920; flips and half turns keep the sides.
    if (RastelRotationSwapsWidthAndHeight(inputRotation)) return {sizeToRotate.height, sizeToRotate.width};
    return sizeToRotate;
}

// Finds where a point of the upright frame lies in the stored input, both in the range 0 to 1.
// Clockwise takes (0.25, 0.1) to (0.1, 0.75). The corners agree with kRotationCoordinates: (1, 0)
// goes to (0, 0), the second pair of the clockwise row.
RastelFilter::CGPoint RastelFilter::rotatedPoint_forRotation(CGPoint point, RastelRotationMode rotation) {
    switch (rotation) {
    case kRastelNoRotation: return point;
    case kRastelRotateClockwise: return {point.y, 1.0f - point.x};
    case kRastelRotate180: return {1.0f - point.x, 1.0f - point.y};
    case kRastelRotateCounterClockwise: return {1.0f - point.y, point.x};
    case kRastelFlipHorizontal: return {1.0f - point.x, point.y};
    case kRastelRotateClockwiseFlipVertical: return {1.0f - point.y, 1.0f - point.x};
    case kRastelFlipVertical: return {point.x, 1.0f - point.y};
    case kRastelRotateClockwiseFlipHorizontal: return {point.y, point.x};
    }
    // Reached just when the code is none of the eight above.
    return point;
}

// ---- Input ----

void RastelFilter::setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer,
                                               int textureIndex) {
    // The same framebuffer again keeps the one lock this filter holds on it.
    if (newInputFramebuffer == firstInputFramebuffer && firstInputFramebufferLocked) return;
    // One replaced before it was drawn is released, not leaked.
    unlockFirstInputFramebuffer();
    firstInputFramebuffer = std::move(newInputFramebuffer);
    // A still image's framebuffer counts no locks: recording one would make a later unlock take
    // a lock that belongs to whoever uses the framebuffer after it returns to the cache.
    if (firstInputFramebuffer && !firstInputFramebuffer->isReferenceCountingDisabled()) {
        firstInputFramebuffer->lock();
        firstInputFramebufferLocked = true;
    }
}

void RastelFilter::unlockFirstInputFramebuffer() {
    // The flag records whether this filter owns a lock, so repeated calls, as from endRender and
    // then the destructor, give back one lock and no more.
    if (firstInputFramebuffer && firstInputFramebufferLocked) firstInputFramebuffer->unlock();
    firstInputFramebufferLocked = false;
}

void RastelFilter::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    if (preventRendering_) return;
    if (overrideInputSize) {
        // With no maximum the size was forced exactly, and inputTextureSize stays as
        // forceProcessingAtSize left it.
        if (!isZero(forcedMaximumSize)) {
            if (newSize.width > 0 && newSize.height > 0) {
                // The largest size of the new size's aspect ratio inside the forced maximum.
                const float scale = std::min(forcedMaximumSize.width / newSize.width,
                                             forcedMaximumSize.height / newSize.height);
                // With a maximum of 1000 x 1000, an input of 2000 x 1000 has scale 0.5 and becomes
                // 1000 x 500. An input of 500 x 250 has scale 2 and is enlarged to the same size.
                inputTextureSize = {newSize.width * scale, newSize.height * scale};
            } else {
                // An empty size has no aspect ratio, and the scale would divide by zero.
                inputTextureSize = CGSize::zero();
            }
        }
    } else {
        inputTextureSize = rotatedSize_forIndex(newSize, textureIndex);
    }
    // Comes last because sizeOfFBO depends on the size just stored; what is passed on is the size
    // of the output, with the maximum applied.
    setupFilterForSize(sizeOfFBO());
}

void RastelFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    // Sizes are turned with this value as they arrive, so the rotation has to be set before the
    // size it applies to.
    inputRotation = newInputRotation;
}

void RastelFilter::endProcessing() {
    // A filter reached by several paths through the graph passes the end on once.
    if (isEndProcessing) return;
    isEndProcessing = true;
    for (const auto& target : targets()) target->endProcessing();
}

// The processing size is read by frames on the queue, so it changes there too.
void RastelFilter::forceProcessingAtSize(CGSize frameSize) {
    RastelRunOnProcessingQueueSync([&] {
        // Zero lifts the override; the last forced size stays in use until the next
        // setInputSize_atIndex.
        if (isZero(frameSize)) {
            overrideInputSize = false;
            return;
        }
        overrideInputSize = true;
        inputTextureSize = frameSize;
        // A zero maximum marks the size as exact, so arriving input sizes do not rescale it.
        forcedMaximumSize = CGSize::zero();
    });
}

void RastelFilter::forceProcessingAtSizeRespectingAspectRatio(CGSize frameSize) {
    RastelRunOnProcessingQueueSync([&] {
        if (isZero(frameSize)) {
            overrideInputSize = false;
            // Forgets the fitted size too, so the next input size decides alone.
            inputTextureSize = CGSize::zero();
            forcedMaximumSize = CGSize::zero();
            return;
        }
        overrideInputSize = true;
        // Just the limit is kept; the size itself is worked out once an input size supplies the
        // aspect ratio.
        forcedMaximumSize = frameSize;
    });
}

// ---- Uniforms ----

void RastelFilter::runUniformUpdate(std::function<void(RastelFilter&)> update) {
    // A weak reference, so a waiting update does not keep a released filter alive, and one that
    // comes too late does nothing.
    auto weakSelf = weak_from_this();
    if (weakSelf.expired()) {
        // Still being constructed: nobody else can see the filter, so wait for the queue.
        RastelRunOnProcessingQueueSync([&] { update(*this); });
        return;
    }
    // Does not wait, so the value is not yet in the program when the setter returns. The strong
    // pointer taken inside holds the filter for the length of the update.
    RastelRunOnProcessingQueueAsync([weakSelf, update = std::move(update)] {
        if (auto strongSelf = std::static_pointer_cast<RastelFilter>(weakSelf.lock())) update(*strongSelf);
    });
}

void RastelFilter::setAndExecuteUniformStateCallbackAtIndex_forProgram_toBlock(
    GLint uniform, const std::shared_ptr<GLProgram>& shaderProgram, std::function<void()> uniformStateBlock) {
    // Stored by location, so a new value replaces the last one and the collection does not grow
    // with each set. Missing uniforms at location -1 share one entry, whose call GL ignores.
    uniformStateRestorationBlocks[uniform] = uniformStateBlock;
    uniformStateBlock();
}

void RastelFilter::setUniformsForProgramAtIndex(GLuint programIndex) {
    // The blocks hold bare locations, so the program they were made for must be current, as
    // beginRender sees to. This filter has one program, so the index is not used.
    for (const auto& [uniform, block] : uniformStateRestorationBlocks) block();
}

namespace {

// The common shape of the location setters: make the program current, then store and run the
// GL call.
void applyUniform(RastelFilter& filter, GLint uniform, const std::shared_ptr<GLProgram>& shaderProgram,
                  std::function<void()> call) {
    // Without a program the value is dropped, not kept for later.
    if (!shaderProgram) return;
    // A glUniform call acts on the current program, whatever program its location came from.
    RastelContext::setActiveShaderProgram(shaderProgram);
    filter.setAndExecuteUniformStateCallbackAtIndex_forProgram_toBlock(uniform, shaderProgram, std::move(call));
}

}  // namespace

void RastelFilter::setInteger_forUniform_program(GLint intValue, GLint uniform,
                                                 const std::shared_ptr<GLProgram>& shaderProgram) {
    // Captures copies of the number, the location and the program pointer, so the program lives at
    // least until the update has run.
    runUniformUpdate([=](RastelFilter& filter) {
        applyUniform(filter, uniform, shaderProgram, [=] { glUniform1i(uniform, intValue); });
    });
}

void RastelFilter::setFloat_forUniform_program(GLfloat floatValue, GLint uniform,
                                               const std::shared_ptr<GLProgram>& shaderProgram) {
    // The location is copied at the call, so it must have been looked up before; a later lookup
    // does not reach an update already posted.
    runUniformUpdate([=](RastelFilter& filter) {
        applyUniform(filter, uniform, shaderProgram, [=] { glUniform1f(uniform, floatValue); });
    });
}

void RastelFilter::setPoint_forUniform_program(CGPoint pointValue, GLint uniform,
                                               const std::shared_ptr<GLProgram>& shaderProgram) {
    runUniformUpdate([=](RastelFilter& filter) {
        applyUniform(filter, uniform, shaderProgram, [=] {
            // Built inside the block, which runs again at later draws, when an array from the
            // first call would be gone.
            const GLfloat positionArray[2] = {pointValue.x, pointValue.y};
            glUniform2fv(uniform, 1, positionArray);
        });
    });
}

void RastelFilter::setSize_forUniform_program(CGSize sizeValue, GLint uniform,
                                              const std::shared_ptr<GLProgram>& shaderProgram) {
    runUniformUpdate([=](RastelFilter& filter) {
        applyUniform(filter, uniform, shaderProgram, [=] {
            // Width goes to the vector's x and height to its y.
            const GLfloat sizeArray[2] = {sizeValue.width, sizeValue.height};
            glUniform2fv(uniform, 1, sizeArray);
        });
    });
}

void RastelFilter::setVec3_forUniform_program(GPUVector3 vectorValue, GLint uniform,
                                              const std::shared_ptr<GLProgram>& shaderProgram) {
    runUniformUpdate([=](RastelFilter& filter) {
        applyUniform(filter, uniform, shaderProgram, [=] {
            const GLfloat values[3] = {vectorValue.one, vectorValue.two, vectorValue.three};
            glUniform3fv(uniform, 1, values);
        });
    });
}

void RastelFilter::setVec4_forUniform_program(GPUVector4 vectorValue, GLint uniform,
                                              const std::shared_ptr<GLProgram>& shaderProgram) {
    runUniformUpdate([=](RastelFilter& filter) {
        applyUniform(filter, uniform, shaderProgram, [=] {
            const GLfloat values[4] = {vectorValue.one, vectorValue.two, vectorValue.three, vectorValue.four};
            glUniform4fv(uniform, 1, values);
        });
    });
}

void RastelFilter::setFloatArray_length_forUniform_program(const GLfloat* arrayValue, GLsizei arrayLength,
                                                           GLint uniform,
                                                           const std::shared_ptr<GLProgram>& shaderProgram) {
    // A copy taken now: the caller's array may be gone when the queue gets to it.
    std::vector<GLfloat> values(arrayValue, arrayValue + std::max<GLsizei>(arrayLength, 0));
    // The stored block gets its own copy of the vector for later draws. A negative length has
    // become an empty vector.
    runUniformUpdate([=](RastelFilter& filter) {
        applyUniform(filter, uniform, shaderProgram,
                     [=] { glUniform1fv(uniform, static_cast<GLsizei>(values.size()), values.data()); });
    });
}

void RastelFilter::setMatrix3f_forUniform_program(const GPUMatrix3x3& matrix, GLint uniform,
                                                  const std::shared_ptr<GLProgram>& shaderProgram) {
    // GL reads the nine values column by column, so matrix.one becomes the shader's first column.
    // A shader that wants the fields as rows puts the vector on the left of the product.
    const GLfloat values[9] = {matrix.one.one,   matrix.one.two,   matrix.one.three,
                               matrix.two.one,   matrix.two.two,   matrix.two.three,
                               matrix.three.one, matrix.three.two, matrix.three.three};
    std::vector<GLfloat> copy(values, values + 9);
    runUniformUpdate([=](RastelFilter& filter) {
        applyUniform(filter, uniform, shaderProgram, [=] { glUniformMatrix3fv(uniform, 1, GL_FALSE, copy.data()); });
    });
}

void RastelFilter::setMatrix4f_forUniform_program(const GPUMatrix4x4& matrix, GLint uniform,
                                                  const std::shared_ptr<GLProgram>& shaderProgram) {
    std::vector<GLfloat> copy;
    for (const GPUVector4* row : {&matrix.one, &matrix.two, &matrix.three, &matrix.four}) {
        // Adds sixteen values in field order; as in the 3 x 3 case, matrix.one becomes the first
        // column.
        copy.insert(copy.end(), {row->one, row->two, row->three, row->four});
    }
    runUniformUpdate([=](RastelFilter& filter) {
        applyUniform(filter, uniform, shaderProgram, [=] { glUniformMatrix4fv(uniform, 1, GL_FALSE, copy.data()); });
    });
}

// The by-name setters look the location up on the processing queue, where the program is
// current-able; elsewhere GL answers nothing useful.
void RastelFilter::setInteger_forUniformName(GLint newInteger, const std::string& uniformName) {
    runUniformUpdate([=](RastelFilter& filter) {
        // Tested on the queue and not at the call, because init makes or drops the program there.
        if (!filter.filterProgram) return;
        const auto uniform = static_cast<GLint>(filter.filterProgram->uniformIndex(uniformName));
        // Goes through the location setter so that the value joins the stored blocks and is
        // applied again at later draws.
        filter.setInteger_forUniform_program(newInteger, uniform, filter.filterProgram);
    });
}

void RastelFilter::setFloat_forUniformName(GLfloat newFloat, const std::string& uniformName) {
    // The name is copied into the update, so a temporary string will do.
    runUniformUpdate([=](RastelFilter& filter) {
        if (!filter.filterProgram) return;
        const auto uniform = static_cast<GLint>(filter.filterProgram->uniformIndex(uniformName));
        filter.setFloat_forUniform_program(newFloat, uniform, filter.filterProgram);
    });
}

void RastelFilter::setSize_forUniformName(CGSize newSize, const std::string& uniformName) {
    runUniformUpdate([=](RastelFilter& filter) {
        if (!filter.filterProgram) return;
        const auto uniform = static_cast<GLint>(filter.filterProgram->uniformIndex(uniformName));
        filter.setSize_forUniform_program(newSize, uniform, filter.filterProgram);
    });
}

void RastelFilter::setPoint_forUniformName(CGPoint newPoint, const std::string& uniformName) {
    runUniformUpdate([=](RastelFilter& filter) {
        if (!filter.filterProgram) return;
        const auto uniform = static_cast<GLint>(filter.filterProgram->uniformIndex(uniformName));
        filter.setPoint_forUniform_program(newPoint, uniform, filter.filterProgram);
    });
}

void RastelFilter::setFloatVec3_forUniformName(GPUVector3 newVec3, const std::string& uniformName) {
    runUniformUpdate([=](RastelFilter& filter) {
        if (!filter.filterProgram) return;
        const auto uniform = static_cast<GLint>(filter.filterProgram->uniformIndex(uniformName));
        filter.setVec3_forUniform_program(newVec3, uniform, filter.filterProgram);
    });
}

// Takes the uniform's name like the setters above, although its own name leaves that out.
void RastelFilter::setFloatVec4_forUniform(GPUVector4 newVec4, const std::string& uniformName) {
    runUniformUpdate([=](RastelFilter& filter) {
        if (!filter.filterProgram) return;
        const auto uniform = static_cast<GLint>(filter.filterProgram->uniformIndex(uniformName));
        filter.setVec4_forUniform_program(newVec4, uniform, filter.filterProgram);
    });
}

void RastelFilter::setFloatArray_length_forUniform(const GLfloat* array, GLsizei count, const std::string& uniformName) {
    // Copied before posting, so the caller's array is not read after this returns.
    std::vector<GLfloat> values(array, array + std::max<GLsizei>(count, 0));
    runUniformUpdate([=](RastelFilter& filter) {
        if (!filter.filterProgram) return;
        const auto uniform = static_cast<GLint>(filter.filterProgram->uniformIndex(uniformName));
        // The location setter copies the values again, so its stored block does not point into
        // this update's vector.
        filter.setFloatArray_length_forUniform_program(values.data(), static_cast<GLsizei>(values.size()), uniform,
                                                       filter.filterProgram);
    });
}

// ---- Background and capture ----

void RastelFilter::setBackgroundColorRed_green_blue_alpha(GLfloat redComponent, GLfloat greenComponent,
                                                          GLfloat blueComponent, GLfloat alphaComponent) {
    // Stored on the queue, where the render reads it, in order with the frames.
    runUniformUpdate([=](RastelFilter& filter) {
        // The four components change in one queue task, so a frame is not cleared with a mix of
        // old and new ones.
        filter.backgroundColorRed = redComponent;
        filter.backgroundColorGreen = greenComponent;
        filter.backgroundColorBlue = blueComponent;
        filter.backgroundColorAlpha = alphaComponent;
    });
}

// Must come before the frame that is wanted: beginRender reads the flag to take the capture's
// lock, and endRender reads it to signal. newCGImageFromCurrentlyProcessedOutput then waits for
// that signal and collects the image.
void RastelFilter::useNextFrameForImageCapture() {
    usingNextFrameForImageCapture = true;
    // Takes the semaphore when it is free; the frame that fulfils the capture gives it back.
    (void)imageCaptureSemaphore.tryWait();
}

std::shared_ptr<const platform::graphics::Bitmap> RastelFilter::newCGImageFromCurrentlyProcessedOutput() {
    // Waits before entering the queue, since the frame it waits for needs the queue to be drawn.
    // If no frame signals in time, the result is null and the capture stays pending.
    if (!imageCaptureSemaphore.wait(3.0)) return nullptr;
    std::shared_ptr<const platform::graphics::Bitmap> image;
    RastelRunOnProcessingQueueSync([&] {
        usingNextFrameForImageCapture = false;
        // Gives back what the wait above took, so the semaphore is free for the next capture. The
        // flag is already cleared, so later frames neither lock nor signal for this one.
        imageCaptureSemaphore.signal();
        auto framebuffer = framebufferForOutput();
        if (!framebuffer) return;
        // Kept for the image: it never goes back to the cache.
        framebuffer->disableReferenceCounting();
        // Read on the queue, before the output is dropped below.
        image = framebuffer->newCGImageFromFramebufferContents();
        // The image alone holds it now, so it goes as soon as the image does, not when the next
        // frame replaces it here (a still's framebuffer would otherwise outlive its image).
        removeOutputFramebuffer();
    });
    return image;
}
