// RastelAverageColor: measures the average colour of each frame: 4 x 4 averaging passes on the
// GPU until the next stage would be under 2 pixels on a side, then the CPU mean of the last
// stage, handed to colorAverageProcessingFinishedBlock (red, green, blue, alpha in 0-1, frame
// time) on the processing queue. An input under 8 pixels on a side draws no stage: its own pixels
// are averaged on the CPU.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "gpu/RastelFilter.h"

class RastelAverageColor : public RastelFilter {
public:
    using ColorAverageProcessingFinishedBlock = std::function<void(float, float, float, float, MediaTime)>;

    RastelAverageColor();
    void init() override;

    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;
    // Rotation is never applied.
    void setInputRotation_atIndex(RastelRotationMode, int textureIndex) override;
    virtual void extractAverageColorAtFrameTime(MediaTime frameTime);
    void setColorAverageProcessingFinishedBlock(ColorAverageProcessingFinishedBlock block);
    CGSize finalStageSize() const { return finalStageSize_; }

    // The RGBA bytes of a texture of width x height into bytes (attached to a framebuffer of its
    // own for the read); empty without a texture. A buffer of the frame's size is reused as it
    // is: a filter reading every frame keeps one, with no allocation per frame. Processing queue.
    static void readTexture(GLuint texture, int width, int height, std::vector<std::uint8_t>& bytes);

protected:
    // The channel means (0-1) of the last stage, or of the input when no stage was drawn.
    std::array<float, 4> channelMeans();
    explicit RastelAverageColor(std::string fragmentShaderString);

    GLint texelWidthUniform = -1, texelHeightUniform = -1;
    std::vector<std::uint8_t> rawImagePixels;
    CGSize finalStageSize_{1, 1};
    bool stageDrawn_ = false;
    std::array<float, 4> smallInputMeans_{};
    ColorAverageProcessingFinishedBlock colorAverageProcessingFinishedBlock;
};
