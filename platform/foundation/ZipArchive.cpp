/*
 * Reads and writes zip files through two separate minizip handles, so one object may have an
 * archive open for reading and another for writing. Opening for reading copies the central
 * directory into entries_. Extraction vets that list first, then walks minizip's own cursor over
 * the archive again in the same order, so the list index and the cursor must advance together. A
 * failed open or extraction leaves its reason in lastError_, while the writing methods answer a
 * plain NO. Closing sets the handle to null, which is how the other methods tell that nothing is
 * open.
 */
#include "platform/foundation/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>

#include "platform/foundation/AppFileRead.h"

namespace platform::foundation {

namespace {

// The file type sits in the top four bits of a 16-bit Unix mode: 0120777 & 0170000 gives 0120000,
// a link, whatever the permission bits are.
constexpr std::uint32_t kTypeMask = 0170000;
constexpr std::uint32_t kTypeRegular = 0100000;
constexpr std::uint32_t kTypeDirectory = 0040000;
constexpr std::uint32_t kTypeLink = 0120000;
// Host numbers found in the high byte of versionMadeBy; entries from these two have their Unix
// mode read from the external attributes.
constexpr std::uint16_t kHostUnix = 3;
constexpr std::uint16_t kHostDarwin = 19;

// The class holds both handles as void*, so its header needs none of minizip's; these casts
// restore the types.
unzFile asUnzip(void* handle) { return static_cast<unzFile>(handle); }
zipFile asZip(void* handle) { return static_cast<zipFile>(handle); }

// Makes every folder of `relative` under `root`, refusing any component that exists as
// something other than a real folder (a link planted there would lead outside). Each folder it
// made is added to `made`.
bool makeFolders(const std::string& root, const std::string& relative, std::vector<std::string>& made) {
    // Grows the path one component at a time: for "a/b" it checks or makes root/a, then root/a/b.
    // The root itself is not checked here, so the caller does that first.
    std::string path = root;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        path += "/" + relative.substr(start, end - start);
        struct stat info {};
        // lstat looks at the link itself; stat would follow a link to a folder and let it pass as
        // a real one.
        if (::lstat(path.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return false;
        } else if (::mkdir(path.c_str(), 0755) == 0) {
            made.push_back(path);
        } else if (errno != EEXIST) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

// The host byte decides whether the upper 16 bits mean anything. With versionMadeBy 0x0314 the
// host is 3, and attributes 0x81A40000 give 0x81A4, which is 0100644, a regular file. Other hosts
// answer nothing rather than a mode of 0.
std::optional<std::uint32_t> ZipEntry::unixMode() const {
    const std::uint16_t host = versionMadeBy >> 8;
    if (host != kHostUnix && host != kHostDarwin) return std::nullopt;
    return externalAttributes >> 16;
}

bool ZipEntry::isSymbolicLink() const {
    const auto mode = unixMode();
    return mode && (*mode & kTypeMask) == kTypeLink;
}

ZipArchive::ZipArchive() = default;

// Closing an archive being written here also finishes it, but the result is lost; a caller that
// must know whether the archive was completed calls CloseZipFile2 itself.
ZipArchive::~ZipArchive() {
    UnzipCloseFile();
    CloseZipFile2();
}

// Returns NO so that a caller can record the reason and fail in one statement.
bool ZipArchive::refuse(std::string reason) {
    lastError_ = std::move(reason);
    return false;
}

// Splits at "/" and rebuilds the name from the components that matter: "a//./b/" becomes "a/b". A
// name such as "./" is accepted with an empty result, which stands for the destination folder
// itself. The output is written only on success.
bool ZipArchive::isSafeEntryName(std::string_view name, std::string* normalised) {
    if (name.empty() || name.front() == '/') return false;
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return false;
    std::string result;
    std::size_t start = 0;
    // The bound includes name.size() so that a trailing "/" yields one last empty component, which
    // is then dropped; substr at exactly the size is valid.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") return false;
        for (char c : part)
            if (c == '\\' || c == '\0') return false;
        if (!part.empty() && part != ".") {
            if (!result.empty()) result += '/';
            result += part;
        }
        start = end + 1;
    }
    if (normalised) *normalised = std::move(result);
    return true;
}

// Uses the directory's own figures, so it can be asked before anything is inflated; UnzipFileTo
// sets no limit from it.
std::uint64_t ZipArchive::totalDeclaredSize() const {
    std::uint64_t total = 0;
    for (const auto& entry : entries_) total += entry.declaredSize;
    return total;
}

bool ZipArchive::UnzipOpenFile(const std::string& path) {
    // Also empties entries_, so that the listing below starts afresh when the object is used for a
    // second archive.
    UnzipCloseFile();
    lastError_.clear();
    // Through the one door for reads: a link, FIFO or folder at a download's name is never read
    // as the package; the reader opens the very file checked.
    const CheckedFile file(path);
    if (!file.isOpen()) return refuse("cannot read " + path + ": " + std::strerror(file.failure()));
    unzip_ = unzOpen64(file.name().c_str());
    if (!unzip_) return refuse("not a zip archive: " + path);
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(asUnzip(unzip_), &global) != UNZ_OK) {
        UnzipCloseFile();
        return refuse("unreadable directory");
    }
    int status = unzGoToFirstFile(asUnzip(unzip_));
    while (status == UNZ_OK) {
        unz_file_info64 info{};
        // The first call learns the name's length, the second fills a buffer of exactly that size.
        // A break from either leaves status at UNZ_OK, which the check after the loop treats as a
        // broken directory.
        if (unzGetCurrentFileInfo64(asUnzip(unzip_), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(asUnzip(unzip_), &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            break;
        ZipEntry entry;
        entry.name = std::move(name);
        entry.declaredSize = info.uncompressed_size;
        entry.externalAttributes = static_cast<std::uint32_t>(info.external_fa);
        entry.versionMadeBy = static_cast<std::uint16_t>(info.version);
        entries_.push_back(std::move(entry));
        status = unzGoToNextFile(asUnzip(unzip_));
    }
    // Both conditions are needed: the walk must end at the list's end, and it must have met as
    // many entries as the archive's end record announces.
    if (status != UNZ_END_OF_LIST_OF_FILE || entries_.size() != global.number_entry) {
        UnzipCloseFile();
        return refuse("broken central directory");
    }
    return true;
}

// Works in two passes: the first vets each entry and stores its normalised path in targets without
// touching the disk, the second writes. targets[i] belongs to entries_[i], so an entry may not be
// skipped in the first pass.
bool ZipArchive::UnzipFileTo(const std::string& folder, bool overwrite) {
    if (!unzip_) return refuse("no archive open");
    std::vector<std::string> targets;
    targets.reserve(entries_.size());
    std::set<std::string> seen;
    for (const auto& entry : entries_) {
        std::string relative;
        if (!isSafeEntryName(entry.name, &relative)) return refuse("unsafe entry name: " + entry.name);
        // Two entries for one path ("a.png" and "./a.png", or a file and a folder) would leave
        // whichever came last: the archive is ambiguous, so it is refused.
        if (!relative.empty() && !seen.insert(relative).second) return refuse("duplicate entry name: " + entry.name);
        if (const auto mode = entry.unixMode()) {
            const std::uint32_t type = *mode & kTypeMask;
            // Type 0 passes because some archives record permission bits alone. A link, device,
            // socket or FIFO has a type of its own and is refused.
            if (type != 0 && type != kTypeRegular && type != kTypeDirectory)
                return refuse("special file entry: " + entry.name);
        }
        targets.push_back(std::move(relative));
    }
    // What this extraction wrote, so that a failure part way leaves none of it behind.
    std::vector<std::string> made;
    // Holds the files opened for writing, not those kept because overwrite is NO, so undoing a
    // failure leaves the kept ones alone.
    std::vector<std::string> written;
    if (::mkdir(folder.c_str(), 0755) == 0)
        made.push_back(folder);
    else if (errno != EEXIST)
        return refuse("cannot make " + folder);
    struct stat rootInfo {};
    // mkdir reports EEXIST for a file or a link as well, so what stands there is checked before
    // use.
    if (::lstat(folder.c_str(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode)) return refuse("not a folder: " + folder);

    // Files go before folders, and folders in reverse order of making, since rmdir removes only
    // empty ones. An empty reason keeps the one extractCurrent has already stored.
    const auto fail = [&](std::string reason) {
        for (auto it = written.rbegin(); it != written.rend(); ++it) ::unlink(it->c_str());
        for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
        if (!reason.empty()) lastError_ = std::move(reason);
        return false;
    };
    // Listing left the cursor at the end, so it is rewound. The status after the last entry is the
    // end-of-list code, and the loop ends before looking at it.
    int status = unzGoToFirstFile(asUnzip(unzip_));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (status != UNZ_OK) return fail("directory changed while extracting");
        const ZipEntry& entry = entries_[i];
        const std::string& relative = targets[i];
        if (entry.isDirectory() || relative.empty()) {
            if (!relative.empty() && !makeFolders(folder, relative, made)) return fail("cannot make folder " + relative);
        } else {
            const std::size_t slash = relative.rfind('/');
            // "img/a.png" needs "img" made first, even when the archive has no entry for that
            // folder; a name without a slash goes straight into the destination.
            if (slash != std::string::npos && !makeFolders(folder, relative.substr(0, slash), made))
                return fail("cannot make folder for " + relative);
            const std::string target = folder + "/" + relative;
            bool opened = false;
            const bool extracted = extractCurrent(entry, target, overwrite, opened);
            if (opened) written.push_back(target);
            if (!extracted) return fail({});
        }
        status = unzGoToNextFile(asUnzip(unzip_));
    }
    return true;
}

// Writes the entry under the cursor to target and leaves the cursor there for the caller to
// advance. On failure the partial file stays, and opened tells the caller to remove it.
bool ZipArchive::extractCurrent(const ZipEntry& entry, const std::string& target, bool overwrite, bool& opened) {
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    // O_EXCL makes open fail with EEXIST on an existing path, so a file to be kept is detected in
    // the same step that would create it.
    flags |= overwrite ? O_TRUNC : O_EXCL;
    const int fd = ::open(target.c_str(), flags, 0644);
    if (fd < 0) {
        // A kept file counts as success: opened stays NO and the entry's data is not read.
        if (!overwrite && errno == EEXIST) return true;
        return refuse("cannot write " + entry.name + ": " + std::strerror(errno));
    }
    opened = true;
    if (unzOpenCurrentFile(asUnzip(unzip_)) != UNZ_OK) {
        ::close(fd);
        return refuse("cannot open entry " + entry.name);
    }
    std::uint64_t written = 0;
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    for (;;) {
        const int count = unzReadCurrentFile(asUnzip(unzip_), buffer.data(), static_cast<unsigned>(buffer.size()));
        if (count < 0) {
            ok = refuse("corrupt data in " + entry.name);
            break;
        }
        if (count == 0) break;
        written += static_cast<std::uint64_t>(count);
        // Tested before the block is written, so the file on disk cannot grow past the declared
        // size.
        if (written > entry.declaredSize) {
            ok = refuse("entry larger than declared: " + entry.name);
            break;
        }
        const char* data = buffer.data();
        std::size_t left = static_cast<std::size_t>(count);
        // write may take fewer bytes than asked, so the rest is offered again; EINTR means nothing
        // was written and the same bytes are retried.
        while (left > 0) {
            const ssize_t done = ::write(fd, data, left);
            if (done < 0) {
                if (errno == EINTR) continue;
                ok = refuse("cannot write " + entry.name + ": " + std::strerror(errno));
                break;
            }
            data += done;
            left -= static_cast<std::size_t>(done);
        }
        if (!ok) break;
    }
    // The reader stops at the declared size; the checksum then tells data that went on past it
    // (or was damaged) from a whole entry.
    const int closed = unzCloseCurrentFile(asUnzip(unzip_));
    // close comes first in the condition so that the descriptor is released after a failure too.
    // The ok tests here and below keep the first reason from being replaced by a later one.
    if (::close(fd) != 0 && ok) ok = refuse("cannot write " + entry.name);
    if (ok && written != entry.declaredSize) ok = refuse("entry shorter than declared: " + entry.name);
    if (ok && closed != UNZ_OK) ok = refuse("checksum or size mismatch in " + entry.name);
    return ok;
}

// NO means either that nothing was open or that closing failed; in both cases the handle is null
// afterwards and cannot be closed twice.
bool ZipArchive::UnzipCloseFile() {
    entries_.clear();
    if (!unzip_) return false;
    const bool ok = unzClose(asUnzip(unzip_)) == UNZ_OK;
    unzip_ = nullptr;
    return ok;
}

// Finishes an archive still being written before starting the new one; APPEND_STATUS_CREATE
// replaces a file already at the path.
bool ZipArchive::CreateZipFile2(const std::string& path) {
    CloseZipFile2();
    zip_ = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    return zip_ != nullptr;
}

bool ZipArchive::addDataToZip(const Data& data, const std::string& name, std::optional<std::uint32_t> unixMode) {
    if (!zip_) return false;
    zip_fileinfo info{};
    // A fixed date keeps generated archives identical from run to run.
    info.tmz_date.tm_year = 2015;
    // Months count from 0 here, so the stamp is 1 January 2015.
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 1;
    uLong versionMadeBy = 20;
    if (unixMode) {
        // Mirrors unixMode(): the mode goes into the upper 16 bits and the host number into the
        // high byte, so 20 becomes 0x0314. Without a mode the host byte stays 0 and unixMode()
        // answers nothing on reading back.
        info.external_fa = static_cast<uLong>(*unixMode) << 16;
        if ((*unixMode & kTypeMask) == kTypeDirectory) info.external_fa |= 0x10;
        versionMadeBy |= static_cast<uLong>(kHostUnix) << 8;
    }
    if (zipOpenNewFileInZip4_64(asZip(zip_), name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                versionMadeBy, 0, data.size() >= 0xffffffffu ? 1 : 0) != ZIP_OK)
        return false;
    // Empty data skips the write and leaves an entry of length 0.
    bool ok = data.empty() ||
              zipWriteInFileInZip(asZip(zip_), data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
    // The close call stands before ok so that it runs even after a failed write; otherwise the
    // entry would still be open when the next one is added.
    ok = zipCloseFileInZip(asZip(zip_)) == ZIP_OK && ok;
    return ok;
}

// zipClose writes the central directory, without which the file cannot be read as an archive.
bool ZipArchive::CloseZipFile2() {
    if (!zip_) return false;
    const bool ok = zipClose(asZip(zip_), nullptr) == ZIP_OK;
    zip_ = nullptr;
    return ok;
}

}  // namespace platform::foundation
