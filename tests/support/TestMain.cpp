// Test entry point: every test process runs in a fresh temporary home, so files and
// user defaults written by one test never reach another. CTest runs each test in its own
// process, which also starts every singleton afresh; when one process runs many tests (a
// developer running a whole executable, shuffled or repeated), its listener
// (support/ProcessStateRestorer.h) gives every test the state the process started with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/ProcessStateRestorer.h"

extern char** environ;

#if defined(SNAPORA_SANITIZED)
#include <sanitizer/lsan_interface.h>
#endif

// The environment of a test process, changed while other threads read it. Tests set and remove
// variables while queue, network and web engine threads run, and those threads read the
// environment (getenv, curl's proxy settings, a web process started with a copy of it). glibc's
// setenv reallocates the array of entries when it adds a name, freeing the one a reader may be
// walking, and its unsetenv moves the entries of that array under the reader. The test processes
// use these two in its place: a new name goes into free room at the array's end behind its
// terminator, a removal or a full array makes a new array that is put in force with one pointer
// store, and neither an array nor an entry is ever freed (both stay reachable, for the leak
// checker). A reader so sees the environment before a change or after it, never freed memory.
namespace {

struct EnvironmentStore {
    std::mutex mutex;
    std::vector<std::unique_ptr<char*[]>> arrays;  // every array made, the one in force last
    std::size_t capacity = 0;                       // entries the array in force has room for
    std::vector<std::unique_ptr<char[]>> entries;
};

EnvironmentStore& environmentStore() {
    static auto* store = new EnvironmentStore;  // never destroyed: detached threads may still call
    return *store;
}

bool validVariableName(const char* name) { return name && *name && !std::strchr(name, '='); }

std::size_t environmentCount() {
    std::size_t count = 0;
    while (environ && environ[count]) ++count;
    return count;
}

// The index of name's entry in the array in force, or its count when it has none.
std::size_t environmentIndex(const char* name, std::size_t count) {
    const std::size_t length = std::strlen(name);
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strncmp(environ[i], name, length) == 0 && environ[i][length] == '=') return i;
    }
    return count;
}

// A copy of the array in force without the entry at `skip` (none when out of range), with room
// for `room` entries in all and a terminator, put in force.
void replaceEnvironmentArray(EnvironmentStore& store, std::size_t count, std::size_t skip, std::size_t room) {
    auto array = std::make_unique<char*[]>(room + 1);  // zeroed: every free place is a terminator
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i != skip) array[kept++] = environ[i];
    }
    __atomic_store_n(&environ, array.get(), __ATOMIC_RELEASE);
    store.arrays.push_back(std::move(array));
    store.capacity = room;
}

}  // namespace

extern "C" int setenv(const char* name, const char* value, int replace) noexcept {
    if (!validVariableName(name)) {
        errno = EINVAL;
        return -1;
    }
    auto& store = environmentStore();
    std::lock_guard lock(store.mutex);
    const std::size_t count = environmentCount();
    const std::size_t index = environmentIndex(name, count);
    if (index < count && !replace) return 0;
    const std::size_t nameLength = std::strlen(name), valueLength = std::strlen(value);
    auto entry = std::make_unique<char[]>(nameLength + valueLength + 2);
    std::memcpy(entry.get(), name, nameLength);
    entry[nameLength] = '=';
    std::memcpy(entry.get() + nameLength + 1, value, valueLength + 1);
    char* const made = entry.get();
    store.entries.push_back(std::move(entry));
    if (index < count) {
        // In place: a reader finds the old entry or the new one, both kept.
        __atomic_store_n(&environ[index], made, __ATOMIC_RELEASE);
        return 0;
    }
    const bool ours = !store.arrays.empty() && store.arrays.back().get() == environ;
    if (!ours || count + 1 > store.capacity) replaceEnvironmentArray(store, count, count, std::max<std::size_t>(64, 2 * (count + 1)));
    // The place after the new entry is a terminator already; a reader sees the old end or the new entry.
    __atomic_store_n(&environ[count], made, __ATOMIC_RELEASE);
    return 0;
}

extern "C" int unsetenv(const char* name) noexcept {
    if (!validVariableName(name)) {
        errno = EINVAL;
        return -1;
    }
    auto& store = environmentStore();
    std::lock_guard lock(store.mutex);
    std::size_t count = environmentCount();
    // Every entry of the name goes (an environment given to the process may hold one twice).
    for (std::size_t index = environmentIndex(name, count); index < count; index = environmentIndex(name, count)) {
        replaceEnvironmentArray(store, count, index, std::max(store.capacity, count));
        --count;
    }
    return 0;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "snapora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 2;
    const std::filesystem::path home = pattern;
    setenv("SNAPORA_HOME", (home / "home").c_str(), 1);
    setenv("SNAPORA_KEYCHAIN", (home / "keychain.plist").c_str(), 1);
    setenv("SNAPORA_RESOURCES", SNAPORA_TEST_RESOURCES, 0);
    setenv("SNAPORA_CONFIG", (home / "no-config.json").c_str(), 0);
    // Movies play their sound into SDL's silent driver, which consumes it in real time.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::filesystem::create_directories(home / "home");

    ::testing::UnitTest::GetInstance()->listeners().Append(
        new snapora::testing::ProcessStateRestorer(home, home / "home"));
    int result = RUN_ALL_TESTS();

    if (!std::getenv("SNAPORA_KEEP_TEST_HOME")) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    // Queue and GL threads are detached and may still be finishing a block while the process
    // ends; leaving without static destruction keeps a test that passed from crashing in the
    // teardown of libraries those threads still use.
    std::fflush(nullptr);
#if defined(SNAPORA_SANITIZED)
    // _Exit skips the address sanitizer's exit hook, which is where it looks for leaks: run the
    // check here, and fail the process when it reports one.
    if (__lsan_do_recoverable_leak_check() != 0 && result == 0) result = 1;
    std::fflush(nullptr);
#endif
    std::_Exit(result);
}
