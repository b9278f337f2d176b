// The friend row: what each button state shows, the group mark beside a short or long name, a
// tap logged in and logged out, and the chat button's press.
#include <gtest/gtest.h>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "share/SPXIconButton.h"
#include "share/SPXVomoClient.h"
#include "share/SPXVomoFriendsListCell.h"
#include "share/SPXVomoItem.h"
#include "share/SPXVomoSendButtonDelegate.h"

using platform::ui::kControlStateNormal;

namespace {

// A session whose login state is a plain flag. Login and logout do nothing, so a tap changes no
// shared state and the test alone decides what the cell sees.
class Session : public SPXVomoClient {
public:
    bool authorized = true;
    void authorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate>) override {}
    void unAuthorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate>) override {}
    bool isAuthorized() const override { return authorized; }
};

class Screen : public SPXVomoSendButtonDelegate {
public:
    // Both kinds of call go into one list, so the order between them can be checked too.
    std::vector<std::string> calls;
    void sendToVomo_item(const platform::ui::IndexPath& path, const std::shared_ptr<SPXVomoItem>& item) override {
        calls.push_back("send " + item->mid.value_or("") + " row " + std::to_string(path.row()));
    }
    void changeSendStatusWithItem(const std::shared_ptr<SPXVomoItem>& item) override {
        // The status is written down as a number at the time of the call; a later change to the
        // record does not alter the entry.
        calls.push_back("status " + std::to_string(item->sendStatusType));
    }
};

// Fills in just the fields the cell tests vary. The send status and the enabled flag keep their
// defaults unless a test sets them.
std::shared_ptr<SPXVomoItem> record(std::int32_t type, const std::string& name, std::int32_t buttonState = 0) {
    auto item = std::make_shared<SPXVomoItem>();
    item->itemType = type;
    item->name = name;
    item->mid = "m1";
    item->buttonStatusType = buttonState;
    return item;
}

class FriendRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        cell->setVomoClient(session);
        cell->setDelegate(screen);
        // The row, 4, comes back in the text "send m1 row 4", which shows that the cell passes on
        // its own index path.
        cell->setIndexPath(platform::ui::IndexPath(3, 4));
    }

    std::shared_ptr<Session> session = std::make_shared<Session>();
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<SPXVomoFriendsListCell> cell = SPXVomoFriendsListCell::make("__SPXVomoFriendsListCellId3__");
};

}  // namespace

TEST_F(FriendRowTest, EachButtonStateShowsItsTitleColourAndControl) {
    struct Case {
        std::int32_t type, buttonState;
        std::string title;
        std::uint32_t colour;
        const char* shown;  // "send", "spinner" or "chat"
    };
    // State 0 offers the send, 1 shows the spinner, 2 is done, 3 offers a retry and 4 turns into
    // the chat button. Type 0 has its own titles for states 0 and 2. An unknown state such as 9
    // looks like state 0.
    const std::vector<Case> cases = {
        {3, 0, SPXLocalizedString("Send"), 0x31B422, "send"},
        {0, 0, SPXLocalizedString("btn_profile_update"), 0x31B422, "send"},
        {3, 1, "", 0x31B422, "spinner"},
        {3, 2, SPXLocalizedString("Sent"), 0x4C596C, "send"},
        {0, 2, SPXLocalizedString("btn_profile_updated"), 0x4C596C, "send"},
        {3, 3, SPXLocalizedString("Retry"), 0xFF4545, "send"},
        {2, 4, "", 0x31B422, "chat"},
        {3, 9, SPXLocalizedString("Send"), 0x31B422, "send"},
    };
    // One cell goes through all the cases, the way a table reuses its rows, so each update must
    // also undo the one before. The spinner of state 1, for example, has to be gone by the next
    // case.
    for (const auto& c : cases) {
        cell->updateWithItem(record(c.type, "Ana", c.buttonState));
        const std::string where = std::to_string(c.type) + "/" + std::to_string(c.buttonState);
        EXPECT_EQ(cell->sendButton()->titleForState(kControlStateNormal).value_or(""), c.title) << where;
        EXPECT_EQ(cell->sendButton()->titleColorForState(kControlStateNormal), UIColorSPXAdditions::colorWithRGB(c.colour)) << where;
        // Together these three checks demand that exactly one of the controls is visible.
        EXPECT_EQ(!cell->sendButton()->isHidden(), std::string(c.shown) == "send") << where;
        EXPECT_EQ(!cell->rollingImageView()->isHidden(), std::string(c.shown) == "spinner") << where;
        EXPECT_EQ(!cell->chatButton()->isHidden(), std::string(c.shown) == "chat") << where;
    }
}

TEST_F(FriendRowTest, SendStatesDimThePictureAndADisabledRecordGreysItsButton) {
    auto failed = record(3, "Ana", 3);
    // The picture is dimmed by the send status, a field separate from the button state set in the
    // line above.
    failed->sendStatusType = 5;
    cell->updateWithItem(failed);
    EXPECT_FLOAT_EQ(cell->profileImageView()->layer()->opacity(), 0.5f);
    EXPECT_TRUE(cell->rollingImageView()->isHidden()) << "the retry state still shows the failure mark";
    auto waiting = record(3, "Ana", 0);
    waiting->buttonEnable = false;
    cell->updateWithItem(waiting);
    // The same cell showed a dimmed picture a moment ago, so full opacity must be set again on
    // each update and not just left alone.
    EXPECT_FLOAT_EQ(cell->profileImageView()->layer()->opacity(), 1.0f);
    EXPECT_FALSE(cell->sendButton()->isEnabled());
    // The disabled flag wins over the state's colour: state 0 would otherwise give 0x31B422.
    EXPECT_EQ(cell->sendButton()->titleColorForState(kControlStateNormal), UIColorSPXAdditions::colorWithRGB(0x999999));
}

TEST_F(FriendRowTest, AGroupsMarkFollowsItsNameAndAFriendHasNone) {
    const std::string shortName = "Team", longName = "The extraordinarily long name of a group of friends";
    cell->updateWithItem(record(2, shortName));
    const float shortWidth = cell->nameLabel()->frame().size.width;
    // A short name gets a label narrower than the limit, so the mark can sit right beside the
    // text.
    EXPECT_LT(shortWidth, 124.0f);
    EXPECT_GT(shortWidth, 0.0f);
    EXPECT_FALSE(cell->groupIconView()->isHidden());
    EXPECT_FLOAT_EQ(cell->groupIconView()->frame().origin.x, cell->nameLabel()->frame().maxX() + 5);
    cell->updateWithItem(record(2, longName));
    // A long group name is cut off at 124 points, 15 fewer than a friend's name gets below, which
    // leaves room for the mark.
    EXPECT_FLOAT_EQ(cell->nameLabel()->frame().size.width, 124.0f);
    EXPECT_FLOAT_EQ(cell->groupIconView()->frame().origin.x, cell->nameLabel()->frame().maxX() + 5);
    // The cell held a group just before. Showing a friend must hide the mark again and give the
    // label its wider limit of 139.
    cell->updateWithItem(record(3, longName));
    EXPECT_FLOAT_EQ(cell->nameLabel()->frame().size.width, 139.0f);
    EXPECT_TRUE(cell->groupIconView()->isHidden());
}

TEST_F(FriendRowTest, TheSearchTextIsMarkedWhereItOccursLiterally) {
    cell->updateWithItem_keyWord(record(3, "Maria Ana"), std::string("ANA"));
    ASSERT_EQ(cell->nameLabel()->attributedColorRuns().size(), 1u);
    // Case is ignored in the match. "Maria " takes up six characters, so the marked run starts at
    // 6 and covers the three letters of "Ana".
    EXPECT_EQ(cell->nameLabel()->attributedColorRuns()[0].location, 6u);
    EXPECT_EQ(cell->nameLabel()->attributedColorRuns()[0].length, 3u);
    // Found only when accents are ignored: shown plain.
    cell->updateWithItem_keyWord(record(3, "Ángela"), std::string("ang"));
    // The cell still had a coloured run from the search before, so an empty list also shows that
    // old marks are removed.
    EXPECT_TRUE(cell->nameLabel()->attributedColorRuns().empty());
    EXPECT_EQ(cell->nameLabel()->text(), "Ángela");
}

TEST_F(FriendRowTest, ATapReportsTheRowAndSetsSendingOnlyWhenLoggedIn) {
    auto item = record(3, "Ana", 0);
    cell->updateWithItem(item);
    session->authorized = false;
    cell->sendButtonAction();
    // Logged out, the tap is still reported, so the screen can react to it. The record and the
    // button stay as they were, and the same row can be tapped again.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"send m1 row 4"}));
    EXPECT_TRUE(cell->sendButton()->isEnabled());
    EXPECT_EQ(item->sendStatusType, 0);

    screen->calls.clear();
    session->authorized = true;
    cell->sendButtonAction();
    // The send is reported first and the status change second. By the second call the record
    // already holds status 2.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"send m1 row 4", "status 2"}));
    EXPECT_FALSE(cell->sendButton()->isEnabled());
    EXPECT_EQ(cell->sendButton()->titleColorForState(kControlStateNormal), UIColorSPXAdditions::colorWithRGB(0x999999));

    // After a send the chat button only reports the tap.
    screen->calls.clear();
    // Button state 4 shows the chat button. The session is still logged in here, so it is the
    // record's state that keeps this tap from starting another send.
    auto sent = record(3, "Ana", 4);
    sent->sendStatusType = 1;
    cell->updateWithItem(sent);
    cell->sendButtonAction();
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"send m1 row 4"}));
    EXPECT_EQ(sent->sendStatusType, 1);
}

TEST(SPXIconButtonTest, PressGrowsOnceAndReleaseBouncesBack) {
    auto button = std::make_shared<SPXIconButton>();
    button->setHighlighted(true);
    ASSERT_TRUE(button->layer()->animationForKey(SPXIconButton::kPressAnimationKey));
    // The animation object is kept so that a newly started one can be told from it by its pointer.
    const auto first = button->layer()->animationForKey(SPXIconButton::kPressAnimationKey);
    // Setting the same highlight again must not restart the animation, so the object under the key
    // has to be the same one.
    button->setHighlighted(true);
    EXPECT_EQ(button->layer()->animationForKey(SPXIconButton::kPressAnimationKey), first) << "a second press played again";
    // The layer's own opacity and scale already hold the pressed values, whatever stage the
    // animation has reached.
    EXPECT_FLOAT_EQ(button->layer()->opacity(), 0.5f);
    EXPECT_EQ(button->layer()->transform(), platform::ui::Transform3D::makeScale(1.2f, 1.2f, 1));
    button->setHighlighted(false);
    EXPECT_FLOAT_EQ(button->layer()->opacity(), 1.0f);
    EXPECT_EQ(button->layer()->transform(), platform::ui::Transform3D::identity());
    // After the release, the press animation is no longer the one stored under the key.
    EXPECT_NE(button->layer()->animationForKey(SPXIconButton::kPressAnimationKey), first);
}
