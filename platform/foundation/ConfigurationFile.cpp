/*
 * Loads the configuration text through the default FileManager, passing the size cap along, and
 * turns a failed read into a reason string.
 */
#include "platform/foundation/ConfigurationFile.h"

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"

namespace platform::foundation {

std::optional<std::string> readConfigurationFile(std::string* why) {
    const std::string path = DeviceProfile::configurationPath();
    Error error;
    const auto data = FileManager::defaultManager().contentsOfRegularFileAtPath(path, kMaxConfigurationBytes, &error);
    if (!data) {
        // `why` is written only on failure, so it means something only when nothing is returned.
        if (why) *why = error.code == kFileReadNoSuchFileError ? std::string() : error.localizedDescription();
        return std::nullopt;
    }
    return std::string(data->begin(), data->end());
}

}  // namespace platform::foundation
