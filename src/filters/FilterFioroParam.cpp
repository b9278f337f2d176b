/*
 * Holds one process-wide record and filter id behind a single mutex and hands out copies.
 */
#include "filters/FilterFioroParam.h"

#include <mutex>

namespace {

std::mutex& currentMutex() {
    static std::mutex mutex;
    return mutex;
}
_tFiterFioroParam& currentParam() {
    static _tFiterFioroParam param;
    return param;
}
int32_t& currentFilterId() {
    static int32_t id = 0;
    return id;
}

}  // namespace

_tFiterFioroParam FilterFioroCurrentParam() {
    std::lock_guard<std::mutex> lock(currentMutex());
    return currentParam();
}

int32_t FilterFioroCurrentFilterID() {
    std::lock_guard<std::mutex> lock(currentMutex());
    return currentFilterId();
}

// Both values change under one lock, but the getters lock separately, so two reads may straddle an
// update.
void FilterFioroSetCurrentParam(const _tFiterFioroParam& param, int32_t filterId) {
    std::lock_guard<std::mutex> lock(currentMutex());
    currentParam() = param;
    currentFilterId() = filterId;
}
