/*
 * Wires a dissolve blend and a buffer into a loop: the blend is both entry and exit of the group,
 * and its output also returns through the buffer as its second input.
 */
#include "gpu/filters/RastelLowPassFilter.h"

#include "gpu/RastelBuffer.h"
#include "gpu/filters/RastelDissolveBlendFilter.h"

void RastelLowPassFilter::init() {
    RastelFilterGroup::init();
    dissolveBlendFilter = RastelMake<RastelDissolveBlendFilter>();
    addFilter(dissolveBlendFilter);
    bufferFilter = RastelMake<RastelBuffer>();
    addFilter(bufferFilter);
    bufferFilter->addTarget_atTextureLocation(dissolveBlendFilter, 1);
    dissolveBlendFilter->addTarget(bufferFilter);
    dissolveBlendFilter->disableSecondFrameCheck();
    setInitialFilters({dissolveBlendFilter});
    setTerminalFilter(dissolveBlendFilter);
    setFilterStrength(0.5f);
}

// Needs init to have run, since that creates dissolveBlendFilter.
float RastelLowPassFilter::filterStrength() const { return dissolveBlendFilter->mix(); }

void RastelLowPassFilter::setFilterStrength(float newValue) { dissolveBlendFilter->setMix(newValue); }
