// SPXSplitShootSectionManager: the fixed table of split-shoot layouts (thirteen divisions of the
// frame into one to nine sections, with the fill order of the shots for each start orientation),
// the pixel-exact rectangle of a section, the images of the series under way and the merge of a
// series into one picture. The camera screen makes one and shares it weakly with the bottom bar,
// the progress thumbnail and the layout menu.
// Layout, section, orientation (1-4) and shot numbers must lie inside the table: the camera state
// only holds such values; out-of-range arguments answer an empty value and are logged.
// Main thread only. Tests: tests/camera/SPXSplitShootSectionManagerTest.cpp
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {
class Image;
}

class SPXCameraShootInfo;

// A section's corners in fractions of the frame: top-left, bottom-left, top-right, bottom-right.
struct SPXSectionPoints {
    platform::graphics::Point topLeft;
    platform::graphics::Point bottomLeft;
    platform::graphics::Point topRight;
    platform::graphics::Point bottomRight;
};

class SPXSplitShootSectionManager : public platform::foundation::Object {
public:
    using CGFloat = platform::graphics::CGFloat;
    using CGSize = platform::graphics::Size;
    using CGRect = platform::graphics::Rect;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    // (x1, y1, x2, y2): top-left and bottom-right corner in fractions of the portrait frame.
    using Section = std::array<double, 4>;

    SPXSplitShootSectionManager();

    std::int32_t numberOfSplitShoots() const;
    std::int32_t numberOfSectionsAtSplitshootIndex(std::int32_t layout) const;
    std::vector<Section> sectionsAtSplitShootIndex(std::int32_t layout) const;
    SPXSectionPoints sectionPointsRateAtSplitShootIndex_sectionIndex(std::int32_t layout, std::int32_t section) const;
    // The section's rectangle in points for a frame of size (points) at scale: each edge rounded
    // to whole pixels (halves away from zero), so neighbouring sections share their edge.
    CGRect getSectionRectAtSplitShootIndex_sectionIndex_imageSize_scale(std::int32_t layout, std::int32_t section,
                                                                         CGSize size, CGFloat scale) const;
    // The largest size of ratio (width / height) inside size.
    CGSize maxSizeInSize_ratio(CGSize size, CGFloat ratio) const;
    // The section shot shootIndex fills for a series started in orientation (1-4); -1 outside
    // the table.
    std::int32_t sectionIndexAtSplitShootIndex_orientation_shootIndex(std::int32_t layout, std::int32_t orientation,
                                                                      std::int32_t shootIndex) const;

    // ---- The series under way, from the camera state ----
    // The section count of the layout the camera state holds.
    std::int32_t numberOfSections() const;
    // The section shot shootIndex fills in the current layout and start orientation.
    std::int32_t sectionIndexAtShootIndex(std::int32_t shootIndex) const;
    // The section of the camera state's next shot.
    std::int32_t nextSectionIndex() const;
    // Back to the first shot of a series; the images are dropped.
    void resetSplitshoot();

    // ---- Images of the series ----
    // Shot 0 starts a new series (the list is emptied first); then the image is appended.
    void addSectionImage_shootIndex(ImagePtr image, std::int32_t shootIndex);
    void removeAllSectionImages();
    const std::vector<ImagePtr>& sectionImagesArray() const { return sectionImagesArray_; }

    // ---- The merge ----
    // The shots of a series laid into one opaque picture of size points at scale, upright as the
    // device was held at the first shot (orientation 3 or 4: the frame of the layout is size
    // turned a quarter). A list shorter than the layout leaves the missing sections black (logged).
    ImagePtr mergeImages(CGSize size, std::int32_t layout, std::int32_t startOrientation, const std::vector<ImagePtr>& images,
                         CGFloat scale) const;
    // The merge of a shot record's series (its layout, start orientation and images).
    ImagePtr mergeToTargetSize_shootInfo_scale(CGSize size, const SPXCameraShootInfo& shootInfo, CGFloat scale) const;
    ImagePtr mergeToTargetSize_shootInfo(CGSize size, const SPXCameraShootInfo& shootInfo) const;
    // Where shot shootIndex lands in the merged canvas of size (points) at scale.
    CGRect mergedRectForShot(CGSize size, std::int32_t layout, std::int32_t startOrientation, std::int32_t shootIndex,
                             CGFloat scale) const;

private:
    bool isValid(std::int32_t layout) const;
    void initSection();

    std::vector<std::vector<Section>> splitShootArray_;
    std::vector<std::array<std::vector<std::int32_t>, 4>> splitShootLandscapeOrderArray_;
    std::vector<ImagePtr> sectionImagesArray_;
};
