// The test processes' setenv and unsetenv (support/TestMain.cpp): the environment keeps its
// meaning, and an array of entries a reader on another thread already holds is never changed
// or freed under it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::vector<char*> entriesOf(char** array) {
    std::vector<char*> entries;
    for (char** entry = array; *entry; ++entry) entries.push_back(*entry);
    return entries;
}

const char* value(const char* name) {
    const char* found = std::getenv(name);
    return found ? found : "(unset)";
}

}  // namespace

TEST(ProcessEnvironmentTest, SetAndUnsetKeepTheirMeaning) {
    ASSERT_EQ(setenv("SNAPORA_ENV_PROBE", "one", 1), 0);
    EXPECT_STREQ(value("SNAPORA_ENV_PROBE"), "one");
    ASSERT_EQ(setenv("SNAPORA_ENV_PROBE", "two", 0), 0);
    EXPECT_STREQ(value("SNAPORA_ENV_PROBE"), "one") << "a value is replaced only when asked";
    ASSERT_EQ(setenv("SNAPORA_ENV_PROBE", "", 1), 0);
    EXPECT_STREQ(value("SNAPORA_ENV_PROBE"), "");
    // A name that only starts like another is a name of its own.
    ASSERT_EQ(setenv("SNAPORA_ENV_PROBE_LONGER", "three", 1), 0);
    ASSERT_EQ(unsetenv("SNAPORA_ENV_PROBE"), 0);
    EXPECT_STREQ(value("SNAPORA_ENV_PROBE"), "(unset)");
    EXPECT_STREQ(value("SNAPORA_ENV_PROBE_LONGER"), "three");
    EXPECT_EQ(unsetenv("SNAPORA_ENV_PROBE"), 0) << "removing an absent name is no error";

    for (const char* bad : {"", "A=B"}) {
        errno = 0;
        EXPECT_EQ(setenv(bad, "x", 1), -1) << bad;
        EXPECT_EQ(errno, EINVAL) << bad;
        errno = 0;
        EXPECT_EQ(unsetenv(bad), -1) << bad;
        EXPECT_EQ(errno, EINVAL) << bad;
    }

    // Many names at once, past any room kept at the array's end; each once.
    for (int i = 0; i < 300; ++i) {
        const std::string name = "SNAPORA_ENV_MANY_" + std::to_string(i);
        ASSERT_EQ(setenv(name.c_str(), std::to_string(i).c_str(), 1), 0);
    }
    int found = 0;
    for (char** entry = environ; *entry; ++entry) found += std::strncmp(*entry, "SNAPORA_ENV_MANY_", 17) == 0;
    EXPECT_EQ(found, 300);
    EXPECT_STREQ(value("SNAPORA_ENV_MANY_0"), "0");
    EXPECT_STREQ(value("SNAPORA_ENV_MANY_299"), "299");
    for (int i = 0; i < 300; ++i) unsetenv(("SNAPORA_ENV_MANY_" + std::to_string(i)).c_str());
    EXPECT_STREQ(value("SNAPORA_ENV_MANY_150"), "(unset)");
    unsetenv("SNAPORA_ENV_PROBE_LONGER");
}

// What a getenv on another thread may be walking: the array in force when it began. Removing a
// name and adding many leaves that array and its entries as they were.
TEST(ProcessEnvironmentTest, AnArrayAReaderHoldsStaysWholeThroughChanges) {
    ASSERT_EQ(setenv("SNAPORA_ENV_HELD", "held", 1), 0);
    char** const held = environ;
    const std::vector<char*> before = entriesOf(held);
    std::vector<std::string> texts(before.begin(), before.end());

    ASSERT_EQ(unsetenv("SNAPORA_ENV_HELD"), 0);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(setenv(("SNAPORA_ENV_GROWN_" + std::to_string(i)).c_str(), "x", 1), 0);
    }
    const std::vector<char*> after = entriesOf(held);
    ASSERT_EQ(after.size(), before.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += after[i] != before[i] || texts[i] != before[i];
    EXPECT_EQ(changed, 0u) << "entries of the held array changed";
    for (int i = 0; i < 300; ++i) unsetenv(("SNAPORA_ENV_GROWN_" + std::to_string(i)).c_str());
}
