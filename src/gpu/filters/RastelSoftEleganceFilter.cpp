/*
 * Builds a chain that colours the picture through a first lookup, blends the result with a blurred
 * copy of itself, and colours the blend through a second lookup. The group is entered at the first
 * lookup and left at the second.
 */
#include "gpu/filters/RastelSoftEleganceFilter.h"

#include "gpu/RastelAlphaBlendFilter.h"
#include "gpu/RastelGaussianBlurFilter.h"
#include "gpu/RastelLookupFilter.h"
#include "gpu/RastelPicture.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

namespace {

// Returns null after logging when the image is missing or unreadable, so callers must test the
// result before using it.
std::shared_ptr<RastelPicture> lookupPicture(const char* name) {
    auto path = platform::foundation::Bundle::mainBundle()->pathForResource(name, "png");
    auto picture = path ? RastelPicture::initWithURL(*path) : nullptr;
    if (!picture) platform::foundation::log(std::string("RastelSoftEleganceFilter: the lookup image ") + name + ".png cannot be read");
    return picture;
}

}  // namespace

void RastelSoftEleganceFilter::init() {
    RastelFilterGroup::init();
    lookupImageSource1 = lookupPicture("lookup_soft_elegance_1");
    auto lookupFilter1 = RastelMake<RastelLookupFilter>();
    addFilter(lookupFilter1);
    if (lookupImageSource1) {
        // Names location 1 explicitly, as the group's own input reaches this filter later.
        lookupImageSource1->addTarget_atTextureLocation(lookupFilter1, 1);
        lookupImageSource1->processImage();
    }
    auto gaussianBlur = RastelMake<RastelGaussianBlurFilter>();
    gaussianBlur->setBlurRadiusInPixels(10.0f);
    lookupFilter1->addTarget(gaussianBlur);
    addFilter(gaussianBlur);
    auto alphaBlend = RastelMake<RastelAlphaBlendFilter>();
    alphaBlend->setMix(0.14f);
    // The first lookup feeds both the blur and the blend. No texture location is named here, so
    // keep the sharp image connected before the blurred one.
    lookupFilter1->addTarget(alphaBlend);
    gaussianBlur->addTarget(alphaBlend);
    addFilter(alphaBlend);
    lookupImageSource2 = lookupPicture("lookup_soft_elegance_2");
    auto lookupFilter2 = RastelMake<RastelLookupFilter>();
    // Connected ahead of the lookup image, again without a named location; keep this order as
    // well.
    alphaBlend->addTarget(lookupFilter2);
    if (lookupImageSource2) {
        lookupImageSource2->addTarget(lookupFilter2);
        lookupImageSource2->processImage();
    }
    addFilter(lookupFilter2);
    setInitialFilters({lookupFilter1});
    setTerminalFilter(lookupFilter2);
}
