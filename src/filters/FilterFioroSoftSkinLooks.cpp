/*
 * Assembles small filter chains that smooth skin and then shift its tone. Each look's constructor
 * fixes the smoothing quality and lookup id, and its init() passes a tone stage to the shared
 * build(), which links the stages and sets the group's entry and exit. A negative lookup id means
 * no lookup stage is tried.
 */
#include "filters/FilterFioroSoftSkinLooks.h"

#include "filters/FilterFioroLookupFilter.h"
#include "filters/FilterFioroToneCurveLooks.h"
#include "gpu/RastelBilateralFilter.h"

FilterFioroSoftSkinGroup::FilterFioroSoftSkinGroup(FilterFioroRecord record, int quality, int lookupId)
    : record_(std::move(record)), quality_(quality), lookupId_(lookupId) {}

void FilterFioroSoftSkinGroup::build(std::shared_ptr<FilterFioroToneCurveFilter> tone) {
    // Without a record, or with a device type below 1, bilateralFilter_ stays null and the tone
    // stage becomes the entry point further down.
    if (record_ && record_->performanceDeviceType >= 1) {
        bilateralFilter_ = RastelMake<RastelBilateralFilter>(quality_);
        addFilter(bilateralFilter_);
    }
    toneFilter_ = std::move(tone);
    addFilter(toneFilter_);
    if (bilateralFilter_) bilateralFilter_->addTarget(toneFilter_);
    std::shared_ptr<RastelOutput> terminal = toneFilter_;
    if (lookupId_ >= 0) {
        auto lookup = std::make_shared<FilterFioroLookupFilter>(record_);
        // lookupFilter_ and the terminal change only on success; after a false result the local
        // filter is dropped and the tone stage stays last.
        if (lookup->applyFilterLookup_filterType(toneFilter_, lookupId_)) {
            lookupFilter_ = lookup;
            addFilter(lookupFilter_);
            terminal = lookupFilter_;
        }
    }
    if (bilateralFilter_) {
        setInitialFilters({bilateralFilter_});
    } else {
        setInitialFilters({toneFilter_});
    }
    setTerminalFilter(terminal);
}

FilterFioroBeautyFilter::FilterFioroBeautyFilter(FilterFioroRecord record) : FilterFioroSoftSkinGroup(std::move(record), 1, -1) {}
void FilterFioroBeautyFilter::init() { build(RastelMake<FilterFioroBeautyS2Filter>(record_)); }

FilterFioroHealthyFilter::FilterFioroHealthyFilter(FilterFioroRecord record) : FilterFioroSoftSkinGroup(std::move(record), 1, -1) {}
void FilterFioroHealthyFilter::init() { build(RastelMake<FilterFioroHealthyS2Filter>(record_)); }

FilterFioroSakuraFilter::FilterFioroSakuraFilter(FilterFioroRecord record) : FilterFioroSoftSkinGroup(std::move(record), 0, 23) {}
void FilterFioroSakuraFilter::init() { build(RastelMake<FilterFioroSakuraS2Filter>(record_)); }
