/*
 * Decodes a small font list from JSON and checks the defaults, the URLs built from each font's
 * fields and the way its details are keyed by language. The same list then goes through the keyed
 * archiver and back, and the copy is compared with what was decoded.
 */
#include "catalogue/SPXCamFontList.h"

#include <gtest/gtest.h>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/net/ServerConfiguration.h"
#include "support/TestSupport.h"

TEST(SPXCamFontListTest, URLsVersionsAndTheArchiveRoundTrip) {
    // The base has to be set before the reset on the next line, so that the configuration picks it
    // up when it is next read.
    setenv("SNAPORA_RESOURCE_BASE", "http://127.0.0.1:9/res", 1);
    platform::net::ServerConfiguration::resetForTesting();
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(R"({"fonts":[
        {"id":77,"fileName":"f","systemFontName":"PSName","fontFormatType":"OTF","version":0,"availableDays":3,
         "newMarkDate":"2015-03-01T10:00:00+0900","details":[{"language":"ja","name":"A"},{"language":"ja","name":"B"},{"name":"C"}]},
        {"id":78,"fileName":"g","fontFormatType":"ttf","version":4}]})");
    ASSERT_TRUE(value);
    SPXCamFontList list(*value);
    ASSERT_EQ(list.list.size(), 2u);
    const auto& font = *list.list[0];
    EXPECT_EQ(font.version, 1) << "0 reads 1";
    // The extension is the format type in lower case, so "OTF" gives .otf. The zip below carries
    // the version as well, here 1.
    EXPECT_EQ(font.fontURL()->absoluteString(), "http://127.0.0.1:9/res/font/77/77_f.otf");
    EXPECT_EQ(font.fontZIPURL()->absoluteString(), "http://127.0.0.1:9/res/font/77/77_f_1.zip");
    struct Row {
        int kind;
        const char* token;
    } kinds[] = {{0, "sn"}, {1, "dn"}, {2, "dp"}, {3, "sn"}, {-1, "sn"}};
    // Kinds 0 to 2 each have their own token; 3 and -1 lie outside that range and fall back to
    // "sn", the token of kind 0.
    for (const auto& row : kinds)
        EXPECT_EQ(font.previewURL(row.kind)->absoluteString(),
                  std::string("http://127.0.0.1:9/res/font/77/77_f_") + row.token + "_i_1.png")
            << row.kind;
    ASSERT_EQ(font.details.size(), 1u) << "one language; the entry without one is skipped";
    EXPECT_EQ(font.details.at("ja")->name, "B") << "the later entry of a language wins";

    // The unarchiver has to know the classes before it can rebuild them, so this comes before the
    // round trip.
    SPXCamFontList::registerClasses();
    auto copy = std::dynamic_pointer_cast<SPXCamFontList>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(
        platform::foundation::KeyedArchiver::archivedDataWithRootObject(list)));
    // The cast gives null if the archive's root is not a font list.
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->list.size(), 2u);
    EXPECT_EQ(copy->list[1]->version, 4);
    EXPECT_EQ(copy->list[0]->fontPostscriptName, "PSName");
    EXPECT_EQ(copy->list[0]->availableDays, 3u);
    EXPECT_EQ(copy->list[0]->newmarkDate, font.newmarkDate);
    EXPECT_EQ(copy->list[0]->details.at("ja")->name, "B");
}
