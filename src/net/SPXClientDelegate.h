// SPXClientDelegate: the callbacks through which SPXClient reports a delegate-style request to
// its requester. A requester derives from platform::foundation::Object and from this class;
// the client holds it weakly (a requester that has gone receives nothing) and calls the
// callback of the request it made: a requester implements the callback of every request it
// makes (the defaults do nothing).
// The content requests of the catalogue add their callbacks here beside their models.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/Error.h"

class SPXClient;
class SPXCampaignList;
class SPXCamStoreList;
class SPXCamStampCategory;
class SPXCamFontList;
class SPXCamStampSectionDetail;
class SPXCamSeriesStampList;
class SPXCamFrameSectionDetail;

class SPXClientDelegate {
public:
    virtual ~SPXClientDelegate() = default;

    // Push registration and unregistration: the transport error or time-out, or nothing (an
    // answer of any status counts as done). Called on the client's worker thread, not on the
    // main queue.
    virtual void client_didFinishRegisterPushNotification(SPXClient& client,
                                                         const std::optional<platform::foundation::Error>& error) {}
    virtual void client_didFinishUnregisterPushNotification(SPXClient& client,
                                                           const std::optional<platform::foundation::Error>& error) {}

    // Catalogue requests, on the main queue: the received (or, after a 304 for another locale,
    // the archived) model, or the error; both nothing where the request says so.
    virtual void client_didGetCameraCampaignList_error(SPXClient& client, const std::shared_ptr<SPXCampaignList>& list,
                                                       const std::optional<platform::foundation::Error>& error) {}
    virtual void client_didGetStoreOverview_error(SPXClient& client, const std::shared_ptr<SPXCamStoreList>& list,
                                                  const std::optional<platform::foundation::Error>& error) {}
    virtual void client_didGetStoreDetail_error(SPXClient& client, const std::shared_ptr<SPXCamStampCategory>& detail,
                                                const std::optional<platform::foundation::Error>& error) {}
    virtual void client_didGetCameraFontList_error(SPXClient& client, const std::shared_ptr<SPXCamFontList>& list,
                                                   const std::optional<platform::foundation::Error>& error) {}
    virtual void client_didGetStampSectionDetail_error(SPXClient& client,
                                                       const std::shared_ptr<SPXCamStampSectionDetail>& detail,
                                                       const std::optional<platform::foundation::Error>& error) {}
    virtual void client_didGetFrameSectionDetail_error(SPXClient& client,
                                                       const std::shared_ptr<SPXCamFrameSectionDetail>& detail,
                                                       const std::optional<platform::foundation::Error>& error) {}
    virtual void client_didGetSeriesStampList_error(SPXClient& client, const std::shared_ptr<SPXCamSeriesStampList>& list,
                                                    const std::optional<platform::foundation::Error>& error) {}
};
