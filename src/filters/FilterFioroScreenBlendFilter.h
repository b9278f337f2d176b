// FilterFioroScreenBlendFilter: lays a screen image ("FilterFioro.bundle/images/blend/blend9.jpg"
// to "blend12.jpg") over the middle of the frame with a screen blend: inside the area each
// channel becomes screen + input x (1 - screen). The area follows the capture frame's size in
// the chain's record at every render (centred; the narrower axis only). The image is reduced to
// 512 x 512, 256 x 256 on a low device. A missing image leaves the picture unchanged.
#pragma once

#include <string>

#include "filters/FilterFioroParam.h"
#include "gpu/RastelFilter.h"

class FilterFioroScreenBlendFilter : public RastelFilter {
public:
    // initWithScreenIndex:filterIndex:
    FilterFioroScreenBlendFilter(FilterFioroRecord record, int screenIndex, int filterIndex);
    ~FilterFioroScreenBlendFilter() override;
    void init() override;

    void setScreenFileNameWithScreenIndex_filterType(int screenIndex, int filterType);
    const std::string& screenFileName() const { return screenFileName_; }
    void setScreenAreaWidth(float width);
    void setScreenAreaHeight(float height);
    const GLfloat* screenAreaVertices() const { return screenAreaVertices_; }

    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;

private:
    void adjustVignetteArea();
    bool bindTexture();

    FilterFioroRecord record_;
    int screenIndex_;
    int filterIndex_;
    std::string screenFileName_;
    std::string previousScreenFileName_;
    platform::graphics::Size previousScreenSize_;
    float screenAreaWidth_ = 1, screenAreaHeight_ = 1;
    GLfloat screenAreaVertices_[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLuint textureID_ = 0;
    bool hasImage_ = false;
};
