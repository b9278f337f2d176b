/*
 * Builds fonts and their per-language details from server dictionaries or from an archive, and
 * derives their download and preview addresses. Either way a SPXCamFontList fills its list first
 * and then calls mergeFontStates, which copies the download, registration and expiry state from
 * the shared SPXFontStateManager into each font. That state is not archived with the font, so a
 * font made outside a list keeps its defaults. registerClasses has to run before an archived list
 * is read.
 */
#include "catalogue/SPXCamFontList.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCatalogueCoding.h"
#include "catalogue/SPXFontStateManager.h"
#include "foundation/NSDateStampDownload.h"
#include "net/SPXClient.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Decoder.h"

using platform::foundation::Codable;
using platform::foundation::Coder;
using platform::foundation::Decoder;
using platform::foundation::Value;
using namespace SPXCatalogueCoding;

// ---- SPXCamFontDetail ----

SPXCamFontDetail::SPXCamFontDetail(const Value& dictionary)
    : language(textFrom(dictionary["language"])), name(textFrom(dictionary["name"])) {}

void SPXCamFontDetail::encodeWithCoder(Coder& coder) const {
    encodeText(coder, language, "language");
    encodeText(coder, name, "name");
}

// ---- SPXCamFont ----

SPXCamFont::SPXCamFont(const Value& dictionary, const platform::foundation::DateFormatter* formatter) {
    // Keeps the fallback formatter alive until the constructor ends. The list passes its own
    // formatter instead, so one serves all its fonts.
    std::unique_ptr<platform::foundation::DateFormatter> own;
    if (!formatter) {
        own = SPXCamStampModels::makeServerDateFormatter();
        formatter = own.get();
    }
    fontId = dictionary["id"].integerValue();
    fileName = textFrom(dictionary["fileName"]);
    author = textFrom(dictionary["author"]);
    fontDescription = textFrom(dictionary["description"]);
    copyright = textFrom(dictionary["copyright"]);
    fontFormatType = textFrom(dictionary["fontFormatType"]);
    availableDays = static_cast<std::uint32_t>(dictionary["availableDays"].integerValue());
    version = static_cast<std::int32_t>(dictionary["version"].integerValue());
    // Version 0 counts as 1, because the number becomes part of the ZIP and preview file names.
    if (version == 0) version = 1;
    downloadableDate = dateFrom(dictionary["downloadableDate"], *formatter);
    newmarkDate = dateFrom(dictionary["newMarkDate"], *formatter);
    fileSize = static_cast<std::int32_t>(dictionary["fileSize"].integerValue());
    if (const auto* entries = dictionary["details"].asArray())
        for (const auto& entry : *entries) {
            // Entries that are not dictionaries are skipped. If two entries name the same
            // language, the later one replaces the earlier.
            if (!entry.isDictionary()) continue;
            auto detail = std::make_shared<SPXCamFontDetail>(entry);
            // An entry without a language has nowhere to go.
            if (detail->language) details[*detail->language] = detail;
        }
    // Only a first value: mergeFontStates replaces it when the font state knows a PostScript name.
    fontPostscriptName = textFrom(dictionary["systemFontName"]);
}

// Font 12 with file name "Foo" and format "TTF" gives "/font/12/12_Foo.ttf" after the base
// address. The version is not part of it. Without a format the address ends in a bare dot.
std::optional<platform::foundation::URL> SPXCamFont::fontURL() const {
    std::string format = fontFormatType.value_or("");
    // Taking the character as unsigned keeps std::tolower defined for bytes above 127.
    std::transform(format.begin(), format.end(), format.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string id = std::to_string(fontId);
    return platform::foundation::URL::URLWithString(SPXClient::getBaseResURL() + "/font/" + id + "/" + id + "_" +
                                                    fileName.value_or("") + "." + format);
}

// The version is part of the name, so a new version gets a new address: font 12, "Foo", version 3
// gives "12_Foo_3.zip".
std::optional<platform::foundation::URL> SPXCamFont::fontZIPURL() const {
    const std::string id = std::to_string(fontId);
    return platform::foundation::URL::URLWithString(SPXClient::getBaseResURL() + "/font/" + id + "/" + id + "_" +
                                                    fileName.value_or("") + "_" + std::to_string(version) + ".zip");
}

// Kind 2 selects "dp", 1 selects "dn" and any other value "sn". Kind 0 of font 12, "Foo", version
// 3 ends in "12_Foo_sn_i_3.png".
std::optional<platform::foundation::URL> SPXCamFont::previewURL(int kind) const {
    const char* token = kind == 2 ? "dp" : kind == 1 ? "dn" : "sn";
    const std::string id = std::to_string(fontId);
    return platform::foundation::URL::URLWithString(SPXClient::getBaseResURL() + "/font/" + id + "/" + id + "_" +
                                                    fileName.value_or("") + "_" + token + "_i_" +
                                                    std::to_string(version) + ".png");
}

// The order is "sn", "dn", "dp". An address that can't be formed is left out, so a position in the
// result need not equal the kind.
std::vector<platform::foundation::URL> SPXCamFont::previewURLs() const {
    std::vector<platform::foundation::URL> urls;
    for (int kind = 0; kind < 3; ++kind)
        if (auto url = previewURL(kind)) urls.push_back(*url);
    return urls;
}

// The download, registration and expiry fields are left out on purpose of the format: the list
// fetches them again after reading. Keys must match the SPXCamFont reader in registerClasses.
void SPXCamFont::encodeWithCoder(Coder& coder) const {
    coder.encodeInt64_forKey(fontId, "id");
    encodeText(coder, fileName, "fileName");
    encodeText(coder, fontPostscriptName, "systemFontName");
    encodeDate(coder, downloadableDate, "downloadableDate");
    // Written as 64 bits because the value is unsigned and might not fit a signed 32-bit integer;
    // the reader casts it back.
    coder.encodeInt64_forKey(availableDays, "availableDays");
    coder.encodeInt_forKey(version, "version");
    encodeDate(coder, newmarkDate, "newMarkDate");
    coder.encodeInt_forKey(fileSize, "fileSize");
    encodeText(coder, fontFormatType, "fontFormatType");
    encodeText(coder, author, "author");
    encodeText(coder, fontDescription, "description");
    encodeText(coder, copyright, "copyright");
    // The coder takes pointers to const Codable, so the map is rebuilt with that type. Only
    // pointers are copied, the details themselves are shared.
    std::map<std::string, std::shared_ptr<const Codable>> byLanguage(details.begin(), details.end());
    coder.encodeCodableDictionary_forKey(byLanguage, "details");
}

// ---- SPXCamFontList ----

SPXCamFontList::SPXCamFontList(const Value& dictionary) {
    const auto formatter = SPXCamStampModels::makeServerDateFormatter();
    if (const auto* fonts = dictionary["fonts"].asArray())
        for (const auto& entry : *fonts)
            if (entry.isDictionary()) list.push_back(std::make_shared<SPXCamFont>(entry, formatter.get()));
    mergeFontStates();
}

// Takes a snapshot: changes in the state manager after this call don't reach the fonts until it
// runs again. The PostScript name is replaced only if the state has one, so a name from the server
// or archive survives.
void SPXCamFontList::mergeFontStates() {
    auto states = SPXFontStateManager::sharedObject();
    for (const auto& font : list) {
        if (!font) continue;
        auto state = states->fontState(font->fontId);
        if (state->fontPostscriptName()) font->fontPostscriptName = state->fontPostscriptName();
        font->isDownloading = state->isDownloading();
        font->isDownloaded = state->isDownloaded();
        font->isRegistered = state->isRegistered();
        font->isExpiredConfirmed = state->isExpiredConfirmed();
        font->lastCheckedNewMarkDate = state->lastCheckedNewMarkDate();
        font->useValidDate = state->useValidDate();
    }
}

// Works on a raw server entry, so it can be asked before a SPXCamFont exists. It reads the state
// manager directly rather than a merged copy.
bool SPXCamFontList::isExpiredFont(const Value& entry) {
    const auto formatter = SPXCamStampModels::makeServerDateFormatter();
    std::optional<platform::foundation::Date> downloadable;
    if (const auto* text = entry["downloadableDate"].asString()) downloadable = formatter->dateFromString(*text);
    auto state = SPXFontStateManager::sharedObject()->fontState(entry["id"].integerValue());
    const auto now = platform::foundation::Date::now();
    // A font still downloading never counts as expired here. A downloaded one does only when its
    // useValidDate has passed and the expiry is confirmed; until then it stays valid even if
    // downloadableDate is long over.
    if (state->isDownloaded() || state->isDownloading())
        return state->isDownloaded() && now > state->useValidDate() && state->isExpiredConfirmed();
    // With neither a download nor a file present, only the limit derived from downloadableDate
    // decides.
    return now > NSDateStampDownload::calculateTomorrowMidnight(downloadable);
}

// Covers the gap before confirmation: the date has passed but isExpiredConfirmed is still false.
// Both fields come from the last mergeFontStates, so the answer can lag behind the state manager.
bool SPXCamFont::isWaitingForConfirmation() const {
    return platform::foundation::Date::now() > useValidDate && !isExpiredConfirmed;
}

void SPXCamFontList::encodeWithCoder(Coder& coder) const { coder.encodeObjects_forKey(list, "fonts"); }

// All three classes are registered together because a list archive nests fonts, and fonts nest
// details.
void SPXCamFontList::registerClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        using platform::foundation::CodableRegistry;
        CodableRegistry::registerClass("SPXCamFontDetail", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            auto detail = std::make_shared<SPXCamFontDetail>();
            detail->language = decoder.decodeStringForKey("language");
            detail->name = decoder.decodeStringForKey("name");
            return detail;
        });
        CodableRegistry::registerClass("SPXCamFont", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            auto font = std::make_shared<SPXCamFont>();
            font->fontId = decoder.decodeInt64ForKey("id");
            font->fileName = decoder.decodeStringForKey("fileName");
            font->fontPostscriptName = decoder.decodeStringForKey("systemFontName");
            font->downloadableDate = decoder.decodeDateForKey("downloadableDate");
            font->availableDays = static_cast<std::uint32_t>(decoder.decodeInt64ForKey("availableDays"));
            // Taken as stored; the change from 0 to 1 happens only when reading a server
            // dictionary.
            font->version = decoder.decodeInt32ForKey("version");
            font->newmarkDate = decoder.decodeDateForKey("newMarkDate");
            font->fileSize = decoder.decodeInt32ForKey("fileSize");
            font->fontFormatType = decoder.decodeStringForKey("fontFormatType");
            font->author = decoder.decodeStringForKey("author");
            font->fontDescription = decoder.decodeStringForKey("description");
            font->copyright = decoder.decodeStringForKey("copyright");
            // The map key comes from the archive, not from detail->language. Details that could
            // not be read are dropped.
            if (auto details = decoder.decodeDictionaryOfClass_forKey<SPXCamFontDetail>("details"))
                for (auto& [language, detail] : *details)
                    if (detail) font->details[language] = detail;
            return font;
        });
        CodableRegistry::registerClass("SPXCamFontList", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            auto fonts = std::make_shared<SPXCamFontList>();
            fonts->list = decodedArray<SPXCamFont>(decoder, "fonts");
            // Must follow the decoding of the list, as it walks the fonts just read and gives them
            // their current state.
            fonts->mergeFontStates();
            return fonts;
        });
    });
}
