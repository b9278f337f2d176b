// RastelMaskFilter: lays the base image over the background colour through the overlay's grey
// level: the shader gives the base colour with alpha mean(O.rgb) x O.a, drawn with source-alpha
// blending over the cleared background.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelMaskFilter : public RastelTwoInputFilter {
public:
    RastelMaskFilter();
    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;
};
