#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "gpu/RastelFilter.h"

// RastelTwoPassFilter: a shader filter drawn twice per frame. The first program renders the input
// into an intermediate framebuffer from the shared cache; the second program renders that
// framebuffer (texture unit 3, its own "inputImageTexture") into the output framebuffer, which is
// what the targets receive. The input rotation applies to the first pass only; the second pass
// draws unrotated, so the output has the rotated size.
//
// Uniforms: each program keeps its own restoring store. A by-location setter given the second
// program (secondProgram()) is remembered for the second pass, any other for the first; both are
// re-applied before their pass on every frame.
//
// A second program that fails to link is logged (three lines) and left nullptr; the second pass
// then clears its output to opaque black and draws nothing, and the frame goes on.
// Threads: as RastelFilter (made and rendered on the processing queue).
class RastelTwoPassFilter : public RastelFilter {
public:
    // initWithFirstStageVertexShaderFromString:firstStageFragmentShaderFromString:
    //   secondStageVertexShaderFromString:secondStageFragmentShaderFromString:
    RastelTwoPassFilter(std::string firstStageVertexShaderString, std::string firstStageFragmentShaderString,
                        std::string secondStageVertexShaderString, std::string secondStageFragmentShaderString);
    // initWithFirstStageFragmentShaderFromString:secondStageFragmentShaderFromString: both stages
    // with the default vertex shader.
    RastelTwoPassFilter(std::string firstStageFragmentShaderString, std::string secondStageFragmentShaderString);

    void init() override;

    // Registers the second program's attributes before it is linked.
    virtual void initializeSecondaryAttributes();

    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                        const GLfloat* textureCoordinates) override;
    std::shared_ptr<RastelFramebuffer> framebufferForOutput() override;
    void removeOutputFramebuffer() override;

    // Stores the block in the store of the given program (first or second) and runs it now.
    void setAndExecuteUniformStateCallbackAtIndex_forProgram_toBlock(GLint uniform,
                                                                     const std::shared_ptr<GLProgram>& shaderProgram,
                                                                     std::function<void()> uniformStateBlock) override;
    // 0 replays the first program's store; any other index the second's.
    void setUniformsForProgramAtIndex(GLuint programIndex) override;

    const std::shared_ptr<GLProgram>& secondProgram() const { return secondFilterProgram; }

protected:
    // Takes the program of the two sources from the context's cache, links it when new (after
    // initializeSecondaryAttributes) and looks up its attributes and sampler uniforms; on the
    // processing queue.
    void buildSecondProgram(const std::string& vertexShaderString, const std::string& fragmentShaderString);
    // The context's program for the two sources, linked after addAttributes when new; nullptr
    // (after the three log lines) when the link fails or there is no OpenGL ES. Processing queue.
    static std::shared_ptr<GLProgram> linkedProgram(const std::string& vertexShaderString,
                                                    const std::string& fragmentShaderString,
                                                    const std::function<void(const std::shared_ptr<GLProgram>&)>& addAttributes);

    std::shared_ptr<RastelFramebuffer> secondOutputFramebuffer;
    std::shared_ptr<GLProgram> secondFilterProgram;
    GLint secondFilterPositionAttribute = 0;
    GLint secondFilterTextureCoordinateAttribute = 0;
    GLint secondFilterInputTextureUniform = 0;
    GLint secondFilterInputTextureUniform2 = 0;
    std::map<GLint, std::function<void()>> secondProgramUniformStateRestorationBlocks;

    std::string secondStageVertexShaderString_;
    std::string secondStageFragmentShaderString_;
};
