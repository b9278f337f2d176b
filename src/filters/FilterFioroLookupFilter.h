// FilterFioroLookupFilter: a lookup look. Its lookup image is the file
// "ObfuscateImages.bundle/lut/<look name in lower case>.dat" ("apple1".."apple3" by pattern for
// "Apple"), an image file stored with its bytes reversed. "Original" on the front camera and
// "Baby" put a smoothing pass in front on devices above the low class.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "filters/FilterFioroParam.h"
#include "gpu/RastelFilterGroup.h"

class RastelPicture;
class RastelLookupFilter;

class FilterFioroLookupFilter : public RastelFilterGroup {
public:
    explicit FilterFioroLookupFilter(FilterFioroRecord record);

    // The lookup file's path under the resources for a filter id, or nothing (no look name).
    static std::optional<std::string> lookupFileName(int filterType, int patternId);
    // Links the look behind source (or behind its smoothing pass) and answers YES; NO, with
    // "lookup image is nil " on the standard output and the source left without the look's
    // stages, when the image cannot be read.
    bool applyFilterLookup_filterType(const std::shared_ptr<RastelOutput>& source, int filterType);

    const std::shared_ptr<RastelPicture>& lookupImageSource() const { return lookupImageSource_; }
    const std::shared_ptr<RastelOutput>& smoothingFilter() const { return smoothing_; }

private:
    FilterFioroRecord record_;
    std::shared_ptr<RastelPicture> lookupImageSource_;
    std::shared_ptr<RastelLookupFilter> lookupFilter_;
    std::shared_ptr<RastelOutput> smoothing_;
};
