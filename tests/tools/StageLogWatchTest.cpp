// The tour's watch over the log: the lines that fail a stage are kept once each, other lines
// do not count, and a stage's own hook that hands its lines on keeps them counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "skin/SPXSkinManager.h"
#include "tools/snapora/StageLogWatch.h"

using snapora::tour::StageLogWatch;
using Lines = std::vector<std::string>;

TEST(StageLogWatch, KeepsTheLinesThatFailAStageOnceEach) {
    {
        StageLogWatch watch({"no image named ", "cannot draw"});
        ASSERT_EQ(StageLogWatch::current(), &watch);
        EXPECT_FALSE(SPXSkinManager::imgForSkinWithName(std::string("no_such_artwork_for_the_watch")));
        platform::foundation::log("TableView: a line of no account");
        EXPECT_FALSE(SPXSkinManager::imgForSkinWithName(std::string("no_such_artwork_for_the_watch")));
        platform::foundation::log("renderer: cannot draw the badge");
        EXPECT_EQ(watch.failures(), (Lines{"SPXSkinManager: no image named no_such_artwork_for_the_watch",
                                           "renderer: cannot draw the badge"}));
        EXPECT_EQ(watch.message("missing"),
                  "missing: SPXSkinManager: no image named no_such_artwork_for_the_watch; renderer: cannot draw the badge");

        // A stage's own hook hands its lines on, then puts the watch back.
        Lines own;
        platform::foundation::setLogSinkForTesting([&](std::string_view line) {
            own.emplace_back(line);
            StageLogWatch::current()->take(line);
        });
        platform::foundation::log("SPXSkinManager: no image named edit_icon_x");
        watch.reinstall();
        platform::foundation::log("renderer: cannot draw the plate");
        EXPECT_EQ(own, Lines{"SPXSkinManager: no image named edit_icon_x"});
        EXPECT_EQ(watch.failures().size(), 4u);
    }
    EXPECT_EQ(StageLogWatch::current(), nullptr);
}
