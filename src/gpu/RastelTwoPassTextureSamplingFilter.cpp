/*
 * Turns two spacings, counted in texels, into texture-coordinate steps and hands them to the
 * shaders. The spacing setters store a value and recompute all four offsets through
 * setupFilterForSize; setUniformsForProgramAtIndex later uploads the pair belonging to the pass
 * about to draw. The uniform locations have to be looked up before the first upload, which init
 * takes care of.
 */
#include "gpu/RastelTwoPassTextureSamplingFilter.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

RastelTwoPassTextureSamplingFilter::RastelTwoPassTextureSamplingFilter(std::string firstStageVertexShaderString,
                                                                       std::string firstStageFragmentShaderString,
                                                                       std::string secondStageVertexShaderString,
                                                                       std::string secondStageFragmentShaderString)
    : RastelTwoPassFilter(std::move(firstStageVertexShaderString), std::move(firstStageFragmentShaderString),
                          std::move(secondStageVertexShaderString), std::move(secondStageFragmentShaderString)) {}

// The base init comes first because the look-up reads filterProgram and secondFilterProgram. The
// setters then fill the offsets from the current sizeOfFBO().
void RastelTwoPassTextureSamplingFilter::init() {
    RastelTwoPassFilter::init();
    RastelRunOnProcessingQueueSync([this] { lookUpTexelOffsetUniforms(); });
    setVerticalTexelSpacing(1.0f);
    setHorizontalTexelSpacing(1.0f);
}

void RastelTwoPassTextureSamplingFilter::lookUpTexelOffsetUniforms() {
    auto lookUp = [](const std::shared_ptr<GLProgram>& program, const char* name) {
        // A null program gives -1, a location glUniform1f ignores, so the uploads need no null
        // check of their own.
        return program ? static_cast<GLint>(program->uniformIndex(name)) : -1;
    };
    verticalPassTexelWidthOffsetUniform = lookUp(filterProgram, "texelWidthOffset");
    verticalPassTexelHeightOffsetUniform = lookUp(filterProgram, "texelHeightOffset");
    horizontalPassTexelWidthOffsetUniform = lookUp(secondFilterProgram, "texelWidthOffset");
    horizontalPassTexelHeightOffsetUniform = lookUp(secondFilterProgram, "texelHeightOffset");
}

void RastelTwoPassTextureSamplingFilter::setupFilterForSize(CGSize filterFrameSize) {
    RastelRunOnProcessingQueueSync([&] {
        // The vertical pass divides by the frame height on either axis; only the axis turns.
        if (RastelRotationSwapsWidthAndHeight(inputRotation)) {
            // With a spacing of 2 and a frame height of 480 the step is 2 / 480, about 0.0042.
            verticalPassTexelWidthOffset = verticalTexelSpacing_ / filterFrameSize.height;
            verticalPassTexelHeightOffset = 0.0f;
        } else {
            verticalPassTexelWidthOffset = 0.0f;
            verticalPassTexelHeightOffset = verticalTexelSpacing_ / filterFrameSize.height;
        }
        horizontalPassTexelWidthOffset = horizontalTexelSpacing_ / filterFrameSize.width;
        horizontalPassTexelHeightOffset = 0.0f;
    });
}

bool RastelTwoPassTextureSamplingFilter::samplesInputTexelCentres(GLuint) {
    const auto whole = [](float spacing) { return spacing == std::floor(spacing); };
    return samplesWholeOffsets_ && whole(verticalTexelSpacing_) && whole(horizontalTexelSpacing_);
}

std::string RastelTwoPassTextureSamplingFilter::texelFetchFragmentShaderForPass(GLuint programIndex) {
    // The bound keeps the casts to int below in range: an infinite spacing passes the floor
    // comparison but not this one. A spacing of 1.5 fails the first half, and the empty string is
    // returned.
    const auto whole = [](float spacing) { return spacing == std::floor(spacing) && std::fabs(spacing) <= 4096.0f; };
    if (!texelFetchShaderForStep_ || !whole(verticalTexelSpacing_) || !whole(horizontalTexelSpacing_)) return {};
    return programIndex == 0 ? texelFetchShaderForStep_(0, static_cast<int>(verticalTexelSpacing_))
                             : texelFetchShaderForStep_(static_cast<int>(horizontalTexelSpacing_), 0);
}

void RastelTwoPassTextureSamplingFilter::setUniformsForProgramAtIndex(GLuint programIndex) {
    // The stored blocks replay first, so a block that wrote one of these offsets is overridden by
    // the values below. glUniform1f acts on the current program, so the pass's program must
    // already be active.
    RastelTwoPassFilter::setUniformsForProgramAtIndex(programIndex);
    if (programIndex == 0) {
        glUniform1f(verticalPassTexelWidthOffsetUniform, verticalPassTexelWidthOffset);
        glUniform1f(verticalPassTexelHeightOffsetUniform, verticalPassTexelHeightOffset);
    } else {
        glUniform1f(horizontalPassTexelWidthOffsetUniform, horizontalPassTexelWidthOffset);
        glUniform1f(horizontalPassTexelHeightOffsetUniform, horizontalPassTexelHeightOffset);
    }
}

// Stored on the queue, where frames read the spacing and the frame size.
void RastelTwoPassTextureSamplingFilter::setVerticalTexelSpacing(float newValue) {
    RastelRunOnProcessingQueueSync([&] {
        verticalTexelSpacing_ = newValue;
        // Enters the processing queue again from inside this block, so the synchronous helper must
        // run nested calls in place.
        setupFilterForSize(sizeOfFBO());
    });
}

void RastelTwoPassTextureSamplingFilter::setHorizontalTexelSpacing(float newValue) {
    RastelRunOnProcessingQueueSync([&] {
        horizontalTexelSpacing_ = newValue;
        setupFilterForSize(sizeOfFBO());
    });
}
