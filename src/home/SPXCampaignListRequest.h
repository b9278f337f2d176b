// SPXCampaignListRequest: asks the content server for the campaign banner list.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "home/SPXCampaignList.h"
#include "platform/foundation/Error.h"

// SPXCampaignListRequest: GET "/campaign/overview?locale=..&occ=..&displayWidth=.." with the
// stored ETag ("QBCampaignInfoKey_<locale>_<occ>"), through SPXClient's block-style requests.
// The completion runs on the main queue with:
// - a new list built from the answer's "result" (then archived, and its ETag stored), or
// - on HTTP 304, the archived list; when that archive is missing the ETag is forgotten and the
//   completion is not called at all, or
// - an error: the transport's, or SPXServerAPIDomain 1000 when the body is not a JSON object.
// Without a configured content server nothing is sent and the completion gets an error.
// Tests: tests/home/SPXCampaignTest.cpp
class SPXCampaignListRequest {
public:
    using Completion = std::function<void(const std::shared_ptr<SPXCampaignList>& list,
                                          const std::optional<platform::foundation::Error>& error)>;

    static void getCameraCampaignList(Completion completion);
    static std::string eTagKey();
};
