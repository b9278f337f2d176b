#include "filters/FilterFioroCurves.h"

#include <atomic>
#include <string>

#include "platform/foundation/Log.h"

#if __has_include("filters/SPXFilterCurveData.h")
#include "filters/SPXFilterCurveData.h"
#define FILTER_FIORO_HAS_CURVE_DATA 1
#endif

namespace {

std::atomic<FilterFioroCurveProvider> testProvider{nullptr};

const unsigned char* identityCurve() {
    static const unsigned char* table = [] {
        static unsigned char values[256];
        for (int i = 0; i < 256; ++i) values[i] = static_cast<unsigned char>(i);
        return values;
    }();
    return table;
}

}  // namespace

const unsigned char* FilterFioroCurveNamed(const char* name) {
    const unsigned char* curve = nullptr;
    if (auto provider = testProvider.load()) {
        curve = provider(name);
    } else {
#ifdef FILTER_FIORO_HAS_CURVE_DATA
        curve = SPXFilterCurveDataNamed(name);
#endif
    }
    if (!curve) {
        platform::foundation::log(std::string("FilterFioro: no tone curve ") + name);
        return identityCurve();
    }
    return curve;
}

void FilterFioroSetCurveProviderForTesting(FilterFioroCurveProvider provider) { testProvider.store(provider); }
