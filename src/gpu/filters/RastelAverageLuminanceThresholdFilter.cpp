/*
 * Feeds the source to two filters side by side: one measures the average luminosity, the other
 * thresholds the image, and a block carries the measured value across.
 */
#include "gpu/filters/RastelAverageLuminanceThresholdFilter.h"

#include "gpu/filters/RastelLuminanceThresholdFilter.h"
#include "gpu/filters/RastelLuminosity.h"

void RastelAverageLuminanceThresholdFilter::init() {
    RastelFilterGroup::init();
    thresholdMultiplier_ = 1.0f;
    luminosityFilter = RastelMake<RastelLuminosity>();
    addFilter(luminosityFilter);
    luminanceThresholdFilter = RastelMake<RastelLuminanceThresholdFilter>();
    addFilter(luminanceThresholdFilter);
    std::weak_ptr<RastelAverageLuminanceThresholdFilter> weakSelf =
        std::static_pointer_cast<RastelAverageLuminanceThresholdFilter>(shared_from_this());
    std::weak_ptr<RastelLuminanceThresholdFilter> weakThreshold = luminanceThresholdFilter;
    // The captures are weak because the group owns the luminosity filter that stores this block.
    // An average of 0.5 with multiplier 1.2 sets the threshold to 0.6.
    luminosityFilter->setLuminosityProcessingFinishedBlock([weakSelf, weakThreshold](float luminosity, MediaTime) {
        auto self = weakSelf.lock();
        auto threshold = weakThreshold.lock();
        if (self && threshold) threshold->setThreshold(luminosity * self->thresholdMultiplier());
    });
    // Luminosity is listed first, as a frame's average has to be known before that frame is
    // thresholded.
    setInitialFilters({luminosityFilter, luminanceThresholdFilter});
    setTerminalFilter(luminanceThresholdFilter);
}
