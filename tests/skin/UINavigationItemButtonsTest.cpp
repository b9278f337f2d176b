// The standard bar buttons: where each goes, its size and touch rules, its title and skin, and
// that a tap on it reaches the target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "skin/UINavigationItemSPXAdditions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::EdgeInsets;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Button;
using platform::ui::EventInjector;
using platform::ui::NavigationItem;
namespace items = UINavigationItemSPXAdditions;

using Adder = std::function<items::ButtonPtr(NavigationItem&, items::Target, std::string, items::Action)>;

// A resources folder of its own (copies of the strings and skins), so a language can be switched.
class UINavigationItemButtonsTest : public viewtest::UITest {
protected:
    // The base fixture is set up first. The current resources path is saved before useResources
    // changes it, because TearDown has to put that same path back. The two bundles are copied into
    // a fresh temporary folder.
    void SetUp() override {
        UITest::SetUp();
        saved_ = snapora::testing::resourcesPath();
        const auto real = snapora::testing::buildResourcesPath();
        const auto root = snapora::testing::makeTempDir("resources");
        std::filesystem::copy(real / "snaporacore.bundle", root / "snaporacore.bundle",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy(real / "skin.bundle", root / "skin.bundle", std::filesystem::copy_options::recursive);
        useResources(root.string());
    }
    // Going back through useResources also empties the caches, so the next test does not see
    // strings, images or skins loaded from the temporary copy. The SPXUtility reset drops the
    // system version it remembers, which one test here changes.
    void TearDown() override {
        useResources(saved_.string());
        SPXUtility::resetForTesting();
        UITest::TearDown();
    }
    std::filesystem::path saved_;
    // Points the resource lookup at another folder. The variable is set before the resets, so
    // whatever is loaded afterwards comes from the new folder. Bundles, strings, named images and
    // the skin manager each hold on to loaded data, and missing one of them would mix the contents
    // of two folders.
    static void useResources(const std::string& folder) {
        setenv("SNAPORA_RESOURCES", folder.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        Image::clearNamedImageCache();
        SPXSkinManager::resetForTesting();
    }
};

// One button kind with the values expected of it. The add function carries the behaviour, so one
// test body can serve all kinds.
struct Row {
    const char* name;
    Adder add;
    bool left;
    Size size;  // {0, 30}: a text button of its title's width + 20
    // Key of the localized title, or null for an icon button, whose size is then taken from the
    // row as it stands.
    const char* titleKey;
    bool exclusive;
};

// Only done and next are expected without exclusive touch. Both cancel-like text buttons on the
// left have it, so the rule does not follow from a button having a title.
std::vector<Row> rows() {
    return {
        {"store close X", items::addStoreLeftCloseXButtonWithTarget_action, true, {40, 44}, nullptr, true},
        {"store back", items::addStoreLeftBackButtonWithTarget_action, true, {44, 44}, nullptr, true},
        {"close X", items::addLeftCloseXButtonWithTarget_action, true, {40, 44}, nullptr, true},
        {"back", items::addLeftBackButtonWithTarget_action, true, {44, 44}, nullptr, true},
        {"close", items::addLeftCloseButtonWithTarget_action, true, {0, 30}, "Close", true},
        {"cancel", items::addLeftCancelButtonWithTarget_action, true, {0, 30}, "Cancel", true},
        {"right close X", items::addRightCloseXButtonWithTarget_action, false, {40, 44}, nullptr, true},
        {"done", items::addRightDoneButtonWithTarget_action, false, {0, 30}, "Done", false},
        {"next", items::addRightNextButtonWithTarget_action, false, {0, 30}, "Next", false},
        {"more", items::addRightMoreButtonWithTarget_action, false, {44, 44}, nullptr, true},
    };
}

// Runs each row on a fresh navigation item, so that the check for an empty opposite side cannot be
// upset by the row before it.
TEST_F(UINavigationItemButtonsTest, EachButtonTakesItsSideSizeTitleAndTouchRule) {
    for (const auto& row : rows()) {
        SCOPED_TRACE(row.name);
        NavigationItem navigationItem("T");
        // The target is empty and the action does nothing, since this test only looks at how the
        // button is built.
        auto button = row.add(navigationItem, {}, "tapped:", [](auto&, auto*) {});
        ASSERT_TRUE(button);
        // The item after the spacer holds the button, on the expected side only.
        auto item = row.left ? items::compatibleLeftItem(navigationItem) : items::compatibleRightItem(navigationItem);
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->customView());
        // The button is not the item's custom view itself. It sits inside a holder view, and the
        // holder is what the item carries.
        EXPECT_EQ(button->superview(), item->customView());
        EXPECT_TRUE((row.left ? navigationItem.rightBarButtonItems() : navigationItem.leftBarButtonItems()).empty());
        EXPECT_EQ(button->isExclusiveTouch(), row.exclusive);
        // Equality, not a bit test: the action must be registered for touch up inside and for no
        // other event.
        EXPECT_EQ(button->allControlEvents(), platform::ui::kControlEventTouchUpInside);

        Size expected = row.size;
        // A text button's width depends on language and font, so it is worked out here instead of
        // listed. The title is measured with the font of skin key 22 and 20 points are added: a
        // title 31 points wide would give a button of 51.
        if (row.titleKey) {
            const std::string title = SPXLocalizedString(row.titleKey);
            EXPECT_EQ(button->titleForState(platform::ui::kControlStateNormal), title);
            auto font = SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(22));
            expected.width = NSStringSPXAdditions::compatibleSizeWithFont(title, font).width + 20;
        }
        EXPECT_FLOAT_EQ(button->frame().size.width, expected.width);
        EXPECT_FLOAT_EQ(button->frame().size.height, expected.height);
        // Right buttons sit 5 points from the screen's right edge.
        if (!row.left) {
            // With a 320 point screen, a 44 point button starts at 271 and a 40 point one at 275.
            // The position is read from the holder, because that is the view placed on the bar.
            EXPECT_FLOAT_EQ(item->customView()->frame().origin.x, 320 - expected.width - 5);
        }
    }
}

// Reading back must skip the spacer where there is one and must not skip anything on 6.1, where
// the button's item is the only one in the list.
TEST_F(UINavigationItemButtonsTest, TheBackButtonIsReadBackPastTheSpacerOnEverySystemVersion) {
    const struct {
        const char* version;
        std::size_t items;  // the spacer comes first from 7.0 on
    } versions[] = {{"8.4", 2}, {"7.1", 2}, {"7.0", 2}, {"6.1", 1}};
    for (const auto& v : versions) {
        SCOPED_TRACE(v.version);
        // A copy of the current profile is changed, so everything but the version stays as it was.
        auto profile = platform::foundation::DeviceProfile::current();
        profile.systemVersion = v.version;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        // SPXUtility remembers the system version. Without this reset, every pass after the first
        // would still run with the earlier version.
        SPXUtility::resetForTesting();
        NavigationItem navigationItem("T");
        auto back = items::addLeftBackButtonWithTarget_action(navigationItem, {}, "back:", {});
        ASSERT_EQ(navigationItem.leftBarButtonItems().size(), v.items);
        auto item = items::compatibleLeftItem(navigationItem);
        ASSERT_TRUE(item);
        // On 7.0 and later the first item is the fixed space, so returning the first item blindly
        // would fail here.
        EXPECT_NE(item->systemItem(), platform::ui::BarButtonSystemItem::FixedSpace);
        ASSERT_TRUE(item->customView());
        EXPECT_EQ(back->superview(), item->customView());
    }
}

// The three right buttons are added to one navigation item in turn, each taking the place of the
// one before. The final count on the left is 2 although two close buttons were added: one spacer
// and one button, so adding replaces the old pair instead of growing the list.
TEST_F(UINavigationItemButtonsTest, DoneNextAndMoreNudgeTheirTitleAndCloseXKeepsItsTag) {
    NavigationItem navigationItem("T");
    for (const auto& add : {Adder(items::addRightDoneButtonWithTarget_action), Adder(items::addRightNextButtonWithTarget_action),
                            Adder(items::addRightMoreButtonWithTarget_action)}) {
        auto button = add(navigationItem, {}, "tapped:", {});
        EXPECT_EQ(button->titleEdgeInsets(), (EdgeInsets{0, 3, 0, 0}));
    }
    // The form without a tag argument gives the button the tag -1; the form below passes its own
    // tag through.
    EXPECT_EQ(items::addLeftCloseXButtonWithTarget_action(navigationItem, {}, "close:", {})->tag(), -1);
    EXPECT_EQ(items::addLeftCloseXButtonWithTarget_action_tag(navigationItem, {}, "close:", {}, 7)->tag(), 7);
    // The newest button replaces the side's item.
    EXPECT_EQ(navigationItem.leftBarButtonItems().size(), 2u);
}

// The title and the width are both settled when the button is created, so a new button is added
// after the language changes.
TEST_F(UINavigationItemButtonsTest, TextButtonsAreTitledAndSizedInTheApplicationLanguage) {
    NavigationItem navigationItem("T");
    // Measured before the switch, as the reference for the French width.
    const float englishWidth = items::addRightDoneButtonWithTarget_action(navigationItem, {}, "done:", {})->frame().size.width;
    SPXSettings::setUserLanguage_isSync("fr", false);
    auto done = items::addRightDoneButtonWithTarget_action(navigationItem, {}, "done:", {});
    // The two escaped bytes are the UTF-8 form of an accented e, which keeps the source file plain
    // ASCII.
    EXPECT_EQ(done->titleForState(platform::ui::kControlStateNormal), "Termin\xC3\xA9");
    EXPECT_GT(done->frame().size.width, englishWidth);  // "Termin\xC3\xA9" is longer than "Done"
    // Puts English back for later tests. The checks above are EXPECT, which do not leave the test
    // on failure, so this line is still reached.
    SPXSettings::setUserLanguage_isSync("en", false);
}

TEST_F(UINavigationItemButtonsTest, StoreIconsAreHalfTransparentWhilePressed) {
    NavigationItem navigationItem("T");
    for (const auto& add : {Adder(items::addStoreLeftCloseXButtonWithTarget_action),
                            Adder(items::addStoreLeftBackButtonWithTarget_action)}) {
        auto button = add(navigationItem, {}, "tapped:", {});
        auto normal = button->imageForState(platform::ui::kControlStateNormal);
        auto pressed = button->imageForState(platform::ui::kControlStateHighlighted);
        ASSERT_TRUE(normal);
        ASSERT_TRUE(pressed);
        // The pressed state must have an image of its own and not fall back to the normal one.
        ASSERT_NE(normal, pressed);
        auto nb = normal->uprightBitmap();
        auto pb = pressed->uprightBitmap();
        // Equal sizes are required before the loop, since the same x and y index both bitmaps.
        ASSERT_EQ(nb->width(), pb->width());
        ASSERT_EQ(nb->height(), pb->height());
        // Every pixel of the pressed image is the normal one at half alpha.
        int opaque = 0;
        for (int y = 0; y < nb->height(); ++y) {
            for (int x = 0; x < nb->width(); ++x) {
                // Alpha is the top byte of the 32-bit pixel, so shifting right by 24 leaves a
                // value from 0 to 255.
                const int n = static_cast<int>(nb->pixelAt(x, y) >> 24);
                const int p = static_cast<int>(pb->pixelAt(x, y) >> 24);
                opaque += n == 255;
                // The tolerance allows for rounding: an opaque pixel of 255 has the half value
                // 127.5, so 126 to 129 pass. ASSERT stops at the first bad pixel instead of
                // reporting them all.
                ASSERT_NEAR(p, n / 2.0, 1.5) << "at " << x << ", " << y;
            }
        }
        // A fully transparent icon would pass the loop with 0 against 0, so at least one opaque
        // pixel must have been seen.
        EXPECT_GT(opaque, 0);
    }
}

// Follows a tap the whole way, from a point in the window through the bar and the holder view to
// the action. Two counters show that a tap reaches its own button and not the other.
TEST_F(UINavigationItemButtonsTest, ATapOnABarButtonReachesItsTarget) {
    auto target = std::make_shared<platform::foundation::Object>();
    auto navigationItem = std::make_shared<NavigationItem>("T");
    int backs = 0;
    int dones = 0;
    auto back = items::addLeftBackButtonWithTarget_action(*navigationItem, target, "back:",
                                                          [&backs](auto&, auto*) { ++backs; });
    auto done = items::addRightDoneButtonWithTarget_action(*navigationItem, target, "done:",
                                                           [&dones](auto&, auto*) { ++dones; });
    auto bar = std::make_shared<platform::ui::NavigationBar>(Rect{0, 20, 320, 44});
    window->addSubview(bar);
    // Pushed without animation and laid out at once, so the buttons have their final frames before
    // the tap points are worked out.
    bar->pushNavigationItem_animated(navigationItem, false);
    bar->layoutIfNeeded();
    // Converts the button's bounds to window coordinates, because taps are injected there and the
    // button sits several views deep. The frame is read at each call, so it must be called after
    // layout.
    auto centerOf = [this](const items::ButtonPtr& button) {
        const Rect r = button->convertRect_toView(button->bounds(), window.get());
        return platform::graphics::Point{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    };
    EventInjector::tap(centerOf(back));
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(dones, 0);
    EventInjector::tap(centerOf(done));
    EXPECT_EQ(dones, 1);
    // The action name is kept alongside the callback and can be looked up by target and event.
    EXPECT_EQ(back->actionsForTarget_forControlEvent(target.get(), platform::ui::kControlEventTouchUpInside),
              std::vector<std::string>{"back:"});
}

}  // namespace
