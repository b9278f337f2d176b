/*
 * Turns one JSON notice into a record, judges whether that record may be kept or shown, and
 * carries it in and out of a keyed archive. The constructors read leniently and refuse nothing, so
 * validateWithDictionary has to run first; notificationInfoWithDictionary then picks the plain or
 * banner record. The validity tests combine the record's own fields with the clocks stored through
 * QBNoticeUtil and the versions from QBNoticeCommonSettings. Encoding and decoding share their key
 * names, and registerArchiveClasses must have run before an archive is decoded. Values that follow
 * from other fields, such as type and the banner colours, are rebuilt after decoding and not
 * stored.
 */
#include "notice/QBNotificationInfo.h"

#include <cctype>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "notice/QBNoticeCommonSettings.h"
#include "notice/QBNoticeUtil.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"

using platform::foundation::Value;

namespace {

std::optional<std::string> text(const Value& value) { return platform::foundation::optionalString(value); }

// A value of another kind becomes none, which colorFromDictionary later draws as black.
std::optional<Value> dictionaryOrNone(const Value& value) {
    return value.isDictionary() ? std::optional<Value>(value) : std::nullopt;
}

// Accepts leading whitespace, one optional sign and then digits up to the end: " 42" and "-7"
// pass, while "42 ", "4.5" and "+" fail. The number of digits is not limited here.
bool isIntegerText(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // Remembers where the digits begin, so that text with no digit at all can be told from a
    // number at the end.
    const std::size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i > digits && i == text.size();
}

enum class Kind { Integer, Text, Flag, Dictionary, List };

// Checks the kind of a value, not its range. A key that is absent passes, so validation refuses
// wrong kinds but not missing keys.
bool hasKind(const Value& value, Kind kind) {
    if (value.isNull()) return true;  // absent or JSON null: the default
    switch (kind) {
        case Kind::Integer:
            // A number sent as text, such as "42", counts as an integer too.
            return value.isNumber() || (value.isString() && isIntegerText(*value.asString()));
        case Kind::Text:
            return value.isString();
        case Kind::Flag:
            return value.isNumber() || value.isString();
        case Kind::Dictionary:
            return value.isDictionary();
        case Kind::List:
            return value.isArray();
    }
    // Every Kind returns inside the switch; this line is reached just for a value outside the
    // enum.
    return false;
}

// Takes seconds, so millisecond fields must be divided by 1000 first. The text is in the device's
// time zone, and the usual 16 characters plus the terminator fit well within the buffer.
// localtime_r fills the caller's struct, so concurrent calls share no static result.
std::string localDate(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local);
    return buffer;
}

// Goes through QBNoticeUtil so that a test's time source also governs the repeat interval; the
// fraction of a second is cut off.
std::int64_t nowSeconds() { return static_cast<std::int64_t>(QBNoticeUtil::currentTime()); }

// Reads back the keys that QBNotificationBannerInfo::encodeWithCoder writes; a key changed in one
// must change in the other.
void decodeBannerFields(QBNotificationBannerInfo& banner, platform::foundation::Decoder& decoder) {
    banner.viewId = decoder.decodeStringForKey("view");
    banner.backgroundColorInfoDic = decoder.decodeObjectForKey("bgColor");
    banner.titleText = decoder.decodeStringForKey("bannerTitle");
    banner.titleColorInfoDic = decoder.decodeObjectForKey("bannerTitleColor");
    banner.descriptionText = decoder.decodeStringForKey("bannerDescription");
    banner.descriptionColorInfoDic = decoder.decodeObjectForKey("bannerDescriptionColor");
    banner.bannerButtonType = decoder.decodeInt32ForKey("bannerBtnType");
    banner.button1Info = decoder.decodeObjectOfClass_forKey<QBNotificationBannerButtonInfo>("bannerBtn1Info");
    banner.button2Info = decoder.decodeObjectOfClass_forKey<QBNotificationBannerButtonInfo>("bannerBtn2Info");
    // Has to come after the three colour dictionaries are read, because the colours are computed
    // from them and are not in the archive.
    banner.prepareUIColorInstances();
}

// The keys are parameters because both buttons lie flat in the notice's JSON under different
// names. A button is returned even when none of its keys is present; the caller decides by
// bannerBtnType whether there is one.
std::shared_ptr<QBNotificationBannerButtonInfo> buttonFrom(const Value& dictionary, const char* textKey, const char* urlKey,
                                                           const char* colorKey) {
    auto button = std::make_shared<QBNotificationBannerButtonInfo>();
    button->buttonText = text(dictionary[textKey]);
    button->buttonUrl = text(dictionary[urlKey]);
    button->buttonTextColorInfo = dictionaryOrNone(dictionary[colorKey]);
    return button;
}

}  // namespace

// Members are initialised in the order the header declares them, and type is computed from
// typeString, so typeString must stay declared before type.
QBNotificationInfo::QBNotificationInfo(const Value& d)
    : revision(d["revision"].integerValue()),
      title(text(d["title"])),
      content(text(d["body"])),
      contentUrl(text(d["contentUrl"])),
      open(d["open"].integerValue()),
      close(d["close"].integerValue()),
      immediately(d["immediately"].boolValue()),
      startupOnly(d["startupOnly"].boolValue()),
      repeat(d["repeat"].boolValue()),
      interval(static_cast<std::int32_t>(d["interval"].integerValue())),
      typeString(text(d["type"])),
      type(convertNoticeTypeFromTypeString(typeString)),
      format(static_cast<std::int32_t>(d["format"].integerValue())),
      link(text(d["linkUrl"])),
      noticeId_(d["id"].integerValue()) {
    const std::string statusText = d["status"].stringValue();
    // Gives 0 for "OPENED", 1 for "SUSPENDED" and 2 for anything else, including a missing status.
    // Since isValidForSave accepts just 0, an unknown status keeps a notice from being saved or
    // shown.
    status = statusText == "OPENED" ? 0 : statusText == "SUSPENDED" ? 1 : 2;
    if (const auto* list = d["targets"].asArray()) {
        for (const Value& target : *list) {
            // Elements that are not dictionaries are skipped here; validateWithDictionary hands
            // them to the target's own check instead.
            if (target.isDictionary()) targets.push_back(std::make_shared<QBNotificationTarget>(target));
        }
    }
    if (const auto* dictionary = d["extras"].asDictionary()) extras = *dictionary;
}

// Checks the targets first and returns without a log line of its own when one fails, then compares
// each listed key with its kind. The first mismatch is logged with the notice id and ends the
// check.
bool QBNotificationInfo::validateWithDictionary(const Value& d) {
    if (const auto* list = d["targets"].asArray()) {
        for (const Value& target : *list) {
            if (!QBNotificationTarget::valiateWithDictionary(target)) return false;
        }
    }
    // The banner keys are checked for all notice types, so a plain notice with a text under
    // "bgColor" is refused as well. A new JSON key needs a row here to be checked.
    static const std::pair<const char*, Kind> kKinds[] = {
        {"id", Kind::Integer},        {"revision", Kind::Integer},         {"status", Kind::Text},
        {"title", Kind::Text},        {"body", Kind::Text},                {"contentUrl", Kind::Text},
        {"open", Kind::Integer},      {"close", Kind::Integer},            {"targets", Kind::List},
        {"immediately", Kind::Flag},  {"startupOnly", Kind::Flag},         {"repeat", Kind::Flag},
        {"interval", Kind::Integer},  {"type", Kind::Text},                {"format", Kind::Integer},
        {"linkUrl", Kind::Text},      {"extras", Kind::Dictionary},        {"view", Kind::Text},
        {"bgColor", Kind::Dictionary}, {"bannerTitle", Kind::Text},        {"bannerTitleColor", Kind::Dictionary},
        {"bannerDescription", Kind::Text}, {"bannerDescriptionColor", Kind::Dictionary},
        {"bannerBtnType", Kind::Integer}, {"bannerBtn1Text", Kind::Text},  {"bannerBtn1Url", Kind::Text},
        {"bannerBtn1Color", Kind::Dictionary}, {"bannerBtn2Text", Kind::Text}, {"bannerBtn2Url", Kind::Text},
        {"bannerBtn2Color", Kind::Dictionary},
    };
    if (!d.isDictionary()) return false;
    for (const auto& [key, kind] : kKinds) {
        if (!hasKind(d[key], kind)) {
            platform::foundation::log(std::string("QBNotificationInfo: dropping notice ") + d["id"].stringValue() +
                                      ": \"" + key + "\" is not of its kind");
            return false;
        }
    }
    return true;
}

// Chooses the class by the same conversion the constructor uses for type, so a record built as a
// banner here also passes the type test in the banner constructor.
std::shared_ptr<QBNotificationInfo> QBNotificationInfo::notificationInfoWithDictionary(const Value& dictionary) {
    if (convertNoticeTypeFromTypeString(text(dictionary["type"])) == QBNotificationTypeBanner) {
        return std::make_shared<QBNotificationBannerInfo>(dictionary);
    }
    return std::make_shared<QBNotificationInfo>(dictionary);
}

// The position in the table is the enum value, so the order must match QBNotificationType. The
// match is exact: "update" gives 2, while "Update" or a missing text gives QBNotificationTypeOther
// (99).
std::int32_t QBNotificationInfo::convertNoticeTypeFromTypeString(const std::optional<std::string>& typeText) {
    static const char* kTexts[] = {"forceupdate", "maintenance", "update", "system", "page", "banner2"};
    if (!typeText) return QBNotificationTypeOther;
    for (std::int32_t i = 0; i < 6; ++i) {
        if (*typeText == kTexts[i]) return i;
    }
    return QBNotificationTypeOther;
}

// Takes a notice type, not a status, and reverses the conversion above; both tables must keep the
// same order. Values outside 0 to 5, such as 99, give "unknown".
std::string QBNotificationInfo::convertTypeStringFromNoticeStatus(std::int32_t value) {
    static const char* kTexts[] = {"forceupdate", "maintenance", "update", "system", "page", "banner2"};
    return value >= 0 && value <= 5 ? kTexts[value] : "unknown";
}

// Adds the device time passed since localTime to the stored server time, all in milliseconds. With
// server time 1,000,000, local time 990,000 and the device now at 995,000, the result is
// 1,005,000. When neither is stored, the result is the device clock itself. Moving the device
// clock after localTime was stored shifts the estimate by the same amount.
std::int64_t QBNotificationInfo::estimatedServerTime() {
    const auto server = QBNoticeUtil::serverTime();
    const std::int64_t s = server ? server->integerValue() : 0;
    const std::int64_t l = QBNoticeUtil::localTime().value_or(0);
    const auto n = static_cast<std::int64_t>(QBNoticeUtil::currentTime() * 1000.0);
    return s + (n - l);
}

// The closing millisecond itself still belongs to the window. A notice without a "close" value
// keeps 0 and so counts as expired under any ordinary clock.
bool QBNotificationInfo::isNoticeExpired() const { return estimatedServerTime() > close; }

bool QBNotificationInfo::isNoticeAvailable() const {
    // The clock is read once, so both ends of the window are compared with the same moment.
    const std::int64_t e = estimatedServerTime();
    return open <= e && e <= close;
}

// A notice whose window has not opened yet passes, so it can be saved ahead of time; isValid adds
// the check of the opening time.
bool QBNotificationInfo::isValidForSave() const {
    if (isNoticeExpired() || status != 0) return false;
    return !confirmed;
}

// The interval is in hours and markTime in device seconds, unlike open and close, which are server
// milliseconds. With interval 2 and markTime 10,000 the notice stays hidden through second 17,200
// and returns at 17,201. A markTime of 0, meaning not yet marked, lets it show at once under an
// ordinary clock.
bool QBNotificationInfo::isTimeToDisplay() const {
    if (interval < 1) return true;
    // The interval is widened before the multiplication, because a large 32-bit hour count times
    // 3600 would overflow.
    return nowSeconds() > markTime + static_cast<std::int64_t>(interval) * 3600;
}

// The tests run from left to right and stop at the first failure, so versions are not looked up
// for a notice that is expired, confirmed or not open.
bool QBNotificationInfo::isValid() const {
    return isValidForSave() && isValidVersionsCheck() && isNoticeAvailable() && isTimeToDisplay();
}

// Types 0 and 1 are forced update and maintenance; they are mandatory whatever the immediately
// flag says.
bool QBNotificationInfo::isMandatory() const { return immediately || type == 0 || type == 1; }

bool QBNotificationInfo::hasLink() const { return link && !link->empty(); }

bool QBNotificationInfo::isValidVersions_compareVersion(const std::vector<std::shared_ptr<QBNotificationTarget>>& list,
                                                        const std::optional<std::string>& version) {
    // An unknown device version passes every target, so a notice is not held back when there is
    // nothing to compare.
    if (!version || version->empty()) return true;
    const QBNotificationVersion device(version);
    for (const auto& target : list) {
        // All targets in the list must accept the version; one refusal is enough to fail. An empty
        // list passes.
        if (!target->isValidWithVersion(device)) return false;
    }
    return true;
}

// Splits the targets into app (targetType 1) and platform (0) and requires both groups to pass.
// Other target types are left out of the check, and a version is fetched just when its group has
// targets.
bool QBNotificationInfo::isValidVersionsCheck() const {
    std::vector<std::shared_ptr<QBNotificationTarget>> app;
    std::vector<std::shared_ptr<QBNotificationTarget>> os;
    for (const auto& target : targets) {
        if (target->targetType == 1) app.push_back(target);
        else if (target->targetType == 0) os.push_back(target);
    }
    if (!isValidVersions_compareVersion(app, app.empty() ? std::nullopt : QBNoticeCommonSettings::appVersion())) return false;
    return isValidVersions_compareVersion(os, os.empty() ? std::nullopt : QBNoticeCommonSettings::platformVersion());
}

// A repeating notice without an interval cannot be confirmed, so it stays valid for the next
// display. With an interval of 1 or more the flag is stored even if repeat is set, and a confirmed
// notice then fails isValidForSave.
void QBNotificationInfo::setConfirmed(bool flag) { confirmed = repeat && interval < 1 ? false : flag; }

// Starts the waiting time that isTimeToDisplay measures. Without an interval nothing is stored,
// since that test then ignores markTime.
void QBNotificationInfo::markInterval() {
    if (interval >= 1) markTime = nowSeconds();
}

// Uses the JSON key names for the shared fields, but status is written as its number, not its
// text, so an archive cannot be read by the JSON constructor. "confirmed" and "mark" hold local
// state that the JSON constructor does not read.
void QBNotificationInfo::encodeWithCoder(platform::foundation::Coder& coder) const {
    coder.encodeInt64_forKey(noticeId_, "id");
    coder.encodeInt64_forKey(revision, "revision");
    coder.encodeInt32_forKey(status, "status");
    if (title) coder.encodeObject_forKey(*title, "title");
    if (content) coder.encodeObject_forKey(*content, "body");
    if (contentUrl) coder.encodeObject_forKey(*contentUrl, "contentUrl");
    coder.encodeInt64_forKey(open, "open");
    coder.encodeInt64_forKey(close, "close");
    if (typeString) coder.encodeObject_forKey(*typeString, "type");
    coder.encodeInt32_forKey(format, "format");
    coder.encodeBool_forKey(immediately, "immediately");
    coder.encodeBool_forKey(startupOnly, "startupOnly");
    coder.encodeBool_forKey(repeat, "repeat");
    coder.encodeInt32_forKey(interval, "interval");
    coder.encodeObjects_forKey(targets, "targets");
    if (link) coder.encodeObject_forKey(*link, "linkUrl");
    coder.encodeBool_forKey(confirmed, "confirmed");
    coder.encodeInt64_forKey(markTime, "mark");
    if (extras) coder.encodeObject_forKey(*extras, "extras");
}

// Must read each key with the type encodeWithCoder wrote it in.
void QBNotificationInfo::decodePlainFields(platform::foundation::Decoder& decoder) {
    noticeId_ = decoder.decodeInt64ForKey("id");
    revision = decoder.decodeInt64ForKey("revision");
    status = decoder.decodeInt32ForKey("status");
    title = decoder.decodeStringForKey("title");
    content = decoder.decodeStringForKey("body");
    contentUrl = decoder.decodeStringForKey("contentUrl");
    open = decoder.decodeInt64ForKey("open");
    close = decoder.decodeInt64ForKey("close");
    typeString = decoder.decodeStringForKey("type");
    // The numeric type is not archived; it is derived again from the text. For a banner this also
    // replaces the type set by its default constructor.
    type = convertNoticeTypeFromTypeString(typeString);
    format = decoder.decodeInt32ForKey("format");
    immediately = decoder.decodeBoolForKey("immediately");
    startupOnly = decoder.decodeBoolForKey("startupOnly");
    repeat = decoder.decodeBoolForKey("repeat");
    interval = decoder.decodeInt32ForKey("interval");
    // Cleared first, so an archive without a target list leaves the record with no targets.
    targets.clear();
    if (auto list = decoder.decodeArrayOfClass_forKey<QBNotificationTarget>("targets")) targets = *list;
    link = decoder.decodeStringForKey("linkUrl");
    confirmed = decoder.decodeBoolForKey("confirmed");
    markTime = decoder.decodeInt64ForKey("mark");
    extras = decoder.decodeDictionaryForKey("extras");
}

// May be called repeatedly and from several threads: call_once runs the registrations a single
// time, and concurrent callers wait until they are finished. The names must equal what each class
// returns from archiveClassName. The lambdas stand inside this member function because
// decodePlainFields is protected.
void QBNotificationInfo::registerArchiveClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        QBNotificationTarget::registerArchiveClass();
        using platform::foundation::CodableRegistry;
        CodableRegistry::registerClass("QBNotificationInfo", [](platform::foundation::Decoder& decoder) {
            auto info = std::make_shared<QBNotificationInfo>();
            info->decodePlainFields(decoder);
            return info;
        });
        CodableRegistry::registerClass("QBNotificationBannerInfo", [](platform::foundation::Decoder& decoder) {
            auto banner = std::make_shared<QBNotificationBannerInfo>();
            banner->decodePlainFields(decoder);
            // Runs after the plain fields, mirroring the encoder, which writes the base part
            // first.
            decodeBannerFields(*banner, decoder);
            return banner;
        });
        CodableRegistry::registerClass("QBNotificationBannerButtonInfo", [](platform::foundation::Decoder& decoder) {
            auto button = std::make_shared<QBNotificationBannerButtonInfo>();
            // These three keys pair with QBNotificationBannerButtonInfo::encodeWithCoder and
            // differ from the flat JSON names such as "bannerBtn1Text".
            button->buttonText = decoder.decodeStringForKey("Text");
            button->buttonUrl = decoder.decodeStringForKey("Url");
            button->buttonTextColorInfo = decoder.decodeObjectForKey("Color");
            return button;
        });
    });
}

std::string QBNotificationInfo::description() const {
    platform::foundation::Dictionary d;
    d["id"] = noticeId_;
    d["revision"] = revision;
    d["title"] = title ? Value(*title) : Value();
    d["content"] = content ? Value(*content) : Value();
    d["contentURL"] = contentUrl ? Value(*contentUrl) : Value();
    // open and close are milliseconds and are divided for localDate, whereas markTime below is
    // already in seconds.
    d["open"] = localDate(open / 1000);
    d["close"] = localDate(close / 1000);
    platform::foundation::Array targetTexts;
    for (const auto& target : targets) targetTexts.emplace_back(target->description());
    d["targets"] = Value(std::move(targetTexts));
    d["display condition - startupOnly"] = startupOnly;
    d["display condition - immediately"] = immediately;
    d["display condition - repeat"] = repeat;
    d["display condition - interval"] = interval;
    d["type"] = convertTypeStringFromNoticeStatus(type);
    d["format"] = format;
    d["linkUrl"] = link ? Value(*link) : Value();
    d["confirmed"] = confirmed;
    d["marked"] = localDate(markTime);
    d["extras"] = extras ? Value(*extras) : Value();
    return Value(std::move(d)).description();
}

// Computed from the dictionary on each call, so unlike the banner's own colours it needs no
// preparation after a change.
platform::graphics::Color QBNotificationBannerButtonInfo::buttonTextColor() const {
    return QBNotificationBannerInfo::colorFromDictionary(buttonTextColorInfo);
}

void QBNotificationBannerButtonInfo::encodeWithCoder(platform::foundation::Coder& coder) const {
    if (buttonText) coder.encodeObject_forKey(*buttonText, "Text");
    if (buttonUrl) coder.encodeObject_forKey(*buttonUrl, "Url");
    if (buttonTextColorInfo) coder.encodeObject_forKey(*buttonTextColorInfo, "Color");
}

// The base constructor has already set type from the dictionary. If that type is not a banner, the
// banner fields stay empty and the three colours become black.
QBNotificationBannerInfo::QBNotificationBannerInfo(const Value& d) : QBNotificationInfo(d) {
    if (type == QBNotificationTypeBanner) {
        viewId = text(d["view"]);
        backgroundColorInfoDic = dictionaryOrNone(d["bgColor"]);
        titleText = text(d["bannerTitle"]);
        titleColorInfoDic = dictionaryOrNone(d["bannerTitleColor"]);
        descriptionText = text(d["bannerDescription"]);
        descriptionColorInfoDic = dictionaryOrNone(d["bannerDescriptionColor"]);
        bannerButtonType = static_cast<std::int32_t>(d["bannerBtnType"].integerValue());
        // The button type also acts as a count: 0 or less gives no button, 1 gives the first, and
        // 2 or more gives both.
        if (bannerButtonType > 0) button1Info = buttonFrom(d, "bannerBtn1Text", "bannerBtn1Url", "bannerBtn1Color");
        if (bannerButtonType > 1) button2Info = buttonFrom(d, "bannerBtn2Text", "bannerBtn2Url", "bannerBtn2Color");
    }
    prepareUIColorInstances();
}

// Scales components from 0–255 to 0–1, so 255 becomes 1.0 and 51 becomes 0.2, with full opacity.
// Without a dictionary the colour is black.
platform::graphics::Color QBNotificationBannerInfo::colorFromDictionary(const std::optional<Value>& dictionary) {
    if (!dictionary) return platform::graphics::Color::rgb(0, 0, 0);
    const Value& d = *dictionary;
    return platform::graphics::Color::rgb(static_cast<float>(d["r"].doubleValue() / 255.0),
                                          static_cast<float>(d["g"].doubleValue() / 255.0),
                                          static_cast<float>(d["b"].doubleValue() / 255.0), 1.0f);
}

// The colours are a snapshot of the dictionaries; code that changes a dictionary later must call
// this again.
void QBNotificationBannerInfo::prepareUIColorInstances() {
    backgroundColor = colorFromDictionary(backgroundColorInfoDic);
    titleColor = colorFromDictionary(titleColorInfoDic);
    descriptionColor = colorFromDictionary(descriptionColorInfoDic);
}

// The name depends on contentUrl alone, so banners with the same URL share one file, and changing
// contentUrl makes the record look for another file. Hashing turns the URL into a fixed-length hex
// name without slashes.
std::string QBNotificationBannerInfo::filePathOfBannerImage() const {
    return QBNoticeUtil::sdkDataCacheDirectoryPath(QBNoticeCacheDirectoryBannerImages) + "/" +
           platform::foundation::sha256Hex(contentUrl.value_or(""));
}

// The outcome of the write is dropped, so callers get no sign of a failure from this method.
void QBNotificationBannerInfo::setImageData(const platform::foundation::Data& bytes) {
    // Through a fresh temporary in the banner folder the app made, renamed over the image: a link
    // standing at the image's name is replaced, never written through.
    (void)platform::foundation::FileManager::defaultManager().writeDataAtomically(
        filePathOfBannerImage(), bytes, nullptr, platform::foundation::FileManager::Durability::Deferred);
}

// Because the path follows contentUrl, this also takes the image away from any other banner with
// that URL.
void QBNotificationBannerInfo::removeImageFile() {
    (void)platform::foundation::FileManager::defaultManager().removeItemAtPath(filePathOfBannerImage());
}

bool QBNotificationBannerInfo::isImageDataExist() const {
    // With an error code the query does not throw; a missing file or a failed lookup gives false,
    // as does a directory at that path.
    std::error_code ignored;
    return std::filesystem::is_regular_file(filePathOfBannerImage(), ignored);
}

// Returns null while no image file is present, so callers must test the result. The record keeps
// no copy of the image.
std::shared_ptr<platform::graphics::Image> QBNotificationBannerInfo::image() const {
    if (!isImageDataExist()) return nullptr;
    return platform::graphics::Image::imageWithContentsOfFile(filePathOfBannerImage());
}

// The base fields must be included because the registered decoder reads them through
// decodePlainFields. The derived colours are left out.
void QBNotificationBannerInfo::encodeWithCoder(platform::foundation::Coder& coder) const {
    QBNotificationInfo::encodeWithCoder(coder);
    if (viewId) coder.encodeObject_forKey(*viewId, "view");
    if (backgroundColorInfoDic) coder.encodeObject_forKey(*backgroundColorInfoDic, "bgColor");
    if (titleText) coder.encodeObject_forKey(*titleText, "bannerTitle");
    if (titleColorInfoDic) coder.encodeObject_forKey(*titleColorInfoDic, "bannerTitleColor");
    if (descriptionText) coder.encodeObject_forKey(*descriptionText, "bannerDescription");
    if (descriptionColorInfoDic) coder.encodeObject_forKey(*descriptionColorInfoDic, "bannerDescriptionColor");
    coder.encodeInt32_forKey(bannerButtonType, "bannerBtnType");
    // Each button is archived as a nested object under one key, unlike the JSON, where its text,
    // URL and colour are separate keys of the notice.
    if (button1Info) coder.encodeObject_forKey(std::static_pointer_cast<const platform::foundation::Codable>(button1Info), "bannerBtn1Info");
    if (button2Info) coder.encodeObject_forKey(std::static_pointer_cast<const platform::foundation::Codable>(button2Info), "bannerBtn2Info");
}

// Joins two dictionaries, the base one first, with a line break. It looks at the file system for
// the image entry, and a button is represented by its text alone.
std::string QBNotificationBannerInfo::description() const {
    platform::foundation::Dictionary d;
    d["view id"] = viewId ? Value(*viewId) : Value();
    d["is image downloaded?"] = isImageDataExist();
    d["title"] = titleText ? Value(*titleText) : Value();
    d["description"] = descriptionText ? Value(*descriptionText) : Value();
    d["banner button type"] = bannerButtonType;
    d["background color"] = backgroundColorInfoDic.value_or(Value());
    d["title color"] = titleColorInfoDic.value_or(Value());
    d["description color"] = descriptionColorInfoDic.value_or(Value());
    d["button1Info"] = button1Info ? Value(button1Info->buttonText.value_or("")) : Value();
    d["button2Info"] = button2Info ? Value(button2Info->buttonText.value_or("")) : Value();
    return QBNotificationInfo::description() + "\n" + Value(std::move(d)).description();
}
