/*
 * Decides whether a notice may be shown and remembers, per language, which notices were read or
 * postponed. A notice is built from a server dictionary or an archive, and shouldDisplay combines
 * its own fields with the stored marks. Those marks live in one TQNoticeInfo archived in the user
 * defaults: each query decodes it afresh, and each mark loads it, changes one list and saves the
 * whole object back. Clock, system version and app version come through TQNoticeSettings, so a
 * test can replace the time. An item's language must be set before its marks are read or written,
 * because the marks are filed under it.
 */
#include "notice/legacy/TQNoticeItem.h"

#include <chrono>
#include <cmath>
#include <mutex>

#include "foundation/NSObjectNilObject.h"
#include "foundation/NSURLSPXAdditions.h"
#include "foundation/TQISO8601Parser.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/StringCompare.h"
#include "platform/foundation/UserDefaults.h"

using platform::foundation::Array;
using platform::foundation::Date;
using platform::foundation::Dictionary;
using platform::foundation::Value;
using NSObjectNilObject::isNotNull;

namespace {

// The archive lives under this key and the names below are keys inside it, so changing one of them
// makes marks already stored on a device unfindable.
constexpr const char* kDefaultsKey = "PopupNoticeInfoUserDefaultKey";
constexpr const char* kReadList = "NoticeInfoReadListKey";
constexpr const char* kIntervalList = "NoticeInfoIntervalListKey";
constexpr const char* kIntervalSeq = "NoticeInfoIntervalItemSeqKey";
constexpr const char* kIntervalTime = "NoticeInfoIntervalItemTimeStampKey";
// Limit for each list of each language, not for the whole store.
constexpr std::size_t kMaxMarks = 20;

// Guards gTimeSource, which may be replaced on one thread while another asks for the time.
std::mutex gTimeMutex;
std::function<double()> gTimeSource;

// Absent and null fields both become an empty text, so the tests below need only check for empty.
std::string textOf(const Value& value) { return isNotNull(value) ? value.stringValue() : std::string(); }

// Keeps empty parts and always returns at least one part: "7.1.2" at '.' gives "7", "1", "2", "7,"
// at ',' gives "7" and "", and an empty text gives one empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

std::string TQMajorMinorVersionString(const std::string& version) {
    const auto parts = split(version, '.');
    // "7" splits into one part and comes back unchanged; from two parts on, parts[0] and parts[1]
    // exist.
    if (parts.size() < 2) return version;
    return parts[0] + "." + parts[1];
}

std::optional<Date> TQDateFromISO8601String(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return TQISO8601Parser::ISO8601ParseDateString(*text).date;
}

// Reads the fields as the server sends them. The language is not among them and displayInterval is
// still in the server's unit; TQNoticeManager sets the first and scales the second before it calls
// shouldDisplay.
TQNoticeItem::TQNoticeItem(const Value& d)
    : title(textOf(d["title"])),
      message(textOf(d["content"])),
      osVersion(textOf(d["osVersion"])),
      forceUpdate(textOf(d["forceUpdate"])),
      targetVersion(textOf(d["targetVersion"])),
      updateVersion(textOf(d["updateVersion"])),
      status(textOf(d["status"])),
      seq(static_cast<std::int32_t>(d["seq"].integerValue())),
      displayInterval(static_cast<std::int32_t>(d["displayInterval"].integerValue())),
      type(static_cast<std::int32_t>(d["type"].integerValue())) {
    if (isNotNull(d["open"])) openDate = TQDateFromISO8601String(d["open"].stringValue());
    if (isNotNull(d["close"])) closeDate = TQDateFromISO8601String(d["close"].stringValue());
    if (isNotNull(d["linkURL"])) {
        const std::string link = d["linkURL"].stringValue();
        // An empty link leaves linkUrl unset, which the event-link and update tests treat as
        // having no link.
        if (!link.empty()) linkUrl = NSURLSPXAdditions::URLWithUnescapedString(link);
    }
}

// Both ends of the period are inclusive, and a missing date counts as 0, which leaves that end
// unbounded. With now at 1000, an open date of 1000 gives 0 and passes, while a close date of 999
// gives -1 and fails.
bool TQNoticeItem::isOpen() const {
    const double now = TQNoticeSettings::now();
    const double untilClose = closeDate ? closeDate->timeIntervalSince1970() - now : 0;
    const double sinceOpen = openDate ? openDate->timeIntervalSince1970() - now : 0;
    return status == "opened" && untilClose >= 0 && sinceOpen <= 0;
}

// An empty list or "ALL" admits every system. Otherwise one comma-separated part must equal the
// full version or its first two numbers: on 7.1.2 both "7.1.2" and "6.0,7.1" match, but "7" does
// not. Parts are compared exactly, spaces included.
bool TQNoticeItem::isValidOSVersion() const {
    if (osVersion.empty() || osVersion == "ALL") return true;
    const std::string system = TQNoticeSettings::systemVersion();
    const std::string majorMinor = TQMajorMinorVersionString(system);
    for (const auto& part : split(osVersion, ',')) {
        if (part == system || part == majorMinor) return true;
    }
    return false;
}

bool TQNoticeItem::isRead() const { return TQNoticeSettings::isRead_withLanguage(seq, language); }

// Like the two update tests below, this returns true for notices of other types, so shouldDisplay
// can chain them all without looking at the type.
bool TQNoticeItem::isValidLinkEventNotice() const {
    if (type != TQNoticeTypeEventLink) return true;
    return linkUrl && !linkUrl->absoluteString().empty();
}

// Strict: an updateVersion equal to the given version is not higher, so an app already at that
// version gets no update notice.
bool TQNoticeItem::isHighVersionThan(const std::string& version) const {
    return platform::foundation::compareNumeric(updateVersion, version) > 0;
}

// Includes equality, so an app exactly at targetVersion still counts as low enough.
bool TQNoticeItem::isLowVersionThan(const std::string& version) const {
    return platform::foundation::compareNumeric(targetVersion, version) >= 0;
}

// An update notice needs a version, a link to send the user to, and an updateVersion above the
// running build.
bool TQNoticeItem::isValidUpdateNotice() const {
    if (type != TQNoticeTypeUpdate) return true;
    return !updateVersion.empty() && linkUrl && isHighVersionThan(TQNoticeSettings::appVersion());
}

// With forceUpdate set and a target given, the notice is limited to builds up to and including
// targetVersion: target 1.3 admits builds 1.2 and 1.3 but not 1.4. Without a target this test sets
// no limit.
bool TQNoticeItem::isValidForceUpdateNotice() const {
    if (type != TQNoticeTypeUpdate) return true;
    if (!forceUpdate || targetVersion.empty()) return true;
    return isLowVersionThan(TQNoticeSettings::appVersion());
}

// True while the notice is still postponed, which is why shouldDisplay negates it. displayInterval
// must already be in seconds here.
bool TQNoticeItem::isTimeToDisplay() const {
    return TQNoticeSettings::isInterval_withTime_withLanguage(seq, displayInterval, language);
}

// Every condition must hold, and evaluation stops at the first that fails. The stored marks are
// decoded from the user defaults for isRead and again for isTimeToDisplay, so a notice that is not
// open costs no such read.
bool TQNoticeItem::shouldDisplay() const {
    return isOpen() && isValidOSVersion() && !isRead() && isValidLinkEventNotice() && isValidUpdateNotice() &&
           isValidForceUpdateNotice() && !isTimeToDisplay();
}

void TQNoticeItem::markAsRead() const { TQNoticeSettings::markAsRead_withLanguage(seq, language); }
void TQNoticeItem::markAsInterval() const { TQNoticeSettings::markAsInterval_withLanguage(seq, language); }

std::string TQNoticeItem::description() const {
    std::string link = linkUrl ? linkUrl->absoluteString() : "(null)";
    if (const auto scheme = link.find("://"); linkUrl && scheme != std::string::npos) link = link.substr(scheme + 3);
    return "[" + std::to_string(seq) + "] link: " + link + ", updateVersion: " + updateVersion + ", type: " +
           std::to_string(type) + ", update: " + std::to_string(update ? 1 : 0) + ", forceUpdate: " + forceUpdate.value_or("(null)") +
           " targetVersion : " + targetVersion;
}

// The keys must stay in step with the decoder in registerArchiveClass. Optional fields are written
// only when set, so they come back unset rather than empty. The dates are stored as date values
// under the same keys where the server's dictionary holds text, so an archive is not input for the
// dictionary constructor.
void TQNoticeItem::encodeWithCoder(platform::foundation::Coder& coder) const {
    coder.encodeObject_forKey(title, "title");
    coder.encodeObject_forKey(message, "content");
    if (linkUrl) coder.encodeObject_forKey(linkUrl->absoluteString(), "linkURL");
    coder.encodeObject_forKey(osVersion, "osVersion");
    if (forceUpdate) coder.encodeObject_forKey(*forceUpdate, "forceUpdate");
    coder.encodeObject_forKey(targetVersion, "targetVersion");
    coder.encodeObject_forKey(updateVersion, "updateVersion");
    coder.encodeObject_forKey(status, "status");
    if (openDate) coder.encodeObject_forKey(Value(*openDate), "open");
    if (closeDate) coder.encodeObject_forKey(Value(*closeDate), "close");
    coder.encodeInt32_forKey(seq, "seq");
    coder.encodeInt32_forKey(type, "type");
    coder.encodeInt32_forKey(displayInterval, "displayInterval");
}

// Must run before an archived notice is decoded. The call_once makes repeated calls from different
// threads harmless, and the registered name must equal archiveClassName.
void TQNoticeItem::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::foundation::CodableRegistry::registerClass("TQNoticeItem", [](platform::foundation::Decoder& decoder) {
            auto item = std::make_shared<TQNoticeItem>();
            item->title = decoder.decodeStringForKey("title").value_or("");
            item->message = decoder.decodeStringForKey("content").value_or("");
            if (auto link = decoder.decodeStringForKey("linkURL")) item->linkUrl = platform::foundation::URL::URLWithString(*link);
            item->osVersion = decoder.decodeStringForKey("osVersion").value_or("");
            item->forceUpdate = decoder.decodeStringForKey("forceUpdate");
            item->targetVersion = decoder.decodeStringForKey("targetVersion").value_or("");
            item->updateVersion = decoder.decodeStringForKey("updateVersion").value_or("");
            item->status = decoder.decodeStringForKey("status").value_or("");
            item->openDate = decoder.decodeDateForKey("open");
            item->closeDate = decoder.decodeDateForKey("close");
            item->seq = decoder.decodeInt32ForKey("seq");
            item->type = decoder.decodeInt32ForKey("type");
            item->displayInterval = decoder.decodeInt32ForKey("displayInterval");
            return item;
        });
    });
}

TQNoticeInfo::TQNoticeInfo() : version("1.2.9.1") {}

// Returns a copy, so changing it leaves noticeInfoDict as it was; the setters below therefore put
// the entry back. A language without an entry, or with one that is not a dictionary, gives
// nullopt.
std::optional<Dictionary> TQNoticeInfo::noticeInfoDictionaryWithLanguage(const std::string& language) const {
    const auto found = noticeInfoDict.find(language);
    if (found == noticeInfoDict.end() || !found->second.isDictionary()) return std::nullopt;
    return *found->second.asDictionary();
}

std::optional<Array> TQNoticeInfo::readListWithLanguage(const std::string& language) const {
    const auto entry = noticeInfoDictionaryWithLanguage(language);
    if (!entry || !Value(*entry)[kReadList].isArray()) return std::nullopt;
    // The array is copied into the result within this statement, while the temporary Value still
    // exists.
    return *Value(*entry)[kReadList].asArray();
}

std::optional<Array> TQNoticeInfo::intervalListWithLanguage(const std::string& language) const {
    const auto entry = noticeInfoDictionaryWithLanguage(language);
    if (!entry || !Value(*entry)[kIntervalList].isArray()) return std::nullopt;
    return *Value(*entry)[kIntervalList].asArray();
}

// Starts from the language's existing entry so that its interval list survives; building a new
// entry here would forget every postponement. setIntervalList_withLanguage keeps the read list in
// the same way.
void TQNoticeInfo::setReadList_withLanguage(Array list, const std::string& language) {
    Dictionary entry = noticeInfoDictionaryWithLanguage(language).value_or(Dictionary{});
    entry[kReadList] = Value(std::move(list));
    noticeInfoDict[language] = Value(std::move(entry));
}

void TQNoticeInfo::setIntervalList_withLanguage(Array list, const std::string& language) {
    Dictionary entry = noticeInfoDictionaryWithLanguage(language).value_or(Dictionary{});
    entry[kIntervalList] = Value(std::move(list));
    noticeInfoDict[language] = Value(std::move(entry));
}

void TQNoticeInfo::encodeWithCoder(platform::foundation::Coder& coder) const {
    coder.encodeObject_forKey(version, "NoticeInfoVersionKey");
    coder.encodeObject_forKey(Value(noticeInfoDict), "NoticeInfoDicKey");
}

void TQNoticeInfo::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::foundation::CodableRegistry::registerClass("TQNoticeInfo", [](platform::foundation::Decoder& decoder) {
            auto info = std::make_shared<TQNoticeInfo>();
            info->version = decoder.decodeStringForKey("NoticeInfoVersionKey").value_or("");
            info->noticeInfoDict = decoder.decodeDictionaryForKey("NoticeInfoDicKey").value_or(Dictionary{});
            return info;
        });
    });
}

// Replaces the whole stored object, marks of all languages included, so callers pass a complete
// info, as mark does by loading first.
void TQNoticeSettings::saveNoticeInfoFromUserDefaults(const TQNoticeInfo& info) {
    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    defaults.setObject(Value(platform::foundation::KeyedArchiver::archivedDataWithRootObject(info)), kDefaultsKey);
    defaults.synchronize();
}

// Gives a newly decoded object on each call; changes to it are lost unless saved. The result is
// null when nothing is stored and also when the archive holds an object of another class.
std::shared_ptr<TQNoticeInfo> TQNoticeSettings::noticeInfoFromUserDefaults() {
    // The decoder has to know the class before the unarchiving below.
    TQNoticeInfo::registerArchiveClass();
    const auto bytes = platform::foundation::UserDefaults::standardUserDefaults().dataForKey(kDefaultsKey);
    if (!bytes) return nullptr;
    return std::dynamic_pointer_cast<TQNoticeInfo>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(*bytes));
}

void TQNoticeSettings::clearNoticeInfo() { platform::foundation::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultsKey); }

// Anything missing on the way, be it the store, the language or the list, means not read.
bool TQNoticeSettings::isRead_withLanguage(std::int32_t seq, const std::string& language) {
    const auto info = noticeInfoFromUserDefaults();
    if (!info) return false;
    const auto list = info->readListWithLanguage(language);
    if (!list) return false;
    // The read list holds seq values as text, so the comparison is made on text.
    const std::string wanted = std::to_string(seq);
    for (const Value& entry : *list) {
        if (entry.stringValue() == wanted) return true;
    }
    return false;
}

// Tells whether a postponement still holds. A negative interval never does, and an interval of 0
// holds for as long as the mark is kept. Otherwise the mark must be younger than the interval:
// with 3600 seconds and a mark at 1000, the answer is true at 4599 and false at 4600.
bool TQNoticeSettings::isInterval_withTime_withLanguage(std::int32_t seq, std::int32_t seconds, const std::string& language) {
    const auto info = noticeInfoFromUserDefaults();
    if (!info || seconds < 0) return false;
    const auto list = info->intervalListWithLanguage(language);
    if (!list || list->empty()) return false;
    bool answer = false;
    for (const Value& entry : *list) {
        if (entry[kIntervalSeq].integerValue() != seq) continue;
        if (seconds == 0) return true;
        const Value& stamp = entry[kIntervalTime];
        // No early return: marks are appended in order, so the last one for this seq decides. The
        // absolute difference means a stamp ahead of the clock, after the clock was set back, also
        // holds only within the interval.
        answer = stamp.isDate() && std::fabs(now() - stamp.asDate()->timeIntervalSince1970()) < seconds;
    }
    return answer;
}

namespace {

// Shared by both kinds of mark: load or create the info, append to the chosen list, trim, save.
// Earlier marks for the same seq stay, so a notice postponed repeatedly uses up several places.
void mark(std::int32_t seq, const std::string& language, bool read) {
    auto info = TQNoticeSettings::noticeInfoFromUserDefaults();
    if (!info) info = std::make_shared<TQNoticeInfo>();
    Array list = (read ? info->readListWithLanguage(language) : info->intervalListWithLanguage(language)).value_or(Array{});
    if (read) {
        list.emplace_back(std::to_string(seq));
    } else {
        list.emplace_back(Dictionary{{kIntervalTime, Value(Date::withTimeIntervalSince1970(TQNoticeSettings::now()))},
                                     {kIntervalSeq, std::to_string(seq)}});
    }
    // One mark is added per call, so removing the front entry brings 21 back to 20. The front is
    // the oldest, whose notice may then be shown again.
    if (list.size() > kMaxMarks) list.erase(list.begin());
    if (read) info->setReadList_withLanguage(std::move(list), language);
    else info->setIntervalList_withLanguage(std::move(list), language);
    TQNoticeSettings::saveNoticeInfoFromUserDefaults(*info);
}

}  // namespace

void TQNoticeSettings::markAsRead_withLanguage(std::int32_t seq, const std::string& language) { mark(seq, language, true); }
void TQNoticeSettings::markAsInterval_withLanguage(std::int32_t seq, const std::string& language) { mark(seq, language, false); }

std::string TQNoticeSettings::systemVersion() { return platform::foundation::DeviceProfile::current().systemVersion; }

std::string TQNoticeSettings::appVersion() {
    return platform::foundation::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion").stringValue();
}

// The source is copied under the lock but called after its release, so a source that itself uses
// these functions cannot deadlock on gTimeMutex.
double TQNoticeSettings::now() {
    std::function<double()> source;
    {
        std::lock_guard lock(gTimeMutex);
        source = gTimeSource;
    }
    if (source) return source();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// An empty function brings the system clock back.
void TQNoticeSettings::setTimeSourceForTesting(std::function<double()> source) {
    std::lock_guard lock(gTimeMutex);
    gTimeSource = std::move(source);
}
