/*
 * Builds a group around a single lookup filter, which takes the picture to be graded as its first
 * input and the lookup image as its second.
 */
#include "gpu/filters/RastelDovrelleFilter.h"

#include "gpu/RastelLookupFilter.h"
#include "gpu/RastelPicture.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"

void RastelDovrelleFilter::init() {
    RastelFilterGroup::init();
    auto image = platform::graphics::Image::imageNamed("lookup_dovrelle.png");
    // Held in a member so that the picture lives as long as the group that uses it.
    lookupImageSource = image ? RastelPicture::initWithImage(image) : nullptr;
    if (!lookupImageSource) platform::foundation::log("RastelDovrelleFilter: the lookup image lookup_dovrelle.png cannot be read");
    auto lookupFilter = RastelMake<RastelLookupFilter>();
    addFilter(lookupFilter);
    if (lookupImageSource) {
        // Location 1 is the second input; the first stays free for the group's own picture. The
        // target is added before processImage() so that it is there when the image is sent on.
        lookupImageSource->addTarget_atTextureLocation(lookupFilter, 1);
        lookupImageSource->processImage();
    }
    // The same filter is both entry and exit of the group, as it is the only one.
    setInitialFilters({lookupFilter});
    setTerminalFilter(lookupFilter);
}
