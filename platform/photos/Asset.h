// platform::photos::Asset: stands in for the newer photo framework's asset (PHAsset): a snapshot
// of one file of the folder library, taken when it was fetched.
// Reproduced: the local identifier, media type (1 image, 2 video), pixel size as shown (0 x 0 for
//   a file that cannot be read), creation and modification dates, location, favourite and
//   hidden flags (always NO in a folder), and the class-level fetches: every asset, the assets
//   of a collection (albums, smart albums, moments), by local identifiers, and by
//   assets-library URLs (the URL's id is the part of the local identifier before its first "/");
//   every fetch keeps its query for change details (FetchResult.h). An asset's content changed
//   when its file did (size, time, pixel size, orientation, dates, place).
//   The content-editing input: the full-size image file of the asset (the library's own file),
//   its type, orientation, date and place, answered on the library's queue; a vanished file
//   answers nullptr with "PHContentEditingInputErrorKey" in the info.
//   canPerformEditOperation: delete is allowed while the file's folder in the shared library
//   has its owner's write bit (a folder made read-only refuses it); content and properties edits are not
//   offered (edits are left out, see PhotoLibrary.h).
// Tests: tests/platform/photos/PhotoLibraryTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/photos/FetchResult.h"
#include "platform/photos/PhotoStore.h"

namespace platform::photos {

class AssetCollection;
class ContentEditingInput;

inline constexpr const char* kContentEditingInputErrorKey = "PHContentEditingInputErrorKey";
inline constexpr const char* kContentEditingInputCancelledKey = "PHContentEditingInputCancelledKey";

// PHAssetEditOperation.
enum class AssetEditOperation { Delete = 1, Content = 2, Properties = 3 };

struct ContentEditingInputRequestOptions {
    bool networkAccessAllowed = false;
};

class Asset : public foundation::Object {
public:
    explicit Asset(AssetRecord record) : record_(std::move(record)) {}

    const std::string& localIdentifier() const { return record_.localIdentifier; }
    MediaType mediaType() const { return record_.mediaType; }
    unsigned mediaSubtypes() const { return 0; }
    int pixelWidth() const { return record_.pixelWidth(); }
    int pixelHeight() const { return record_.pixelHeight(); }
    foundation::Date creationDate() const { return record_.creationDate; }
    std::optional<foundation::Date> modificationDate() const { return record_.modificationDate; }
    std::optional<Location> location() const { return record_.location; }
    bool isFavorite() const { return false; }
    bool isHidden() const { return false; }
    const AssetRecord& record() const { return record_; }
    bool canPerformEditOperation(AssetEditOperation operation) const;
    // The same file in the same state (the change details' test of a changed object).
    bool hasSameContent(const Asset& other) const;

    using ContentEditingInputHandler =
        std::function<void(std::shared_ptr<ContentEditingInput> input, const foundation::Dictionary& info)>;
    // Answers once, on the library's queue; the request id counts from 1.
    int requestContentEditingInputWithOptions_completionHandler(const ContentEditingInputRequestOptions& options,
                                                                ContentEditingInputHandler completionHandler) const;

    // Fetches from the shared library; options may be nullptr.
    static std::shared_ptr<FetchResult<Asset>> fetchAssetsWithOptions(const FetchOptions* options);
    static std::shared_ptr<FetchResult<Asset>> fetchAssetsInAssetCollection_options(const AssetCollection& collection,
                                                                                    const FetchOptions* options);
    static std::shared_ptr<FetchResult<Asset>> fetchAssetsWithLocalIdentifiers_options(
        const std::vector<std::string>& identifiers, const FetchOptions* options);
    static std::shared_ptr<FetchResult<Asset>> fetchAssetsWithALAssetURLs_options(const std::vector<foundation::URL>& urls,
                                                                                  const FetchOptions* options);

    // The same from a given store (the shared fetches call these).
    static std::shared_ptr<FetchResult<Asset>> fetchFromRecords(std::vector<AssetRecord> records,
                                                                const FetchOptions* options);
    // A fetch of the records select picks from a state of the library, with options applied;
    // the result keeps the query.
    using Selector = std::function<std::vector<AssetRecord>(const LibrarySnapshot&)>;
    static std::shared_ptr<FetchResult<Asset>> fetchFromSnapshot(const LibrarySnapshot& snapshot, Selector select,
                                                                 const FetchOptions* options);
    // The assets of a collection (camera roll, album, smart album or moment) in a state.
    static std::vector<AssetRecord> recordsInCollection(const LibrarySnapshot& snapshot, const AssetCollection& collection);

private:
    AssetRecord record_;
};

}  // namespace platform::photos
