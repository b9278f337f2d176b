#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "platform/foundation/SharedLibraries.h"

using platform::foundation::SharedLibraries;

// A set opens its libraries in order and finds a function in whichever has it; a library that
// cannot be opened fails the whole set, and a missing function is nullptr, each with its log line.
TEST(SharedLibrariesTest, OpensInOrderFindsByNameAndSaysWhatIsMissing) {
    snapora::testing::LogCapture log;
    const char* const present[] = {"libz.so.1", "libm.so.6"};
    const auto set = SharedLibraries::open("ZipAndMaths", present);
    ASSERT_TRUE(set);
    EXPECT_NE(set->find("crc32"), nullptr);  // in the first library
    EXPECT_NE(set->find("cbrt"), nullptr);   // only in the second
    EXPECT_EQ(set->find("snapora_no_such_function"), nullptr);
    EXPECT_TRUE(log.contains("ZipAndMaths: no function snapora_no_such_function"));

    const char* const missing[] = {"libz.so.1", "libsnapora-absent.so.9"};
    EXPECT_FALSE(SharedLibraries::open("Absent", missing));
    EXPECT_TRUE(log.contains("Absent: libsnapora-absent.so.9 cannot be loaded"));
}
