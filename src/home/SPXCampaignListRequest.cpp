/*
 * Fetches the campaign list with a conditional GET and keeps a local archive for unchanged
 * answers. A full answer is parsed, archived and delivered, and its ETag is stored under a key for
 * the locale and country. A 304 arrives through the failure callback and is answered from the
 * archive.
 */
#include "home/SPXCampaignListRequest.h"

#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "net/SPXClient.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/net/HTTPRequestOperation.h"

using platform::foundation::Error;
using platform::foundation::Value;

std::string SPXCampaignListRequest::eTagKey() {
    return "QBCampaignInfoKey_" + SPXClient::locale() + "_" + SPXSettings::isoCountryCode();
}

void SPXCampaignListRequest::getCameraCampaignList(Completion completion) {
    // Wraps the completion so that an empty one is tolerated on each path.
    auto deliver = [completion](std::shared_ptr<SPXCampaignList> list, std::optional<Error> error) {
        if (completion) completion(list, error);
    };
    if (SPXClient::getAPIServerURL().empty()) {
        // Queued rather than called directly, so the caller's own code finishes first when it runs
        // on the main queue.
        platform::dispatch::DispatchQueue::main()->async([deliver] {
            deliver(nullptr, Error(SPXServerAPIDomain, SPXServerAPIErrorUnexpected, {}));
        });
        return;
    }
    const std::string path = "/campaign/overview?locale=" + SPXClient::locale() + "&occ=" + SPXSettings::isoCountryCode() +
                             "&displayWidth=" + std::to_string(static_cast<int>(SPXUtility::screenSizeInPixel().width));
    // Computed once and captured by both callbacks, so the ETag is stored or removed under the key
    // the request used, even if the locale changes meanwhile.
    const std::string key = eTagKey();
    SPXClient::sharedClient()->requestByGetWithURL_eTagKey_params_success_failure(
        SPXClient::getAPIServerFormat(path), key, std::nullopt,
        [deliver, key](platform::net::HTTPRequestOperation& operation, const std::optional<Value>& answer) {
            if (!answer || !answer->isDictionary()) {
                deliver(nullptr, Error(SPXServerAPIDomain, SPXServerAPIErrorUnexpected, {}));
                return;
            }
            auto list = SPXCampaignList::initWithDictionary((*answer)["result"]);
            // The archive is written before the ETag is stored, because a later 304 relies on the
            // archived list.
            list->saveCache();
            if (auto response = operation.response())
                SPXClient::storeEtagValue_forKey(response->valueForHTTPHeaderField("Etag"), key);
            deliver(list, std::nullopt);
        },
        [deliver, key](platform::net::HTTPRequestOperation* operation, const Error& error) {
            // The operation pointer may be null, in which case the error is passed on as it is.
            std::optional<platform::net::HTTPURLResponse> response;
            if (operation) response = operation->response();
            if (response && response->statusCode() == 304) {
                if (auto archived = SPXCampaignList::loadCampaignListCache()) {
                    deliver(archived, std::nullopt);
                } else {
                    platform::foundation::log("SPXCampaignListRequest: no archived campaign list for a 304 answer");
                    // Without the stored ETag the next request is no longer conditional, so the
                    // server can send the whole list again.
                    SPXClient::removeEtag(key);
                }
                return;
            }
            deliver(nullptr, error);
        });
}
