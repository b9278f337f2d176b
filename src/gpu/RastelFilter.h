// RastelFilter: one shader pass over one input into a framebuffer of the cache; the base of every
// filter of the pipeline (render set-up in begin, bind inputs, end).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu/RastelOutput.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/gl/GLTypes.h"

class GLProgram;

// The argument types of the filters' uniform setters: three and four floats, and three or four
// such vectors as the rows of a matrix.
struct GPUVector3 {
    GLfloat one = 0, two = 0, three = 0;
};
struct GPUVector4 {
    GLfloat one = 0, two = 0, three = 0, four = 0;
};
struct GPUMatrix3x3 {
    GPUVector3 one, two, three;
};
struct GPUMatrix4x4 {
    GPUVector4 one, two, three, four;
};

// The pipeline's default vertex shader (attributes "position" and "inputTextureCoordinate",
// varying "textureCoordinate") and the pass-through fragment shader (sampler
// "inputImageTexture"). Filters replace the fragment shader and keep these names.
extern const char* const kRastelVertexShaderString;
extern const char* const kRastelPassthroughFragmentShaderString;
// The opening of texel-fetch fragment shaders (GLSL ES 3.00): the input `inputImageTexture`, the
// output `fragmentColor`, texel(p), the input's texel at whole position p clamped to its edges,
// and texelX(p, dx) / texelY(p, dy), the texel dx columns or dy rows from a position p inside the
// input (clamped on that axis alone, for a software GPU a fifth less work). The shader's own declarations follow, then the main opening, which starts main() with p,
// the position of the pixel drawn (its texel is texel(p)).
extern const char* const kRastelTexelFetchFragmentShaderHeader;
extern const char* const kRastelTexelFetchMainOpening;

// RastelFilter: the one-pass shader stage almost every filter is. One program drawn once over the
// full frame reads the input framebuffer (texture unit 2, "inputImageTexture") and writes an
// output framebuffer fetched from the shared cache, which then goes to the targets.
//
// Subclasses give other sources, set uniforms through the setters below (which survive program
// switches: every value set is re-applied each time the filter draws, because filters with the
// same sources share one program) and override the hooks initializeAttributes, setupFilterForSize,
// newFrameReadyAtTime_atIndex, renderToTextureWithVertices_textureCoordinates and
// informTargetsAboutNewFrameAtTime. Make filters with RastelMake<T>(...) so init() links the
// program after construction; set parameters from init() or later.
//
// Framebuffer locks: an input handed over is locked once and released exactly once, by the render
// that draws from it or, when a render is skipped for any reason (rendering prevented, no
// program, an input replaced before it was drawn, the filter destroyed), without drawing.
// A program that fails to link leaves filterProgram nullptr: frames then come out as the
// background colour and go on to the targets.
//
// Threads: creation, rendering, target hand-over and uniform restoration run on the processing
// queue; uniform setters may be called from any thread and take effect, in order, before the
// next frame renders. newCGImageFromCurrentlyProcessedOutput waits (up to 3 s) on the calling
// thread for the captured frame.
class RastelFilter : public RastelOutput, public RastelInput {
public:
    using CGPoint = platform::graphics::Point;
    using CGSize = platform::graphics::Size;
    using MediaTime = platform::gl::MediaTime;

    // initWithVertexShaderFromString:fragmentShaderFromString:
    RastelFilter(std::string vertexShaderString, std::string fragmentShaderString);
    // initWithFragmentShaderFromString: the default vertex shader.
    explicit RastelFilter(std::string fragmentShaderString);
    // init: a pass-through filter.
    RastelFilter();
    // initWithFragmentShaderFromFile: the main bundle's "<name>.fsh" (a missing file gives a
    // filter without program).
    static std::shared_ptr<RastelFilter> initWithFragmentShaderFromFile(const std::string& fragmentShaderFilename);
    ~RastelFilter() override;

    // Takes the program from the context's cache, links it when new (after initializeAttributes)
    // and looks up the attribute and uniform positions, on the processing queue.
    void init() override;

    // ---- Hooks ----
    virtual void initializeAttributes();
    virtual void setupFilterForSize(CGSize filterFrameSize) {}
    virtual void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates);
    virtual void informTargetsAboutNewFrameAtTime(MediaTime frameTime);
    virtual CGSize sizeOfFBO();
    virtual CGSize outputFrameSize() { return inputTextureSize; }
    // The texture coordinates realising a rotation code (four (s, t) pairs for the corners
    // (-1,-1), (1,-1), (-1,1), (1,1)); codes outside 0-7 read as 0.
    static const GLfloat* textureCoordinatesForRotation(RastelRotationMode rotationMode);
    virtual CGSize rotatedSize_forIndex(CGSize sizeToRotate, int textureIndex);
    // A normalised point mapped with the formula of the code (3: (x, y) -> (1 - y, x)).
    CGPoint rotatedPoint_forRotation(CGPoint pointToRotate, RastelRotationMode rotation);

    // ---- RastelInput ----
    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override;
    void setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer, int textureIndex) override;
    int nextAvailableTextureIndex() override { return 0; }
    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;
    CGSize maximumOutputSize() override { return CGSize::zero(); }
    void endProcessing() override;
    bool shouldIgnoreUpdatesToThisTarget() override { return RastelOutput::shouldIgnoreUpdatesToThisTarget(); }
    bool enabled() override { return RastelOutput::enabled(); }
    bool wantsMonochromeInput() override { return false; }
    void setCurrentlyReceivingMonochromeInput(bool newValue) override { currentlyReceivingMonochromeInput_ = newValue; }
    bool currentlyReceivingMonochromeInput() const { return currentlyReceivingMonochromeInput_; }

    // ---- Processing size ----
    void forceProcessingAtSize(CGSize frameSize) override;
    void forceProcessingAtSizeRespectingAspectRatio(CGSize frameSize) override;

    // ---- Uniforms by name (looked up in filterProgram on the processing queue) ----
    void setInteger_forUniformName(GLint newInteger, const std::string& uniformName);
    void setFloat_forUniformName(GLfloat newFloat, const std::string& uniformName);
    void setSize_forUniformName(CGSize newSize, const std::string& uniformName);
    void setPoint_forUniformName(CGPoint newPoint, const std::string& uniformName);
    void setFloatVec3_forUniformName(GPUVector3 newVec3, const std::string& uniformName);
    void setFloatVec4_forUniform(GPUVector4 newVec4, const std::string& uniformName);
    void setFloatArray_length_forUniform(const GLfloat* array, GLsizei count, const std::string& uniformName);

    // ---- Uniforms by location, with the program to make current ----
    void setInteger_forUniform_program(GLint intValue, GLint uniform, const std::shared_ptr<GLProgram>& shaderProgram);
    void setFloat_forUniform_program(GLfloat floatValue, GLint uniform, const std::shared_ptr<GLProgram>& shaderProgram);
    void setPoint_forUniform_program(CGPoint pointValue, GLint uniform, const std::shared_ptr<GLProgram>& shaderProgram);
    void setSize_forUniform_program(CGSize sizeValue, GLint uniform, const std::shared_ptr<GLProgram>& shaderProgram);
    void setVec3_forUniform_program(GPUVector3 vectorValue, GLint uniform, const std::shared_ptr<GLProgram>& shaderProgram);
    void setVec4_forUniform_program(GPUVector4 vectorValue, GLint uniform, const std::shared_ptr<GLProgram>& shaderProgram);
    void setFloatArray_length_forUniform_program(const GLfloat* arrayValue, GLsizei arrayLength, GLint uniform,
                                                 const std::shared_ptr<GLProgram>& shaderProgram);
    void setMatrix3f_forUniform_program(const GPUMatrix3x3& matrix, GLint uniform,
                                        const std::shared_ptr<GLProgram>& shaderProgram);
    void setMatrix4f_forUniform_program(const GPUMatrix4x4& matrix, GLint uniform,
                                        const std::shared_ptr<GLProgram>& shaderProgram);

    // ---- Restoration ----
    // Stores block under the location (replacing an earlier one) and runs it now. Filters with
    // more than one program keep one store per program.
    virtual void setAndExecuteUniformStateCallbackAtIndex_forProgram_toBlock(GLint uniform,
                                                                     const std::shared_ptr<GLProgram>& shaderProgram,
                                                                     std::function<void()> uniformStateBlock);
    // Runs every stored block (the argument is not used here; multi-pass filters pick the pass's
    // store by it).
    virtual void setUniformsForProgramAtIndex(GLuint programIndex);

    // ---- Other ----
    void setBackgroundColorRed_green_blue_alpha(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent,
                                                GLfloat alphaComponent);
    void useNextFrameForImageCapture() override;
    std::shared_ptr<const platform::graphics::Bitmap> newCGImageFromCurrentlyProcessedOutput() override;
    bool preventRendering() const { return preventRendering_; }
    void setPreventRendering(bool value) { preventRendering_ = value; }

    const std::shared_ptr<GLProgram>& program() const { return filterProgram; }
    // How many passes every filter of the process has drawn with a texel-fetch program (see
    // drawPassWithTexelFetch), for tests and diagnostics.
    static std::uint64_t texelFetchPassCount();

protected:
    // The render step in pieces, for filters that bind more textures or draw more than one quad.
    // beginRender: when rendering is prevented, releases the inputs and answers NO; otherwise
    // makes the program current, fetches and activates the output framebuffer (locked once more
    // for a capture), replays the stored uniforms and clears to the background colour.
    bool beginRender();
    // Binds every input (the first on unit 2, further ones on units 3, 4) and points the position
    // and coordinate attributes; NO, binding nothing, without a program or a missing input.
    virtual bool bindInputsForDrawing(const GLfloat* vertices, const GLfloat* textureCoordinates);
    // Releases every input this filter still holds locked.
    virtual void unlockInputFramebuffers();
    // Releases the inputs and signals a requested capture.
    void endRender();

    // Whether pass programIndex reads its input only at the centres of the input's texels (the
    // pixel drawn and whole-texel steps from it), so that at the input's own size nearest and
    // linear sampling give the same values. Off unless a filter knows its program does.
    virtual bool samplesInputTexelCentres(GLuint programIndex) { return false; }
    // Before one draw of pass programIndex into drawSize: when that pass reads texel centres (or
    // the caller knows this draw does: readsCentres) and
    // the input (bound on the active unit) has the draw's size, samples it nearest, which a
    // software GPU does for a fraction of a linear fetch's cost. Answers whether it switched;
    // restoreInputSampling then puts back the input's own filters, as other readers expect them.
    bool sampleInputNearestForDraw(GLuint programIndex, const RastelFramebuffer& input, CGSize drawSize,
                                   bool readsCentres = false);
    static void restoreInputSampling(const RastelFramebuffer& input);

    // The texel-fetch form of pass programIndex: a GLSL ES 3.00 fragment shader computing the
    // same colour from texels read by whole position (texelFetch, positions clamped to the
    // edges as the sampler's clamp would) from `inputImageTexture`, the pixel drawn being the
    // texel of the same position. A software GPU fetches a texel by position for a fraction of
    // the cost of a sampled read through interpolated coordinates. Empty (the default): the pass
    // has none.
    virtual std::string texelFetchFragmentShaderForPass(GLuint programIndex) { return {}; }
    // Sets the texel-fetch program's own uniforms (current) before its draw, other than the input.
    virtual void setTexelFetchUniformsForPass(GLuint programIndex, GLProgram& program) {}
    // Draws pass programIndex (its input bound on textureUnit, the output framebuffer active)
    // with its texel-fetch program, where that gives the same picture: the context takes such
    // shaders, the draw covers the whole frame with the input unturned at the output's own size,
    // clamped at its edges. Then makes the filter's program of that pass (passProgram) current
    // again. Answers NO, drawing nothing, otherwise.
    bool drawPassWithTexelFetch(GLuint programIndex, const std::shared_ptr<GLProgram>& passProgram,
                                const RastelFramebuffer& input, GLint textureUnit, const GLfloat* vertices,
                                const GLfloat* textureCoordinates);

    // For a pass that would draw its input unchanged (an identity setting): hands the first input
    // framebuffer on as this filter's output, with the lock this filter held on it, instead of
    // drawing a copy; a pending capture takes it as it would take a drawn output. Answers NO,
    // touching nothing, where a drawing is needed after all: rendering prevented, no input, a
    // turned input, an output of another size or texture format, or an input that counts no locks.
    bool forwardInputAsOutput();
    // Unlocks firstInputFramebuffer if this filter still holds its lock (the reference stays).
    void unlockFirstInputFramebuffer();
    // Runs a setter's GL step on the processing queue, with the filter alive.
    void runUniformUpdate(std::function<void(RastelFilter&)> update);

    std::shared_ptr<RastelFramebuffer> firstInputFramebuffer;
    bool firstInputFramebufferLocked = false;
    std::shared_ptr<GLProgram> filterProgram;
    GLint filterPositionAttribute = 0;
    GLint filterTextureCoordinateAttribute = 0;
    GLint filterInputTextureUniform = 0;
    GLfloat backgroundColorRed = 0, backgroundColorGreen = 0, backgroundColorBlue = 0, backgroundColorAlpha = 0;
    bool isEndProcessing = false;
    RastelRotationMode inputRotation = kRastelNoRotation;
    bool currentlyReceivingMonochromeInput_ = false;
    std::map<GLint, std::function<void()>> uniformStateRestorationBlocks;
    platform::dispatch::DispatchSemaphore imageCaptureSemaphore{0};
    std::atomic<bool> preventRendering_{false};

    std::string vertexShaderString_;
    std::string fragmentShaderString_;
    bool shaderSourcesMissing_ = false;
    // A texel-fetch program failed to link: the sampled programs draw every pass.
    bool texelFetchUnavailable_ = false;
};
