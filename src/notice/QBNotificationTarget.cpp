/*
 * Turns dotted version text into one packed integer and tests a device's version against a
 * condition read from a notice dictionary or an archive. The text is split at dots, each part is
 * read as a decimal, and update() derives number and description from the three parts. Comparisons
 * look at number alone. A target holds both the raw text and its parsed form, and the two must
 * change together, which setVersion takes care of.
 */
#include "notice/QBNotificationTarget.h"

#include <cctype>
#include <mutex>
#include <vector>

#include "notice/QBHTTPRequestCenter.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"

using platform::foundation::Value;

namespace {

// Keeps empty parts and returns at least one element: "1..2" gives "1", "", "2", and "" gives a
// single "". The constructor relies on this when it reads parts[0] without a check.
std::vector<std::string> splitAtDots(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Reads a decimal number the way the platform's decimal reader accepts it: optional blanks, an
// optional sign, digits, optional blanks. nullopt when anything else is there.
std::optional<std::int64_t> readDecimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Stops adding digits once the value reaches 2^40, so a very long digit run cannot
        // overflow 64 bits. The remaining digits are still consumed and counted, so the text is
        // accepted as a number.
        if (value < (std::int64_t{1} << 40)) value = value * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // Without a digit ("", "-") or with leftover characters ("1a", "1 2") the text is no number.
    if (digits == 0 || i != text.size()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

QBNotificationVersion::QBNotificationVersion(const std::optional<std::string>& given) {
    std::string text = given.value_or("");
    // Absent text and empty text both end here: they are logged and then read as 0.0.0.
    if (text.empty()) {
        QBHTTPRequestCenter::registerLogWithDescription("[initWithString] versionString is nil. (versionString=" +
                                                        given.value_or("(null)") + ")");
        text = "0.0.0";
    }
    auto parts = splitAtDots(text);
    while (parts.size() > 3) parts.pop_back();
    if (parts.size() == 3) {
        micro = parseInt(parts[2]);
        minor = parseInt(parts[1]);
        major = parseInt(parts[0]);
    } else if (parts.size() == 2) {
        minor = parseInt(parts[1]);
        major = parseInt(parts[0]);
    } else {
        major = parseInt(parts[0]);
    }
    update();
}

void QBNotificationVersion::update() {
    // The casts to unsigned keep the shifts defined for negative components. 2.10.3 packs to
    // 131072 + 2560 + 3 = 133635. Numeric order matches version order as long as minor and micro
    // stay within 0 to 255.
    number = static_cast<std::int32_t>((static_cast<std::uint32_t>(major) << 16) | (static_cast<std::uint32_t>(minor) << 8) |
                                       static_cast<std::uint32_t>(micro));
    // A zero micro is left out: 2.1.0 is described as "2.1".
    description = micro != 0 ? std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro)
                             : std::to_string(major) + "." + std::to_string(minor);
}

std::int32_t QBNotificationVersion::parseInt(const std::string& component) {
    const std::string text = component.empty() ? "0" : component;
    const auto value = readDecimal(text);
    if (!value) {
        QBHTTPRequestCenter::registerLogWithDescription("[parseInt] number is nil. (string=" + text +
                                                        ", formatter=decimal)");
        return 0;
    }
    return static_cast<std::int32_t>(*value);
}

// A null version is logged and compares as number 0, the same as 0.0.
std::int32_t QBNotificationVersion::other(const QBNotificationVersion* version) {
    if (!version) {
        QBHTTPRequestCenter::registerLogWithDescription("[checkNil] object((null)) is nil.");
        return 0;
    }
    return version->number;
}

bool QBNotificationVersion::isEqualTo(const QBNotificationVersion* o) const { return number == other(o); }
bool QBNotificationVersion::isLessThan(const QBNotificationVersion* o) const { return number < other(o); }
bool QBNotificationVersion::isLessThanOrEqualTo(const QBNotificationVersion* o) const { return number <= other(o); }
bool QBNotificationVersion::isGreaterThan(const QBNotificationVersion* o) const { return number > other(o); }
bool QBNotificationVersion::isGreaterThanOrEqualTo(const QBNotificationVersion* o) const { return number >= other(o); }

// Unknown words do not fail: a type other than "platformVer" counts as the application, a
// condition other than "ge" or "le" as equality. version_ is declared before versionInfo_, so it
// is already set when versionInfo_ parses it.
QBNotificationTarget::QBNotificationTarget(const Value& dictionary)
    : targetType(dictionary["type"].stringValue() == "platformVer" ? 0 : 1),
      version_(platform::foundation::optionalString(dictionary["value"])),
      versionInfo_(version_) {
    const std::string conditionText = dictionary["condition"].stringValue();
    condition = conditionText == "ge" ? 0 : conditionText == "le" ? 1 : 2;
}

// The constructor does not call this, so a caller who wants incomplete dictionaries rejected has
// to ask first.
bool QBNotificationTarget::valiateWithDictionary(const Value& dictionary) {
    for (const char* key : {"value", "type", "condition"}) {
        const auto* text = dictionary[key].asString();
        if (!text || text->empty()) return false;
    }
    return true;
}

// The device is the left side: with ge and target 2.0, device 2.1 passes because 131328 >= 131072.
// targetType is not looked at, so the caller must pass the version of the matching kind.
bool QBNotificationTarget::isValidWithVersion(const QBNotificationVersion& device) const {
    switch (condition) {
        case QBTargetConditionGE:
            return device.isGreaterThanOrEqualTo(&versionInfo_);
        case QBTargetConditionEQ:
            return device.isEqualTo(&versionInfo_);
        default:
            return device.isLessThanOrEqualTo(&versionInfo_);
    }
}

// Equal text returns early, which avoids parsing and possibly logging it again.
void QBNotificationTarget::setVersion(const std::optional<std::string>& version) {
    if (version == version_) return;
    version_ = version;
    versionInfo_ = QBNotificationVersion(version_);
}

// The range check protects the array index, since condition is a public field and can also come
// from an archive.
std::string QBNotificationTarget::description() const {
    const char* conditions[] = {"ge", "le", "eq"};
    return std::string("{type = ") + (targetType == 1 ? "App" : "Platform") +
           ", Condition = " + (condition >= 0 && condition <= 2 ? conditions[condition] : "(null)") +
           ", Version = " + version_.value_or("(null)") + "}";
}

// The keys must match those read in registerArchiveClass. The parsed version is not stored,
// because it can be rebuilt from the text.
void QBNotificationTarget::encodeWithCoder(platform::foundation::Coder& coder) const {
    coder.encodeInt32_forKey(targetType, "type");
    coder.encodeInt32_forKey(condition, "condition");
    if (version_) coder.encodeObject_forKey(*version_, "value");
}

void QBNotificationTarget::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::foundation::CodableRegistry::registerClass("QBNotificationTarget", [](platform::foundation::Decoder& decoder) {
            auto target = std::make_shared<QBNotificationTarget>();
            target->targetType = decoder.decodeInt32ForKey("type");
            target->condition = decoder.decodeInt32ForKey("condition");
            // Goes through the setter so that versionInfo_ is parsed along with the text.
            target->setVersion(decoder.decodeStringForKey("value"));
            return target;
        });
    });
}
