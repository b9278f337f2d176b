#include "foundation/SPXPHAssetWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppFolder.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/SetAside.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/ImageDestination.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/ImageSource.h"
#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/PhotoLibrary.h"

namespace {

using platform::foundation::FileManager;

// The staging names' time stamp, made once for the process (device locale and time zone).
const platform::foundation::DateFormatter& stagingFormatter() {
    static const auto* formatter = [] {
        auto* f = new platform::foundation::DateFormatter();
        f->setDateFormat("yyyyMMddHHmmss");
        return f;
    }();
    return *formatter;
}

// The tags the phone's image writer puts into every JPEG it writes, where the caller gave none:
// EXIF and FlashPix versions, components and colour space, the TIFF resolution and chroma siting,
// and the GPS version when a place is written; the pixel size it always writes from the image.
platform::foundation::Dictionary completedMetadata(const platform::foundation::Data& photoData,
                                                   platform::foundation::Dictionary metaData) {
    using platform::foundation::Array;
    using platform::foundation::Dictionary;
    using platform::foundation::Value;
    auto info = platform::graphics::JpegCodec::readInfo(photoData.data(), photoData.size());
    if (!info) return metaData;
    auto fill = [&metaData](const char* group, std::initializer_list<std::pair<const char*, Value>> values) {
        Dictionary part;
        if (auto it = metaData.find(group); it != metaData.end() && it->second.asDictionary()) part = *it->second.asDictionary();
        for (const auto& [key, value] : values) part.emplace(key, value);
        metaData[group] = Value(std::move(part));
    };
    fill("{Exif}", {{"ExifVersion", Value(Array{Value(2), Value(2), Value(1)})},
                    {"FlashPixVersion", Value(Array{Value(1), Value(0)})},
                    {"ComponentsConfiguration", Value(Array{Value(1), Value(2), Value(3), Value(0)})},
                    {"ColorSpace", Value(1)}});
    // The pixel size is always the written image's own, as the phone's writer does: a camera's
    // metadata carries the sensor's landscape size even when the photo was turned upright.
    {
        Dictionary exif = *metaData["{Exif}"].asDictionary();
        exif["PixelXDimension"] = Value(info->width);
        exif["PixelYDimension"] = Value(info->height);
        metaData["{Exif}"] = Value(std::move(exif));
    }
    fill("{TIFF}", {{"XResolution", Value(72.0)}, {"YResolution", Value(72.0)}, {"ResolutionUnit", Value(2)},
                    {"YCbCrPositioning", Value(1)}});
    if (metaData.count("{GPS}")) fill("{GPS}", {{"GPSVersion", Value(Array{Value(2), Value(2), Value(0), Value(0)})}});
    return metaData;
}

// The photo with the metadata merged in. JPEG and PNG data keep their encoded pixels (no second
// compression, quality 1.0 stays 1.0); other types are re-encoded in their own type. nullopt for
// data that is no decodable image.
std::optional<platform::foundation::Data> encodeWithMetadata(const platform::foundation::Data& photoData,
                                                             const platform::foundation::Dictionary& metaData) {
    if (auto merged = platform::graphics::ImageMetadata::write(photoData, completedMetadata(photoData, metaData)))
        return merged;
    auto source = platform::graphics::ImageSource::createWithData(photoData);
    if (!source) return std::nullopt;
    auto destination = platform::graphics::ImageDestination::createWithData(source->type(), 1);
    if (!destination) return std::nullopt;
    destination->addImageFromSource(*source, 0, metaData);
    if (!destination->finalize()) return std::nullopt;
    return destination->data();
}

// The staged files this process is handing to the library right now (a save's own, or a kept
// one being tried again), under the lock that reserves staging names: a retry leaves them alone,
// so no photo is imported twice.
std::mutex& stagingMutex() {
    static std::mutex mutex;
    return mutex;
}
std::set<std::string>& filesInFlight() {
    static auto* files = new std::set<std::string>();
    return *files;
}
void releaseInFlight(const std::string& path) {
    std::lock_guard lock(stagingMutex());
    filesInFlight().erase(path);
}

// Staged files whose photo the library holds (or that a newer save replaced) but whose removal
// was refused: this process never offers them again, which would put a second copy in the library. A name leaves the set when a
// new photo is staged under it (only possible once the file is gone).
std::set<std::string>& filesImportedButKept() {
    static auto* files = new std::set<std::string>();
    return *files;
}

// Removes a staged file that must not reach the library (again): `settled` says why, for the log
// ("the photo <path> is in the library now"). A refused removal leaves the file, remembered so
// that this process never offers it, and the log says so; answers whether the file is gone.
bool removeSettledFile(const std::string& path, const std::string& settled) {
    platform::foundation::Error error;
    struct stat st{};
    if (FileManager::defaultManager().removeItemAtPath(path, &error) ||
        (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)) {
        return true;
    }
    {
        std::lock_guard lock(stagingMutex());
        filesImportedButKept().insert(path);
    }
    platform::foundation::log("SPXPHAssetWriter: " + settled + ", but its file could not be removed (" +
                              error.localizedDescription() + "); it is not offered to the library again");
    return false;
}

// Kept files taken back for the next save, which replaces them: held in flight (no import takes
// them) until that save has its own photo staged; then they go, and if it fails before that they
// are kept again, so a refused save never costs the photo it was to replace.
std::vector<std::string>& withdrawnFiles() {
    static auto* files = new std::vector<std::string>();
    return *files;
}

class ReplacedKeptFiles {
public:
    ReplacedKeptFiles() {
        std::lock_guard lock(stagingMutex());
        paths_.swap(withdrawnFiles());
    }
    ReplacedKeptFiles(const ReplacedKeptFiles&) = delete;
    ReplacedKeptFiles& operator=(const ReplacedKeptFiles&) = delete;
    ~ReplacedKeptFiles() {
        for (const auto& path : paths_) {
            platform::foundation::log("SPXPHAssetWriter: the save that was to replace " + path +
                                      " failed; it stays kept");
            releaseInFlight(path);
        }
    }
    // The new photo is staged: it reaches the library or is kept in their place.
    void remove() {
        for (const auto& path : paths_) {
            // It must not reach the library beside the save that replaces it.
            removeSettledFile(path, "the kept photo " + path + " is replaced by a new save");
            releaseInFlight(path);
        }
        paths_.clear();
    }

private:
    std::vector<std::string> paths_;
};

bool isStagingName(const std::string& name) {
    return name.size() > 9 && name.rfind("velmo", 0) == 0 && name.compare(name.size() - 4, 4, ".JPG") == 0;
}

// A staging name's place in the order the photos were staged: its time, then its counter
// ("velmo<time>.JPG" before "velmo<time>-1.JPG", which a plain comparison of the names reverses).
std::pair<std::string, long> stagingOrder(const std::string& name) {
    const std::string middle = name.substr(5, name.size() - 9);
    const auto dash = middle.find('-');
    if (dash == std::string::npos) return {middle, 0};
    return {middle.substr(0, dash), std::strtol(middle.c_str() + dash + 1, nullptr, 10)};
}

const char* oddKeptEntry(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (!S_ISREG(st.st_mode)) return "not a file";
    if (st.st_nlink != 1) return "a file with other names (a hard link)";
    return nullptr;
}

// The whole of an open file; nullopt when it cannot be read.
std::optional<platform::foundation::Data> readWhole(int fd) {
    platform::foundation::Data bytes;
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) bytes.resize(bytes.size() + 65536);
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// Copies the kept photos of a keeping folder that was set aside (open as asideFd) into the new
// one, but those the library holds already; answers how many. Each is read through its own
// descriptor, only when it is a kept file the app wrote.
std::size_t carryKeptFilesOver(int asideFd, const std::string& folder) {
    DIR* listing = ::fdopendir(asideFd);
    if (!listing) {
        ::close(asideFd);
        return 0;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        if (isStagingName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    std::size_t carried = 0;
    for (const auto& name : names) {
        const std::string path = folder + "/" + name;
        if (filesImportedButKept().erase(path)) continue;
        const int fd = ::openat(asideFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st{};
        std::optional<platform::foundation::Data> data;
        if (::fstat(fd, &st) == 0 && !oddKeptEntry(st) && st.st_size > 0) data = readWhole(fd);
        ::close(fd);
        platform::foundation::Error error;
        if (data && FileManager::defaultManager().writeDataAtomically(path, *data, &error)) ++carried;
        else if (data) platform::foundation::log("SPXPHAssetWriter: the kept photo " + name + " cannot be carried over: " +
                                                 error.localizedDescription());
    }
    ::closedir(listing);
    return carried;
}

// A keeping folder the app cannot write (one a person made read-only, or a tar archive brought
// back so) takes no new photo and lets no kept one go, which the next start would offer again.
// It is set aside whole, renamed beside itself, never changed; the folder is made afresh and the
// kept photos the library does not hold yet are carried over into it, so none is lost. When it
// cannot be renamed it stays as it is (the library then takes each of its photos once: it knows
// them by name and bytes). Under the staging lock.
void setAsideUnwritableKeepingFolder(const std::string& folder) {
    std::string last;
    const int parent = platform::foundation::openParentOfAppPath(folder, last);
    if (parent < 0) return;
    struct stat st{};
    const bool refused = ::fstatat(parent, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
                         ::faccessat(parent, last.c_str(), W_OK | X_OK, AT_EACCESS) != 0 &&
                         (errno == EACCES || errno == EPERM || errno == EROFS);
    if (!refused) {
        ::close(parent);
        return;
    }
    const auto aside = platform::foundation::renameToStampedName(parent, last, "set-aside");
    if (!aside) {
        const int failure = errno;
        ::close(parent);
        platform::foundation::log("SPXPHAssetWriter: the kept photos' folder " + folder +
                                  " cannot be written and cannot be set aside (" + std::strerror(failure) + ")");
        return;
    }
    const int asideFd = ::openat(parent, aside->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(parent);
    platform::foundation::Error error;
    if (!platform::foundation::ensureAppFolder(folder, &error)) {
        platform::foundation::log("SPXPHAssetWriter: the kept photos' folder " + folder + " cannot be made afresh: " +
                                  error.localizedDescription());
        if (asideFd >= 0) ::close(asideFd);
        return;
    }
    const std::size_t carried = asideFd >= 0 ? carryKeptFilesOver(asideFd, folder) : 0;
    platform::foundation::log("SPXPHAssetWriter: the kept photos' folder " + folder + " cannot be written; set aside whole as " +
                              *aside + " and made afresh, " + std::to_string(carried) + " kept photos carried over");
}

// Writes the data under a "velmo<time>.JPG" name nobody holds; the name is reserved under a
// lock, so two saves within one second never pick the same file. nullopt when it cannot be
// written (nothing is left behind then; error gets the file error). The file is not flushed to the disk: it lives only until
// the library has taken its own flushed copy, and one the library refuses is flushed then.
// The file counts as in flight until the caller releases it.
std::optional<std::string> stageFile(const std::string& folder, const platform::foundation::Data& data,
                                     platform::foundation::Error* error) {
    const FileManager& files = FileManager::defaultManager();
    std::string path;
    {
        std::lock_guard lock(stagingMutex());
        setAsideUnwritableKeepingFolder(folder);
        std::string stamp = stagingFormatter().stringFromDate(platform::foundation::Date::now());
        for (int n = 0;; ++n) {
            path = folder + "/velmo" + stamp + (n == 0 ? "" : "-" + std::to_string(n)) + ".JPG";
            if (!files.fileExistsAtPath(path)) break;
        }
        if (!files.writeDataAtomically(path, {}, error, FileManager::Durability::Deferred)) return std::nullopt;
        filesInFlight().insert(path);
        filesImportedButKept().erase(path);
    }
    if (!files.writeDataAtomically(path, data, error, FileManager::Durability::Deferred)) {
        files.removeItemAtPath(path);
        releaseInFlight(path);
        return std::nullopt;
    }
    return path;
}

// A kept file as it was listed: a change that imports it reads it only while its name still
// holds that very file, reached through the app's real folders.
struct KeptFile {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
};

// The kept files of the staging folder that no import of this process holds, oldest name first,
// now marked in flight. Only the app's real folder is listed: a link (or anything else) at the
// folder's name is set aside first under the folder rule, and the folder is read through a
// descriptor opened without following links. At a kept file's name only a file the app wrote
// counts: a link, a hard link or anything that is no file is renamed beside itself, never read.
// Empty files (a reservation whose process ended before it wrote) are passed over: they hold no
// photo; so are files already in the library whose removal was refused.
std::vector<KeptFile> takeKeptFiles(const std::string& folder) {
    struct stat found{};
    if (::lstat(folder.c_str(), &found) != 0) return {};  // nothing was ever kept
    platform::foundation::Error error;
    if (!platform::foundation::ensureAppFolder(folder, &error)) {
        platform::foundation::log("SPXPHAssetWriter: the kept photos' folder " + folder +
                                  " cannot be used: " + error.localizedDescription());
        return {};
    }
    std::lock_guard lock(stagingMutex());
    setAsideUnwritableKeepingFolder(folder);
    std::string last;
    const int parent = platform::foundation::openParentOfAppPath(folder, last);
    if (parent < 0) return {};
    const int folderFd = ::openat(parent, last.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(parent);
    if (folderFd < 0) return {};  // changed since it was made: tried again at the next opening
    DIR* listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return {};
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        if (isStagingName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return stagingOrder(a) < stagingOrder(b); });
    std::vector<KeptFile> kept;
    for (const auto& name : names) {
        const std::string path = folder + "/" + name;
        if (filesInFlight().count(path) || filesImportedButKept().count(path)) continue;
        struct stat st{};
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (const char* odd = oddKeptEntry(st)) {
            const auto aside = platform::foundation::renameToStampedName(folderFd, name, "set-aside");
            platform::foundation::log("SPXPHAssetWriter: " + path + " is " + odd + ", not a kept photo; " +
                                      (aside ? "set aside as " + *aside : "left where it is") + " and not imported");
            continue;
        }
        if (st.st_size <= 0) continue;
        filesInFlight().insert(path);
        kept.push_back(KeptFile{path, st.st_dev, st.st_ino});
    }
    ::closedir(listing);
    return kept;
}

// The file at an app path as it is now, reached through the app's real folders only (a folder
// swapped for a link fails the no-follow opens); nullopt when there is no regular file there.
std::optional<KeptFile> fileThroughAppFolders(const std::string& path) {
    std::string name;
    const int parent = platform::foundation::openParentOfAppPath(path, name);
    if (parent < 0) return std::nullopt;
    struct stat st{};
    const bool found = ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    ::close(parent);
    if (!found) return std::nullopt;
    return KeptFile{path, st.st_dev, st.st_ino};
}

// Whether the kept file's name still holds the file that was listed.
bool stillTheKeptFile(const KeptFile& kept) {
    const auto now = fileThroughAppFolders(kept.path);
    return now && now->device == kept.device && now->inode == kept.inode;
}

// The library's request for a kept (or just staged) file: it reads the file only while its name
// holds the very file checked here, and adds it once, so a process ended after the library took
// it and before its file went puts no second copy in at the next start.
std::shared_ptr<platform::photos::AssetChangeRequest> requestKeptFile(const KeptFile& file) {
    return platform::photos::AssetChangeRequest::creationRequestForAssetFromKeptFile(
        platform::foundation::URL::fileURLWithPath(file.path), {file.device, file.inode});
}

// Keeps a staged file that is still on its way for the next start: it already is a kept file
// there (no import of that process holds it), so only its bytes must reach the disk. Answers
// whether it is kept; a file the library took is gone, and nothing is kept then.
bool flushStagedFile(const std::string& path) {
    const FileManager& files = FileManager::defaultManager();
    if (!files.fileExistsAtPath(path)) return false;
    platform::foundation::Error error;
    if (!files.syncFileSystemAtPath(path, &error)) {
        platform::foundation::log("SPXPHAssetWriter: the photo " + path + " could not be flushed to the disk: " +
                                  error.localizedDescription());
        return false;
    }
    platform::foundation::log("SPXPHAssetWriter: the photo " + path + " is kept for the next start");
    return true;
}

}  // namespace

bool SPXPHAssetWriter::keepForNextStart(const Data& photoData, const std::optional<Dictionary>& metaData) {
    auto encoded = encodeWithMetadata(photoData, metaData.value_or(Dictionary{}));
    if (!encoded) {
        platform::foundation::log("SPXPHAssetWriter: the photo to keep for the next start is not an image; nothing is kept");
        return false;
    }
    const std::string folder = stagingFolder();
    FileManager::defaultManager().createDirectoryAtPath(folder, false);
    Error error;
    auto staged = stageFile(folder, *encoded, &error);
    if (!staged) {
        platform::foundation::log("SPXPHAssetWriter: cannot write the photo to keep it in " + folder + ": " +
                                  error.localizedDescription());
        return false;
    }
    const bool kept = flushStagedFile(*staged);
    // Not in flight from now on: a kept file like a refused save's, for the next importKeptPhotos.
    releaseInFlight(*staged);
    return kept;
}

std::string SPXPHAssetWriter::stagingFolder() {
    return platform::foundation::Sandbox::current().caches() + "/velmo";
}

void SPXPHAssetWriter::savePhotoData_metaData_photoKey_completion(const Data& photoData,
                                                                  const std::optional<Dictionary>& metaData,
                                                                  const std::optional<std::string>&,
                                                                  Completion completion) {
    // Pending until the completion has run: the photo is then in the library, kept, or failed.
    // Until its file is staged, within this call, the caller keeps what it handed over (the
    // camera's shot does until this call returns): a copy of the data here would cost every save.
    PendingHold hold = holdPendingPhoto();
    completion = holdingPendingPhoto(std::move(completion), hold);
    ReplacedKeptFiles replaced;
    auto library = platform::photos::PhotoLibrary::sharedPhotoLibrary();
    // Failures before the library is asked still complete on the library's queue.
    auto failOnLibraryQueue = [&](Error error) {
        library->queue()->async([completion, error] {
            if (completion) completion(std::nullopt, error);
        });
    };

    auto encoded = encodeWithMetadata(photoData, metaData.value_or(Dictionary{}));
    if (!encoded) {
        failOnLibraryQueue(Error(platform::photos::kPhotosErrorDomain, platform::photos::kPhotosErrorInvalidResource,
                                 Dictionary{{platform::foundation::kLocalizedDescriptionKey,
                                             "The photo data is not an image that can be saved."}}));
        return;
    }

    std::string folder = stagingFolder();
    FileManager::defaultManager().createDirectoryAtPath(folder, false);
    Error stagingError;
    auto staged = stageFile(folder, *encoded, &stagingError);
    if (!staged) {
        platform::foundation::log("SPXPHAssetWriter: cannot write the photo to stage it in " + folder + ": " +
                                  stagingError.localizedDescription());
        // The file error goes underneath, so the person can be told a full disk from a folder
        // that cannot be written; nothing is kept.
        Dictionary underlying{{"domain", platform::foundation::Value(stagingError.domain)},
                              {"code", platform::foundation::Value(stagingError.code)}};
        if (auto found = stagingError.userInfo.find(platform::foundation::kUnderlyingErrorKey);
            found != stagingError.userInfo.end()) {
            underlying[platform::foundation::kUnderlyingErrorKey] = found->second;
        }
        failOnLibraryQueue(Error(platform::foundation::kCocoaErrorDomain, platform::foundation::kFileWriteUnknownError,
                                 Dictionary{{platform::foundation::kUnderlyingErrorKey,
                                             platform::foundation::Value(std::move(underlying))}}));
        return;
    }

    // From here the staged file itself is what a quit that gives up keeps: it is a kept file for
    // the next start already, and a second copy of the photo would reach the library twice.
    setKeepableInput(hold, [path = *staged] { return flushStagedFile(path); });
    hold.reset();
    replaced.remove();
    // Photos an earlier save had to keep go in first, in the order they were taken: the library
    // that takes this one most likely takes them too.
    importKeptPhotos(nullptr);

    // The change block finds the identifier; the completion handler, which the library runs
    // after it on the same queue, passes it on.
    auto identifier = std::make_shared<std::optional<std::string>>();
    // The placeholder names the photo the library holds once the change is in: the new one, or
    // the one an interrupted earlier import of this very file left there.
    auto placeholder = std::make_shared<std::shared_ptr<platform::photos::ObjectPlaceholder>>();
    std::weak_ptr<platform::foundation::Object> weakSelf = weak_from_this();
    // The staged file as written: the library reads that file only.
    const KeptFile stagedFile = fileThroughAppFolders(*staged).value_or(KeptFile{*staged});
    library->performChanges_completionHandler(
        [identifier, placeholder, weakSelf, stagedFile] {
            auto request = requestKeptFile(stagedFile);
            if (request) {
                *placeholder = request->placeholderForCreatedAsset();
                *identifier = (*placeholder)->localIdentifier();
            }
            tellDelegate(weakSelf, *identifier);
        },
        [identifier, placeholder, path = *staged, completion = std::move(completion)](bool success,
                                                                                       const std::optional<Error>& error) {
            if (success && *placeholder) *identifier = (*placeholder)->localIdentifier();
            if (success) {
                removeSettledFile(path, "the photo " + path + " is in the library now");
            } else {
                platform::foundation::log("SPXPHAssetWriter: the photo library refused " + path + "; it is kept");
                FileManager::defaultManager().syncFileSystemAtPath(path);
            }
            releaseInFlight(path);
            if (!completion) return;
            if (success) return completion(*identifier, error);
            // The refused photo waits in the staging folder: the error says so.
            Error refused = error.value_or(Error(platform::photos::kPhotosErrorDomain,
                                                 platform::photos::kPhotosErrorChangeNotSupported));
            refused.userInfo[kPhotoKeptKey] = platform::foundation::Value(true);
            refused.userInfo[kKeptPhotoPathKey] = platform::foundation::Value(path);
            completion(*identifier, refused);
        });
}

bool SPXPHAssetWriter::withdrawKeptPhoto(const std::string& path) {
    // Only a staged file of the keeping folder is ever taken back.
    const std::string folder = stagingFolder() + "/";
    if (path.rfind(folder, 0) != 0 || !isStagingName(path.substr(folder.size()))) return false;
    const FileManager& files = FileManager::defaultManager();
    std::lock_guard lock(stagingMutex());
    auto& withdrawn = withdrawnFiles();
    if (std::find(withdrawn.begin(), withdrawn.end(), path) != withdrawn.end()) return true;
    if (filesInFlight().count(path)) {
        platform::foundation::log("SPXPHAssetWriter: the kept photo " + path + " is being imported; it stays");
        return false;
    }
    if (!files.fileExistsAtPath(path)) return true;
    filesInFlight().insert(path);
    withdrawn.push_back(path);
    return true;
}

void SPXPHAssetWriter::importKeptPhotos(std::function<void(std::size_t imported)> completion) {
    const std::vector<KeptFile> kept = takeKeptFiles(stagingFolder());
    if (kept.empty()) {
        if (completion) completion(0);
        return;
    }
    // One change a photo: a file the library cannot read holds back no other.
    auto library = platform::photos::PhotoLibrary::sharedPhotoLibrary();
    auto imported = std::make_shared<std::atomic<std::size_t>>(0);
    auto remaining = std::make_shared<std::atomic<std::size_t>>(kept.size());
    for (const KeptFile& file : kept) {
        auto requested = std::make_shared<bool>(false);
        library->performChanges_completionHandler(
            [file, requested] {
                // The library reads the file when the change is committed, right after this block.
                if (!stillTheKeptFile(file)) {
                    platform::foundation::log("SPXPHAssetWriter: " + file.path +
                                              " is no longer the kept photo that was listed; it is not imported");
                    return;
                }
                *requested = true;
                requestKeptFile(file);
            },
            [path = file.path, requested, imported, remaining, completion](bool success,
                                                                           const std::optional<Error>& error) {
                if (success && *requested) {
                    const std::string settled = "the kept photo " + path + " is in the library now";
                    if (removeSettledFile(path, settled)) platform::foundation::log("SPXPHAssetWriter: " + settled);
                    ++*imported;
                } else if (!success) {
                    platform::foundation::log("SPXPHAssetWriter: the photo library still refuses " + path + ": " +
                                              (error ? error->localizedDescription() : std::string("no reason given")));
                }
                releaseInFlight(path);
                if (--*remaining == 0 && completion) completion(*imported);
            });
    }
}
