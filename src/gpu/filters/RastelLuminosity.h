// RastelLuminosity: the average luminance of each frame, by the average colour's reduction of Y,
// handed to luminosityProcessingFinishedBlock (0-1, frame time) on the processing queue.
#pragma once

#include "gpu/filters/RastelAverageColor.h"

class RastelLuminosity : public RastelAverageColor {
public:
    using LuminosityProcessingFinishedBlock = std::function<void(float, MediaTime)>;

    RastelLuminosity();
    void extractAverageColorAtFrameTime(MediaTime frameTime) override;
    void setLuminosityProcessingFinishedBlock(LuminosityProcessingFinishedBlock block);

private:
    LuminosityProcessingFinishedBlock luminosityProcessingFinishedBlock;
};
