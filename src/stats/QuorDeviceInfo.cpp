/*
 * Turns the kernel's model name into a numeric code and that code into a readable name. The
 * instance methods read the current device and pass the result to two static functions that hold
 * the tables, so the mapping also works for a model given by the caller. Screen width matters only
 * for simulator models.
 */
#include "stats/QuorDeviceInfo.h"

#include "foundation/UIDeviceTQAdditions.h"
#include "platform/foundation/DeviceProfile.h"

namespace {

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::shared_ptr<QuorDeviceInfo> QuorDeviceInfo::getInstance() {
    static const auto instance = std::make_shared<QuorDeviceInfo>();
    return instance;
}

std::optional<std::string> QuorDeviceInfo::getSysInfoByName(const char* name) const {
    return UIDeviceTQAdditions::sysInfoByName(name ? name : "");
}

std::optional<std::string> QuorDeviceInfo::platform() const { return getSysInfoByName("hw.machine"); }

int QuorDeviceInfo::platformType() const {
    return platformTypeForModel(platform().value_or(""), platform::foundation::DeviceProfile::current().screenWidth);
}

std::string QuorDeviceInfo::platformString() const { return platformStringForType(platformType()); }

int QuorDeviceInfo::platformTypeForModel(std::string_view model, float screenWidth) {
    if (model == "iFPGA") return kIFPGA;
    if (model == "iPhone1,1") return kiPhone1G;
    if (model == "iPhone1,2") return kiPhone3G;
    static const std::pair<const char*, int> prefixes[] = {
        {"iPhone2", kiPhone3GS},   {"iPhone3", kiPhone4},     {"iPhone4", kiPhone4S},    {"iPhone5,1", kiPhone5},
        {"iPhone5,2", kiPhone5},   {"iPhone5,3", kiPhone5C},  {"iPhone5,4", kiPhone5C},  {"iPhone6", kiPhone5S},
        {"iPod1", kiPod1G},        {"iPod2", kiPod2G},        {"iPod3", kiPod3G},        {"iPod4", kiPod4G},
        {"iPad1", kiPad1G},        {"iPad2", kiPad2G},        {"iPad3", kiPad3G},        {"iPad4", kiPad4G},
        {"AppleTV2", kAppleTV2G},  {"AppleTV3", kAppleTV3G},  {"iPhone", kUnknowniPhone}, {"iPod", kUnknowniPod},
        {"iPad", kUnknowniPad},    {"AppleTV", kUnknownAppleTV},
    };
    // The first match wins, so the bare family names must stay behind the numbered ones:
    // "iPhone7,2" matches no numbered entry and ends at kUnknowniPhone, code 24.
    for (const auto& [prefix, type] : prefixes) {
        if (startsWith(model, prefix)) return type;
    }
    // The length test keeps size() - 2 from wrapping. "i386" passes by its ending, while "x86_64"
    // needs the full comparison.
    const bool simulator = (model.size() >= 2 && model.substr(model.size() - 2) == "86") || model == "x86_64";
    if (simulator) return screenWidth < 768 ? kiPhoneSimulatoriPhone : kiPhoneSimulatoriPad;
    return kUnknownDevice;
}

std::string QuorDeviceInfo::platformStringForType(int type) {
    // Indexed by the type code, so the order must follow the enum: code 18 gives "iPad 2G".
    static const char* const names[] = {
        "Unknown iOS device", "iPhone Simulator", "iPhone Simulator", "iPad Simulator", "Apple TV Simulator",
        "iPhone 1G", "iPhone 3G", "iPhone 3GS", "iPhone 4", "iPhone 4S", "iPhone 5", "iPhone 5C", "iPhone 5S",
        "iPod touch 1G", "iPod touch 2G", "iPod touch 3G", "iPod touch 4G", "iPad 1G", "iPad 2G", "iPad 3G",
        "iPad 4G", "Apple TV 2G", "Apple TV 3G", "Apple TV 4G", "Unknown iPhone", "Unknown iPod", "Unknown iPad",
        "Unknown Apple TV", "iFPGA",
    };
    if (type < 1 || type > kIFPGA) return names[0];
    return names[type];
}
