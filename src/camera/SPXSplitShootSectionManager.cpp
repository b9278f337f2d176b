/*
 * Works out which rectangle each shot of a split-shoot layout fills and joins the shots into one
 * picture. A shot number becomes a section through the start orientation's fill order, the section
 * becomes a pixel-aligned rectangle of the portrait frame, and that is turned into the canvas and
 * drawn. Calls with explicit indexes rest on the table copied at construction, while the short
 * forms take layout, orientation and next shot from the shared camera status. The list of section
 * images kept here is separate from merging, which draws the images handed to it.
 */
#include "camera/SPXSplitShootSectionManager.h"

#include <cmath>
#include <string>

#include "camera/SPXCameraShootInfo.h"
#include "camera/SPXSplitShootLayoutTable.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXMath.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"

namespace {

using platform::graphics::Rect;

// Bad indexes are logged and answered with a neutral value (0, -1 or an empty result), so callers
// must test for it.
void logOutOfTable(const std::string& what) {
    platform::foundation::log("SPXSplitShootSectionManager: " + what + " lies outside the layout table");
}

}  // namespace

SPXSplitShootSectionManager::SPXSplitShootSectionManager() { initSection(); }

// Appends to both arrays, so it must run once per object; a second run would list the layouts
// twice.
void SPXSplitShootSectionManager::initSection() {
    for (const auto& row : kSPXSplitShootLayouts) {
        std::vector<Section> sections;
        std::array<std::vector<std::int32_t>, 4> orders;
        // Table rows have room for nine sections; only the first count entries are real, the rest
        // is zero padding that must not be copied.
        for (int i = 0; i < row.count; ++i) {
            sections.push_back({row.sections[i][0], row.sections[i][1], row.sections[i][2], row.sections[i][3]});
            for (int o = 0; o < 4; ++o) orders[o].push_back(row.orders[o][i]);
        }
        splitShootArray_.push_back(std::move(sections));
        splitShootLandscapeOrderArray_.push_back(std::move(orders));
    }
}

// One test serves both arrays, since initSection adds one entry to each per table row.
bool SPXSplitShootSectionManager::isValid(std::int32_t layout) const {
    return layout >= 0 && layout < static_cast<std::int32_t>(splitShootArray_.size());
}

std::int32_t SPXSplitShootSectionManager::numberOfSplitShoots() const {
    return static_cast<std::int32_t>(splitShootArray_.size());
}

std::int32_t SPXSplitShootSectionManager::numberOfSectionsAtSplitshootIndex(std::int32_t layout) const {
    if (!isValid(layout)) {
        logOutOfTable("layout " + std::to_string(layout));
        // Zero makes the callers' own range checks fail: no section index is valid and mergeImages
        // returns null.
        return 0;
    }
    return static_cast<std::int32_t>(splitShootArray_[layout].size());
}

// Hands out a copy; an unknown layout gives an empty list without a log entry.
std::vector<SPXSplitShootSectionManager::Section> SPXSplitShootSectionManager::sectionsAtSplitShootIndex(std::int32_t layout) const {
    if (!isValid(layout)) return {};
    return splitShootArray_[layout];
}

SPXSectionPoints SPXSplitShootSectionManager::sectionPointsRateAtSplitShootIndex_sectionIndex(std::int32_t layout,
                                                                                             std::int32_t section) const {
    if (section < 0 || section >= numberOfSectionsAtSplitshootIndex(layout)) {
        logOutOfTable("section " + std::to_string(section) + " of layout " + std::to_string(layout));
        return {};
    }
    const auto& s = splitShootArray_[layout][section];
    const auto x1 = static_cast<CGFloat>(s[0]), y1 = static_cast<CGFloat>(s[1]);
    const auto x2 = static_cast<CGFloat>(s[2]), y2 = static_cast<CGFloat>(s[3]);
    // Corner order: top left, bottom left, top right, bottom right.
    return {{x1, y1}, {x1, y2}, {x2, y1}, {x2, y2}};
}

SPXSplitShootSectionManager::CGRect SPXSplitShootSectionManager::getSectionRectAtSplitShootIndex_sectionIndex_imageSize_scale(
    std::int32_t layout, std::int32_t section, CGSize size, CGFloat scale) const {
    const SPXSectionPoints points = sectionPointsRateAtSplitShootIndex_sectionIndex(layout, section);
    // Written as a negated test so that NaN, like zero and negative scales, falls back to 1.
    if (!(scale > 0)) scale = 1;
    // Single precision throughout, each product taken as (W * x) * s; roundf rounds halves away from zero.
    const float x1 = std::roundf((size.width * points.topLeft.x) * scale);
    const float y1 = std::roundf((size.height * points.topLeft.y) * scale);
    const float x2 = std::roundf((size.width * points.bottomRight.x) * scale);
    const float y2 = std::roundf((size.height * points.bottomRight.y) * scale);
    return CGRect(x1 / scale, y1 / scale, x2 / scale - x1 / scale, y2 / scale - y1 / scale);
}

SPXSplitShootSectionManager::CGSize SPXSplitShootSectionManager::maxSizeInSize_ratio(CGSize size, CGFloat ratio) const {
    return SPXMath::maxSizeInSize_innerRatio(size, ratio);
}

std::int32_t SPXSplitShootSectionManager::sectionIndexAtSplitShootIndex_orientation_shootIndex(std::int32_t layout,
                                                                                              std::int32_t orientation,
                                                                                              std::int32_t shootIndex) const {
    if (!isValid(layout) || orientation < 1 || orientation > 4) {
        logOutOfTable("layout " + std::to_string(layout) + " with orientation " + std::to_string(orientation));
        return -1;
    }
    // Orientations count from 1, the array from 0. In layout 5 with orientation 3 the order is 1,
    // 2, 0, so the first shot fills section 1, the upper right one.
    const auto& order = splitShootLandscapeOrderArray_[layout][orientation - 1];
    if (shootIndex < 0 || shootIndex >= static_cast<std::int32_t>(order.size())) {
        logOutOfTable("shot " + std::to_string(shootIndex) + " of layout " + std::to_string(layout));
        return -1;
    }
    return order[shootIndex];
}

std::int32_t SPXSplitShootSectionManager::numberOfSections() const {
    return numberOfSectionsAtSplitshootIndex(SPXCameraStatusManager::sharedInstance()->splitshootIndex());
}

std::int32_t SPXSplitShootSectionManager::sectionIndexAtShootIndex(std::int32_t shootIndex) const {
    auto status = SPXCameraStatusManager::sharedInstance();
    return sectionIndexAtSplitShootIndex_orientation_shootIndex(status->splitshootIndex(), status->splitshootStartOrientation(),
                                                                shootIndex);
}

// Gives -1 when the next shot number has run past the layout's last shot.
std::int32_t SPXSplitShootSectionManager::nextSectionIndex() const {
    return sectionIndexAtShootIndex(SPXCameraStatusManager::sharedInstance()->splitshootNextShootIndex());
}

// Clears the shot counter together with the images, so that shot 0 starts on an empty list.
void SPXSplitShootSectionManager::resetSplitshoot() {
    SPXCameraStatusManager::sharedInstance()->setSplitshootNextShootIndex(0);
    sectionImagesArray_.clear();
}

void SPXSplitShootSectionManager::addSectionImage_shootIndex(ImagePtr image, std::int32_t shootIndex) {
    // Shot 0 begins a new series and drops what an earlier one left. Other numbers do not choose a
    // position: images are appended, so they must be added in shooting order.
    if (shootIndex == 0) sectionImagesArray_.clear();
    sectionImagesArray_.push_back(std::move(image));
}

// Unlike resetSplitshoot, leaves the next shot number as it is.
void SPXSplitShootSectionManager::removeAllSectionImages() { sectionImagesArray_.clear(); }

// Takes the canvas size as it will be seen; for landscape starts the sides are swapped to get the
// portrait frame of the table. Canvas 200 x 100, layout 1, orientation 3: shot 0 fills section 1,
// which is (50, 0, 50, 200) in the 100 x 200 frame and (0, 0, 200, 50) in the canvas, the upper
// half. With orientation 4 it is section 0, which lands in the same place.
SPXSplitShootSectionManager::CGRect SPXSplitShootSectionManager::mergedRectForShot(CGSize size, std::int32_t layout,
                                                                                  std::int32_t startOrientation,
                                                                                  std::int32_t shootIndex, CGFloat scale) const {
    const std::int32_t section = sectionIndexAtSplitShootIndex_orientation_shootIndex(layout, startOrientation, shootIndex);
    // An unknown layout, orientation or shot gives an empty rectangle.
    if (section < 0) return CGRect();
    const bool landscape = startOrientation == 3 || startOrientation == 4;
    const CGSize frame = landscape ? CGSize(size.height, size.width) : size;
    const CGRect r = getSectionRectAtSplitShootIndex_sectionIndex_imageSize_scale(layout, section, frame, scale);
    const CGFloat x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    // The portrait frame turned into the canvas about its centre: by pi (2), -pi/2 (3), +pi/2 (4).
    switch (startOrientation) {
        case 2: return CGRect(size.width - x - w, size.height - y - h, w, h);
        case 3: return CGRect(y, size.height - x - w, h, w);
        case 4: return CGRect(size.width - y - h, x, h, w);
        default: return r;
    }
}

// Images are indexed by shot and not by section, so they must come in shooting order. Surplus
// images are ignored.
SPXSplitShootSectionManager::ImagePtr SPXSplitShootSectionManager::mergeImages(CGSize size, std::int32_t layout,
                                                                               std::int32_t startOrientation,
                                                                               const std::vector<ImagePtr>& images,
                                                                               CGFloat scale) const {
    namespace graphics = platform::graphics;
    const std::int32_t count = numberOfSectionsAtSplitshootIndex(layout);
    // The size tests are negated so that NaN is refused too; all of this is settled before a
    // context is created.
    if (count == 0 || startOrientation < 1 || startOrientation > 4 || !(size.width > 0) || !(size.height > 0)) return nullptr;
    if (static_cast<std::int32_t>(images.size()) < count) {
        platform::foundation::log("SPXSplitShootSectionManager: merging " + std::to_string(images.size()) + " of " +
                                  std::to_string(count) + " shots; the missing sections stay black");
    }
    graphics::ImageContextScope scope(size, true, scale);
    auto context = scope.context();
    if (!context) return nullptr;
    // The rectangles already lie on pixel edges; smoothing could blend the black ground into the
    // seams between sections.
    context->setAllowsAntialiasing(false);
    context->setShouldAntialias(false);
    context->setInterpolationQuality(graphics::InterpolationQuality::High);
    context->setFillColor(graphics::Color::rgb(0, 0, 0));
    // Whatever no shot covers keeps this black, including the place of a null image.
    context->fillRect(CGRect(0, 0, size.width, size.height));
    for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(images.size()); ++i) {
        if (!images[i]) continue;
        // The image is stretched to the rectangle, so a shot keeps its proportions only if it was
        // cropped to its section's shape.
        images[i]->drawInRect(mergedRectForShot(size, layout, startOrientation, i, scale));
    }
    return scope.image();
}

// Layout and orientation come from the shoot info and not from the camera status, so a layout
// chosen after the shots were taken does not disturb the merge.
SPXSplitShootSectionManager::ImagePtr SPXSplitShootSectionManager::mergeToTargetSize_shootInfo_scale(
    CGSize size, const SPXCameraShootInfo& shootInfo, CGFloat scale) const {
    return mergeImages(size, shootInfo.splitShootIndex(), shootInfo.splitshootStartOrientation(), shootInfo.allShootImagesArray(),
                       scale);
}

// Size is in points: on a screen of scale 2, 100 x 200 yields a picture of 200 x 400 pixels.
SPXSplitShootSectionManager::ImagePtr SPXSplitShootSectionManager::mergeToTargetSize_shootInfo(
    CGSize size, const SPXCameraShootInfo& shootInfo) const {
    return mergeToTargetSize_shootInfo_scale(size, shootInfo, platform::graphics::mainScreenScale());
}
