/*
 * Assembles a few looks by hanging ready-made stages behind a given source, one after another.
 * Each case keeps a running tail: the optional smoothing pass comes first, further stages are
 * linked behind the current tail, and the last one goes back to the caller as the new end. Order
 * matters, because each stage works on the output of the one before.
 */
#include "filters/FilterFioroChainBuilders.h"

#include "filters/FilterFioroColorTableFilter.h"
#include "filters/FilterFioroScreenBlendFilter.h"
#include "gpu/RastelBilateralFilter.h"
#include "gpu/RastelSaturationFilter.h"
#include "gpu/RastelToneCurveFilter.h"

namespace {

// Links next behind tail and answers next.
std::shared_ptr<RastelOutput> link(const std::shared_ptr<RastelOutput>& tail, std::shared_ptr<RastelOutput> next) {
    // addTarget is handed an input, so next must also implement RastelInput; the cast gives null
    // for a stage that does not.
    tail->addTarget(std::dynamic_pointer_cast<RastelInput>(next));
    return next;
}

std::shared_ptr<RastelOutput> smoothing(const std::shared_ptr<RastelOutput>& source, const FilterFioroRecord& record,
                                        bool strong) {
    // Here the source itself stays the tail, so the look's first stage hangs directly on it.
    if (!record || record->performanceDeviceType == 0) return source;
    auto bilateral = RastelMake<RastelBilateralFilter>();
    if (strong) {
        bilateral->setDistanceNormalizationFactor(13.35f);
        bilateral->setTexelSpacingMultiplier(2.7f);
    }
    return link(source, bilateral);
}

std::shared_ptr<RastelOutput> saturation(float value) {
    auto stage = RastelMake<RastelSaturationFilter>();
    stage->setSaturation(value);
    return stage;
}

}  // namespace

std::shared_ptr<RastelOutput> FilterFioroBuildChain(int filterId, const std::shared_ptr<RastelOutput>& source,
                                                   const FilterFioroRecord& record) {
    switch (filterId) {
        case 14: {
            auto tail = smoothing(source, record, true);
            return link(tail, RastelMake<FilterFioroColorTableFilter>(14));
        }
        case 22: {
            auto tail = smoothing(source, record, false);
            tail = link(tail, RastelToneCurveFilter::initWithACV("FilterFioro.bundle/acv/blend03_curve"));
            tail = link(tail, saturation(0.134375f));
            return link(tail, RastelMake<FilterFioroScreenBlendFilter>(record, record ? record->patternId : 0, 22));
        }
        // Two table passes with a saturation boost between them; 1024 is a table key, not a filter
        // id this switch handles.
        case 24: {
            auto tail = smoothing(source, record, true);
            tail = link(tail, RastelMake<FilterFioroColorTableFilter>(24));
            tail = link(tail, saturation(1.275f));
            return link(tail, RastelMake<FilterFioroColorTableFilter>(1024));
        }
        default:
            return nullptr;
    }
}
