/*
 * Wraps one lookup filter as a group: the filter is both the entry and the exit, and a bundled PNG
 * feeds its texture location 1.
 */
#include "gpu/filters/RastelQuelbinFilter.h"

#include "gpu/RastelLookupFilter.h"
#include "gpu/RastelPicture.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

// If the PNG is missing or unreadable, the failure is logged and the group is still wired, but
// nothing is connected to location 1.
void RastelQuelbinFilter::init() {
    RastelFilterGroup::init();
    auto path = platform::foundation::Bundle::mainBundle()->pathForResource("lookup_quelbin", "png");
    lookupImageSource = path ? RastelPicture::initWithURL(*path) : nullptr;
    if (!lookupImageSource) platform::foundation::log("RastelQuelbinFilter: the lookup image lookup_quelbin.png cannot be read");
    auto lookupFilter = RastelMake<RastelLookupFilter>();
    addFilter(lookupFilter);
    if (lookupImageSource) {
        lookupImageSource->addTarget_atTextureLocation(lookupFilter, 1);
        lookupImageSource->processImage();
    }
    setInitialFilters({lookupFilter});
    setTerminalFilter(lookupFilter);
}
