// The block-style stamp overview requests of SPXClient: archive, ETag and last-access life cycle.
#include <memory>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "net/SPXClient.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/net/HTTPRequestOperation.h"

using platform::foundation::Value;

namespace {

// Both request callbacks hand their results to the caller through this, so success and failure
// blocks posted here run on the main queue and not inside the network callback.
void onMain(std::function<void()> block) { platform::dispatch::DispatchQueue::main()->async(std::move(block)); }

}  // namespace

SPXClient::Dictionary SPXClient::stampOverviewParameters() {
    Dictionary params;
    params["locale"] = Value(locale());
    params["occ"] = Value(SPXSettings::isoCountryCode());
    // The cast drops the fraction before the text is made: a width of 1080 is sent as "1080",
    // where std::to_string on a floating-point value would give "1080.000000".
    params["displayWidth"] = Value(std::to_string(static_cast<long>(SPXUtility::screenSizeInPixel().width)));
    params["mrs"] = Value(std::to_string(SPXCamStampModels::maxRepresentativeStamps()));
    params["mrss"] = Value(std::to_string(SPXCamStampModels::maxRepresentativeStampsForShop()));
    return params;
}

// Unique key, ETag key and archive path all derive from the category up front, and both callbacks
// copy them, so that a fresh answer is stored under the same names a later 304 is resolved with.
// Neither callback captures the client; the members they call are therefore static, and a call to
// a non-static one would need a captured self.
SPXClient::HTTPOperationPtr SPXClient::requestStampOverviewWithCategory_success_failure(int category,
                                                                                       StampOverviewSuccess success,
                                                                                       OverviewFailure failure) {
    // Runs before the request is made, so the model classes are registered by the time a callback
    // archives or unarchives a list.
    SPXCamStampModels::registerClasses();
    const std::string uniqueKey = stampOverviewUniqueKeyWithCategory(category);
    const std::string eTagKey = stampOverviewEtagWithUniqueKey(uniqueKey);
    const std::string path = stampOverviewSerializePathWithUniqueKey(uniqueKey);

    auto onSuccess = [success, failure, uniqueKey, eTagKey, path, category](
                         platform::net::HTTPRequestOperation& operation, const std::optional<Value>& answer) {
        if (!answer || !answer->isDictionary()) {
            // Not a JSON object: the same error the delegate-style requests give.
            if (failure) {
                const Error error(SPXServerAPIDomain, SPXServerAPIErrorUnexpected);
                onMain([failure, error] { failure(error); });
            }
            return;
        }
        // An "error" entry wins over any "result" in the same answer: nothing is archived and the
        // stored ETag stays as it was.
        if (!(*answer)["error"].isNull()) {
            processError_failBlock(errorFromServer((*answer)["error"]), failure);
            return;
        }
        const Value& result = (*answer)["result"];
        // A missing or non-dictionary "result" becomes a model built from an empty dictionary, so
        // the caller gets an object here and never nullptr.
        auto model = std::make_shared<SPXCamStampListV2>(result.isDictionary() ? result : Value(Dictionary{}));
        // The ETag and last-access key are stored only once the archive is written. Storing the
        // ETag after a failed write could bring a 304 for a list that the file does not hold. The
        // model is still delivered when the write fails.
        if (platform::foundation::KeyedArchiver::archiveRootObject_toFile(*model, path)) {
            const auto response = operation.response();
            storeEtagValue_forKey(response ? response->valueForHTTPHeaderField("Etag") : std::nullopt, eTagKey);
            setStampOverviewLastAccessKey_category(uniqueKey, category);
        }
        // Without a success block the new list goes straight into the shared SPXPostDecoList; with
        // one, installing it is left to that block, as the paired request below does.
        onMain([success, model] {
            if (success)
                success(model);
            else
                SPXPostDecoList::sharedObject()->setStampDataV2_preload(model, false);
        });
    };

    auto onFailure = [success, failure, uniqueKey, eTagKey, path, category](
                         platform::net::HTTPRequestOperation* operation, const Error& error) {
        const auto response = operation ? operation->response() : std::nullopt;
        // A 304 arrives on the failure path although it means that the stored list is still
        // current. With the last-access key equal to this request's key, success gets nullptr,
        // meaning "nothing changed"; with another key, the list is read back from its archive and
        // that key becomes the last accessed.
        if (response && response->statusCode() == 304) {
            if (getStampOverviewLastAccessKeyWithCategory(category) == uniqueKey) {
                if (success) onMain([success] { success(nullptr); });
                return;
            }
            if (!platform::foundation::FileManager::defaultManager().fileExistsAtPath(path)) return;
            auto model = std::dynamic_pointer_cast<SPXCamStampListV2>(SPXPostDecoList::unarchiveWithPath_eTagKey(path, eTagKey));
            setStampOverviewLastAccessKey_category(uniqueKey, category);
            if (success) onMain([success, model] { success(model); });
            return;
        }
        if (failure) onMain([failure, error] { failure(error); });
    };

    return requestByGetWithURL_eTagKey_params_success_failure(stampOverviewAPIURLWithCategory(category), eTagKey,
                                                              stampOverviewParameters(), std::move(onSuccess),
                                                              std::move(onFailure));
}

// Runs category 0 and then category 1, the second started from the first one's success block.
// Success can thus be called twice, once per list, or not at all when both are unchanged. If the
// first request fails, failure is called and category 1 is not requested.
SPXClient::OverviewPairPtr SPXClient::requestStampOverviewWithSuccess_failure(StampOverviewSuccess success,
                                                                              OverviewFailure failure) {
    auto self = std::static_pointer_cast<SPXClient>(shared_from_this());
    auto requests = std::make_shared<OverviewPairRequests>();
    requests->first = requestStampOverviewWithCategory_success_failure(
        0,
        [self, success, failure, weakRequests = std::weak_ptr(requests)](const std::shared_ptr<SPXCamStampListV2>& shop) {
            // A nullptr shop list means unchanged: nothing is installed or reported, but category
            // 1 is still requested.
            if (shop) {
                SPXPostDecoList::sharedObject()->setStampDataV2_preload(shop, false);
                if (success) success(shop);
            }
            auto second = self->requestStampOverviewWithCategory_success_failure(
                1,
                [success](const std::shared_ptr<SPXCamStampListV2>& others) {
                    if (!others) return;
                    SPXPostDecoList::sharedObject()->setStampDataV2_preload(others, false);
                    if (success) success(others);
                },
                failure);
            // The pair is held weakly so that the first request's callback does not keep it alive.
            // If the caller has let go of it, the second request still runs and only its handle is
            // not stored.
            if (auto pair = weakRequests.lock()) pair->second = std::move(second);
        },
        failure);
    return requests;
}
