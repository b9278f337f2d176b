/*
 * Numbers the photo models from one counter and prints a model's address and id for logs.
 */
#include "collage/model/SPXCollageImageModel.h"

#include <cstdint>
#include <cstdio>

namespace {
std::uint64_t& modelIdCounter() {
    static std::uint64_t counter = 0;
    return counter;
}
}  // namespace

SPXCollageImageModel::SPXCollageImageModel() { updateModelId(); }

// The increment comes before the read, so the first model after a start or reset is "model_1".
void SPXCollageImageModel::updateModelId() { modelId_ = "model_" + std::to_string(++modelIdCounter()); }

void SPXCollageImageModel::resetModelIdCounterForTesting() { modelIdCounter() = 0; }

std::string SPXCollageImageModel::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + address + "> : modelID:" + modelId_;
}
