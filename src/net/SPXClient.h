// SPXClient: the one client of the content server (requests, ETags, archive paths, errors).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "net/SPXClientOperation.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/URLRequest.h"

namespace platform::dispatch {
class OperationQueue;
}
class SPXCamStampListV2;
class SPXCamFont;
class SPXCamFrameListV4;
namespace platform::net {
class HTTPClient;
class HTTPRequestOperation;
}  // namespace platform::net

// The content server's error domain and codes (errorFromServer).
inline constexpr const char* SPXServerAPIDomain = "SPXServerAPIDomain";
// The domain of the campaign and font lists' "not a JSON object" error.
inline constexpr const char* SnaporaAPIDomain = "SnaporaAPIDomain";
enum SPXServerAPIErrorCode : int {
    SPXServerAPIErrorUnexpected = 1000,       // "Unexpected", and an answer that is not a JSON object
    SPXServerAPIErrorSectionNotFound = 1001,  // "SectionNotFound"
    SPXServerAPIErrorOther = 1002,            // any other code, or none
    SPXServerAPIErrorInMaintenance = 1003,    // "InMaintenance"
    SPXServerAPIErrorSectionExpired = 1004,   // "SectionExpired"
    SPXServerAPIErrorStoreNotFound = 1005,    // "StoreNotFound"
};

// SPXClient: the one object through which the system talks to the maker's content server.
// It knows the endpoints (from platform::net::ServerConfiguration), builds the URL requests,
// and runs them two ways:
// - delegate-style: each request is an SPXClientOperation on the client's own queue, which
//   runs one at a time in the order queued (content requests, event logs, push registration
//   alike); its result method runs on the queue's worker thread; the requester (held weakly as
//   the operation's context) hears through SPXClientDelegate;
// - block-style (requestByGetWithURL_eTagKey_params_success_failure): GETs through the
//   platform HTTP client, concurrently with each other and with the queue, blocks on the main
//   queue.
// It keeps the answers' ETags in the user defaults (one entry per key, each write
// synchronised), names the archive files in Documents, and maps the server's error member to
// SPXServerAPIDomain errors.
// The shared client is made once (thread-safe) and lives for the process.
// Tests: tests/net/SPXClientTest.cpp, tests/net/SPXClientEventTest.cpp
class SPXClient : public platform::foundation::Object {
public:
    using Data = platform::foundation::Data;
    using Dictionary = platform::foundation::Dictionary;
    using Error = platform::foundation::Error;
    using Value = platform::foundation::Value;
    using URLRequest = platform::net::URLRequest;
    using OperationPtr = std::shared_ptr<SPXClientOperation>;
    // Block-style blocks: success with (HTTP operation, decoded answer or nothing); failure with
    // (HTTP operation, or null when no request could be built; error).
    using HTTPSuccess = std::function<void(platform::net::HTTPRequestOperation& operation,
                                           const std::optional<Value>& responseObject)>;
    using HTTPFailure = std::function<void(platform::net::HTTPRequestOperation* operation, const Error& error)>;
    // A block-style request as sent; it shows finished once its block has run on the main queue.
    using HTTPOperationPtr = std::shared_ptr<platform::net::HTTPRequestOperation>;
    // The two requests of an overview pair (stamps or frames): the first category's, sent at
    // once, and the second category's, sent from the first's success block on the main queue.
    // `second` stays null until then, and for good when the first ends the sequence. Read on the
    // main thread.
    struct OverviewPairRequests {
        HTTPOperationPtr first;
        HTTPOperationPtr second;
    };
    using OverviewPairPtr = std::shared_ptr<OverviewPairRequests>;

    ~SPXClient() override;

    static std::shared_ptr<SPXClient> sharedClient();
    // Cancels the shared client's operations and forgets it; the next sharedClient() makes a new one.
    static void resetForTesting();

    // Cancels the operations on the delegate-style queue.
    void cancelAllOperations();

    // ---- Login state (nothing in the system sets it) ----
    std::optional<std::string> userHash() const;
    void setUserHash(std::optional<std::string> hash);
    // Header fields sent in place of a request's own when the request asks for the cookie.
    std::optional<platform::net::HTTPHeaderFields> authCookie() const;
    void setAuthCookie(std::optional<platform::net::HTTPHeaderFields> cookie);
    bool isAuthenticated() const { return authCookie().has_value(); }
    // Deletes the cookies of the servers' cookie domain, clears userHash and authCookie, resets
    // the settings of the last user-statistics check and device-token status, and sets the
    // application badge to 0.
    void logout();

    // The block-style HTTP client: base URL the HTTPS API server (port 443), defaults
    // "Accept: application/json" and the system's User-Agent, blocks on the main queue.
    platform::net::HTTPClient& requestManager() const { return *requestManager_; }

    // ---- Server phase and endpoints ----
    // Always 4; setServerPhase has no effect.
    static int getServerPhase() { return 4; }
    static void setServerPhase(int phase) {}
    static std::string getAPIServerURL();
    static std::string getAPILogServerURL();
    static std::string getBaseResURL();
    static std::string getPrevBaseResURL();
    static std::string getAPIHelpURLFormat();
    // The help site's "/font/specialthanks" page.
    static std::string getAPISpecialThanksURLFormat();
    // The server's address followed directly by the path (which starts with "/").
    static std::string getAPIServerFormat(std::string_view path);
    static std::string getAPILogServerFormat(std::string_view path);

    // ---- Locale values ----
    // "<application language>-<current locale's country>", e.g. "ja-JP".
    static std::string locale();
    // locale() + "_" + the carrier country ("ja-JP_JP"; "ja-JP_" without carrier).
    static std::string localeAndMcc();

    // ---- Requests ----
    // A request for the URL with the platform's default time-out and cache policy, the method
    // and the body. hasCookie: its header fields become authCookie. isJsonType:
    // "Content-Type: application/json; charset=UTF-8" and "Accept: application/json".
    // nullopt when there is no URL (the operation that sends it then fails with -1000).
    std::optional<URLRequest> URLRequestWithURL_method_body_isJsonType_hasCookie(
        const std::optional<platform::foundation::URL>& url, std::string_view method, const std::optional<Data>& body,
        bool isJsonType, bool hasCookie) const;
    std::optional<URLRequest> URLRequestWithURL_method_body_hasCookie(const std::optional<platform::foundation::URL>& url,
                                                                      std::string_view method,
                                                                      const std::optional<Data>& body,
                                                                      bool hasCookie) const;

    // Block-style GET: the URL text resolved against the HTTP client's base, the parameters in
    // the query, "IF-None-Match" with the text stored under eTagKey when it is not empty. A 2xx
    // answer reaches success decoded; any other (304 included) reaches failure, which reads the
    // status from the operation's response. A URL that cannot be made reaches failure (with a
    // null operation) asynchronously on the main queue, and nothing is sent. Answers the
    // operation sent, or null when nothing is sent.
    HTTPOperationPtr requestByGetWithURL_eTagKey_params_success_failure(std::string_view urlText,
                                                                        const std::optional<std::string>& eTagKey,
                                                                        const std::optional<Dictionary>& params,
                                                                        HTTPSuccess success, HTTPFailure failure);

    // ---- Stamp catalogue overviews (block-style; SPXClient+StampCatalogue.cpp) ----
    // The success block gets the overview, or nothing when the server's copy is unchanged (or
    // the kept archive could not be read); the failure block gets the error. Both run on the
    // main queue and only when given.
    using StampOverviewSuccess = std::function<void(const std::shared_ptr<SPXCamStampListV2>&)>;
    using OverviewFailure = std::function<void(const Error&)>;
    // GET "/v2/stamp/store/shop" (0) or "/v2/stamp/category" (1) with locale, occ, displayWidth,
    // mrs and mrss, sending the stored ETag. A 200 is archived (then its ETag and the last-access
    // key stored); a 304 reloads the archive only when the locale key changed; with no success
    // block the received overview is installed into the catalogue store. Answers the operation
    // sent (as requestByGet... does); each of these overview and font-detail requests does.
    HTTPOperationPtr requestStampOverviewWithCategory_success_failure(int category, StampOverviewSuccess success,
                                                                      OverviewFailure failure);
    // Category 0, then 1: each overview that arrives is installed and passed to the success
    // block; a failure (or an answer with nothing to report) ends the sequence.
    OverviewPairPtr requestStampOverviewWithSuccess_failure(StampOverviewSuccess success, OverviewFailure failure);
    // The query values of the stamp requests.
    static Dictionary stampOverviewParameters();

    // ---- Store, font and pack requests (delegate-style; SPXClient+Catalogue.cpp) ----
    // Each sends the ETag stored for its key (If-None-Match, left out when there is none) and
    // reports to the requester's SPXClientDelegate callback on the main queue.
    // The four overviews (campaign list, store list, one store's packs, font list) archive a 200
    // answer in
    // Documents under the locale key K (localeAndMcc), then store its ETag and K as the last
    // access; on 304 they report nothing while the last access is K (the store detail reports
    // (nothing, nothing)), reload the archive when K changed (an unreadable one is deleted with
    // its ETag and reported as (nothing, nothing)) and drop the ETag when the archive is gone.
    // A body that is not a JSON object reports code 1000 (SnaporaAPIDomain for the font list,
    // SPXServerAPIDomain otherwise); an "error" member its server error.
    // The campaign list and the font list also drop their ETag on a 304 for the same K when
    // their archive is gone; the campaign list, like the font list, reports SnaporaAPIDomain.
    OperationPtr getCameraCampaignListWithDelegate(std::weak_ptr<platform::foundation::Object> requester);
    OperationPtr getStoreOverviewWithDelegate(std::weak_ptr<platform::foundation::Object> requester);
    OperationPtr getStoreDetailWithDelegate_storeId(std::weak_ptr<platform::foundation::Object> requester,
                                                    std::int64_t storeId);
    OperationPtr getCameraFontListWithDelegate(std::weak_ptr<platform::foundation::Object> requester);
    // Pack details ("/v2/stamp/section[/nofilter]/<id>", the second when restricted is NO) and a
    // pack's series (POST "/v2/stamp/series/<id>") are saved as property lists through the
    // catalogue store's detail cache, then their ETags stored. On 304 the detail reports
    // (nothing, nothing), the series nothing at all.
    OperationPtr getStampSectionDetailWithDelegate_sectionId_apiType(std::weak_ptr<platform::foundation::Object> requester,
                                                                     std::int64_t sectionId, bool restricted);
    OperationPtr getSeriesStampListWithDelegate_sectionId_productIds(std::weak_ptr<platform::foundation::Object> requester,
                                                                     std::int64_t sectionId,
                                                                     const std::optional<platform::foundation::Array>& productIds);

    // Frame pack details ("/frame/v4/section[/nofilter]/<id>") are archived through the catalogue
    // store as "frame_section_info/frame_section_detail_<id>.ser", then their ETags stored; on
    // 304 they report (nothing, nothing).
    OperationPtr getFrameSectionDetailWithDelegate_sectionId_apiType(std::weak_ptr<platform::foundation::Object> requester,
                                                                     std::int64_t sectionId, bool restricted);
    std::optional<URLRequest> requestFrameSectionDetail_withRestrictedAPI(std::int64_t sectionId, bool restricted) const;
    void clientOperation_didReceiveGetFrameSectionDetailResult_error(SPXClientOperation& operation,
                                                                     const std::optional<Value>& result,
                                                                     const std::optional<Error>& error);
    static std::string frameDetailEtagKey(std::int64_t sectionId);

    // Frame overviews (block-style), as the stamp overviews: "/frame/v4/store/shop" (0) and
    // "/frame/v4/category" (1) with the frame row sizes. The pair installs each overview that
    // arrives and calls the success block once, with the second category's (possibly nothing).
    using FrameOverviewSuccess = std::function<void(const std::shared_ptr<SPXCamFrameListV4>&)>;
    HTTPOperationPtr requestFrameOverviewWithCategory_success_failure(int category, FrameOverviewSuccess success,
                                                                      OverviewFailure failure);
    OverviewPairPtr requestFrameOverviewWithSuccess_failure(FrameOverviewSuccess success, OverviewFailure failure);
    static Dictionary frameOverviewParameters();

    std::optional<URLRequest> requestCameraCampaignList() const;
    std::optional<URLRequest> requestStoreOverview() const;
    std::optional<URLRequest> requestStoreDetail(std::int64_t storeId) const;
    std::optional<URLRequest> requestCameraFontList() const;
    std::optional<URLRequest> requestStampSectionDetail_withRestrictedAPI(std::int64_t sectionId, bool restricted) const;
    std::optional<URLRequest> requestSeriesStampList_withProductList(std::int64_t sectionId,
                                                                     const std::optional<platform::foundation::Array>& productIds) const;

    void clientOperation_didReceiveGetCameraCampaignListResult_error(SPXClientOperation& operation,
                                                                     const std::optional<Value>& result,
                                                                     const std::optional<Error>& error);
    void clientOperation_didReceiveGetStoreOverviewResult_error(SPXClientOperation& operation,
                                                                const std::optional<Value>& result,
                                                                const std::optional<Error>& error);
    void clientOperation_didReceiveGetStoreDetailResult_error(SPXClientOperation& operation,
                                                              const std::optional<Value>& result,
                                                              const std::optional<Error>& error);
    void clientOperation_didReceiveGetCameraFontListResult_error(SPXClientOperation& operation,
                                                                 const std::optional<Value>& result,
                                                                 const std::optional<Error>& error);
    void clientOperation_didReceiveGetStampSectionDetailResult_error(SPXClientOperation& operation,
                                                                     const std::optional<Value>& result,
                                                                     const std::optional<Error>& error);
    void clientOperation_didReceiveGetSeriesStampListResult_error(SPXClientOperation& operation,
                                                                  const std::optional<Value>& result,
                                                                  const std::optional<Error>& error);

    // Font detail (block-style GET "/font/v2/section/<id>" with locale and occ): a 200 is
    // archived as "font_detail_<id>.ser" (then its ETag stored) and passed on; a 304 always
    // rereads that archive (nothing at all when it is missing, nothing passed when unreadable).
    using FontDetailSuccess = std::function<void(const std::shared_ptr<SPXCamFont>&)>;
    HTTPOperationPtr requestFontDetailWithFontId_success_failure(std::int64_t fontId, FontDetailSuccess success,
                                                                 OverviewFailure failure);
    // The archived font detail, or nullptr (a missing archive drops the font's ETag, an
    // unreadable one is deleted with it).
    static std::shared_ptr<SPXCamFont> cachedFontWithFontId(std::int64_t fontId);

    // ---- Keys and files of the four overviews (K = localeAndMcc()) ----
    static std::string campaignOverviewEtagKey(std::string_view K);
    static std::string campaignOverviewSerializePath(std::string_view K);
    static constexpr const char* kLastAccessCampaignKey = "QBLastAccessCampaignParam";
    static std::string storeOverviewEtagKey(std::string_view K);
    static std::string storeOverviewSerializePath(std::string_view K);
    static std::string storeDetailEtagKey(std::int64_t storeId, std::string_view K);
    static std::string storeDetailSerializePath(std::int64_t storeId, std::string_view K);
    static std::string storeDetailLastAccessKey(std::int64_t storeId);
    static std::string fontOverviewEtagKey(std::string_view K);
    static std::string fontOverviewSerializePath(std::string_view K);
    static std::string stampDetailEtagKey(std::int64_t sectionId);
    static std::string seriesStampEtagKey(std::int64_t sectionId);
    static constexpr const char* kLastAccessStoreKey = "QBLastAccessStoreParam";
    static constexpr const char* kLastAccessFontKey = "QBLastAccessFontParam";

    // ---- ETag store and archive paths ----
    // Stores the value under the key (nullopt removes the entry), then synchronises.
    static void storeEtagValue_forKey(const std::optional<std::string>& value, std::string_view key);
    // Removes the entry, then synchronises.
    static void removeEtag(std::string_view key);
    // The "Etag" header of the operation's response.
    std::optional<std::string> valueForEtag(const SPXURLConnectionOperation& operation) const;
    // The text stored under an ETag key; nullopt when absent.
    static std::optional<std::string> storedEtagForKey(std::string_view key);
    // Documents/<file name>.
    static std::string dataFilePathWithFileName(std::string_view fileName);

    // ---- Overview and font-detail keys (category 0 "shop", 1 "others") ----
    static std::string stampOverviewUniqueKeyWithCategory(int category);
    static std::string stampOverviewEtagWithUniqueKey(std::string_view uniqueKey);
    static std::string stampOverviewSerializePathWithUniqueKey(std::string_view uniqueKey);
    static std::string stampOverviewAPIURLWithCategory(int category);
    static void setStampOverviewLastAccessKey_category(std::string_view uniqueKey, int category);
    static std::optional<std::string> getStampOverviewLastAccessKeyWithCategory(int category);
    static std::string frameOverviewUniqueKeyWithCategory(int category);
    static std::string frameOverviewEtagWithUniqueKey(std::string_view uniqueKey);
    static std::string frameOverviewSerializePathWithUniqueKey(std::string_view uniqueKey);
    static std::string frameOverviewAPIURLWithCategory(int category);
    static void setFrameOverviewLastAccessKey_category(std::string_view uniqueKey, int category);
    static std::optional<std::string> getFrameOverviewLastAccessKeyWithCategory(int category);
    static std::string fontDetailUniqueKeyWithFontId(std::int64_t fontId);
    static std::string fontDetailETagWithUniqueKey(std::string_view uniqueKey);
    static std::string fontDetailSerializePathWithUniqueKey(std::string_view uniqueKey);
    static std::string fontDetailAPIURLWithFontId(std::int64_t fontId);
    static void setFontDetailLastUniqueKey(const std::optional<std::string>& uniqueKey);
    static std::optional<std::string> fontDetailLastUniqueKey();

    // ---- Errors ----
    // The SPXServerAPIDomain error of an answer's "error" object (by its "code" text).
    static Error errorFromServer(const Value& errorObject);
    // Calls the block with the error when there is a block.
    static void processError_failBlock(const Error& error, const std::function<void(const Error&)>& failBlock);
    // Errors of the older service's domain (nothing in the system calls them).
    Error errorFromResultString(std::string_view text) const;
    Error errorFromResultString_code(std::string_view text, std::int64_t code) const;
    Error errorFromResultDictionary(const Value& result) const;
    Error errorFromResultDictionary_ignoreAuthError(const Value& result, bool ignoreAuthError) const;

    // ---- Event logs (fire and forget; the answer is only logged) ----
    // Log type 1 means frames, anything else stamps.
    OperationPtr sendBCookieEvent(std::string_view logId);
    OperationPtr sendCampaignShowEvent(std::string_view logId);
    OperationPtr sendCampaignClickEvent(std::string_view logId);
    OperationPtr sendCategoryClickEvent_logType(std::string_view logId, int logType);
    OperationPtr sendSectionDetailEvent_logType(std::int64_t sectionId, int logType);
    OperationPtr sendSectionDownloadEvent_logType(std::int64_t sectionId, int logType);
    OperationPtr sendVomoProfileUpdateEvent(std::string_view logId);

    std::optional<URLRequest> requestBCookieEvent(std::string_view logId) const;
    std::optional<URLRequest> requestCampaignShowEvent(std::string_view logId) const;
    std::optional<URLRequest> requestCampaignClickEvent(std::string_view logId) const;
    std::optional<URLRequest> requestCategoryClickEvent_logType(std::string_view logId, int logType) const;
    std::optional<URLRequest> requestSectionDetailEvent_logType(std::int64_t sectionId, int logType) const;
    std::optional<URLRequest> requestSectionDownloadEvent_logType(std::int64_t sectionId, int logType) const;
    std::optional<URLRequest> requestVomoProfileUpdateEvent(std::string_view logId) const;

    // {"logId","deviceId","sno","locale"} as UTF-8 JSON; deviceId and sno are the device identifier.
    static Data getCommonBodyData(std::string_view logId);
    // The log server address + "/<stamp|frame>/log/<SCV|SDV|SPD>".
    static std::string getCategoryEventUrlStringWithLogType(int logType);
    static std::string getDetailEventUrlStringWithLogType(int logType);
    static std::string getDownloadEventUrlStringWithLogType(int logType);

    // ---- Push registration (the requester is an SPXClientDelegate) ----
    // POST "/push/register?deviceToken=..&deviceId=..&locale=.." and "/push/unregister?deviceToken=..",
    // no body; values put into the query unescaped (a value that makes no URL fails the request
    // with the URL-loading error -1000).
    OperationPtr setPushNotificationRegisterWithDelegate_deviceToken_deviceId_locale(
        std::weak_ptr<platform::foundation::Object> requester, std::string_view deviceToken, std::string_view deviceId,
        std::string_view locale);
    OperationPtr setPushNotificationUnregisterWithDelegate_deviceToken(std::weak_ptr<platform::foundation::Object> requester,
                                                                       std::string_view deviceToken);

    // ---- Result methods (on the operation's thread) ----
    void clientOperation_didReceiveBCookieEventResult_error(SPXClientOperation& operation,
                                                            const std::optional<Value>& result,
                                                            const std::optional<Error>& error);
    void clientOperation_didReceiveCampaignShowEventResult_error(SPXClientOperation& operation,
                                                                 const std::optional<Value>& result,
                                                                 const std::optional<Error>& error);
    void clientOperation_didReceiveCampaignClickEventResult_error(SPXClientOperation& operation,
                                                                  const std::optional<Value>& result,
                                                                  const std::optional<Error>& error);
    void clientOperation_didReceiveCategoryClickEventResult_error(SPXClientOperation& operation,
                                                                  const std::optional<Value>& result,
                                                                  const std::optional<Error>& error);
    void clientOperation_didReceiveStampSectionDetailEventResult_error(SPXClientOperation& operation,
                                                                       const std::optional<Value>& result,
                                                                       const std::optional<Error>& error);
    void clientOperation_didReceiveStampSectionDownloadEventResult_error(SPXClientOperation& operation,
                                                                         const std::optional<Value>& result,
                                                                         const std::optional<Error>& error);
    void clientOperation_didReceiveVomoProfileUpdateEventResult_error(SPXClientOperation& operation,
                                                                      const std::optional<Value>& result,
                                                                      const std::optional<Error>& error);
    void clientOperation_didPushNotificationRegisterResult_error(SPXClientOperation& operation,
                                                                 const std::optional<Value>& result,
                                                                 const std::optional<Error>& error);
    void clientOperation_didPushNotificationUnregisterResult_error(SPXClientOperation& operation,
                                                                   const std::optional<Value>& result,
                                                                   const std::optional<Error>& error);

    // A result method of this client as an operation selector (named as the selector is).
    using ResultMethod = void (SPXClient::*)(SPXClientOperation&, const std::optional<Value>&,
                                             const std::optional<Error>&);
    static SPXOperationSelector selectorFor(std::string name, ResultMethod method);

    // The delegate-style pattern: an operation for the requester (nothing for event logs) with
    // runOnCurrentThread YES, the request, this client's result method as handler, queued.
    OperationPtr enqueueRequest(std::weak_ptr<platform::foundation::Object> requester, std::optional<URLRequest> request,
                                SPXOperationSelector selector);

private:
    SPXClient();

    // Logs an event or push answer: the error, or a status other than 200.
    static void logEventResult(std::string_view name, SPXClientOperation& operation, const std::optional<Error>& error);
    OperationPtr sendEvent(std::optional<URLRequest> request, std::string name, ResultMethod method);

    std::shared_ptr<platform::dispatch::OperationQueue> mOperationQueue;
    std::unique_ptr<platform::net::HTTPClient> requestManager_;

    mutable std::mutex mutex_;  // guards the login state
    std::optional<std::string> mUserHash;
    std::optional<platform::net::HTTPHeaderFields> mAuthCookie;
};
