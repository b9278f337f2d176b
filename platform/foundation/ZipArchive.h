// platform::foundation::ZipArchive: reads and writes zip archives over minizip, for the item
// packages the store downloads (reading) and the fixtures and tools that make them (writing).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform::foundation {

// One entry of an archive's central directory.
struct ZipEntry {
    std::string name;                 // as stored ("/" between components)
    std::uint64_t declaredSize = 0;   // uncompressed size the directory announces
    std::uint32_t externalAttributes = 0;
    std::uint16_t versionMadeBy = 0;  // high byte: the host system (3 Unix)
    bool isDirectory() const { return !name.empty() && name.back() == '/'; }
    // The Unix file type and mode bits, when the entry was made on a Unix-like host.
    std::optional<std::uint32_t> unixMode() const;
    bool isSymbolicLink() const;
};

// Reading, in three steps: UnzipOpenFile, UnzipFileTo (extracts everything), UnzipCloseFile.
// Extraction is all or nothing in what it lets through: every entry is checked before anything
// is written, and one entry that is unsafe refuses the whole archive:
// - a name that is empty, absolute ("/x", "C:x"), holds a backslash, a NUL or a ".." component;
// - a symbolic link or any other special file (Unix mode in the external attributes);
// - two entries naming one path once normalised (a file and a folder alike);
// - a directory that cannot be listed in full (broken central directory).
// While extracting, an entry whose data does not inflate to exactly its declared size or whose
// checksum differs stops the extraction, and every file and folder the extraction wrote until
// then is removed again (an existing file it had replaced is gone too). Files are created
// without following links, under folders made by the extraction itself.
// Writing: CreateZipFile2, addDataToZip (deflated; a Unix mode may be given), CloseZipFile2.
// One object serves one thread at a time. Tests: tests/platform/foundation/ZipArchiveTest.cpp
class ZipArchive {
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // ---- Reading ----
    // Opens the archive and reads its directory; NO when the file is missing, not a zip, or its
    // directory is broken.
    bool UnzipOpenFile(const std::string& path);
    // The entries of the open archive, in directory order.
    const std::vector<ZipEntry>& entries() const { return entries_; }
    // Sum of the entries' declared sizes.
    std::uint64_t totalDeclaredSize() const;
    // Checks every entry, then extracts them all into the folder (made when missing); existing
    // files are replaced when overwrite is YES, else kept. NO on a refused archive or a failed
    // entry; lastError() tells why.
    bool UnzipFileTo(const std::string& folder, bool overwrite);
    bool UnzipCloseFile();
    const std::string& lastError() const { return lastError_; }

    // YES for a name that may be extracted (see above); the normalised relative path (no "."
    // or empty components, no trailing "/") is stored into normalised when given.
    static bool isSafeEntryName(std::string_view name, std::string* normalised = nullptr);

    // ---- Writing ----
    bool CreateZipFile2(const std::string& path);
    // unixMode: the file type and permission bits to record (e.g. 0100644), nothing for none.
    bool addDataToZip(const Data& data, const std::string& name, std::optional<std::uint32_t> unixMode = std::nullopt);
    bool CloseZipFile2();

private:
    bool refuse(std::string reason);
    // opened: YES once the target was opened for writing (created or truncated).
    bool extractCurrent(const ZipEntry& entry, const std::string& target, bool overwrite, bool& opened);

    void* unzip_ = nullptr;
    void* zip_ = nullptr;
    std::vector<ZipEntry> entries_;
    std::string lastError_;
};

}  // namespace platform::foundation
