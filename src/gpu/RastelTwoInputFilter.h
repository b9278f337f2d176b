// RastelTwoInputFilter: a shader pass over two inputs; it states only its second input unit.
#pragma once

#include <memory>
#include <string>

#include "gpu/RastelFilter.h"

// The default vertex shader of two-input filters: attributes "position", "inputTextureCoordinate"
// and "inputTextureCoordinate2", varyings "textureCoordinate" and "textureCoordinate2".
extern const char* const kRastelTwoInputTextureVertexShaderString;

// RastelTwoInputFilter: the one-pass filter with a second input texture ("inputImageTexture2" on
// unit 3, sampled at "textureCoordinate2"), for blends, masks, lookup tables and mixes.
//
// It draws only when it holds a current frame from each input. Two video inputs render once per
// pair, on the second frame of the pair; a still image (indefinite frame time) delivered once on
// either input stands in for every frame of the other; an input whose check is disabled never has
// to be waited for. A frame that arrives while the filter renders (both flags set, as in a
// feedback loop) is dropped. The time passed on is the first input's, or the second's when the
// first is a still image.
//
// The first producer attached with addTarget gets index 0, the next index 1; a zero size at index
// 0 (its producer went away) frees index 0 again. The processing size follows the first input.
// Both inputs are locked while held and unlocked once by the render that draws from them (or
// skips the draw). Runs on the processing queue, like every filter.
class RastelTwoInputFilter : public RastelFilter {
public:
    // initWithFragmentShaderFromString: the default two-input vertex shader.
    explicit RastelTwoInputFilter(std::string fragmentShaderString);
    // initWithVertexShaderFromString:fragmentShaderFromString:
    RastelTwoInputFilter(std::string vertexShaderString, std::string fragmentShaderString);
    ~RastelTwoInputFilter() override;

    // Links the program, then looks up "inputTextureCoordinate2" and "inputImageTexture2".
    void init() override;
    void initializeAttributes() override;

    // Set for good: that input never has to be waited for.
    void disableFirstFrameCheck();
    void disableSecondFrameCheck();

    // ---- RastelInput ----
    int nextAvailableTextureIndex() override;
    void setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer, int textureIndex) override;
    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;
    CGSize rotatedSize_forIndex(CGSize sizeToRotate, int textureIndex) override;
    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override;


protected:
    bool bindInputsForDrawing(const GLfloat* vertices, const GLfloat* textureCoordinates) override;
    void unlockInputFramebuffers() override;

    // Unlocks secondInputFramebuffer if this filter still holds its lock (the reference stays).
    void unlockSecondInputFramebuffer();

    std::shared_ptr<RastelFramebuffer> secondInputFramebuffer;
    bool secondInputFramebufferLocked = false;
    GLint filterSecondTextureCoordinateAttribute = 0;
    GLint filterInputTextureUniform2 = 0;
    RastelRotationMode inputRotation2 = kRastelNoRotation;
    MediaTime firstFrameTime = MediaTime::invalid();
    MediaTime secondFrameTime = MediaTime::invalid();
    bool hasSetFirstTexture = false;
    bool hasReceivedFirstFrame = false;
    bool hasReceivedSecondFrame = false;
    bool firstFrameCheckDisabled = false;
    bool secondFrameCheckDisabled = false;
};
