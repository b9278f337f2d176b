/*
 * Recolours the source through a lookup image, with an optional smoothing stage before the lookup.
 * The smoothing stage is linked first and the image loaded after it; a failed load undoes that
 * link and returns false, so the caller can go on with the source. On success the image takes the
 * second input and the picture is linked last.
 */
#include "filters/FilterFioroLookupFilter.h"

#include <cstdio>

#include "filters/FilterFioroColorTableFilter.h"
#include "filters/FilterFioroFactory.h"
#include "gpu/RastelBilateralFilter.h"
#include "gpu/RastelLookupFilter.h"
#include "gpu/RastelPicture.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/graphics/Image.h"

FilterFioroLookupFilter::FilterFioroLookupFilter(FilterFioroRecord record) : record_(std::move(record)) {}

std::optional<std::string> FilterFioroLookupFilter::lookupFileName(int filterType, int patternId) {
    const char* name = FilterFioroLookName(filterType);
    if (!name) return std::nullopt;
    std::string lower;
    // The cast to unsigned char matters: std::tolower is undefined for negative char values.
    for (const char* c = name; *c; ++c) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    if (filterType == 37) lower += std::to_string(patternId + 1);
    return "ObfuscateImages.bundle/lut/" + lower + ".dat";
}

bool FilterFioroLookupFilter::applyFilterLookup_filterType(const std::shared_ptr<RastelOutput>& source, int filterType) {
    // Without a record the device class counts as 0, which rules out both smoothing cases.
    const int performance = record_ ? record_->performanceDeviceType : 0;
    const auto file = lookupFileName(filterType, record_ ? record_->patternId : 0);

    std::shared_ptr<RastelOutput> input = source;
    if (filterType == 0 && record_ && record_->cameraPosition == 1 && performance != 0) {
        smoothing_ = RastelMake<RastelBilateralFilter>();
    } else if (filterType == 3 && performance != 0) {
        smoothing_ = RastelMake<RastelBilateralFilter>(1);
    }
    if (smoothing_) {
        source->addTarget(std::dynamic_pointer_cast<RastelInput>(smoothing_));
        input = smoothing_;
    }

    std::shared_ptr<platform::graphics::Image> image;
    if (file) {
        const std::string path = platform::foundation::Bundle::mainBundle()->resourcePath() + "/" + *file;
        if (auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(path)) {
            image = platform::graphics::Image::imageWithData(FilterFioroColorTableFilter::reverseByteArrayData(*data));
        }
        if (!image) platform::foundation::log("FilterFioro: lookup image unreadable: " + *file);
    }
    // Covers an id with no name, an absent file and bytes that do not decode; only the last two
    // log the path.
    if (!image) {
        std::fputs("lookup image is nil \n", stdout);
        std::fflush(stdout);
        // The smoothing pass would otherwise hang on the source, drawing for nobody.
        if (smoothing_) source->removeTarget(std::dynamic_pointer_cast<RastelInput>(smoothing_));
        smoothing_.reset();
        return false;
    }

    lookupImageSource_ = RastelPicture::initWithImage(image);
    lookupFilter_ = RastelMake<RastelLookupFilter>();
    if (smoothing_) addFilter(smoothing_);
    addFilter(lookupFilter_);
    // The image is pinned to input 1 and processed here; the picture is linked only once the rest
    // of the group is wired.
    lookupImageSource_->addTarget_atTextureLocation(lookupFilter_, 1);
    lookupImageSource_->processImage();
    setInitialFilters({lookupFilter_});
    setTerminalFilter(lookupFilter_);
    input->addTarget(lookupFilter_);
    return true;
}
