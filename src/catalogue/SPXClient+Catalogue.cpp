// The store, font and pack requests of SPXClient: delegate-style overviews with their archives,
// ETags and last-access entries, the pack detail and series requests, and the font detail.
#include <functional>
#include <memory>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/TQJSON.h"
#include "net/SPXCampaignList.h"
#include "net/SPXClient.h"
#include "net/SPXClientDelegate.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HTTPRequestOperation.h"

using platform::foundation::Codable;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::FileManager;
using platform::foundation::KeyedArchiver;
using platform::foundation::URL;
using platform::foundation::UserDefaults;
using platform::foundation::Value;

namespace {

// The block runs after the caller has returned, so whatever it needs must be captured by value or
// by shared pointer. References to the caller's locals would dangle.
void onMain(std::function<void()> block) { platform::dispatch::DispatchQueue::main()->async(std::move(block)); }

// The pixel width is cut to a whole number, not rounded: 1242.9 gives "1242".
std::string displayWidthText() { return std::to_string(static_cast<long>(SPXUtility::screenSizeInPixel().width)); }

// Nothing stored gives an empty optional, which never equals a string. A 304 with no last-access
// entry therefore counts as a change of key in handleOverview.
std::optional<std::string> lastAccess(std::string_view key) {
    return UserDefaults::standardUserDefaults().stringForKey(key);
}

void setLastAccess(std::string_view key, std::string_view value) {
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(Value(std::string(value)), key);
    defaults.synchronize();
}

// Without a response the status is 0, which matches no HTTP status, so the caller falls through to
// its checks of the answer itself.
int statusOf(const SPXClientOperation& operation) {
    const auto response = operation.response();
    return response ? response->statusCode() : 0;
}

// Reports to the requester on the main queue; a requester that has gone hears nothing. The
// client is kept alive until the report is made.
void report(SPXClient& client, SPXClientOperation& operation, std::function<void(SPXClientDelegate&)> call) {
    // The weak pointer is taken here but locked only when the block runs on the main queue, so a
    // requester released in between is skipped. One that is not an SPXClientDelegate is skipped
    // too, since the cast gives null.
    std::weak_ptr<platform::foundation::Object> requester = operation.context();
    // `keep` matters beyond the report itself: the calls built in setModelSteps and handlePack
    // hold the client as a plain pointer, and this capture is what keeps that pointer valid while
    // they run.
    onMain([requester, keep = client.shared_from_this(), call = std::move(call)] {
        auto alive = std::dynamic_pointer_cast<SPXClientDelegate>(requester.lock());
        if (alive) call(*alive);
    });
}

// What differs between the three overview requests.
struct OverviewRequest {
    // Both the place a new model is written and the place a 304 reads from. It contains the locale
    // key, so each key has its own archive.
    std::string archivePath;
    // Must be the key the request builder used for If-None-Match, or the stored ETag and the
    // archive stop describing the same answer.
    std::string eTagKey;
    // Names the defaults entry whose value is the locale key last handled. The key is the entry's
    // value, not part of its name, so a change of locale shows up as a mismatch.
    std::string lastAccessKey;
    const char* notObjectDomain = SPXServerAPIDomain;
    bool reportWhenCurrent = false;  // store detail: (nothing, nothing) on 304 with the same key
    // Covers a 304 for the current key whose archive has gone: with the ETag dropped, the next
    // request carries no condition and can fetch the whole answer again.
    bool dropEtagWhenCurrentAndMissing = false;
    // Always given a dictionary, an empty one when the answer has no usable "result", so it need
    // not check the type of its input.
    std::function<std::shared_ptr<Codable>(const Value& result)> make;
    std::function<void(Codable& reread)> afterReread;  // store list: completed events leave
    std::function<std::shared_ptr<Codable>()> readPrevious;
    // Runs only after the new model has been archived, so data of the previous model is not
    // cleared on behalf of one that was never stored.
    std::function<void(const std::shared_ptr<Codable>& previous, const std::shared_ptr<Codable>& model)> cleanUp;
    // Hears one of three outcomes: a model without an error, an error without a model, or neither.
    // Implementations must not take a missing error to mean that a model is there.
    std::function<void(SPXClientDelegate&, const std::shared_ptr<Codable>&, const std::optional<Error>&)> callback;
};

// Settles one overview answer in a fixed order: transport error, 304, shape of the answer, server
// error, new model. For a 304, take a last-access entry of "A" and a K of "B": the archive for "B"
// is read, the entry becomes "B" and the model is reported. A second 304 for "B" then finds the
// keys equal and stops early.
void handleOverview(SPXClient& client, SPXClientOperation& operation, const std::optional<Value>& answer,
                    const std::optional<Error>& error, const std::string& K, const OverviewRequest& request) {
    // Copied out of `request`, which is a local of the result method and is gone by the time the
    // main queue runs the report.
    auto callback = request.callback;
    auto reportResult = [&](std::shared_ptr<Codable> model, std::optional<Error> failure) {
        report(client, operation, [callback, model, failure](SPXClientDelegate& delegate) { callback(delegate, model, failure); });
    };
    // Comes before the 304 check, so a 304 reaches the branch below only when the operation
    // delivers it without an error.
    if (error) return reportResult(nullptr, error);

    auto& files = FileManager::defaultManager();
    if (statusOf(operation) == 304) {
        // Equal keys mean this overview was already handled for the same locale key, so the
        // archive is not read again.
        if (lastAccess(request.lastAccessKey) == K) {
            if (request.dropEtagWhenCurrentAndMissing && !files.fileExistsAtPath(request.archivePath))
                SPXClient::removeEtag(request.eTagKey);
            // Neither model nor error is the signal for "unchanged". It is sent only for requests
            // that ask for it; the others end here without a report.
            if (request.reportWhenCurrent) reportResult(nullptr, std::nullopt);
            return;
        }
        // A 304 has no body to build from, so without the archive there is nothing to hand out.
        // Removing the ETag lets the next request go out unconditionally and bring the full
        // answer.
        if (!files.fileExistsAtPath(request.archivePath)) {
            SPXClient::removeEtag(request.eTagKey);
            return;
        }
        platform::foundation::Error readFailure;
        auto model = platform::foundation::KeyedUnarchiver::unarchiveObjectWithFile(request.archivePath, &readFailure);
        if (!model) {
            // Only a damaged archive of the app's own goes; what was no file of its own (a link,
            // FIFO or folder) the read already set aside whole.
            if (readFailure.code != platform::foundation::kFileReadNoSuchFileError) {
                platform::foundation::log("SPXClient: unreadable archive " + request.archivePath + " deleted");
                platform::foundation::removeOwnFile(request.archivePath);
            }
            // The ETag goes along with the unreadable archive. If it stayed, the server could keep
            // answering 304 for content that can no longer be read here.
            SPXClient::removeEtag(request.eTagKey);
        } else if (request.afterReread) {
            // Changes only the model in memory, as nothing here writes it back to the archive. The
            // step has to be repeated after each reread.
            request.afterReread(*model);
        }
        // Recorded after the reread, so the next 304 with this key takes the short path above.
        setLastAccess(request.lastAccessKey, K);
        return reportResult(model, std::nullopt);
    }

    // From here on the answer should carry a body. One that is missing or is not an object becomes
    // an "unexpected" error in the domain the request chose.
    if (!answer || !answer->isDictionary())
        return reportResult(nullptr, Error(request.notObjectDomain, SPXServerAPIErrorUnexpected));
    // Tested before "result", so an answer holding both members counts as a failure and leaves the
    // archive, the ETag and the last-access entry as they were.
    if (!(*answer)["error"].isNull()) return reportResult(nullptr, SPXClient::errorFromServer((*answer)["error"]));

    const Value& result = (*answer)["result"];
    // A missing or malformed "result" is not an error: the model is built from an empty dictionary
    // and then archived and reported like any other.
    auto model = request.make(result.isDictionary() ? result : Value(Dictionary{}));
    // Has to happen before the archive is written two lines down. Afterwards the clean-up would
    // compare the new model with itself and find nothing to remove.
    auto previous = request.readPrevious ? request.readPrevious() : nullptr;
    // The ETag, the last-access entry and the clean-up all depend on this write. Were the ETag
    // kept after a failed write, a later 304 would vouch for an archive that still holds older
    // content.
    if (model && KeyedArchiver::archiveRootObject_toFile(*model, request.archivePath)) {
        SPXClient::storeEtagValue_forKey(client.valueForEtag(operation), request.eTagKey);
        setLastAccess(request.lastAccessKey, K);
        if (request.cleanUp) request.cleanUp(previous, model);
    }
    // Reached even if the archive could not be written: the requester still gets the new model, it
    // just was not saved for later.
    reportResult(model, std::nullopt);
}

// The delegate method that hears a request about `Model`.
template <class Model>
using DidGet = void (SPXClientDelegate::*)(SPXClient&, const std::shared_ptr<Model>&, const std::optional<Error>&);

// Fills the steps of an overview request that know its model: building it from "result",
// reading the stored one before it is replaced, the clean-up between the two, and the delegate
// method that hears the outcome. handleOverview sees them through Codable.
template <class Model>
void setModelSteps(OverviewRequest& request, SPXClient& client,
                   std::function<std::shared_ptr<Model>(const Value& result)> make,
                   std::function<std::shared_ptr<Model>()> readPrevious,
                   void (*cleanUp)(const std::shared_ptr<Model>& previous, const std::shared_ptr<Model>& model),
                   DidGet<Model> didGet) {
    // The typed pointer converts to a Codable one without a cast, which requires `Model` to derive
    // from Codable.
    request.make = [make = std::move(make)](const Value& value) -> std::shared_ptr<Codable> { return make(value); };
    request.readPrevious = [readPrevious = std::move(readPrevious)] {
        return std::static_pointer_cast<Codable>(readPrevious());
    };
    // Going back to `Model` needs a checked cast. A null `previous`, as when nothing was stored
    // before, stays null, so the clean-up functions must accept that.
    request.cleanUp = [cleanUp](const std::shared_ptr<Codable>& previous, const std::shared_ptr<Codable>& model) {
        cleanUp(std::dynamic_pointer_cast<Model>(previous), std::dynamic_pointer_cast<Model>(model));
    };
    // `self` is a plain pointer without ownership. The callback may be run only through report,
    // which holds the client until the block is done.
    request.callback = [self = &client, didGet](SPXClientDelegate& delegate, const std::shared_ptr<Codable>& model,
                                                const std::optional<Error>& failure) {
        (delegate.*didGet)(*self, std::dynamic_pointer_cast<Model>(model), failure);
    };
}

// The result can be empty, so the request built from it can be empty as well. That is why
// setETagHeader starts by testing its request.
std::optional<URL> apiURL(const std::string& path) { return URL::URLWithString(SPXClient::getAPIServerFormat(path)); }

void setETagHeader(std::optional<platform::net::URLRequest>& request, std::string_view eTagKey) {
    if (!request) return;
    const auto eTag = SPXClient::storedEtagForKey(eTagKey);
    // If-None-Match asks the server for a 304 when its content still has this ETag. With none
    // stored, or an empty one, the header is left off and the full answer is wanted.
    if (eTag && !eTag->empty()) request->setValue_forHTTPHeaderField(*eTag, "If-None-Match");
}

// What a block-style request does with an answer first: one that is not an object, or that
// carries an error member, is told to `failure` and answers null; otherwise the model is built
// from "result" and archived to `path`, and once that is written the answer's ETag is kept under
// `eTagKey` and `onArchived` runs.
template <class Model>
std::shared_ptr<Model> archivedModelFromAnswer(platform::net::HTTPRequestOperation& operation,
                                               const std::optional<Value>& answer,
                                               const SPXClient::OverviewFailure& failure, const std::string& path,
                                               const std::string& eTagKey, const std::function<void()>& onArchived = {}) {
    if (!answer || !answer->isDictionary()) {
        // Only the failure block goes to the main queue. The null returned next tells the caller
        // that the outcome has been dealt with and that it must not call anything more.
        if (failure) onMain([failure] { failure(Error(SPXServerAPIDomain, SPXServerAPIErrorUnexpected)); });
        return nullptr;
    }
    if (!(*answer)["error"].isNull()) {
        SPXClient::processError_failBlock(SPXClient::errorFromServer((*answer)["error"]), failure);
        return nullptr;
    }
    const Value& result = (*answer)["result"];
    // As in handleOverview, a "result" that is no dictionary gives a model built from an empty
    // one.
    auto model = std::make_shared<Model>(result.isDictionary() ? result : Value(Dictionary{}));
    // The order is archive, then ETag, then `onArchived`, so neither the ETag nor a last-access
    // entry can refer to an archive that was not written. The model is returned in either case.
    if (KeyedArchiver::archiveRootObject_toFile(*model, path)) {
        const auto response = operation.response();
        SPXClient::storeEtagValue_forKey(response ? response->valueForHTTPHeaderField("Etag") : std::nullopt, eTagKey);
        if (onArchived) onArchived();
    }
    return model;
}

}  // namespace

// ---- Keys ----

std::string SPXClient::campaignOverviewEtagKey(std::string_view K) { return "QBCampaignInfoKey_" + std::string(K); }
// The locale key is part of the file name, as it is of the ETag key, so switching locale picks
// another archive and ETag pair and leaves the first in place.
std::string SPXClient::campaignOverviewSerializePath(std::string_view K) {
    return dataFilePathWithFileName("campaign_overview_" + std::string(K) + ".ser");
}

std::string SPXClient::storeOverviewEtagKey(std::string_view K) { return "QBStoreInfoKey_" + std::string(K); }
std::string SPXClient::storeOverviewSerializePath(std::string_view K) {
    return dataFilePathWithFileName("store_overview_" + std::string(K) + ".ser");
}
// Shares its prefix with the store overview key, with the store id placed before the locale key.
// Store 12 with key "X" gives "QBStoreInfoKey_12_X", and its archive is "store_detail_12_X.ser".
std::string SPXClient::storeDetailEtagKey(std::int64_t storeId, std::string_view K) {
    return "QBStoreInfoKey_" + std::to_string(storeId) + "_" + std::string(K);
}
std::string SPXClient::storeDetailSerializePath(std::int64_t storeId, std::string_view K) {
    return dataFilePathWithFileName("store_detail_" + std::to_string(storeId) + "_" + std::string(K) + ".ser");
}
// Holds the store id but not the locale key, which is the value stored under it. Each store thus
// remembers just the last locale key it was handled for.
std::string SPXClient::storeDetailLastAccessKey(std::int64_t storeId) {
    return "QBLastAccessStoreDetailParam_" + std::to_string(storeId);
}
std::string SPXClient::fontOverviewEtagKey(std::string_view K) { return "QBFontInfoKey_" + std::string(K); }
std::string SPXClient::fontOverviewSerializePath(std::string_view K) {
    return dataFilePathWithFileName("font_overview_" + std::string(K) + ".ser");
}
// Pack ETags are keyed by section id alone and, unlike the overview ones, do not contain the
// locale key.
std::string SPXClient::stampDetailEtagKey(std::int64_t sectionId) { return "QBStampDetailInfoKey_" + std::to_string(sectionId); }
std::string SPXClient::seriesStampEtagKey(std::int64_t sectionId) { return "QBSeriesStampInfoKey_" + std::to_string(sectionId); }

// ---- Request builders ----

std::optional<platform::net::URLRequest> SPXClient::requestCameraCampaignList() const {
    auto request = URLRequestWithURL_method_body_hasCookie(
        apiURL("/campaign/overview?locale=" + locale() + "&occ=" + SPXSettings::isoCountryCode() + "&displayWidth=" +
               displayWidthText()),
        "GET", std::nullopt, false);
    // Uses the same key function as the result method for this request. The two have to change
    // together, or the ETag saved there is never found here.
    setETagHeader(request, campaignOverviewEtagKey(localeAndMcc()));
    return request;
}

std::optional<platform::net::URLRequest> SPXClient::requestStoreOverview() const {
    auto request = URLRequestWithURL_method_body_hasCookie(
        apiURL("/store/overview?locale=" + locale() + "&occ=" + SPXSettings::isoCountryCode() + "&displayWidth=" +
               displayWidthText()),
        "GET", std::nullopt, false);
    setETagHeader(request, storeOverviewEtagKey(localeAndMcc()));
    return request;
}

std::optional<platform::net::URLRequest> SPXClient::requestStoreDetail(std::int64_t storeId) const {
    // The limits sent as "mrs" and "mrss" are read from SPXCamStampModels, so changing them there
    // changes the request too.
    auto request = URLRequestWithURL_method_body_hasCookie(
        apiURL("/store/" + std::to_string(storeId) + "/stamps?locale=" + locale() + "&occ=" + SPXSettings::isoCountryCode() +
               "&displayWidth=" + displayWidthText() + "&mrs=" + std::to_string(SPXCamStampModels::maxRepresentativeStamps()) +
               "&mrss=" + std::to_string(SPXCamStampModels::maxRepresentativeStampsForShop())),
        "GET", std::nullopt, false);
    setETagHeader(request, storeDetailEtagKey(storeId, localeAndMcc()));
    return request;
}

std::optional<platform::net::URLRequest> SPXClient::requestCameraFontList() const {
    // Unlike the store and campaign overviews, this one sends no display width.
    auto request = URLRequestWithURL_method_body_hasCookie(
        apiURL("/font/v2/overview?locale=" + locale() + "&occ=" + SPXSettings::isoCountryCode()), "GET", std::nullopt, false);
    setETagHeader(request, fontOverviewEtagKey(localeAndMcc()));
    return request;
}

std::optional<platform::net::URLRequest> SPXClient::requestStampSectionDetail_withRestrictedAPI(std::int64_t sectionId,
                                                                                               bool restricted) const {
    // `restricted` selects the path alone, the query being the same for both. Section 305 asks for
    // "/v2/stamp/section/305" when restricted and "/v2/stamp/section/nofilter/305" when not.
    const std::string path = std::string(restricted ? "/v2/stamp/section/" : "/v2/stamp/section/nofilter/") +
                             std::to_string(sectionId) + "?locale=" + locale() + "&occ=" + SPXSettings::isoCountryCode() +
                             "&displayWidth=" + displayWidthText();
    auto request = URLRequestWithURL_method_body_hasCookie(apiURL(path), "GET", std::nullopt, false);
    setETagHeader(request, stampDetailEtagKey(sectionId));
    return request;
}

std::optional<platform::net::URLRequest> SPXClient::requestSeriesStampList_withProductList(
    std::int64_t sectionId, const std::optional<platform::foundation::Array>& productIds) const {
    // The parameters travel as a JSON body instead of a query. The numbers are converted to text
    // first, so they arrive as JSON strings.
    Dictionary body;
    body["locale"] = Value(locale());
    body["occ"] = Value(SPXSettings::isoCountryCode());
    body["displayWidth"] = Value(displayWidthText());
    body["mrs"] = Value(std::to_string(SPXCamStampModels::maxRepresentativeStamps()));
    body["mrss"] = Value(std::to_string(SPXCamStampModels::maxRepresentativeStampsForShop()));
    // An absent list leaves the member out altogether, while an empty list is still sent as an
    // empty array. The server can tell the two apart.
    if (productIds) body["productIds"] = Value(*productIds);
    // If the body cannot be turned into JSON, an empty object is posted, so the request always has
    // a valid body.
    const std::string text = TQJSONStringFromObject(Value(std::move(body))).value_or("{}");
    auto request = URLRequestWithURL_method_body_isJsonType_hasCookie(
        apiURL("/v2/stamp/series/" + std::to_string(sectionId)), "POST", Data(text.begin(), text.end()), true, false);
    setETagHeader(request, seriesStampEtagKey(sectionId));
    return request;
}

// ---- Delegate-style requests ----

SPXClient::OperationPtr SPXClient::getCameraCampaignListWithDelegate(std::weak_ptr<platform::foundation::Object> requester) {
    // The request, its requester and the result method are tied together here. The answer comes
    // back through the named selector, which is given along with the member function that serves
    // it.
    return enqueueRequest(std::move(requester), requestCameraCampaignList(),
                          selectorFor("clientOperation:didReceiveGetCameraCampaignListResult:error:",
                                      &SPXClient::clientOperation_didReceiveGetCameraCampaignListResult_error));
}

SPXClient::OperationPtr SPXClient::getStoreOverviewWithDelegate(std::weak_ptr<platform::foundation::Object> requester) {
    return enqueueRequest(std::move(requester), requestStoreOverview(),
                          selectorFor("clientOperation:didReceiveGetStoreOverviewResult:error:",
                                      &SPXClient::clientOperation_didReceiveGetStoreOverviewResult_error));
}

SPXClient::OperationPtr SPXClient::getStoreDetailWithDelegate_storeId(std::weak_ptr<platform::foundation::Object> requester,
                                                                      std::int64_t storeId) {
    // As enqueueRequest, with the store id kept on the operation before it is queued.
    auto operation = SPXClientOperation::operationWithContext_priority(std::move(requester), 0);
    operation->setRunOnCurrentThread(true);
    operation->setRequest(requestStoreDetail(storeId));
    // Stored so the result method can work out the archive path and keys. It has to be set before
    // the operation is queued, since the answer may arrive at any time after that.
    operation->setValue_forKey(Value(static_cast<long long>(storeId)), "storeId");
    // The handler is held weakly, so a waiting operation does not keep the client alive by itself.
    operation->setHandler_selector(weak_from_this(),
                                   selectorFor("clientOperation:didReceiveGetStoreDetailResult:error:",
                                               &SPXClient::clientOperation_didReceiveGetStoreDetailResult_error));
    // Must stay last: once queued, the operation may start, and everything set above has to be in
    // place by then.
    mOperationQueue->addOperation(operation);
    return operation;
}

SPXClient::OperationPtr SPXClient::getCameraFontListWithDelegate(std::weak_ptr<platform::foundation::Object> requester) {
    return enqueueRequest(std::move(requester), requestCameraFontList(),
                          selectorFor("clientOperation:didReceiveGetCameraFontListResult:error:",
                                      &SPXClient::clientOperation_didReceiveGetCameraFontListResult_error));
}

SPXClient::OperationPtr SPXClient::getStampSectionDetailWithDelegate_sectionId_apiType(
    std::weak_ptr<platform::foundation::Object> requester, std::int64_t sectionId, bool restricted) {
    return enqueueRequest(std::move(requester), requestStampSectionDetail_withRestrictedAPI(sectionId, restricted),
                          selectorFor("clientOperation:didReceiveGetStampSectionDetailResult:error:",
                                      &SPXClient::clientOperation_didReceiveGetStampSectionDetailResult_error));
}

SPXClient::OperationPtr SPXClient::getSeriesStampListWithDelegate_sectionId_productIds(
    std::weak_ptr<platform::foundation::Object> requester, std::int64_t sectionId,
    const std::optional<platform::foundation::Array>& productIds) {
    return enqueueRequest(std::move(requester), requestSeriesStampList_withProductList(sectionId, productIds),
                          selectorFor("clientOperation:didReceiveGetSeriesStampListResult:error:",
                                      &SPXClient::clientOperation_didReceiveGetSeriesStampListResult_error));
}

// ---- Result methods ----

void SPXClient::clientOperation_didReceiveGetCameraCampaignListResult_error(SPXClientOperation& operation,
                                                                            const std::optional<Value>& result,
                                                                            const std::optional<Error>& error) {
    // The classes are registered before handleOverview because both a 304 and the load of the
    // previous list may have to decode an archive.
    SPXCampaignList::registerClasses();
    const std::string K = localeAndMcc();
    OverviewRequest request;
    request.archivePath = campaignOverviewSerializePath(K);
    request.eTagKey = campaignOverviewEtagKey(K);
    request.lastAccessKey = kLastAccessCampaignKey;
    request.notObjectDomain = SnaporaAPIDomain;
    // With this flag and no `reportWhenCurrent`, a 304 for the current key reports nothing, but it
    // does drop the ETag if the archive has disappeared.
    request.dropEtagWhenCurrentAndMissing = true;
    // The stored list is read before the new one replaces it, as the store requests do.
    setModelSteps<SPXCampaignList>(request, *this, &SPXCampaignList::initWithDictionary,
                                   &SPXPostDecoList::loadCampaignListCache,
                                   &SPXPostDecoList::removeUselessCampaignData_newData,
                                   &SPXClientDelegate::client_didGetCameraCampaignList_error);
    handleOverview(*this, operation, result, error, K, request);
}

void SPXClient::clientOperation_didReceiveGetStoreOverviewResult_error(SPXClientOperation& operation,
                                                                       const std::optional<Value>& result,
                                                                       const std::optional<Error>& error) {
    SPXCamStoreList::registerClasses();
    const std::string K = localeAndMcc();
    OverviewRequest request;
    request.archivePath = storeOverviewSerializePath(K);
    request.eTagKey = storeOverviewEtagKey(K);
    request.lastAccessKey = kLastAccessStoreKey;
    // Applies to lists reread from the archive, where events may have ended since the list was
    // stored. A list fresh from the server does not pass through here.
    request.afterReread = [](Codable& reread) {
        if (auto* list = dynamic_cast<SPXCamStoreList*>(&reread)) list->removeStoresOfCompletedEvents();
    };
    setModelSteps<SPXCamStoreList>(
        request, *this, [](const Value& value) { return std::make_shared<SPXCamStoreList>(value); },
        &SPXPostDecoList::loadStoreListCache, &SPXPostDecoList::removeUselessStoreListData_newData,
        &SPXClientDelegate::client_didGetStoreOverview_error);
    handleOverview(*this, operation, result, error, K, request);
}

void SPXClient::clientOperation_didReceiveGetStoreDetailResult_error(SPXClientOperation& operation,
                                                                     const std::optional<Value>& result,
                                                                     const std::optional<Error>& error) {
    SPXCamStampModels::registerClasses();
    const std::string K = localeAndMcc();
    // The id comes from the operation and not from the answer, because a 304 has no body to take
    // it from.
    const std::int64_t storeId = operation.valueForKey("storeId").value_or(Value()).integerValue();
    OverviewRequest request;
    request.archivePath = storeDetailSerializePath(storeId, K);
    request.eTagKey = storeDetailEtagKey(storeId, K);
    request.lastAccessKey = storeDetailLastAccessKey(storeId);
    // The requester of a store detail is told of an unchanged answer by a call with neither model
    // nor error, so it can stop waiting and use what it has.
    request.reportWhenCurrent = true;
    // The loader needs the store id, so it is wrapped in a lambda that holds a copy. The overview
    // loaders take no argument and are passed as they are.
    setModelSteps<SPXCamStampCategory>(
        request, *this, [](const Value& value) { return std::make_shared<SPXCamStampCategory>(value); },
        [storeId] { return SPXPostDecoList::loadStoreDetailCache(storeId); },
        &SPXPostDecoList::removeUselessStoreDetailData_newData, &SPXClientDelegate::client_didGetStoreDetail_error);
    handleOverview(*this, operation, result, error, K, request);
}

void SPXClient::clientOperation_didReceiveGetCameraFontListResult_error(SPXClientOperation& operation,
                                                                        const std::optional<Value>& result,
                                                                        const std::optional<Error>& error) {
    SPXCamFontList::registerClasses();
    const std::string K = localeAndMcc();
    OverviewRequest request;
    request.archivePath = fontOverviewSerializePath(K);
    request.eTagKey = fontOverviewEtagKey(K);
    request.lastAccessKey = kLastAccessFontKey;
    request.notObjectDomain = SnaporaAPIDomain;
    // Fonts follow the campaign list here: a 304 for the current key is silent, and a missing
    // archive costs the ETag so that the next request fetches the list anew.
    request.dropEtagWhenCurrentAndMissing = true;
    // The stored list is read before the new one replaces it, as the store requests do.
    setModelSteps<SPXCamFontList>(
        request, *this, [](const Value& value) { return std::make_shared<SPXCamFontList>(value); },
        &SPXPostDecoList::loadFontListCache, &SPXPostDecoList::removeUselessFontData_newData,
        &SPXClientDelegate::client_didGetCameraFontList_error);
    handleOverview(*this, operation, result, error, K, request);
}

namespace {

// The shared steps of the pack requests: error, 304, not an object, error member. Answers the
// "result" dictionary to build from, or nothing when the request ended here.
std::optional<Value> packResult(SPXClient& client, SPXClientOperation& operation, const std::optional<Value>& answer,
                                const std::optional<Error>& error, bool reportOn304,
                                const std::function<void(SPXClientDelegate&, const std::optional<Error>&)>& fail) {
    // Captures by reference because it is used only before packResult returns. The block it hands
    // to report copies `fail` and `failure`, as that one runs later.
    auto reportFailure = [&](std::optional<Error> failure) {
        report(client, operation, [fail, failure](SPXClientDelegate& delegate) { fail(delegate, failure); });
    };
    // The comma operator makes the report first and then returns nothing, which tells handlePack
    // to stop.
    if (error) return reportFailure(error), std::nullopt;
    if (statusOf(operation) == 304) {
        // Despite its name, reportFailure is called without an error here: the delegate gets
        // neither model nor error, meaning the pack is unchanged.
        if (reportOn304) reportFailure(std::nullopt);
        return std::nullopt;
    }
    if (!answer || !answer->isDictionary())
        return reportFailure(Error(SPXServerAPIDomain, SPXServerAPIErrorUnexpected)), std::nullopt;
    if (!(*answer)["error"].isNull()) return reportFailure(SPXClient::errorFromServer((*answer)["error"])), std::nullopt;
    const Value& result = (*answer)["result"];
    // Whatever is returned is a dictionary. The `save` functions rely on this when they
    // dereference `asDictionary()` without testing it.
    return result.isDictionary() ? result : Value(Dictionary{});
}

// A pack request from answer to report: packResult's steps, then the model built from "result",
// saved by `save` (given the model and the result), its ETag kept under `eTagKey(sectionId)`
// only when that worked, and the model reported to `didGet`.
template <class Model>
void handlePack(SPXClient& client, SPXClientOperation& operation, const std::optional<Value>& answer,
                const std::optional<Error>& error, bool reportOn304, DidGet<Model> didGet,
                const std::function<bool(const Model& model, const Value& result)>& save,
                std::string (*eTagKey)(std::int64_t sectionId)) {
    auto result = packResult(client, operation, answer, error, reportOn304,
                             [self = &client, didGet](SPXClientDelegate& delegate, const std::optional<Error>& failure) {
                                 (delegate.*didGet)(*self, nullptr, failure);
                             });
    // Nothing left to do: packResult has already made whatever report was due, so another one here
    // would call the delegate twice.
    if (!result) return;
    auto model = std::make_shared<Model>(*result);
    // Saving comes before the ETag for the same reason as in handleOverview: a 304 is useful only
    // if the content it confirms was stored. The ETag key is built from the id in the model, not
    // the one in the request.
    if (save(*model, *result))
        SPXClient::storeEtagValue_forKey(client.valueForEtag(operation), eTagKey(model->sectionId));
    // The model is reported whether or not it could be saved. `model` is captured by shared
    // pointer, so it lives until the delegate has seen it.
    report(client, operation, [self = &client, didGet, model](SPXClientDelegate& delegate) {
        (delegate.*didGet)(*self, model, std::nullopt);
    });
}

}  // namespace

void SPXClient::clientOperation_didReceiveGetStampSectionDetailResult_error(SPXClientOperation& operation,
                                                                            const std::optional<Value>& answer,
                                                                            const std::optional<Error>& error) {
    // Passes true for `reportOn304`, so an unchanged pack still gives the requester a call, with
    // neither model nor error.
    handlePack<SPXCamStampSectionDetail>(
        *this, operation, answer, error, true, &SPXClientDelegate::client_didGetStampSectionDetail_error,
        [](const SPXCamStampSectionDetail& detail, const Value& result) {
            // The cache is given the server's own dictionary and not the model, with the model
            // supplying only the section id.
            return SPXSectionDetailCache::saveStampSectionDetail_withData(detail.sectionId, *result.asDictionary());
        },
        &stampDetailEtagKey);
}

void SPXClient::clientOperation_didReceiveGetSeriesStampListResult_error(SPXClientOperation& operation,
                                                                         const std::optional<Value>& answer,
                                                                         const std::optional<Error>& error) {
    // Passes false for `reportOn304`: an unchanged series ends without a call to the delegate,
    // unlike the pack details.
    handlePack<SPXCamSeriesStampList>(
        *this, operation, answer, error, false, &SPXClientDelegate::client_didGetSeriesStampList_error,
        [](const SPXCamSeriesStampList& series, const Value& result) {
            return SPXSectionDetailCache::saveSeriesStampList_withData(series.sectionId, *result.asDictionary());
        },
        &seriesStampEtagKey);
}

// ---- Font detail (block-style) ----

std::shared_ptr<SPXCamFont> SPXClient::cachedFontWithFontId(std::int64_t fontId) {
    SPXCamFontList::registerClasses();
    const std::string key = fontDetailUniqueKeyWithFontId(fontId);
    // Works from the archive alone and sends no request. The result is null if nothing could be
    // read or if what was read is not an SPXCamFont, so callers have to test it.
    return std::dynamic_pointer_cast<SPXCamFont>(
        SPXPostDecoList::unarchiveWithPath_eTagKey(fontDetailSerializePathWithUniqueKey(key), fontDetailETagWithUniqueKey(key)));
}

SPXClient::HTTPOperationPtr SPXClient::requestFontDetailWithFontId_success_failure(std::int64_t fontId,
                                                                                   FontDetailSuccess success,
                                                                                   OverviewFailure failure) {
    SPXCamFontList::registerClasses();
    const std::string key = fontDetailUniqueKeyWithFontId(fontId);
    const std::string eTagKey = fontDetailETagWithUniqueKey(key);
    // The path and the ETag key come from the same unique key, which keeps the archive and its
    // ETag a pair. cachedFontWithFontId derives both in the same way and so finds what is stored
    // here.
    const std::string path = fontDetailSerializePathWithUniqueKey(key);
    Dictionary params;
    params["locale"] = Value(locale());
    params["occ"] = Value(SPXSettings::isoCountryCode());

    // Everything is captured by value because the answer arrives after this method has returned.
    auto onSuccess = [success, failure, eTagKey, path](platform::net::HTTPRequestOperation& operation,
                                                       const std::optional<Value>& answer) {
        auto font = archivedModelFromAnswer<SPXCamFont>(operation, answer, failure, path, eTagKey);
        // A null font means the failure path was already taken inside archivedModelFromAnswer, so
        // calling `failure` again would report it twice.
        if (!font) return;
        if (success) onMain([success, font] { success(font); });
    };
    // The operation can be null here, in which case there is no status to look at and the error
    // goes straight to `failure`.
    auto onFailure = [success, failure, eTagKey, path](platform::net::HTTPRequestOperation* operation, const Error& error) {
        const auto response = operation ? operation->response() : std::nullopt;
        // In the block-style requests a 304 arrives as a failure, since it is not a success
        // status. It is turned back into a success served from the archive.
        if (response && response->statusCode() == 304) {
            if (!FileManager::defaultManager().fileExistsAtPath(path)) return;
            // The cast gives null when the archive cannot be read as a font, so `success` has to
            // be ready for a null font.
            auto font = std::dynamic_pointer_cast<SPXCamFont>(SPXPostDecoList::unarchiveWithPath_eTagKey(path, eTagKey));
            if (success) onMain([success, font] { success(font); });
            return;
        }
        if (failure) onMain([failure, error] { failure(error); });
    };
    // The ETag key is passed along with the URL, whereas the delegate-style builders call
    // setETagHeader themselves.
    return requestByGetWithURL_eTagKey_params_success_failure(fontDetailAPIURLWithFontId(fontId), eTagKey, params,
                                                              std::move(onSuccess), std::move(onFailure));
}

// ---- Frames ----

std::string SPXClient::frameDetailEtagKey(std::int64_t sectionId) { return "QBFrameDetailInfoKey_" + std::to_string(sectionId); }

std::optional<platform::net::URLRequest> SPXClient::requestFrameSectionDetail_withRestrictedAPI(std::int64_t sectionId,
                                                                                               bool restricted) const {
    // Built like the stamp path, with "nofilter/" added when the request is not restricted:
    // section 305 then gives "/frame/v4/section/nofilter/305".
    const std::string path = std::string(restricted ? "/frame/v4/section/" : "/frame/v4/section/nofilter/") +
                             std::to_string(sectionId) + "?locale=" + locale() + "&occ=" + SPXSettings::isoCountryCode() +
                             "&displayWidth=" + displayWidthText();
    auto request = URLRequestWithURL_method_body_hasCookie(apiURL(path), "GET", std::nullopt, false);
    setETagHeader(request, frameDetailEtagKey(sectionId));
    return request;
}

SPXClient::OperationPtr SPXClient::getFrameSectionDetailWithDelegate_sectionId_apiType(
    std::weak_ptr<platform::foundation::Object> requester, std::int64_t sectionId, bool restricted) {
    return enqueueRequest(std::move(requester), requestFrameSectionDetail_withRestrictedAPI(sectionId, restricted),
                          selectorFor("clientOperation:didReceiveGetFrameSectionDetailResult:error:",
                                      &SPXClient::clientOperation_didReceiveGetFrameSectionDetailResult_error));
}

void SPXClient::clientOperation_didReceiveGetFrameSectionDetailResult_error(SPXClientOperation& operation,
                                                                            const std::optional<Value>& answer,
                                                                            const std::optional<Error>& error) {
    // Registered before handlePack so the frame classes are known by the time the detail is
    // archived.
    SPXCamFrameModels::registerClasses();
    // The save step stores the model itself and ignores the raw result, unlike the stamp and
    // series packs, which hand over the dictionary.
    handlePack<SPXCamFrameSectionDetail>(
        *this, operation, answer, error, true, &SPXClientDelegate::client_didGetFrameSectionDetail_error,
        [](const SPXCamFrameSectionDetail& detail, const Value&) { return SPXPostDecoList::saveFrameSectionDetail(detail); },
        &frameDetailEtagKey);
}

SPXClient::Dictionary SPXClient::frameOverviewParameters() {
    Dictionary params;
    params["locale"] = Value(locale());
    params["occ"] = Value(SPXSettings::isoCountryCode());
    params["displayWidth"] = Value(displayWidthText());
    // This limit is the capacity of a frame row, so a change to the row changes how many the
    // request asks for. Both limits are sent as text.
    params["mrs"] = Value(std::to_string(SPXFrameRow::capacity()));
    params["mrss"] = Value(std::to_string(SPXCamFrameModels::maxRepresentativeFramesForShop()));
    return params;
}

SPXClient::HTTPOperationPtr SPXClient::requestFrameOverviewWithCategory_success_failure(int category,
                                                                                       FrameOverviewSuccess success,
                                                                                       OverviewFailure failure) {
    SPXCamFrameModels::registerClasses();
    // The unique key depends on the category, and the ETag key and path are derived from it, so
    // the categories are cached independently.
    const std::string uniqueKey = frameOverviewUniqueKeyWithCategory(category);
    const std::string eTagKey = frameOverviewEtagWithUniqueKey(uniqueKey);
    const std::string path = frameOverviewSerializePathWithUniqueKey(uniqueKey);

    auto onSuccess = [success, failure, uniqueKey, eTagKey, path, category](platform::net::HTTPRequestOperation& operation,
                                                                           const std::optional<Value>& answer) {
        // The last-access entry is written by the `onArchived` step, so only after the archive is
        // in place. Capturing `uniqueKey` by reference is fine there because the step runs before
        // archivedModelFromAnswer returns.
        auto model = archivedModelFromAnswer<SPXCamFrameListV4>(
            operation, answer, failure, path, eTagKey,
            [&uniqueKey, category] { setFrameOverviewLastAccessKey_category(uniqueKey, category); });
        if (!model) return;
        // A caller that gives a `success` block takes charge of the model. Without one, the model
        // goes to the shared SPXPostDecoList instead of being lost.
        onMain([success, model] {
            if (success)
                success(model);
            else
                SPXPostDecoList::sharedObject()->setFrameDataV4_preload(model, false);
        });
    };
    auto onFailure = [success, failure, uniqueKey, eTagKey, path, category](platform::net::HTTPRequestOperation* operation,
                                                                           const Error& error) {
        const auto response = operation ? operation->response() : std::nullopt;
        if (response && response->statusCode() == 304) {
            // A matching entry means this list was already handled under the same key, so
            // `success` is called with null to say that nothing changed. With an entry of "A" and
            // a key of "B", the archive for "B" is read instead and the entry becomes "B", so the
            // next 304 gives null.
            if (getFrameOverviewLastAccessKeyWithCategory(category) == uniqueKey) {
                if (success) onMain([success] { success(nullptr); });
                return;
            }
            if (!FileManager::defaultManager().fileExistsAtPath(path)) return;
            auto model = std::dynamic_pointer_cast<SPXCamFrameListV4>(SPXPostDecoList::unarchiveWithPath_eTagKey(path, eTagKey));
            setFrameOverviewLastAccessKey_category(uniqueKey, category);
            // The model may be null here too, if the archive did not yield an SPXCamFrameListV4.
            if (success) onMain([success, model] { success(model); });
            return;
        }
        if (failure) onMain([failure, error] { failure(error); });
    };
    return requestByGetWithURL_eTagKey_params_success_failure(frameOverviewAPIURLWithCategory(category), eTagKey,
                                                              frameOverviewParameters(), std::move(onSuccess),
                                                              std::move(onFailure));
}

SPXClient::OverviewPairPtr SPXClient::requestFrameOverviewWithSuccess_failure(FrameOverviewSuccess success,
                                                                              OverviewFailure failure) {
    // Shared ownership lets the first request's block start the second one even if the caller has
    // let go of the client meanwhile. The client must itself be held by a shared pointer for this
    // to work.
    auto self = std::static_pointer_cast<SPXClient>(shared_from_this());
    auto requests = std::make_shared<OverviewPairRequests>();
    // Runs the two categories one after the other: category 1 is asked for only from the success
    // block of category 0. If category 0 fails, `failure` is called and category 1 is never
    // requested, so a run ends in at most one call to `failure`. The block holds the pair weakly,
    // because the pair holds the first operation and a strong capture could make a cycle that is
    // never freed.
    requests->first = requestFrameOverviewWithCategory_success_failure(
        0,
        [self, success, failure, weakRequests = std::weak_ptr(requests)](const std::shared_ptr<SPXCamFrameListV4>& shop) {
            // The list is handed over before the second request starts, so category 0 is in place
            // even if category 1 then fails. `shop` is null when the server reported no change for
            // the current key.
            SPXPostDecoList::sharedObject()->setFrameDataV4_preload(shop, false);
            auto second = self->requestFrameOverviewWithCategory_success_failure(
                1,
                [success](const std::shared_ptr<SPXCamFrameListV4>& others) {
                    // The caller's `success` hears only the list of category 1. The list of
                    // category 0 reaches it through the shared SPXPostDecoList, which is updated
                    // before the call.
                    SPXPostDecoList::sharedObject()->setFrameDataV4_preload(others, false);
                    if (success) success(others);
                },
                failure);
            // Puts the second operation where the holder of the pair can reach it. If the pair has
            // been released, the second request still runs and only this record is skipped.
            if (auto pair = weakRequests.lock()) pair->second = std::move(second);
        },
        failure);
    // Returned while `second` is still unset; it is filled in later, once the first request has
    // succeeded, so callers must test it before use.
    return requests;
}
