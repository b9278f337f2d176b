// SPXCampaign: one campaign of the content server's banner list (picture, link, rate, titles).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

// The link types of a campaign: what a tap on its banner opens.
enum SPXCampaignLinkType : int {
    SPXCampaignLinkTypeInApp = 0,      // anything else: the router's deep link, else the in-app browser
    SPXCampaignLinkTypeStore = 1,      // "STORE"
    SPXCampaignLinkTypeAppOrStore = 2, // "APP_OR_STORE": the partner app when installed, else the link
    SPXCampaignLinkTypeExternal = 3,   // "EX_URL"
};

// SPXCampaign: read from the server's JSON ("id", "image", "link", "rate", "details",
// "linkType", "appScheme") and from its archived form (the keys "id", "image", "link", "rate",
// "titles", "linkType", "appScheme"). A plain value; any thread.
// Tests: tests/net/SPXCampaignTest.cpp
struct SPXCampaign {
    std::int64_t campaignId = 0;
    std::optional<std::string> imageName;
    std::optional<std::string> linkUrl;
    int rate = 0;
    // Language code to title; nullopt when the JSON had no (or empty) "details".
    std::optional<std::map<std::string, std::string>> titles;
    int linkType = SPXCampaignLinkTypeInApp;
    // Only read for "APP_OR_STORE" campaigns.
    std::optional<std::string> appScheme;

    // From one object of the server's "campaigns" array.
    static SPXCampaign initWithDictionary(const platform::foundation::Value& json);
    // The archived form, and back.
    platform::foundation::Value encode() const;
    static SPXCampaign decode(const platform::foundation::Value& archived);

    // 1 "STORE", 2 "APP_OR_STORE", 3 "EX_URL", 0 anything else or nothing.
    static int linkTypeFromString(const std::optional<std::string>& text);
    // "<resource base>/campaign/<id>/<image>.png"; nullopt without a resource base or image.
    std::optional<platform::foundation::URL> imageURL() const;
    // The title under the lower-case language code, else under "en", else nothing.
    std::optional<std::string> titleForLanguage(const std::string& languageCode) const;
};
