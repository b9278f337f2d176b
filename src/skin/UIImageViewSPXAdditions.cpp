/*
 * Turns a numbered run of skin images into an image view's frame list, looking each name up
 * through SPXSkinManager and repeating the image as the timeline says. The frames are gathered
 * first and the view is changed only at the end.
 */
#include "skin/UIImageViewSPXAdditions.h"

#include <algorithm>
#include <memory>

#include "platform/foundation/StringFormat.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinManager.h"

namespace UIImageViewSPXAdditions {

void setAnimationImagesWithNameFormat_indexStart_indexEnd_duration_timeline_timelineLength(
    platform::ui::ImageView& imageView, std::string_view format, std::uint64_t indexStart, std::uint64_t indexEnd,
    float duration, const std::vector<std::uint64_t>& timeline, std::uint64_t timelineLength) {
    // Never read counts the caller did not give.
    const std::uint64_t counted = std::min<std::uint64_t>(timelineLength, timeline.size());

    std::vector<std::shared_ptr<platform::graphics::Image>> frames;
    if (indexStart <= indexEnd) {
        // Counted by position so that an end at the largest index cannot wrap around.
        const std::uint64_t positions = indexEnd - indexStart;
        for (std::uint64_t p = 0;; ++p) {
            const std::uint64_t index = indexStart + p;
            const std::string name =
                platform::foundation::stringWithFormat(format, static_cast<unsigned long long>(index));
            if (auto image = SPXSkinManager::classicImageWithName(name)) {
                // With indexes 5 to 7 and a timeline of {2, 0}, position 0 adds image 5 twice,
                // position 1 drops image 6, and position 2, past the timeline, adds image 7 once.
                // Repeats share one image object.
                const std::uint64_t times = p < counted ? timeline[p] : 1;
                for (std::uint64_t t = 0; t < times; ++t) frames.push_back(image);
            }
            // Leaving after the body, not in the loop's head, is what takes in the last index.
            if (p == positions) break;
        }
    }

    if (!frames.empty()) imageView.setImage(frames.front());
    imageView.setAnimationImages(std::move(frames));
    imageView.setAnimationDuration(duration);
}

}  // namespace UIImageViewSPXAdditions
