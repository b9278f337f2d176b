// SPXCameraShootInfo: the record of one shot, from the shutter to the processed (and, for the
// last shot of a split series, merged) image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

// Made by the shot pipeline with every field zero and filled at once; read by the processing
// and the split-shoot merge. Tests: tests/camera/SPXCameraShootInfoTest.cpp
class SPXCameraShootInfo : public platform::foundation::Object {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    bool isSplitShootMode() const { return isSplitShootMode_; }
    void setIsSplitShootMode(bool value) { isSplitShootMode_ = value; }
    bool isLastShootOfCurrentSplitShoot() const { return isLastShootOfCurrentSplitShoot_; }
    void setIsLastShootOfCurrentSplitShoot(bool value) { isLastShootOfCurrentSplitShoot_ = value; }
    std::int32_t splitShootIndex() const { return splitShootIndex_; }
    void setSplitShootIndex(std::int32_t value) { splitShootIndex_ = value; }
    std::int32_t shootIndex() const { return shootIndex_; }
    void setShootIndex(std::int32_t value) { shootIndex_ = value; }
    std::int32_t sectionIndex() const { return sectionIndex_; }
    void setSectionIndex(std::int32_t value) { sectionIndex_ = value; }
    std::int32_t splitshootStartOrientation() const { return splitshootStartOrientation_; }
    void setSplitshootStartOrientation(std::int32_t value) { splitshootStartOrientation_ = value; }
    std::int32_t currentShootOrientation() const { return currentShootOrientation_; }
    void setCurrentShootOrientation(std::int32_t value) { currentShootOrientation_ = value; }
    const std::vector<ImagePtr>& allShootImagesArray() const { return allShootImagesArray_; }
    void setAllShootImagesArray(std::vector<ImagePtr> images) { allShootImagesArray_ = std::move(images); }
    platform::graphics::Rect currentShootVignettingAreaRect() const { return currentShootVignettingAreaRect_; }
    void setCurrentShootVignettingAreaRect(platform::graphics::Rect rect) { currentShootVignettingAreaRect_ = rect; }

    // Holds the shot pending for the app's quit (SPXAssetWriter::holdPendingPhoto) from the
    // shutter until its photo is handed to the writer or the shot is given up. From the finished
    // image until the writer's save call returned, the hold carries the shot's keepable input
    // (SPXAssetWriter::setKeepableInput), which a quit that gives up on it keeps.
    const std::shared_ptr<void>& pendingHold() const { return pendingHold_; }
    void setPendingHold(std::shared_ptr<void> hold) { pendingHold_ = std::move(hold); }

    // "<SPXCameraShootInfo: 0x...> = isSplitShootMode:NO, isLastShootOfCurrentSplitShoot:NO,
    // splitShootIndex:0, shootIndex:0, sectionIndex:0, splitshootStartOrientation:0"
    std::string description() const;

private:
    bool isSplitShootMode_ = false;
    bool isLastShootOfCurrentSplitShoot_ = false;
    std::int32_t splitShootIndex_ = 0;
    std::int32_t shootIndex_ = 0;
    std::int32_t sectionIndex_ = 0;
    std::int32_t splitshootStartOrientation_ = 0;
    std::int32_t currentShootOrientation_ = 0;
    std::vector<ImagePtr> allShootImagesArray_;
    platform::graphics::Rect currentShootVignettingAreaRect_;
    std::shared_ptr<void> pendingHold_;
};
