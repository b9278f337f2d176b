// SPXFilterManualRecord: the manual values the editor's filter step applies on top of each
// filter: brightness, contrast and saturation (-100 to 100, memory only, keyed by filter id) and
// opacity (0-100, keyed by the filter id as decimal text, kept in the settings store under
// "SPXStaticFilterOpacityKey", or "SPXBeautyFilterOpacityKey" in beauty mode).
// Loading gives every filter without a stored opacity its default (its power; 20 less in beauty
// mode except filter id 0) and saves once when it had to; stored values that are not numbers
// count as missing and out-of-range ones are clamped to 0-100. Releasing a record that holds
// opacities saves them (an empty one writes nothing, so it cannot wipe the stored values).
// Main thread. Tests: tests/filters/SPXFilterManualRecordTest.cpp
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "filters/SPXFilterModel.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class SPXFilterManualRecord : public platform::foundation::Object {
public:
    using ModelList = std::vector<std::shared_ptr<SPXFilterModel>>;

    SPXFilterManualRecord() = default;
    ~SPXFilterManualRecord() override;

    // Brightness, contrast and saturation 0.0 for every entry's filter id.
    void initializeBCSWithFilterModels(const ModelList& models);
    // Opacities from the settings store, defaults for the missing ones (then saved).
    void loadOpacity(const ModelList& models);
    void saveOpacity() const;

    std::map<int, float>& brightnessDic() { return brightnessDic_; }
    std::map<int, float>& contrastDic() { return contrastDic_; }
    std::map<int, float>& saturationDic() { return saturationDic_; }
    platform::foundation::Dictionary& opacityDic() { return opacityDic_; }
    const std::map<int, float>& brightnessDic() const { return brightnessDic_; }
    const std::map<int, float>& contrastDic() const { return contrastDic_; }
    const std::map<int, float>& saturationDic() const { return saturationDic_; }
    const platform::foundation::Dictionary& opacityDic() const { return opacityDic_; }
    bool isBeautyMode() const { return isBeautyMode_; }
    void setIsBeautyMode(bool beautyMode) { isBeautyMode_ = beautyMode; }

    // The opacity of a filter id; nullopt when the record holds none.
    std::optional<int> opacityForFilterID(int filterId) const;

private:
    std::map<int, float> brightnessDic_;
    std::map<int, float> contrastDic_;
    std::map<int, float> saturationDic_;
    platform::foundation::Dictionary opacityDic_;
    bool isBeautyMode_ = false;
};
