// RastelHistogramGenerator: draws a histogram image (the middle row of a histogram filter's
// output) as a bar graph: where a channel's value reaches the row's height its colour shows, else
// the background colour ((0, 0, 0, 0) by default).
#pragma once

#include "gpu/RastelFilter.h"

class RastelHistogramGenerator : public RastelFilter {
public:
    RastelHistogramGenerator();
    void init() override;
    // Sets the bars' background (the shader's uniform); the clear colour stays.
    void setBackgroundColorRed_green_blue_alpha(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent,
                                                GLfloat alphaComponent);

private:
    GLint backgroundColorUniform = -1;
};
