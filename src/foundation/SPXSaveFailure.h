// SPXSaveFailure: what the person is told when a finished photo could not be saved (the camera's
// refused shot, the editor's failed save). The cause comes from the save's error: its own domain
// and code, or those of the error underneath it (a file error of the Cocoa domain that wraps the
// system's errno, as FileManager's errors do):
//   - a folder that cannot be written: permission refused or a read-only volume (EACCES, EPERM,
//     EROFS; Cocoa 513 and 642, and 257 for a folder that cannot even be read);
//   - a full disk: no space or the quota used up (ENOSPC, EDQUOT; Cocoa 640);
//   - anything else.
// Whether the photo was kept comes from the writer alone (SPXAssetWriter::kPhotoKeptKey in the
// error's user information): only a photo that really waits in the keeping place is promised to
// the library.
// The alert's text: "Unable to save image" (the failure itself), then a line for the cause when
// it is known, then one saying that the photo is kept and will be added, when it is.
// Any thread. Tests: tests/foundation/SPXSaveFailureTest.cpp
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Error.h"

enum class SPXSaveFailureCause { FolderNotWritable, DiskFull, Other };

namespace SPXSaveFailure {

SPXSaveFailureCause causeOfError(const platform::foundation::Error& error);
bool isPhotoKept(const platform::foundation::Error& error);
// The localised alert text for a failed save; no error (the photo could not even be encoded):
// the failure alone.
std::string alertMessage(const std::optional<platform::foundation::Error>& error);

}  // namespace SPXSaveFailure
