// RastelHighlightShadowFilter: lifts shadows (0) and lowers highlights (1) by the luminance 0.3 (r
// + g + b); the defaults keep the image.
#pragma once

#include "gpu/RastelFilter.h"

class RastelHighlightShadowFilter : public RastelFilter {
public:
    RastelHighlightShadowFilter();
    void init() override;

    float shadows() const { return shadows_; }
    void setShadows(float newValue);
    float highlights() const { return highlights_; }
    void setHighlights(float newValue);

private:
    GLint shadowsUniform = -1;
    float shadows_ = 0.0f;
    GLint highlightsUniform = -1;
    float highlights_ = 1.0f;
};
