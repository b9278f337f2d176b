// RastelHistogramFilter: the histogram of each frame as a 256 x 3 image whose middle row holds one
// column per value (each sample adds 1/256 with additive blending; red, green and blue columns are
// counted on the CPU and drawn as one point each carrying its count): red, green, blue, all
// three (RGB) or the luminance in every channel. Samples are taken every downsamplingFactor - 1
// (16 - 1) pixels in buffer order, w x h / factor of them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/RastelFilter.h"

enum RastelHistogramType {
    RastelHistogramTypeRed = 0,
    RastelHistogramTypeGreen = 1,
    RastelHistogramTypeBlue = 2,
    RastelHistogramTypeRGB = 3,
    RastelHistogramTypeLuminance = 4,
};

class RastelHistogramFilter : public RastelFilter {
public:
    // initWithHistogramType: nullptr (logged) for a mode outside 0-4.
    static std::shared_ptr<RastelHistogramFilter> initWithHistogramType(int newHistogramType);
    explicit RastelHistogramFilter(RastelHistogramType newHistogramType);
    void init() override;

    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;
    CGSize sizeOfFBO() override { return {256, 3}; }
    CGSize outputFrameSize() override { return {256, 3}; }
    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;
    void setInputRotation_atIndex(RastelRotationMode, int textureIndex) override;
    void initializeAttributes() override;

    unsigned downsamplingFactor() const { return downsamplingFactor_; }
    void setDownsamplingFactor(unsigned newValue) { downsamplingFactor_ = newValue; }
    RastelHistogramType histogramType() const { return histogramType_; }

private:
    void drawPoints(GLint positionAttribute, int count);
    // Counts the count samples (stridePixels apart) per value on the CPU and draws each red,
    // green or blue column the mode asks for as one point carrying its count; NO when its
    // program cannot be linked (the samples are then drawn one by one).
    bool drawCountedColumns(int count, std::size_t stridePixels);

    RastelHistogramType histogramType_;
    std::vector<std::uint8_t> vertexSamplingCoordinates;
    std::shared_ptr<GLProgram> secondFilterProgram, thirdFilterProgram;
    GLint secondFilterPositionAttribute = 0, thirdFilterPositionAttribute = 0;
    unsigned downsamplingFactor_ = 16;
    std::shared_ptr<GLProgram> binnedProgram_;
    bool binnedProgramFailed_ = false;
};
