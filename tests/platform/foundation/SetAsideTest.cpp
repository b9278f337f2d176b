// Renaming an entry beside itself under a free stamped name: the first free of "<name>.<suffix>-
// <stamp>", "-2", "-3"..., nothing that has a taken name replaced, and a clear error when the
// entry is gone or every name is taken.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/foundation/SetAside.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::foundation::renameToStampedName;
using snapora::testing::readFile;
using snapora::testing::writeFile;

std::string stampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

TEST(SetAsideTest, TheFirstFreeStampedNameIsTakenAndNothingReplaced) {
    struct Case {
        const char* what;
        int taken;         // names already taken for the current second: the bare one, "-2", ...
        bool entryThere;   // whether the entry to set aside exists at all
        const char* then;  // the expected name's ending after the stamp, or nullptr for a failure
        int error;         // errno of a failure
    };
    const Case cases[] = {
        {"a free name", 0, true, "", 0},
        {"the bare name and -2 taken", 2, true, "-3", 0},
        {"every name taken", 99, true, nullptr, EEXIST},
        {"the entry gone", 0, false, nullptr, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The taken names are made for the second the call is expected in; should the clock pass
        // into the next second meanwhile, the round is done again.
        bool decided = false;
        for (int round = 0; round < 5 && !decided; ++round) {
            const fs::path folder = snapora::testing::makeTempDir("aside");
            if (c.entryThere) writeFile(folder / "entry", "the entry's bytes");
            const std::string stamp = stampNow();
            const std::string base = "entry.odd-" + stamp;
            for (int n = 1; n <= c.taken; ++n) writeFile(folder / (n == 1 ? base : base + "-" + std::to_string(n)), "taken");
            const int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(dirfd, 0);
            errno = 0;
            const auto target = renameToStampedName(dirfd, "entry", "odd");
            const int error = errno;
            ::close(dirfd);
            if (stampNow() != stamp) continue;
            decided = true;
            if (c.then) {
                ASSERT_TRUE(target.has_value()) << std::strerror(error);
                EXPECT_EQ(*target, base + c.then);
                EXPECT_EQ(readFile(folder / *target), "the entry's bytes");
                EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "entry")));
            } else {
                EXPECT_FALSE(target.has_value());
                EXPECT_EQ(error, c.error);
                EXPECT_EQ(fs::exists(folder / "entry"), c.entryThere) << "a failed rename leaves the entry";
            }
            for (int n = 1; n <= c.taken; ++n)
                EXPECT_EQ(readFile(folder / (n == 1 ? base : base + "-" + std::to_string(n))), "taken");
        }
        EXPECT_TRUE(decided) << "every round crossed into another second";
    }
}

}  // namespace
