// The soft-skin group looks ("Beauty", "Healthy", "Sakura") and their common base.
#pragma once

#include <memory>

#include "filters/FilterFioroParam.h"
#include "gpu/RastelFilterGroup.h"

class RastelBilateralFilter;
class FilterFioroLookupFilter;
class FilterFioroToneCurveFilter;

// The soft-skin looks: a bilateral smoothing pass (above the low device class) in front of a
// tone stage; "Sakura" adds its lookup look behind (and ends at the tone stage when the lookup
// image cannot be read).
class FilterFioroSoftSkinGroup : public RastelFilterGroup {
public:
    const std::shared_ptr<RastelBilateralFilter>& bilateralFilter() const { return bilateralFilter_; }
    const std::shared_ptr<FilterFioroToneCurveFilter>& toneFilter() const { return toneFilter_; }
    const std::shared_ptr<FilterFioroLookupFilter>& lookupFilter() const { return lookupFilter_; }

protected:
    FilterFioroSoftSkinGroup(FilterFioroRecord record, int quality, int lookupId);
    void build(std::shared_ptr<FilterFioroToneCurveFilter> tone);

    FilterFioroRecord record_;
    int quality_;
    int lookupId_;
    std::shared_ptr<RastelBilateralFilter> bilateralFilter_;
    std::shared_ptr<FilterFioroToneCurveFilter> toneFilter_;
    std::shared_ptr<FilterFioroLookupFilter> lookupFilter_;
};

// "Beauty" (4): bilateral quality 1, then the beauty tone stage.
class FilterFioroBeautyFilter : public FilterFioroSoftSkinGroup {
public:
    explicit FilterFioroBeautyFilter(FilterFioroRecord record);
    void init() override;
};

// "Healthy" (5): bilateral quality 1, then the healthy tone stage.
class FilterFioroHealthyFilter : public FilterFioroSoftSkinGroup {
public:
    explicit FilterFioroHealthyFilter(FilterFioroRecord record);
    void init() override;
};

// "Sakura" (23): bilateral quality 0, the sakura tone stage, then the "sakura" lookup look.
class FilterFioroSakuraFilter : public FilterFioroSoftSkinGroup {
public:
    explicit FilterFioroSakuraFilter(FilterFioroRecord record);
    void init() override;
};
