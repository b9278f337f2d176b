/*
 * Formats a shot record as one line of text: class name, address and six fields. The current
 * orientation, the images, the vignetting rectangle and the pending hold are left out, so a change
 * in those does not show.
 */
#include "camera/SPXCameraShootInfo.h"

#include <cstdio>

std::string SPXCameraShootInfo::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    auto yesNo = [](bool value) { return value ? "YES" : "NO"; };
    return "<" + className() + ": " + address + "> = isSplitShootMode:" + yesNo(isSplitShootMode_) +
           ", isLastShootOfCurrentSplitShoot:" + yesNo(isLastShootOfCurrentSplitShoot_) +
           ", splitShootIndex:" + std::to_string(splitShootIndex_) + ", shootIndex:" + std::to_string(shootIndex_) +
           ", sectionIndex:" + std::to_string(sectionIndex_) +
           ", splitshootStartOrientation:" + std::to_string(splitshootStartOrientation_);
}
