#include "foundation/SPXDamagedFile.h"

#include <fcntl.h>

#include "platform/foundation/AppFolder.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SetAside.h"

std::optional<std::string> SPXDamagedFile::keepAside(const std::string& path) {
    // Inside the app's own folders nothing is moved out of a folder that a link or a file stands
    // in for; the copy stays in the file's own folder, so that is the only folder to check.
    if (!platform::foundation::appPathIsReachable(path)) {
        platform::foundation::log("SPXDamagedFile: " + path +
                                  " not moved aside: a folder of the app on its way is a link or not a folder");
        return std::nullopt;
    }
    return platform::foundation::renameToStampedName(AT_FDCWD, path, "damaged");
}
