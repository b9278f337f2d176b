/*
 * Keeps the manual values in maps and carries the opacities between them and the settings store.
 * loadOpacity reads the stored dictionary, settles one value per model and writes back through
 * saveOpacity only if a value was missing or corrected. The beauty flag picks the stored
 * dictionary for reading and for writing, so set it before loadOpacity and leave it alone while
 * opacities are held; otherwise one mode's values are saved as the other's.
 */
#include "filters/SPXFilterManualRecord.h"

#include <algorithm>
#include <string>

#include "foundation/SPXSettings.h"
#include "platform/foundation/Log.h"

using platform::foundation::Dictionary;
using platform::foundation::Value;

// A record that never loaded would write an empty dictionary over the stored opacities: only a
// record holding opacities saves on release.
SPXFilterManualRecord::~SPXFilterManualRecord() {
    if (!opacityDic_.empty()) saveOpacity();
}

void SPXFilterManualRecord::initializeBCSWithFilterModels(const ModelList& models) {
    for (const auto& model : models) {
        if (!model) continue;
        brightnessDic_[model->filterID()] = 0.0f;
        contrastDic_[model->filterID()] = 0.0f;
        saturationDic_[model->filterID()] = 0.0f;
    }
}

void SPXFilterManualRecord::loadOpacity(const ModelList& models) {
    // Without a stored dictionary every lookup below misses, so each model gets its default and
    // one save follows the loop.
    const std::optional<Dictionary> stored = SPXSettings::getFilterOpacityDictionary(isBeautyMode_);
    bool missing = false;
    bool damaged = false;
    for (const auto& model : models) {
        if (!model) continue;
        const std::string key = std::to_string(model->filterID());
        const Value* value = nullptr;
        if (stored) {
            auto found = stored->find(key);
            if (found != stored->end()) value = &found->second;
        }
        int opacity = 0;
        if (value && value->isNumber()) {
            opacity = static_cast<int>(std::clamp<std::int64_t>(value->integerValue(), 0, 100));
            // A stored 130 becomes 100; the difference marks the record as damaged, so the
            // corrected value is written back.
            damaged = damaged || opacity != value->integerValue();
        } else {
            damaged = damaged || value != nullptr;
            opacity = model->filterPower();
            // A power of 80 starts at 60 in beauty mode.
            if (isBeautyMode_ && model->filterID() != 0) opacity -= 20;
            missing = true;
        }
        opacityDic_[key] = Value(opacity);
    }
    if (damaged) platform::foundation::log("SPXFilterManualRecord: stored opacities held values outside 0-100 or not numbers; corrected");
    if (missing || damaged) saveOpacity();
}

void SPXFilterManualRecord::saveOpacity() const { SPXSettings::setFilterOpacityDictionary_beautyMode(opacityDic_, isBeautyMode_); }

std::optional<int> SPXFilterManualRecord::opacityForFilterID(int filterId) const {
    auto found = opacityDic_.find(std::to_string(filterId));
    if (found == opacityDic_.end()) return std::nullopt;
    return static_cast<int>(found->second.integerValue());
}
