#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::ui {
class ImageView;
}

// UIImageViewSPXAdditions: a frame animation from a numbered image sequence in "classic.bundle"
// (the beauty screens' animations), with a timeline that holds, drops or repeats frames.
// Main thread only. Tests: tests/skin/UIImageViewSPXAdditionsTest.cpp
namespace UIImageViewSPXAdditions {

// For each index i from indexStart to indexEnd inclusive, the frame is classicImageWithName of
// format applied to i (for example "beauty/beauty_fail_mode_animation_%02lu.png"; the format is
// read with the platform's safe formatter, so a format with other conversions cannot crash). A
// missing image adds nothing. Otherwise, at position p (0 for indexStart), the image is added
// timeline[p] times while p is below timelineLength (0 drops it), and once beyond it; a
// timelineLength longer than the timeline counts only the counts given. When at least one image
// was added the still image becomes the first of them. The list becomes the view's animation
// images (an empty list clears them) and duration its animation duration; the animation is not
// started. indexStart above indexEnd adds nothing; the index never wraps past the largest value.
void setAnimationImagesWithNameFormat_indexStart_indexEnd_duration_timeline_timelineLength(
    platform::ui::ImageView& imageView, std::string_view format, std::uint64_t indexStart, std::uint64_t indexEnd,
    float duration, const std::vector<std::uint64_t>& timeline, std::uint64_t timelineLength);

}  // namespace UIImageViewSPXAdditions
