// Crafted SQLite files for the stores' hostile-file tests and fuzz targets: a hot rollback journal
// that names a super-journal (the record SQLite appends to a journal of a multi-file commit, as
// its file-format page describes: the name, its length, the sum of its bytes and the journal's
// magic, at the journal's end).
#pragma once

#include <cstdint>
#include <string>

namespace snapora::testing {

inline void appendBigEndian32(std::string& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xff));
}

inline const std::string& journalMagic() {
    static const std::string magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    return magic;
}

// The super-journal record SQLite appends to a journal: the lock page's number, the name, its
// length, its checksum and the magic.
inline std::string superJournalRecord(const std::string& superJournal, std::uint32_t pageSize = 4096) {
    std::string bytes;
    appendBigEndian32(bytes, 0x40000000u / pageSize + 1);
    bytes += superJournal;
    appendBigEndian32(bytes, static_cast<std::uint32_t>(superJournal.size()));
    std::uint32_t sum = 0;
    for (char c : superJournal) sum += static_cast<std::uint32_t>(static_cast<signed char>(c));
    appendBigEndian32(bytes, sum);
    return bytes + journalMagic();
}

// A hot journal of a database of `databasePages` pages: a valid header (no page records) and a
// super-journal record naming `superJournal`. Beside a store, SQLite on its own rolls it back at
// the next open, then opens the super-journal to read it and deletes it.
inline std::string journalNamingSuperJournal(const std::string& superJournal, std::uint32_t databasePages,
                                             std::uint32_t pageSize = 4096) {
    std::string bytes = journalMagic();
    appendBigEndian32(bytes, 0);              // no page records
    appendBigEndian32(bytes, 0x2a2a2a2au);    // the checksum's nonce
    appendBigEndian32(bytes, databasePages);  // the database's size before the transaction
    appendBigEndian32(bytes, 512);            // the sector size
    appendBigEndian32(bytes, pageSize);
    bytes.resize(512, '\0');
    return bytes + superJournalRecord(superJournal, pageSize);
}

}  // namespace snapora::testing
