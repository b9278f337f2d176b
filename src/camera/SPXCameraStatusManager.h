// SPXCameraStatusManager: the one shared record of the camera's state, read and written by
// every camera piece and outliving the camera screen. This first cut holds the picture ratio
// and the split-shoot layout, which decide the preview ratio the layout and the tooltips use.
// Main thread only; no lock. Tests: tests/camera/SPXCameraLayoutTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Object.h"

class SPXFilterModel;

class SPXCameraStatusManager : public platform::foundation::Object {
public:
    // The shared instance, made on first use (thread-safe).
    static std::shared_ptr<SPXCameraStatusManager> sharedInstance();
    // Replaces the shared instance with a fresh one.
    static void resetForTesting();

    SPXCameraStatusManager() = default;

    // Picture ratio code chosen by the user: 0 1:1, 1 3:4, 2 9:16.
    std::uint32_t cameraRatio() const { return cameraRatio_; }
    void setCameraRatio(std::uint32_t ratio) { cameraRatio_ = ratio; }
    // The ratio before the last change.
    std::uint32_t prevCameraRatio() const { return prevCameraRatio_; }
    void setPrevCameraRatio(std::uint32_t ratio) { prevCameraRatio_ = ratio; }
    // The chosen split-shoot layout; 0 means no split shooting.
    std::int32_t splitshootIndex() const { return splitshootIndex_; }
    void setSplitshootIndex(std::int32_t index) { splitshootIndex_ = index; }

    // The live filter: its id (0 none), its pattern and the vignette id (0 none, else 1-12).
    std::int32_t selectedFilterId() const { return selectedFilterId_; }
    void setSelectedFilterId(std::int32_t id) { selectedFilterId_ = id; }
    std::int32_t selectedFilterPatternId() const { return selectedFilterPatternId_; }
    void setSelectedFilterPatternId(std::int32_t id) { selectedFilterPatternId_ = id; }
    std::int32_t selectedVignettingId() const { return selectedVignettingId_; }
    void setSelectedVignettingId(std::int32_t id) { selectedVignettingId_ = id; }
    // Filter entries met by swiping through random filters: the ones left by right swipes (most
    // recent first) and the ones reached by left swipes (oldest first). The filter catalogue
    // keeps them; they outlive a camera screen.
    std::vector<std::shared_ptr<SPXFilterModel>>& swipeRandomFilterHistoryForward() { return swipeRandomFilterHistoryForward_; }
    std::vector<std::shared_ptr<SPXFilterModel>>& swipeRandomFilterHistoryBackward() { return swipeRandomFilterHistoryBackward_; }

    bool isSplitShootMode() const { return splitshootIndex_ > 0; }
    // The ratio of the preview on screen: 1 (3:4) while split shooting, else cameraRatio.
    std::uint32_t getCameraPreviewRatio() const { return isSplitShootMode() ? 1 : cameraRatio_; }

private:
    std::uint32_t cameraRatio_ = 0;
    std::uint32_t prevCameraRatio_ = 0;
    std::int32_t splitshootIndex_ = 0;
    std::int32_t selectedFilterId_ = 0;
    std::int32_t selectedFilterPatternId_ = 0;
    std::int32_t selectedVignettingId_ = 0;
    std::vector<std::shared_ptr<SPXFilterModel>> swipeRandomFilterHistoryForward_;
    std::vector<std::shared_ptr<SPXFilterModel>> swipeRandomFilterHistoryBackward_;
};
