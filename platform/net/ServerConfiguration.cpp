/*
 * Builds the set of server addresses and related texts in layers: the struct's defaults, then the
 * JSON configuration file, then environment variables. Both later layers walk the table kEntries,
 * whose rows tie a setting's file key and variable to its check and its member. apply() either
 * stores a value or leaves the earlier layer's standing. current() runs load() on first use and
 * hands out copies, and the testing methods replace or drop the kept one under the same mutex.
 */
#include "platform/net/ServerConfiguration.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <mutex>

#include "platform/foundation/ConfigurationFile.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URL.h"

namespace platform::net {

using json = nlohmann::json;

namespace {

// Guards gCurrent. load() does not take it, so current() can call load() while holding it.
std::mutex gMutex;
std::optional<ServerConfiguration> gCurrent;

enum class Kind { URL, Text };

// One configurable value: its file key, its environment variable and where it goes.
struct Entry {
    const char* key;
    const char* variable;
    Kind kind;
    void (*assign)(ServerConfiguration&, std::string);
};

// A setting needs a row here to be reachable from both the file and the environment. Each row
// writes its own member, so the order of rows does not matter.
const Entry kEntries[] = {
    {"contentServer", "SNAPORA_CONTENT_SERVER", Kind::URL, [](ServerConfiguration& c, std::string v) { c.contentServer = std::move(v); }},
    {"logServer", "SNAPORA_LOG_SERVER", Kind::URL, [](ServerConfiguration& c, std::string v) { c.logServer = std::move(v); }},
    {"resourceBase", "SNAPORA_RESOURCE_BASE", Kind::URL, [](ServerConfiguration& c, std::string v) { c.resourceBase = std::move(v); }},
    {"previousResourceBase", "SNAPORA_PREVIOUS_RESOURCE_BASE", Kind::URL,
     [](ServerConfiguration& c, std::string v) { c.previousResourceBase = std::move(v); }},
    {"secureContentServer", "SNAPORA_SECURE_CONTENT_SERVER", Kind::URL,
     [](ServerConfiguration& c, std::string v) { c.secureContentServer = std::move(v); }},
    {"helpSite", "SNAPORA_HELP_SITE", Kind::URL, [](ServerConfiguration& c, std::string v) { c.helpSite = std::move(v); }},
    {"blogSite", "SNAPORA_BLOG_SITE", Kind::URL, [](ServerConfiguration& c, std::string v) { c.blogSite = std::move(v); }},
    {"cookieDomain", "SNAPORA_COOKIE_DOMAIN", Kind::Text, [](ServerConfiguration& c, std::string v) { c.cookieDomain = std::move(v); }},
    {"caBundle", "SNAPORA_CA_BUNDLE", Kind::Text, [](ServerConfiguration& c, std::string v) { c.caBundle = std::move(v); }},
    {"noticeServer", "SNAPORA_NOTICE_SERVER", Kind::URL, [](ServerConfiguration& c, std::string v) { c.noticeServer = std::move(v); }},
    {"noticePageServer", "SNAPORA_NOTICE_PAGE_SERVER", Kind::URL,
     [](ServerConfiguration& c, std::string v) { c.noticePageServer = std::move(v); }},
    {"noticeHelpServer", "SNAPORA_NOTICE_HELP_SERVER", Kind::URL,
     [](ServerConfiguration& c, std::string v) { c.noticeHelpServer = std::move(v); }},
    {"noticeTermsServer", "SNAPORA_NOTICE_TERMS_SERVER", Kind::URL,
     [](ServerConfiguration& c, std::string v) { c.noticeTermsServer = std::move(v); }},
    {"legacyNoticeServer", "SNAPORA_LEGACY_NOTICE_SERVER", Kind::URL,
     [](ServerConfiguration& c, std::string v) { c.legacyNoticeServer = std::move(v); }},
    {"vomoChannelServer", "SNAPORA_VOMO_CHANNEL_SERVER", Kind::URL,
     [](ServerConfiguration& c, std::string v) { c.vomoChannelServer = std::move(v); }},
    {"vomoObjectStoreServer", "SNAPORA_VOMO_OBJECT_STORE_SERVER", Kind::URL,
     [](ServerConfiguration& c, std::string v) { c.vomoObjectStoreServer = std::move(v); }},
    {"vomoObjectStoreServiceId", "SNAPORA_VOMO_OBJECT_STORE_SERVICE_ID", Kind::Text,
     [](ServerConfiguration& c, std::string v) { c.vomoObjectStoreServiceId = std::move(v); }},
};

// A server address without its trailing slashes, or nullopt (logged) when it is no http or https
// URL with a host.
std::optional<std::string> checkedServerURL(std::string value, const std::string& name, const std::string& source) {
    while (!value.empty() && value.back() == '/') value.pop_back();
    const auto url = platform::foundation::URL::URLWithString(value);
    std::string scheme = url && url->scheme() ? *url->scheme() : std::string();
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!url || (scheme != "http" && scheme != "https") || !url->host() || url->host()->empty()) {
        platform::foundation::log("ServerConfiguration: ignoring " + name + " \"" + value + "\" from " + source +
                                  ": not an http or https URL");
        return std::nullopt;
    }
    return value;
}

// Applies a value after checking it; logs and leaves the setting when it is refused.
void apply(const Entry& entry, std::string value, ServerConfiguration& configuration, const std::string& source) {
    if (entry.kind == Kind::URL) {
        auto checked = checkedServerURL(std::move(value), entry.key, source);
        // Returning here keeps what an earlier layer set, so a bad variable does not undo a good
        // value from the file.
        if (!checked) return;
        value = std::move(*checked);
    } else if (value.empty()) {
        return;
    }
    entry.assign(configuration, std::move(value));
}

void applyConfigurationFile(ServerConfiguration& configuration) {
    const std::string path = platform::foundation::DeviceProfile::configurationPath();
    // The device profile already reports a file that cannot be read, is damaged or nests too
    // deeply: here the defaults simply stand.
    const auto read = platform::foundation::readConfigurationFile();
    if (!read) return;
    const std::string& text = *read;
    if (platform::foundation::JSONSerialization::nestsTooDeep(text)) return;
    // With exceptions off, damaged text gives a discarded value, which is no object and so ends at
    // the next check.
    const json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!root.is_object()) return;
    for (const Entry& entry : kEntries) {
        // root is const, and operator[] on a const object must not be given a key it lacks, so
        // contains() comes first.
        if (!root.contains(entry.key)) continue;
        if (!root[entry.key].is_string()) {
            platform::foundation::log("ServerConfiguration: ignoring \"" + std::string(entry.key) + "\" in " + path + ": not a text");
            continue;
        }
        apply(entry, root[entry.key].get<std::string>(), configuration, path);
    }
    // Slots have free names, so they are not rows of the table and have no environment variable.
    // The names are not checked: one that noticeHost() would not build is stored and simply not
    // found.
    if (root.contains("noticeSlots") && root["noticeSlots"].is_object()) {
        for (const auto& [slot, value] : root["noticeSlots"].items()) {
            // A value that is not a text goes in as an empty one, so the same check refuses and
            // logs it, and the loop goes on to the other slots.
            auto checked = checkedServerURL(value.is_string() ? value.get<std::string>() : std::string(),
                                            "notice slot \"" + slot + "\"", path);
            if (checked) configuration.noticeSlots[slot] = std::move(*checked);
        }
    }
}

}  // namespace

ServerConfiguration ServerConfiguration::load() {
    ServerConfiguration configuration;
    applyConfigurationFile(configuration);
    // Runs after the file so that a variable wins over the file's key. getenv gives null for an
    // unset variable, which is skipped.
    for (const Entry& entry : kEntries) {
        if (const char* value = std::getenv(entry.variable)) apply(entry, value, configuration, entry.variable);
    }
    return configuration;
}

std::optional<std::string> ServerConfiguration::noticeHost(const std::string& kind, const std::string& family,
                                                           const std::string& phase) const {
    // A sandbox slot leaves the family out: "api", "partner", "sandbox" looks up "api/sandbox",
    // while "api", "partner", "beta" looks up "api/partner/beta". The lookup comes first, so a
    // slot can answer even for a kind not listed below.
    const std::string slot = phase == "sandbox" ? kind + "/sandbox" : kind + "/" + family + "/" + phase;
    if (auto found = noticeSlots.find(slot); found != noticeSlots.end()) return found->second;
    if (kind == "api") return noticeServer;
    // The pages fall back to the API host when they have no address of their own; help and terms
    // have no such fallback.
    if (kind == "notice") return noticePageServer ? noticePageServer : noticeServer;
    if (kind == "help") return noticeHelpServer;
    if (kind == "terms") return noticeTermsServer;
    return std::nullopt;
}

ServerConfiguration ServerConfiguration::current() {
    std::lock_guard lock(gMutex);
    // Loading with the lock held makes threads that arrive together wait for one read and share
    // its values.
    if (!gCurrent) gCurrent = load();
    return *gCurrent;
}

void ServerConfiguration::overrideForTesting(ServerConfiguration configuration) {
    std::lock_guard lock(gMutex);
    // Replaces the whole configuration without the checks of apply(), so trailing slashes stay.
    // Copies handed out earlier do not change.
    gCurrent = std::move(configuration);
}

void ServerConfiguration::resetForTesting() {
    std::lock_guard lock(gMutex);
    gCurrent.reset();
}

}  // namespace platform::net
