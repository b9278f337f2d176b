// SPXCameraStatusManager: the one shared record of the camera's state, read and written by
// every camera piece and outliving the camera screen: shooting options, live adjustments, the
// live filter, frame and stamp choices, the split-shoot progress and the photo picker's place.
// Main thread only; no lock. Tests: tests/camera/SPXCameraStatusManagerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Transform3D.h"

class SPXFilterModel;
class SPXStickerCanvas;
class SPXStickerManager;
namespace platform::photos {
class AssetsLibrary;
class AssetsLibraryAsset;
}  // namespace platform::photos

class SPXCameraStatusManager : public platform::foundation::Object {
public:
    using CGPoint = platform::graphics::Point;
    using CGSize = platform::graphics::Size;
    using CGRect = platform::graphics::Rect;

    // The shared instance, made on first use (thread-safe).
    static std::shared_ptr<SPXCameraStatusManager> sharedInstance();
    // Replaces the shared instance with a fresh one.
    static void resetForTesting();

    SPXCameraStatusManager() = default;

    // Start of a camera screen: options reloaded, series position, orientation, menus and ratio
    // reset; the beauty camera (start type 4) also leaves split shooting.
    SPXCameraStatusManager* resetWithCameraStartType(std::int64_t startType);
    // Reads the shooting options from the settings store.
    void reloadFromSetting();
    // The stored flash setting when it is 1, 2 or 3, else 0 (automatic).
    static std::uint32_t getFlashModeFromSettings();

    bool isSplitShootMode() const { return splitshootIndex_ > 0; }
    // YES outside split shooting and before the first shot of a series.
    bool isFirstShoot() const { return !isSplitShootMode() || splitshootNextShootIndex_ == 0; }
    // The device orientation until the first shot of a series, the stored one afterwards.
    std::int32_t splitshootStartOrientation() const {
        return splitshootNextShootIndex_ == 0 ? currentDeviceOrientation_ : splitshootStartOrientation_;
    }
    void setSplitshootStartOrientation(std::int32_t orientation) { splitshootStartOrientation_ = orientation; }
    // The ratio of the preview on screen: 1 (3:4) while split shooting, else cameraRatio.
    std::uint32_t getCameraPreviewRatio() const { return isSplitShootMode() ? 1 : cameraRatio_; }
    // Clears the live frame choice (category, section and index all -1).
    void resetFrameStatus();
    // Forgets the older picker's album position.
    void resetAlbumStatus();
    void moveToNextSection() { ++splitshootNextShootIndex_; }
    bool isSplitshootStartWithPortrate() const {
        const std::int32_t o = splitshootStartOrientation();
        return o == 1 || o == 2;
    }
    bool isFilterApplied() const {
        return selectedFilterId_ != 0 || liveExposure_ != 0 || outFocusingType_ != -1 || selectedVignettingId_ > 0;
    }

    // ---- Shooting options ----
    // Picture ratio code chosen by the user: 0 1:1, 1 3:4, 2 9:16.
    std::uint32_t cameraRatio() const { return cameraRatio_; }
    void setCameraRatio(std::uint32_t ratio) { cameraRatio_ = ratio; }
    std::uint32_t prevCameraRatio() const { return prevCameraRatio_; }
    void setPrevCameraRatio(std::uint32_t ratio) { prevCameraRatio_ = ratio; }
    // 0 off, 1 three seconds, 2 five, 3 ten.
    std::uint32_t timerMode() const { return timerMode_; }
    void setTimerMode(std::uint32_t mode) { timerMode_ = mode; }
    // 0 automatic, 1 on, 2 off, 3 torch.
    std::uint32_t flashMode() const { return flashMode_; }
    void setFlashMode(std::uint32_t mode) { flashMode_ = mode; }
    std::uint32_t exposureShowMode() const { return exposureShowMode_; }
    void setExposureShowMode(std::uint32_t mode) { exposureShowMode_ = mode; }
    std::uint32_t zoomShowMode() const { return zoomShowMode_; }
    void setZoomShowMode(std::uint32_t mode) { zoomShowMode_ = mode; }
    std::uint32_t gridMode() const { return gridMode_; }
    void setGridMode(std::uint32_t mode) { gridMode_ = mode; }
    std::uint32_t inclinometerMode() const { return inclinometerMode_; }
    void setInclinometerMode(std::uint32_t mode) { inclinometerMode_ = mode; }
    std::uint32_t frontMirrorMode() const { return frontMirrorMode_; }
    void setFrontMirrorMode(std::uint32_t mode) { frontMirrorMode_ = mode; }
    std::uint32_t shootPreviewMode() const { return shootPreviewMode_; }
    void setShootPreviewMode(std::uint32_t mode) { shootPreviewMode_ = mode; }
    std::uint32_t muteMode() const { return muteMode_; }
    void setMuteMode(std::uint32_t mode) { muteMode_ = mode; }
    std::uint32_t oneTouchMode() const { return oneTouchMode_; }
    void setOneTouchMode(std::uint32_t mode) { oneTouchMode_ = mode; }
    // 1 back camera, 0 front camera.
    std::uint32_t devicePositionMode() const { return devicePositionMode_; }
    void setDevicePositionMode(std::uint32_t mode) { devicePositionMode_ = mode; }
    // 1 portrait, 2 upside down, 3 and 4 landscape.
    std::int32_t currentDeviceOrientation() const { return currentDeviceOrientation_; }
    void setCurrentDeviceOrientation(std::int32_t orientation) { currentDeviceOrientation_ = orientation; }
    // 0 none, 1 filters, 2 stamps, 3 frames, 4 split shooting.
    std::uint32_t currentShowingToastMenuName() const { return currentShowingToastMenuName_; }
    void setCurrentShowingToastMenuName(std::uint32_t name) { currentShowingToastMenuName_ = name; }
    bool isBottomSubMenuOpen() const { return isBottomSubMenuOpen_; }
    void setIsBottomSubMenuOpen(bool open) { isBottomSubMenuOpen_ = open; }

    // ---- Live adjustments ----
    float liveZoomScale() const { return liveZoomScale_; }
    void setLiveZoomScale(float scale) { liveZoomScale_ = scale; }
    float liveExposure() const { return liveExposure_; }
    void setLiveExposure(float exposure) { liveExposure_ = exposure; }
    const std::string& exposureText() const { return exposureText_; }
    void setExposureText(std::string text) { exposureText_ = std::move(text); }
    const std::string& zoomScaleText() const { return zoomScaleText_; }
    void setZoomScaleText(std::string text) { zoomScaleText_ = std::move(text); }
    const std::optional<std::string>& liveFilterText() const { return liveFilterText_; }
    void setLiveFilterText(std::optional<std::string> text) { liveFilterText_ = std::move(text); }
    // -1 off, 0 circle, 1 band, 2 faces.
    std::int32_t outFocusingType() const { return outFocusingType_; }
    void setOutFocusingType(std::int32_t type) { outFocusingType_ = type; }
    CGPoint outFocusCenter() const { return outFocusCenter_; }
    void setOutFocusCenter(CGPoint p) { outFocusCenter_ = p; }
    float outFocusRadius() const { return outFocusRadius_; }
    void setOutFocusRadius(float r) { outFocusRadius_ = r; }
    CGPoint outFocusP1() const { return outFocusP1_; }
    void setOutFocusP1(CGPoint p) { outFocusP1_ = p; }
    CGPoint outFocusP2() const { return outFocusP2_; }
    void setOutFocusP2(CGPoint p) { outFocusP2_ = p; }
    CGPoint outFocusP3() const { return outFocusP3_; }
    void setOutFocusP3(CGPoint p) { outFocusP3_ = p; }
    CGPoint outFocusScreenCircleCenter() const { return outFocusScreenCircleCenter_; }
    void setOutFocusScreenCircleCenter(CGPoint p) { outFocusScreenCircleCenter_ = p; }
    float outFocusScreenCircleRadius() const { return outFocusScreenCircleRadius_; }
    void setOutFocusScreenCircleRadius(float r) { outFocusScreenCircleRadius_ = r; }
    CGPoint outFocusScreenLinearPosition() const { return outFocusScreenLinearPosition_; }
    void setOutFocusScreenLinearPosition(CGPoint p) { outFocusScreenLinearPosition_ = p; }
    float outFocusScreenLinearWidth() const { return outFocusScreenLinearWidth_; }
    void setOutFocusScreenLinearWidth(float w) { outFocusScreenLinearWidth_ = w; }
    const platform::ui::Transform3D& outFocusScreenLinearTransform() const { return outFocusScreenLinearTransform_; }
    void setOutFocusScreenLinearTransform(const platform::ui::Transform3D& t) { outFocusScreenLinearTransform_ = t; }
    // The part of the camera picture kept by the ratio or split section, normalised 0..1.
    CGRect vignettingAreaRect() const { return vignettingAreaRect_; }
    void setVignettingAreaRect(CGRect r) { vignettingAreaRect_ = r; }
    CGPoint vignettngAreaCenter() const { return vignettngAreaCenter_; }
    void setVignettngAreaCenter(CGPoint p) { vignettngAreaCenter_ = p; }
    CGSize vignettngAreaSize() const { return vignettngAreaSize_; }
    void setVignettngAreaSize(CGSize s) { vignettngAreaSize_ = s; }
    std::int32_t whitebalanceTypeFront() const { return whitebalanceTypeFront_; }
    void setWhitebalanceTypeFront(std::int32_t t) { whitebalanceTypeFront_ = t; }
    std::int32_t whitebalanceTypeBack() const { return whitebalanceTypeBack_; }
    void setWhitebalanceTypeBack(std::int32_t t) { whitebalanceTypeBack_ = t; }
    // The save size of the current split-shoot series, fixed at its first shot.
    CGSize saveImageSize() const { return saveImageSize_; }
    void setSaveImageSize(CGSize s) { saveImageSize_ = s; }

    // ---- Live filter ----
    std::int32_t selectedFilterId() const { return selectedFilterId_; }
    void setSelectedFilterId(std::int32_t id) { selectedFilterId_ = id; }
    std::int32_t selectedFilterPatternId() const { return selectedFilterPatternId_; }
    void setSelectedFilterPatternId(std::int32_t id) { selectedFilterPatternId_ = id; }
    std::int32_t selectedVignettingId() const { return selectedVignettingId_; }
    void setSelectedVignettingId(std::int32_t id) { selectedVignettingId_ = id; }
    // Filter entries met by swiping through random filters: the ones left by right swipes (most
    // recent first) and the ones reached by left swipes (oldest first).
    std::vector<std::shared_ptr<SPXFilterModel>>& swipeRandomFilterHistoryForward() { return swipeRandomFilterHistoryForward_; }
    std::vector<std::shared_ptr<SPXFilterModel>>& swipeRandomFilterHistoryBackward() { return swipeRandomFilterHistoryBackward_; }

    // ---- Live frame and stamps ----
    const std::optional<std::string>& selectedFrameName() const { return selectedFrameName_; }
    void setSelectedFrameName(std::optional<std::string> name) { selectedFrameName_ = std::move(name); }
    std::int32_t selectedFrameCategory() const { return selectedFrameCategory_; }
    void setSelectedFrameCategory(std::int32_t c) { selectedFrameCategory_ = c; }
    std::uint32_t selectedFrameSection() const { return selectedFrameSection_; }
    void setSelectedFrameSection(std::uint32_t s) { selectedFrameSection_ = s; }
    std::int32_t selectedFrameIndex() const { return selectedFrameIndex_; }
    void setSelectedFrameIndex(std::int32_t i) { selectedFrameIndex_ = i; }
    bool isFrameApplied() const { return isFrameApplied_; }
    void setIsFrameApplied(bool applied) { isFrameApplied_ = applied; }
    std::shared_ptr<SPXStickerCanvas> stickerCanvas() const { return stickerCanvas_; }
    void setStickerCanvas(std::shared_ptr<SPXStickerCanvas> canvas) { stickerCanvas_ = std::move(canvas); }
    std::shared_ptr<SPXStickerManager> stickerManager() const { return stickerManager_; }
    void setStickerManager(std::shared_ptr<SPXStickerManager> manager) { stickerManager_ = std::move(manager); }
    bool isStampApplied() const { return isStampApplied_; }
    void setIsStampApplied(bool applied) { isStampApplied_ = applied; }

    // ---- Split shooting ----
    // The chosen layout; 0 means no split shooting.
    std::int32_t splitshootIndex() const { return splitshootIndex_; }
    void setSplitshootIndex(std::int32_t index) { splitshootIndex_ = index; }
    // 0-based number of the next shot of the series.
    std::int32_t splitshootNextShootIndex() const { return splitshootNextShootIndex_; }
    void setSplitshootNextShootIndex(std::int32_t index) { splitshootNextShootIndex_ = index; }

    // ---- Photo picker and recent photo ----
    const std::optional<std::string>& currentAlbumGroupURL() const { return currentAlbumGroupURL_; }
    void setCurrentAlbumGroupURL(std::optional<std::string> url) { currentAlbumGroupURL_ = std::move(url); }
    const std::optional<std::string>& currentAlbumAssetURL() const { return currentAlbumAssetURL_; }
    void setCurrentAlbumAssetURL(std::optional<std::string> url) { currentAlbumAssetURL_ = std::move(url); }
    std::int32_t currentAlbumIndex() const { return currentAlbumIndex_; }
    void setCurrentAlbumIndex(std::int32_t index) { currentAlbumIndex_ = index; }
    std::int32_t currentAlbumState() const { return currentAlbumState_; }
    void setCurrentAlbumState(std::int32_t state) { currentAlbumState_ = state; }
    const std::optional<std::string>& recentPhotoThumbnailKey() const { return recentPhotoThumbnailKey_; }
    void setRecentPhotoThumbnailKey(std::optional<std::string> key) { recentPhotoThumbnailKey_ = std::move(key); }
    const std::optional<std::string>& lastSavedPhotoIdentifier() const { return lastSavedPhotoIdentifier_; }
    void setLastSavedPhotoIdentifier(std::optional<std::string> id) { lastSavedPhotoIdentifier_ = std::move(id); }
    // The asset at currentAlbumAssetURL, or nil. Asked on a background queue; the caller waits
    // at most 5 s, so a library that never answers cannot hang the main thread.
    std::shared_ptr<platform::photos::AssetsLibraryAsset> currentAlbumAsset(
        const std::shared_ptr<platform::photos::AssetsLibrary>& library) const;

private:
    std::uint32_t cameraRatio_ = 0;
    std::uint32_t prevCameraRatio_ = 0;
    std::uint32_t timerMode_ = 0;
    std::uint32_t flashMode_ = 0;
    std::uint32_t exposureShowMode_ = 0;
    std::uint32_t zoomShowMode_ = 0;
    std::uint32_t gridMode_ = 0;
    std::uint32_t inclinometerMode_ = 0;
    std::uint32_t frontMirrorMode_ = 0;
    std::uint32_t shootPreviewMode_ = 0;
    std::uint32_t muteMode_ = 0;
    std::uint32_t oneTouchMode_ = 0;
    std::uint32_t devicePositionMode_ = 0;
    std::int32_t currentDeviceOrientation_ = 1;
    std::uint32_t currentShowingToastMenuName_ = 0;
    bool isBottomSubMenuOpen_ = false;
    float liveZoomScale_ = 1.0f;
    float liveExposure_ = 0;
    std::string exposureText_ = "0.0";
    std::string zoomScaleText_ = "x1.0";
    std::optional<std::string> liveFilterText_;
    std::int32_t outFocusingType_ = -1;
    CGPoint outFocusCenter_;
    float outFocusRadius_ = 0;
    CGPoint outFocusP1_, outFocusP2_, outFocusP3_;
    CGPoint outFocusScreenCircleCenter_;
    float outFocusScreenCircleRadius_ = 0;
    CGPoint outFocusScreenLinearPosition_;
    float outFocusScreenLinearWidth_ = 0;
    platform::ui::Transform3D outFocusScreenLinearTransform_{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    CGRect vignettingAreaRect_;
    CGPoint vignettngAreaCenter_;
    CGSize vignettngAreaSize_;
    std::int32_t whitebalanceTypeFront_ = 0;
    std::int32_t whitebalanceTypeBack_ = 0;
    CGSize saveImageSize_;
    std::int32_t selectedFilterId_ = 0;
    std::int32_t selectedFilterPatternId_ = 0;
    std::int32_t selectedVignettingId_ = 0;
    std::vector<std::shared_ptr<SPXFilterModel>> swipeRandomFilterHistoryForward_;
    std::vector<std::shared_ptr<SPXFilterModel>> swipeRandomFilterHistoryBackward_;
    std::optional<std::string> selectedFrameName_;
    std::int32_t selectedFrameCategory_ = 0;
    std::uint32_t selectedFrameSection_ = 0;
    std::int32_t selectedFrameIndex_ = 0;
    bool isFrameApplied_ = false;
    std::shared_ptr<SPXStickerCanvas> stickerCanvas_;
    std::shared_ptr<SPXStickerManager> stickerManager_;
    bool isStampApplied_ = false;
    std::int32_t splitshootIndex_ = 0;
    std::int32_t splitshootNextShootIndex_ = 0;
    std::int32_t splitshootStartOrientation_ = 0;
    std::optional<std::string> currentAlbumGroupURL_;
    std::optional<std::string> currentAlbumAssetURL_;
    std::int32_t currentAlbumIndex_ = -1;
    std::int32_t currentAlbumState_ = 2;
    std::optional<std::string> recentPhotoThumbnailKey_;
    std::optional<std::string> lastSavedPhotoIdentifier_;
};
