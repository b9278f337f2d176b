/*
 * Turns one campaign into a plain value from two different shapes. The server sends titles as a
 * "details" array and the link type as text, while the archive holds a language map and a number,
 * so initWithDictionary and decode are separate readers and encode matches only decode. Absent
 * text stays an empty optional all the way through. The picture address is built on request from
 * SPXClient's resource base and never archived, so it follows the current configuration.
 */
#include "net/SPXCampaign.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>

#include "net/SPXClient.h"

using platform::foundation::Dictionary;
using platform::foundation::URL;
using platform::foundation::Value;

namespace {

// A member that is not a string gives nullopt instead of converted text, so a number sent in place
// of text reads as absent.
std::optional<std::string> stringMember(const Value& object, std::string_view key) {
    const Value& member = object[key];
    if (const std::string* text = member.asString()) return *text;
    return std::nullopt;
}

// The unsigned char parameter matters: std::tolower is undefined for negative values, which a
// plain char above 127 can become.
std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

int SPXCampaign::linkTypeFromString(const std::optional<std::string>& text) {
    if (!text) return SPXCampaignLinkTypeInApp;
    if (*text == "STORE") return SPXCampaignLinkTypeStore;
    if (*text == "APP_OR_STORE") return SPXCampaignLinkTypeAppOrStore;
    if (*text == "EX_URL") return SPXCampaignLinkTypeExternal;
    return SPXCampaignLinkTypeInApp;
}

SPXCampaign SPXCampaign::initWithDictionary(const Value& json) {
    SPXCampaign campaign;
    if (!json.isDictionary()) return campaign;
    campaign.campaignId = json["id"].integerValue();
    campaign.imageName = stringMember(json, "image");
    campaign.linkUrl = stringMember(json, "link");
    campaign.rate = static_cast<int>(json["rate"].integerValue());
    if (const auto* details = json["details"].asArray(); details && !details->empty()) {
        std::map<std::string, std::string> titles;
        for (const Value& detail : *details) {
            auto language = stringMember(detail, "language");
            auto name = stringMember(detail, "name");
            // A later entry for the same language replaces the earlier one. If no entry has both
            // members, titles ends as an empty map, not nullopt.
            if (language && name) titles[*language] = *name;
        }
        campaign.titles = std::move(titles);
    }
    const auto linkType = stringMember(json, "linkType");
    campaign.linkType = linkTypeFromString(linkType);
    if (linkType && *linkType == "APP_OR_STORE") campaign.appScheme = stringMember(json, "appScheme");
    return campaign;
}

Value SPXCampaign::encode() const {
    Dictionary archived;
    archived["id"] = campaignId;
    if (imageName) archived["image"] = *imageName;
    if (linkUrl) archived["link"] = *linkUrl;
    archived["rate"] = rate;
    if (titles) {
        Dictionary byLanguage;
        for (const auto& [language, title] : *titles) byLanguage[language] = title;
        archived["titles"] = std::move(byLanguage);
    }
    // Stored as the number, so renumbering SPXCampaignLinkType would change the meaning of
    // archives already on disk.
    archived["linkType"] = linkType;
    if (appScheme) archived["appScheme"] = *appScheme;
    return archived;
}

SPXCampaign SPXCampaign::decode(const Value& archived) {
    SPXCampaign campaign;
    if (!archived.isDictionary()) return campaign;
    campaign.campaignId = archived["id"].integerValue();
    campaign.imageName = stringMember(archived, "image");
    campaign.linkUrl = stringMember(archived, "link");
    campaign.rate = static_cast<int>(archived["rate"].integerValue());
    if (const auto* byLanguage = archived["titles"].asDictionary()) {
        std::map<std::string, std::string> titles;
        for (const auto& [language, title] : *byLanguage)
            if (const auto* text = title.asString()) titles[language] = *text;
        campaign.titles = std::move(titles);
    }
    campaign.linkType = static_cast<int>(archived["linkType"].integerValue());
    campaign.appScheme = stringMember(archived, "appScheme");
    return campaign;
}

std::optional<URL> SPXCampaign::imageURL() const {
    const std::string base = SPXClient::getBaseResURL();
    if (base.empty() || !imageName) return std::nullopt;
    // 32 characters are enough for any 64-bit id: at most 20 with the sign, plus the terminator.
    char id[32];
    std::snprintf(id, sizeof id, "%" PRId64, campaignId);
    return URL::URLWithString(base + "/campaign/" + id + "/" + *imageName + ".png");
}

std::optional<std::string> SPXCampaign::titleForLanguage(const std::string& languageCode) const {
    if (!titles) return std::nullopt;
    // "JA" is looked up as "ja"; a miss falls through to English.
    if (auto found = titles->find(lowercase(languageCode)); found != titles->end()) return found->second;
    if (auto english = titles->find("en"); english != titles->end()) return english->second;
    return std::nullopt;
}
