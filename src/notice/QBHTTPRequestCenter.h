// QBHTTPRequestCenter: every exchange of the notice kit with the notice service. It picks the
// host slot by phase and host family (values from platform::net::ServerConfiguration; unset
// slots are never contacted), builds the service's request paths and board page addresses with
// the common query extras (percent-escaped), sends the kit's user agent, runs requests
// synchronously with the configured time-out and retries, maps failures to QBError and sends
// the kit's diagnostic log entries as a text POST to "v1/log".
// Class-level; every call blocks its thread for the exchange. Tests: tests/notice/QBHTTPRequestCenterTest.cpp
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "notice/QBError.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

// What a request answers: the decoded JSON, an error, or neither (no data, or not JSON).
struct QBRequestAnswer {
    std::optional<platform::foundation::Value> object;
    std::optional<QBError> error;
    bool isError() const { return error.has_value(); }
};

class QBHTTPRequestCenter {
public:
    static constexpr const char* kModuleVersion = "1.0.2";

    // The API slot of a family (0 partner, other messenger) and phase, as the slot holds it:
    // with a trailing "/" for alpha, beta and real, without for the sandbox.
    static std::optional<std::string> apiSlot(std::int32_t family, std::int32_t phase);

    static std::optional<std::string> vomo3rdDomain();
    static std::optional<std::string> vomoDomain();
    static std::optional<std::string> vomo3rdNoticeDomain();
    static std::optional<std::string> vomoNoticeDomain();
    static std::optional<std::string> vomo3rdHelpDomain();
    static std::optional<std::string> vomoHelpDomain();
    static std::optional<std::string> vomo3rdTermsDomain();
    static std::optional<std::string> vomoTermsDomain();
    // The slot of the configured family with "/" appended when missing.
    static std::optional<std::string> domain();
    static std::optional<std::string> noticeDomain();
    static std::optional<std::string> helpDomain();
    static std::optional<std::string> termsDomain();
    static std::optional<std::string> baseURL();  // domain + "v1/"
    static std::optional<std::string> baseHostName();

    static std::string appendExtrasQueryStringWithPath(const std::string& path);
    static std::string userAgent();
    static void checkUserAgentWithItem_value(const std::string& item, const std::optional<std::string>& value);

    static std::optional<platform::foundation::URL> unifiedNoticeResultURLWithLocalRevision(const std::string& revision);
    static std::optional<platform::foundation::URL> notificationListURLWithLocalRevision(const std::string& revision);
    static std::optional<platform::foundation::URL> appInfoURL();
    static std::optional<platform::foundation::URL> boardListURLWithCategory_nextSeq(const std::string& category,
                                                                                    std::optional<std::int64_t> nextSeq);
    static std::optional<platform::foundation::URL> boardContentURLWithCategory_documentId(const std::string& category,
                                                                                          const std::string& documentId);
    static std::optional<platform::foundation::URL> boardNewCountURLWithCategory(const std::string& category);
    static std::optional<platform::foundation::URL> boardWebViewURLWithCategory(const std::string& category);
    static std::optional<platform::foundation::URL> boardContentWebViewURLWithCategory_documentId(
        const std::string& category, const std::string& documentId);

    static QBRequestAnswer unifiedNoticeResultWithLocalRevision(const std::string& revision);
    static QBRequestAnswer notificationListDataWithLocalRevision(const std::string& revision);
    static QBRequestAnswer appInfo();
    static QBRequestAnswer boardListWithCategory_nextSeq(const std::string& category, std::optional<std::int64_t> nextSeq);
    static QBRequestAnswer boardContentWithCategory_documentId(const std::string& category, const std::string& documentId);
    static QBRequestAnswer boardNewCountWithCategory(const std::string& category);
    static QBRequestAnswer requestDataWithURL(const std::optional<platform::foundation::URL>& url);

    static void registerLogWithDescription(const std::optional<std::string>& description);
};
