/*
 * Writes small zip archives and then damages them at byte level, for tests of how a reader takes
 * archives whose headers lie. An archive is first made whole by writeZip; the other functions read
 * the file into memory, change header bytes and write it back. The two patching functions change
 * an entry's local header and its central directory record together, so both copies still agree,
 * and leave the file alone unless exactly two places matched.
 */
#include "support/ZipFixtures.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/foundation/ZipArchive.h"

namespace snapora::testing {

namespace {

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Zip numbers are little-endian: bytes 2c 01 give 0x2c + 0x01 * 256 = 300. The unsigned casts keep
// bytes from 0x80 up from turning negative.
std::uint16_t read16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

void write32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

bool writeZip(const std::filesystem::path& path, const std::vector<ZipFixtureEntry>& entries) {
    platform::foundation::ZipArchive zip;
    if (!zip.CreateZipFile2(path.string())) return false;
    for (const auto& entry : entries) {
        const platform::foundation::Data data(entry.data.begin(), entry.data.end());
        if (!zip.addDataToZip(data, entry.name, entry.unixMode)) return false;
    }
    return zip.CloseZipFile2();
}

// Only the declared uncompressed size changes; the stored data and its compressed size stay, so
// the header no longer matches the contents. A missing name, or one held by two entries, gives a
// count other than two and false.
bool patchDeclaredSize(const std::filesystem::path& path, const std::string& name, std::uint32_t size) {
    std::string bytes = readAll(path);
    int patched = 0;
    // Local headers: signature PK\3\4, size at 22, name length at 26, name at 30.
    // Central directory: signature PK\1\2, size at 24, name length at 28, name at 46.
    for (std::size_t at = 0; at + 46 <= bytes.size(); ++at) {
        if (bytes.compare(at, 4, "PK\3\4") == 0 && at + 30 + name.size() <= bytes.size() &&
            read16(bytes, at + 26) == name.size() && bytes.compare(at + 30, name.size(), name) == 0) {
            write32(bytes, at + 22, size);
            ++patched;
        } else if (bytes.compare(at, 4, "PK\1\2") == 0 && at + 46 + name.size() <= bytes.size() &&
                   read16(bytes, at + 28) == name.size() && bytes.compare(at + 46, name.size(), name) == 0) {
            write32(bytes, at + 24, size);
            ++patched;
        }
    }
    return patched == 2 && writeAll(path, bytes);
}

bool patchEntryName(const std::filesystem::path& path, const std::string& name, const std::string& replacement) {
    // An equal length keeps every later byte in place, so the offsets and name lengths stored in
    // the archive remain right.
    if (name.size() != replacement.size()) return false;
    std::string bytes = readAll(path);
    int patched = 0;
    for (std::size_t at = 0; at + 46 <= bytes.size(); ++at) {
        // Zero stands for no matching header here; a real name starts at least 30 bytes in.
        std::size_t nameAt = 0;
        if (bytes.compare(at, 4, "PK\3\4") == 0 && read16(bytes, at + 26) == name.size())
            nameAt = at + 30;
        else if (bytes.compare(at, 4, "PK\1\2") == 0 && read16(bytes, at + 28) == name.size())
            nameAt = at + 46;
        if (nameAt && nameAt + name.size() <= bytes.size() && bytes.compare(nameAt, name.size(), name) == 0) {
            bytes.replace(nameAt, name.size(), replacement);
            ++patched;
        }
    }
    return patched == 2 && writeAll(path, bytes);
}

bool breakCentralDirectory(const std::filesystem::path& path) {
    std::string bytes = readAll(path);
    const std::size_t central = bytes.find("PK\1\2");
    // The end record is the archive's last structure, so the search runs from the back.
    const std::size_t end = bytes.rfind("PK\5\6");
    if (central == std::string::npos || end == std::string::npos) return false;
    // Keep the end record (so the archive still opens) but drop the directory's second half.
    const std::size_t cut = central + (end - central) / 2;
    // With the directory at 100 and the end record at 200, the cut falls at 150: bytes 150 to 199
    // go and the end record moves to 150, while still declaring 100 bytes of directory from 100.
    bytes = bytes.substr(0, cut) + bytes.substr(end);
    // The end record still points at the old directory offset and size.
    return writeAll(path, bytes);
}

}  // namespace snapora::testing
