// RastelThreeInputFilter: a shader pass over three inputs; it states only its third input unit.
#pragma once

#include <memory>
#include <string>

#include "gpu/RastelTwoInputFilter.h"

// The three-input vertex shader: "textureCoordinate", "textureCoordinate2" and
// "textureCoordinate3" passed through from "inputTextureCoordinate", "...2" and "...3".
extern const char* const kRastelThreeInputTextureVertexShaderString;

// RastelThreeInputFilter: the two-input filter with a third input ("inputImageTexture3" on unit 4,
// at "textureCoordinate3"). It draws once it holds a frame from all three inputs, or at once
// when a video frame arrives opposite a still image (indefinite frame time) on the reference
// input (the second input for frames on the first, the first for the others); inputs whose check
// is disabled are never waited for. The time passed on is that of the frame that triggered the
// draw. A frame arriving while the filter draws is dropped.
//
// Producers attach at index 0, then 1, then 2. Every input is locked while held and unlocked
// once, by the draw or when it is skipped. Processing queue only, like every filter.
class RastelThreeInputFilter : public RastelTwoInputFilter {
public:
    // initWithFragmentShaderFromString: the three-input vertex shader.
    explicit RastelThreeInputFilter(std::string fragmentShaderString);
    RastelThreeInputFilter(std::string vertexShaderString, std::string fragmentShaderString);
    ~RastelThreeInputFilter() override;

    void init() override;
    // The two-input attributes, then "inputTextureCoordinate3".
    void initializeAttributes() override;

    // Set for good: the third input never has to be waited for.
    void disableThirdFrameCheck();

    int nextAvailableTextureIndex() override;
    void setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer, int textureIndex) override;
    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;
    CGSize rotatedSize_forIndex(CGSize sizeToRotate, int textureIndex) override;
    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override;

protected:
    bool bindInputsForDrawing(const GLfloat* vertices, const GLfloat* textureCoordinates) override;
    void unlockInputFramebuffers() override;

    void unlockThirdInputFramebuffer();

    std::shared_ptr<RastelFramebuffer> thirdInputFramebuffer;
    bool thirdInputFramebufferLocked = false;
    GLint filterThirdTextureCoordinateAttribute = 0;
    GLint filterInputTextureUniform3 = 0;
    RastelRotationMode inputRotation3 = kRastelNoRotation;
    MediaTime thirdFrameTime = MediaTime::invalid();
    bool hasSetSecondTexture = false;
    bool hasReceivedThirdFrame = false;
    bool thirdFrameCheckDisabled = false;
};
