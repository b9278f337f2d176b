#pragma once

#include "gpu/RastelFilter.h"

// RastelLevelsFilter: per channel, with minimum m, gamma g, maximum M and output range [o0, o1]:
// v = min(max(c - m, 0) / (M - m), 1); result = o0 + (o1 - o0) x v^(1 / g). Alpha kept. The
// default (0, 1, 1, 0, 1) is the identity; M equal to m, or g of 0, lie outside the domain.
// Every setter ends by uploading all five vectors.
class RastelLevelsFilter : public RastelFilter {
public:
    RastelLevelsFilter();
    void init() override;

    // All three channels (red, green, blue, in that order).
    void setMin_gamma_max_minOut_maxOut(float min, float mid, float max, float minOut, float maxOut);
    void setMin_gamma_max(float min, float mid, float max);
    // One channel.
    void setRedMin_gamma_max_minOut_maxOut(float min, float mid, float max, float minOut, float maxOut);
    void setRedMin_gamma_max(float min, float mid, float max);
    void setGreenMin_gamma_max_minOut_maxOut(float min, float mid, float max, float minOut, float maxOut);
    void setGreenMin_gamma_max(float min, float mid, float max);
    void setBlueMin_gamma_max_minOut_maxOut(float min, float mid, float max, float minOut, float maxOut);
    void setBlueMin_gamma_max(float min, float mid, float max);
    // Uploads the five vectors.
    void updateUniforms();

    GPUVector3 minVector() const { return minVector_; }
    GPUVector3 midVector() const { return midVector_; }
    GPUVector3 maxVector() const { return maxVector_; }
    GPUVector3 minOutputVector() const { return minOutputVector_; }
    GPUVector3 maxOutputVector() const { return maxOutputVector_; }

private:
    // The component of each vector for one channel (0 red, 1 green, 2 blue).
    void setChannel(int channel, float min, float mid, float max, float minOut, float maxOut);

    GLint minUniform = -1;
    GLint midUniform = -1;
    GLint maxUniform = -1;
    GLint minOutputUniform = -1;
    GLint maxOutputUniform = -1;
    GPUVector3 minVector_;
    GPUVector3 midVector_;
    GPUVector3 maxVector_;
    GPUVector3 minOutputVector_;
    GPUVector3 maxOutputVector_;
};
