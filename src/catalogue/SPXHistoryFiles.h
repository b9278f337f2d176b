// SPXHistoryFiles: the steps the per-user histories of made stamps (brush stamps, text stamps)
// take alike: the process's one history object, the user's history folder in Application Support, reading an archive that may be
// missing or unreadable, archiving an id list, taking the next stamp id from the defaults,
// the thumbnail they keep of a made stamp, and listing a new id first within the history's limit.
// Tests: tests/decorations/brush/SPXPostBrushHistoryTest.cpp,
// tests/decorations/text/SPXPostTextHistoryTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

namespace SPXHistoryFiles {

// The process's one history of type T: made on first use, forgotten by reset (tests).
template <class T>
class SharedHistory {
public:
    static std::shared_ptr<T> get() {
        std::lock_guard<std::mutex> guard(lock());
        if (!slot()) slot() = std::make_shared<T>();
        return slot();
    }
    static void reset() {
        std::lock_guard<std::mutex> guard(lock());
        slot().reset();
    }

private:
    static std::mutex& lock() {
        static std::mutex mutex;
        return mutex;
    }
    static std::shared_ptr<T>& slot() {
        static std::shared_ptr<T> history;
        return history;
    }
};

std::string join(const std::string& folder, const std::string& name);

// Application Support/snapora/<kind>/<user hash>, made when missing.
std::string userFolder(const std::string& kind, const std::string& userHash);

// The archived value at the path; nothing (an empty value) when the file is missing, and when it
// is unreadable too, which `owner` logs.
platform::foundation::Value readArchive(const std::string& path, const char* owner);

// Archives the ids, in order, as an array of numbers.
void writeIdArchive(const std::vector<std::int64_t>& ids, const std::string& path);

// The next made-stamp id: the defaults' counter under `key` (set to `before` when unset), read as
// Counter, plus one; stored at once, so an id is used up whatever follows.
template <class Counter>
std::int64_t takeNextStampId(const char* key, std::int64_t before) {
    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    if (!defaults.objectForKey(key)) {
        defaults.setInteger(before, key);
        defaults.synchronize();
    }
    const std::int64_t stampId = static_cast<Counter>(defaults.integerForKey(key)) + 1;
    defaults.setInteger(stampId, key);
    defaults.synchronize();
    return stampId;
}

// The PNG of a made stamp's thumbnail: the image aspect-filled into a 110-point square, drawn
// at high quality; nothing when it cannot be made.
std::optional<platform::foundation::Data> thumbnailPNG(const std::shared_ptr<platform::graphics::Image>& image);

// Lists `id` first; at the limit the last id makes room and goes to `pushedOut`.
inline void pushFront(std::vector<std::int64_t>& list, std::int64_t id, std::size_t limit,
                      std::vector<std::int64_t>& pushedOut) {
    if (list.size() >= limit) {
        pushedOut.push_back(list.back());
        list.pop_back();
    }
    list.insert(list.begin(), id);
}

}  // namespace SPXHistoryFiles
