#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <random>

#include "filters/SPXFilterModel.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXStateManager.h"

// Shared set-up of the catalogue tests: fresh camera and new-mark state, no previous version, and
// a random source that first hands out scripted numbers, then those of a seeded generator.
class FilterCatalogueTestBase {
protected:
    FilterCatalogueTestBase() {
        SPXCameraStatusManager::resetForTesting();
        SPXStateManager::resetForTesting();
        SPXSettings::setPreviousAppVersion(std::nullopt);
        SPXFilterModel::setRandomSourceForTesting([this] { return next(); });
    }
    ~FilterCatalogueTestBase() { SPXFilterModel::setRandomSourceForTesting(nullptr); }

    std::uint32_t next() {
        ++draws_;
        if (!script_.empty()) {
            const std::uint32_t value = script_.front();
            script_.pop_front();
            return value;
        }
        return static_cast<std::uint32_t>(generator_());
    }

    std::deque<std::uint32_t> script_;
    std::mt19937 generator_{20151};
    int draws_ = 0;
};
