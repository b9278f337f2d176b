// RastelBuffer: delays frames. It draws nothing: it keeps the last bufferSize (1) input
// framebuffers and hands its targets the one bufferSize frames older (the first bufferSize frames
// pass through at once).
#pragma once

#include <deque>

#include "gpu/RastelFilter.h"

class RastelBuffer : public RastelFilter {
public:
    RastelBuffer() = default;
    ~RastelBuffer() override;

    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override;
    void renderToTextureWithVertices_textureCoordinates(const GLfloat*, const GLfloat*) override {}

    unsigned bufferSize() const { return bufferSize_; }
    // 0 or the current value changes nothing; a smaller value lets go of the newest frames.
    void setBufferSize(unsigned newValue);

private:
    // Oldest first, each holding the lock it was delivered with.
    std::deque<std::shared_ptr<RastelFramebuffer>> bufferedFramebuffers;
    unsigned bufferSize_ = 1;
};
