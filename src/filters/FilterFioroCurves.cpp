/*
 * Resolves a curve name to a 256-byte table, asking the test provider when one is set and the
 * built-in data otherwise, and falls back to a shared identity ramp when that source has none.
 */
#include "filters/FilterFioroCurves.h"

#include <atomic>
#include <string>

#include "platform/foundation/Log.h"

#include "filters/SPXFilterCurveData.h"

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
    // Loaded once into a local, so a concurrent reset to nullptr cannot slip in between the test
    // and the call.
    if (auto provider = testProvider.load()) {
        curve = provider(name);
    } else {
        curve = SPXFilterCurveDataNamed(name);
    }
    if (!curve) {
        platform::foundation::log(std::string("FilterFioro: no tone curve ") + name);
        return identityCurve();
    }
    return curve;
}

void FilterFioroSetCurveProviderForTesting(FilterFioroCurveProvider provider) { testProvider.store(provider); }
