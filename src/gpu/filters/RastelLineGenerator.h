// RastelLineGenerator: draws straight lines given as (slope, intercept) pairs in the frame's
// normalised device coordinates (a slope above 9000 is vertical at x = intercept), added over a
// transparent frame, on request. Frames reaching its input are let go without drawing.
#pragma once

#include <vector>

#include "gpu/RastelFilter.h"

class RastelLineGenerator : public RastelFilter {
public:
    RastelLineGenerator();
    void init() override;

    // The buffer grows past 1024 lines as needed.
    void renderLinesFromArray_count_frameTime(const GLfloat* lineSlopeAndIntercepts, unsigned numberOfLines,
                                              MediaTime frameTime);
    void renderToTextureWithVertices_textureCoordinates(const GLfloat*, const GLfloat*) override;
    float lineWidth() const { return lineWidth_; }
    // Sets the context's line width, on the processing queue.
    void setLineWidth(float newValue);
    void setLineColorRed_green_blue(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent);
    std::size_t lineCapacity() const { return lineCoordinates.size() / 4; }

private:
    GLint lineWidthUniform = -1, lineColorUniform = -1;
    float lineWidth_ = 1.0f;
    std::vector<GLfloat> lineCoordinates;
};
