#pragma once

#include <optional>
#include <string>

#include "foundation/SPXAssetWriter.h"

// SPXALAssetWriter: the photo writer of the older assets library, for systems below OS 8. It
// hands the data and metadata to the album manager's shared assets library; the delegate and
// then the completion get the absolute string of the new asset's URL (nullopt on failure) and
// the library's error. Nothing is staged.
// Tests: tests/foundation/SPXAssetWriterTest.cpp
class SPXALAssetWriter : public SPXAssetWriter {
public:
    void savePhotoData_metaData_photoKey_completion(const Data& photoData, const std::optional<Dictionary>& metaData,
                                                    const std::optional<std::string>& photoKey,
                                                    Completion completion) override;
};
