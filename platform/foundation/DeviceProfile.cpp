/*
 * Builds the device profile and keeps one shared copy of it for the process. A load starts from
 * the struct's defaults, lays the configuration file over them, then the environment variables,
 * and finally fills in memory and identifier if they are still open. Values that do not parse are
 * logged and leave the earlier layer's value in place. The first access through the shared state
 * triggers the load; later reads, updates and permission answers work on that stored record under
 * one mutex, and a reset empties it so that the next access loads again.
 */
#include "platform/foundation/DeviceProfile.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/foundation/ConfigurationFile.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"

namespace platform::foundation {
namespace {

using json = nlohmann::json;

constexpr std::uint64_t kMiB = 1024ull * 1024ull;

// An empty profile means nothing has been loaded yet, or that a reset dropped it. The mutex guards
// that emptiness as well as the record's contents.
struct State {
    std::mutex mutex;
    std::optional<DeviceProfile> profile;
};

// A function-local static is built on the first call, and the language makes that construction
// thread-safe, so the profile can be asked for even while other static objects are being
// initialised.
State& state() {
    static State value;
    return value;
}

std::uint64_t hostMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 when a value is unavailable. Returning 0 here keeps a negative number
    // from turning into a huge unsigned size.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::string machineIdentifier();

// Fills what a bare record leaves open: memory by the model, the identifier from the host.
void fillMemory(DeviceProfile& profile) {
    if (profile.physicalMemory == 0) profile.physicalMemory = DeviceProfile::defaultMemoryForModel(profile.hardwareModel);
    if (profile.deviceIdentifier.empty()) profile.deviceIdentifier = machineIdentifier();
}

// ---- Parsing of single values, shared by the file and the environment ----

std::optional<long long> parseInteger(std::string_view text) {
    const std::string s(text);
    // Without this check an empty text would pass: strtoll would stop at once on the terminating
    // zero and answer 0.
    if (s.empty()) return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so a stale error from an
    // earlier call would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(s.c_str(), &end, 10);
    // The whole text has to be consumed: "12MB" stops at the M and is refused, as is a number
    // beyond the range of long long.
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

std::optional<double> parseNumber(std::string_view text) {
    const std::string s(text);
    if (s.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

// "375x667@2"; without "@SCALE" the scale is 2.
bool parseScreen(std::string_view text, DeviceProfile& profile) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) return false;
    // The search begins at the x, so an @ in front of it stays in the width text and makes the
    // width fail to parse.
    const auto at = text.find('@', x);
    const auto width = parseNumber(text.substr(0, x));
    // For "375x667@2" x is 3 and at is 7, so the height is the 7 - 3 - 1 = 3 characters from index
    // 4, "667", and the scale is what follows index 7.
    const auto height = parseNumber(text.substr(x + 1, at == std::string_view::npos ? std::string_view::npos : at - x - 1));
    std::optional<double> scale = 2.0;
    if (at != std::string_view::npos) scale = parseNumber(text.substr(at + 1));
    // All three numbers are checked before the first field is written, so a refused text leaves
    // the profile's screen as it was. Callers rely on this when they merely log the failure.
    if (!width || !height || !scale || *width <= 0 || *height <= 0 || *scale <= 0) return false;
    profile.screenWidth = static_cast<float>(*width);
    profile.screenHeight = static_cast<float>(*height);
    profile.screenScale = static_cast<float>(*scale);
    return true;
}

// "back+flash,front", "none".
std::optional<std::vector<CameraDevice>> parseCameras(std::string_view text) {
    std::vector<CameraDevice> cameras;
    // This is the way to ask for a device without cameras; an empty text ends up at the check
    // after the loop and is refused instead.
    if (text == "none") return cameras;
    std::stringstream list{std::string(text)};
    std::string item;
    while (std::getline(list, item, ',')) {
        CameraDevice camera;
        std::string position = item;
        if (auto plus = item.find('+'); plus != std::string::npos) {
            // For "back+flash" the plus sits at index 4, leaving "flash" after it and "back"
            // before it. Any other suffix refuses the whole list, not just this entry.
            if (item.substr(plus + 1) != "flash") return std::nullopt;
            camera.hasFlash = true;
            position = item.substr(0, plus);
        }
        if (position == "back") camera.position = CameraDevice::Position::Back;
        else if (position == "front") camera.position = CameraDevice::Position::Front;
        else return std::nullopt;
        cameras.push_back(camera);
    }
    if (cameras.empty()) return std::nullopt;
    return cameras;
}

std::string machineIdentifier() {
    std::ifstream in("/etc/machine-id");
    std::string id;
    // Only the first line counts. If the file cannot be opened, id stays empty and the fixed text
    // below is used.
    if (in) std::getline(in, id);
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
    // The answer is never empty, which lets an empty deviceIdentifier serve as the mark for "not
    // set". Hosts without a machine id all share this one text.
    return id.empty() ? std::string("snapora-device") : id;
}

// Takes the wide type so that the check comes before any narrowing: 4294967299 is refused here,
// whereas cast to a 32-bit int first it would have become 3.
bool inRange(long long value, int low, int high) { return value >= low && value <= high; }

// ---- The configuration file ----

class FileReader {
public:
    // Both arguments are kept as references, so the parsed document and the profile must outlive
    // the reader.
    FileReader(const json& root, DeviceProfile& profile) : root_(root), profile_(profile) {}

    void read() {
        text("deviceModel", profile_.hardwareModel);
        text("systemName", profile_.systemName);
        text("osVersion", profile_.systemVersion);
        if (has("memory")) {
            // The parser stores a whole number without a minus sign as unsigned, so negative and
            // fractional values are refused. A 0 is accepted and later replaced by the model's
            // memory.
            if (root_["memory"].is_number_unsigned()) profile_.physicalMemory = root_["memory"].get<std::uint64_t>();
            else wrongType("memory");
        }
        screen();
        number("statusBarHeight", profile_.statusBarHeight);
        cameras();
        if (has("carrierCountry")) {
            const json& value = root_["carrierCountry"];
            if (value.is_null()) profile_.carrierCountry.reset();
            else if (value.is_string()) profile_.carrierCountry = value.get<std::string>();
            else wrongType("carrierCountry");
        }
        flag("locationServicesEnabled", profile_.locationServicesEnabled);
        status("locationAuthorization", 4, profile_.locationAuthorizationStatus);
        status("locationAccessAnswer", 4, profile_.locationAccessAnswer);
        status("cameraAuthorization", 3, profile_.cameraAuthorizationStatus);
        flag("cameraAccessAnswer", profile_.cameraAccessAnswer);
        status("photoLibraryAuthorization", 3, profile_.photoLibraryAuthorizationStatus);
        status("photoLibraryAccessAnswer", 3, profile_.photoLibraryAccessAnswer);
        if (has("maxTextureSize")) {
            const json& value = root_["maxTextureSize"];
            // The upper bound is 1048576, since the shift binds tighter than the comparison. It
            // also guarantees that the conversion to int below cannot overflow.
            if (value.is_number_integer() && value.get<long long>() > 0 && value.get<long long>() <= 1 << 20) {
                profile_.maxTextureSize = value.get<int>();
            } else {
                wrongType("maxTextureSize");
            }
        }
        text("deviceIdentifier", profile_.deviceIdentifier);
        if (has("push")) {
            const json& value = root_["push"];
            // Comparing a JSON value of another type with a text gives false rather than an error,
            // so no separate type check is needed.
            if (value == "available" || value == "unavailable") profile_.remoteNotificationsAvailable = value == "available";
            else wrongType("push");
        }
        if (has("location")) {
            const json& value = root_["location"];
            std::optional<DeviceProfile::LocationFix> fix;
            // A null removes the fix, which differs from leaving the key out: an absent key keeps
            // whatever the profile already holds.
            if (value.is_null()) profile_.locationFix.reset();
            else if (value.is_string() && (fix = DeviceProfile::parseLocationFix(value.get<std::string>()))) profile_.locationFix = fix;
            else wrongType("location");
        }
        if (has("freeDiskBytes")) {
            const json& value = root_["freeDiskBytes"];
            if (value.is_null()) profile_.freeDiskBytes.reset();
            else if (value.is_number_unsigned()) profile_.freeDiskBytes = value.get<std::uint64_t>();
            else wrongType("freeDiskBytes");
        }
    }

private:
    bool has(const char* key) const { return root_.contains(key); }
    // Call this only for a key that is present, because the subscript on a const JSON object
    // requires the key to exist.
    void wrongType(const char* key) const {
        log(std::string("DeviceProfile: ignoring \"") + key + "\" in " + DeviceProfile::configurationPath() +
            ": unexpected value " + root_[key].dump());
    }
    void text(const char* key, std::string& out) const {
        if (!has(key)) return;
        if (root_[key].is_string()) out = root_[key].get<std::string>();
        else wrongType(key);
    }
    void number(const char* key, float& out) const {
        if (!has(key)) return;
        if (root_[key].is_number() && root_[key].get<double>() >= 0) out = root_[key].get<float>();
        else wrongType(key);
    }
    void flag(const char* key, bool& out) const {
        if (!has(key)) return;
        if (root_[key].is_boolean()) out = root_[key].get<bool>();
        else wrongType(key);
    }
    void status(const char* key, int high, int& out) const {
        if (!has(key)) return;
        const json& value = root_[key];
        if (value.is_number_integer() && inRange(value.get<long long>(), 0, high)) out = value.get<int>();
        else wrongType(key);
    }
    void screen() const {
        if (!has("screen")) return;
        const json& value = root_["screen"];
        // Tries the text form first. A text that does not parse is not an object either, so it
        // falls through to the log line at the end.
        if (value.is_string() && parseScreen(value.get<std::string>(), profile_)) return;
        if (value.is_object() && value.contains("width") && value.contains("height") && value["width"].is_number() &&
            value["height"].is_number() && value["width"].get<double>() > 0 && value["height"].get<double>() > 0) {
            const double scale = value.contains("scale") && value["scale"].is_number() ? value["scale"].get<double>() : 2.0;
            if (scale > 0) {
                profile_.screenWidth = value["width"].get<float>();
                profile_.screenHeight = value["height"].get<float>();
                profile_.screenScale = static_cast<float>(scale);
                return;
            }
        }
        wrongType("screen");
    }
    void cameras() const {
        if (!has("cameras")) return;
        const json& value = root_["cameras"];
        if (!value.is_array()) return wrongType("cameras");
        // Entries are gathered apart and handed over only once the entire array has been accepted.
        // One bad entry therefore keeps the previous cameras, while an empty array is valid and
        // means none.
        std::vector<CameraDevice> list;
        for (const json& item : value) {
            if (!item.is_object() || !item.contains("position") || !item["position"].is_string()) return wrongType("cameras");
            const std::string position = item["position"].get<std::string>();
            CameraDevice camera;
            if (position == "back") camera.position = CameraDevice::Position::Back;
            else if (position == "front") camera.position = CameraDevice::Position::Front;
            else return wrongType("cameras");
            if (item.contains("flash")) {
                if (!item["flash"].is_boolean()) return wrongType("cameras");
                camera.hasFlash = item["flash"].get<bool>();
            }
            list.push_back(camera);
        }
        profile_.cameras = std::move(list);
    }

    const json& root_;
    DeviceProfile& profile_;
};

void applyConfigurationFile(DeviceProfile& profile) {
    const std::string path = DeviceProfile::configurationPath();
    std::string why;
    const auto read = readConfigurationFile(&why);
    if (!read) {
        // No file: the defaults stand without a word. One that cannot be read is reported once,
        // here; the servers and the locale read the same file quietly.
        if (!why.empty()) log("DeviceProfile: cannot read the configuration: " + why + "; using the default device");
        return;
    }
    const std::string& text = *read;
    // Depth is judged on the raw text, before a document tree is built from it.
    if (JSONSerialization::nestsTooDeep(text)) {
        log("DeviceProfile: " + path + " nests deeper than " + std::to_string(JSONSerialization::kMaxDepth) +
            " levels; using the default device");
        return;
    }
    // With exceptions off, malformed text yields a discarded value instead of a throw, which the
    // next check catches together with valid JSON whose top level is not an object.
    const json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) {
        log("DeviceProfile: " + path + " is not a JSON object; using the default device");
        return;
    }
    FileReader(root, profile).read();
}

// ---- The environment ----

void applyEnvironment(DeviceProfile& profile) {
    // Keeps an unset variable (nothing) apart from one set to an empty text, because several
    // variables below give the empty text a meaning of its own.
    auto variable = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
    auto ignored = [](const char* name, const std::string& value) {
        log(std::string("DeviceProfile: ignoring ") + name + "=\"" + value + "\"");
    };
    auto status = [&](const char* name, int high, int& out) {
        if (auto value = variable(name)) {
            auto number = parseInteger(*value);
            if (number && inRange(*number, 0, high)) out = static_cast<int>(*number);
            else ignored(name, *value);
        }
    };
    auto flag = [&](const char* name, bool& out) {
        if (auto value = variable(name)) {
            if (*value == "0" || *value == "1") out = *value == "1";
            else ignored(name, *value);
        }
    };

    if (auto value = variable("SNAPORA_DEVICE_MODEL")) profile.hardwareModel = *value;
    if (auto value = variable("SNAPORA_OS_VERSION")) profile.systemVersion = *value;
    if (auto value = variable("SNAPORA_MEMORY")) {
        auto number = parseInteger(*value);
        // Unlike the file, the environment refuses 0 here, so a memory size from the file survives
        // SNAPORA_MEMORY=0.
        if (number && *number > 0) profile.physicalMemory = static_cast<std::uint64_t>(*number);
        else ignored("SNAPORA_MEMORY", *value);
    }
    if (auto value = variable("SNAPORA_SCREEN"); value && !parseScreen(*value, profile)) ignored("SNAPORA_SCREEN", *value);
    if (auto value = variable("SNAPORA_STATUS_BAR_HEIGHT")) {
        auto number = parseNumber(*value);
        if (number && *number >= 0) profile.statusBarHeight = static_cast<float>(*number);
        else ignored("SNAPORA_STATUS_BAR_HEIGHT", *value);
    }
    if (auto value = variable("SNAPORA_CAMERAS")) {
        if (auto cameras = parseCameras(*value)) profile.cameras = std::move(*cameras);
        else ignored("SNAPORA_CAMERAS", *value);
    }
    if (auto value = variable("SNAPORA_CARRIER_COUNTRY")) {
        if (value->empty()) profile.carrierCountry.reset();
        else profile.carrierCountry = *value;
    }
    if (auto value = variable("SNAPORA_MAX_TEXTURE_SIZE")) {
        auto number = parseInteger(*value);
        if (number && *number > 0 && *number <= 1 << 20) profile.maxTextureSize = static_cast<int>(*number);
        else ignored("SNAPORA_MAX_TEXTURE_SIZE", *value);
    }
    if (auto value = variable("SNAPORA_DEVICE_IDENTIFIER")) {
        // An empty identifier is ignored, so one given in the file stays in force.
        if (!value->empty()) profile.deviceIdentifier = *value;
        else ignored("SNAPORA_DEVICE_IDENTIFIER", *value);
    }
    if (auto value = variable("SNAPORA_PUSH")) {
        if (*value == "available" || *value == "unavailable") profile.remoteNotificationsAvailable = *value == "available";
        else ignored("SNAPORA_PUSH", *value);
    }
    if (auto value = variable("SNAPORA_LOCATION")) {
        if (value->empty()) profile.locationFix.reset();
        else if (auto fix = DeviceProfile::parseLocationFix(*value)) profile.locationFix = fix;
        else ignored("SNAPORA_LOCATION", *value);
    }
    if (auto value = variable("SNAPORA_FREE_DISK_BYTES")) {
        auto number = parseInteger(*value);
        // Emptiness is tested before the parsed number, since an empty text never parses and would
        // otherwise be logged as bad. "0" is a real value here and means a full disk.
        if (value->empty()) profile.freeDiskBytes.reset();
        else if (number && *number >= 0) profile.freeDiskBytes = static_cast<std::uint64_t>(*number);
        else ignored("SNAPORA_FREE_DISK_BYTES", *value);
    }
    flag("SNAPORA_LOCATION_SERVICES", profile.locationServicesEnabled);
    status("SNAPORA_LOCATION_AUTH", 4, profile.locationAuthorizationStatus);
    status("SNAPORA_LOCATION_ANSWER", 4, profile.locationAccessAnswer);
    status("SNAPORA_CAMERA_AUTH", 3, profile.cameraAuthorizationStatus);
    flag("SNAPORA_CAMERA_ANSWER", profile.cameraAccessAnswer);
    status("SNAPORA_PHOTOS_AUTH", 3, profile.photoLibraryAuthorizationStatus);
    status("SNAPORA_PHOTOS_ANSWER", 3, profile.photoLibraryAccessAnswer);
}

// The profile in force; the caller holds the state's lock.
DeviceProfile& profileLocked(State& s) {
    // Loading happens with the mutex held, and std::mutex is not recursive, so nothing reached
    // from load() may ask for the shared profile.
    if (!s.profile) s.profile = DeviceProfile::load();
    return *s.profile;
}

}  // namespace

std::string DeviceProfile::configurationPath() {
    // A variable that is set but empty counts as unset, here and for the two fallbacks below.
    if (const char* path = std::getenv("SNAPORA_CONFIG"); path && *path) return path;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/snapora/config.json";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/snapora/config.json";
}

std::uint64_t DeviceProfile::defaultMemoryForModel(std::string_view model) {
    struct Row {
        std::string_view prefix;
        std::uint64_t megabytes;
    };
    static constexpr Row kRows[] = {
        {"iPhone1,", 128}, {"iPhone2,", 256}, {"iPhone3,", 512}, {"iPhone4,", 512},
        {"iPhone5,", 1024}, {"iPhone6,", 1024}, {"iPhone7,", 1024},
        {"iPod1,", 128}, {"iPod2,", 128}, {"iPod3,", 256}, {"iPod4,", 256}, {"iPod5,", 512},
        {"iPad1,", 256}, {"iPad2,", 512}, {"iPad3,", 1024}, {"iPad4,", 1024},
    };
    // The comma in each prefix keeps generations apart: "iPhone1," matches "iPhone1,2" but not
    // "iPhone10,1". The default "iPhone7,2" gives 1024 MiB, or 1073741824 bytes.
    for (const Row& row : kRows) {
        if (model.starts_with(row.prefix)) return row.megabytes * kMiB;
    }
    // Reached for an empty model too. The answer can be 0 if the host does not report its memory.
    return hostMemory();
}

DeviceProfile DeviceProfile::load() {
    DeviceProfile profile;
    applyConfigurationFile(profile);
    applyEnvironment(profile);
    // Has to come last, because the model may still change before it. With only
    // SNAPORA_DEVICE_MODEL=iPhone3,1 set, memory becomes 512 MiB; filled in earlier, it would have
    // stayed at the 1 GiB of the default model.
    fillMemory(profile);
    return profile;
}

DeviceProfile DeviceProfile::current() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The copy is made before the lock is released, so the caller's record does not follow later
    // updates.
    return profileLocked(s);
}

void DeviceProfile::update(const std::function<void(DeviceProfile&)>& change) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Derived values are not worked out again afterwards: a change that sets only hardwareModel
    // keeps the memory already filled in for the old one.
    change(profileLocked(s));
}

void DeviceProfile::overrideForTesting(DeviceProfile profile) {
    // Done before taking the lock, since it touches only the caller's copy and may read the
    // machine id file. File and environment settings play no part in an override.
    fillMemory(profile);
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.profile = std::move(profile);
}

void DeviceProfile::resetForTesting() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.profile.reset();
}

int DeviceProfile::requestCameraAccess() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    DeviceProfile& profile = profileLocked(s);
    // Test and change happen under one lock, so two threads asking at once get the same decision.
    // Status 1, 2 or 3 passes through unchanged.
    if (profile.cameraAuthorizationStatus == 0) profile.cameraAuthorizationStatus = profile.cameraAccessAnswer ? 3 : 2;
    return profile.cameraAuthorizationStatus;
}

int DeviceProfile::requestPhotoLibraryAccess() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    DeviceProfile& profile = profileLocked(s);
    // The configured answer may itself be 0; the status then stays undecided and the next request
    // goes through this step again.
    if (profile.photoLibraryAuthorizationStatus == 0) profile.photoLibraryAuthorizationStatus = profile.photoLibraryAccessAnswer;
    return profile.photoLibraryAuthorizationStatus;
}

std::optional<DeviceProfile::LocationFix> DeviceProfile::parseLocationFix(std::string_view text) {
    std::vector<std::string> parts;
    std::stringstream list{std::string(text)};
    for (std::string item; std::getline(list, item, ',');) parts.push_back(item);
    // getline yields no last item after a trailing comma, so "35.6,139.7," would otherwise pass as
    // a complete pair with altitude 0.
    if (!text.empty() && text.back() == ',') return std::nullopt;
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    const auto latitude = parseNumber(parts[0]);
    const auto longitude = parseNumber(parts[1]);
    const auto altitude = parts.size() == 3 ? parseNumber(parts[2]) : std::optional<double>(0.0);
    if (!latitude || !longitude || !altitude) return std::nullopt;
    // The ranges are written as negated "inside" tests because strtod accepts "nan": each
    // comparison with NaN is false, so the negation refuses it. The altitude has no range and is
    // only required to be finite.
    if (!(*latitude >= -90 && *latitude <= 90) || !(*longitude >= -180 && *longitude <= 180) || !std::isfinite(*altitude))
        return std::nullopt;
    return LocationFix{*latitude, *longitude, *altitude};
}

bool DeviceProfile::hasCameraAt(CameraDevice::Position position) const {
    for (const CameraDevice& camera : cameras) {
        if (camera.position == position) return true;
    }
    return false;
}

}  // namespace platform::foundation
