// RastelWhiteBalanceFilter: white balance: temperature (5000 K, none) warms or cools by a mix
// towards a warm overlay, tint (0) moves Q in YIQ.
#pragma once

#include "gpu/RastelFilter.h"

class RastelWhiteBalanceFilter : public RastelFilter {
public:
    RastelWhiteBalanceFilter();
    void init() override;

    int temperature() const { return temperature_; }
    void setTemperature(int newValue);
    int tint() const { return tint_; }
    void setTint(int newValue);

private:
    GLint temperatureUniform = -1;
    int temperature_ = 5000;
    GLint tintUniform = -1;
    int tint_ = 0;
};
