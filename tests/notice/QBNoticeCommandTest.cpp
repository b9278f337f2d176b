/*
 * Checks how notice commands compare and hash, and how JSON text is read into values and written
 * back. The command test walks a table of pairs, then tries an object of an unrelated class. The
 * JSON test calls free functions directly and needs no fixture or stored state.
 */
#include <gtest/gtest.h>

#include "notice/QBJSON.h"
#include "notice/QBNoticeCommand.h"

using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

class OtherObject : public platform::foundation::Object {};
// Carries the same type and field values as a plain close command, so a failed comparison can come
// from the class alone.
class DerivedCommand : public QBNoticeCommand {
public:
    DerivedCommand() : QBNoticeCommand(QBNoticeCommandTypeClose, std::nullopt, std::nullopt, "0") {}
};

TEST(QBNoticeCommandTest, EqualityFollowsTypeThenItsFields) {
    struct Case {
        std::shared_ptr<QBNoticeCommand> a, b;
        bool equal;
    };
    // Two load commands without a URL are unequal, while two close commands, which carry no URL
    // either, are equal. A board opened without a document id has the id "0", so it equals one
    // that asks for "0".
    const Case cases[] = {
        {QBNoticeCommand::loadCommandWithURL("https://a"), QBNoticeCommand::loadCommandWithURL("https://a"), true},
        {QBNoticeCommand::loadCommandWithURL("https://a"), QBNoticeCommand::loadCommandWithURL("https://b"), false},
        {QBNoticeCommand::loadCommandWithURL(std::nullopt), QBNoticeCommand::loadCommandWithURL(std::nullopt), false},
        {QBNoticeCommand::openSafriCommandWithURL("x"), QBNoticeCommand::loadCommandWithURL("x"), false},
        {QBNoticeCommand::closeCommand(), QBNoticeCommand::closeCommand(), true},
        {QBNoticeCommand::noneCommand(), QBNoticeCommand::noneCommand(), true},
        {QBNoticeCommand::openBoardCommandWithCategory("notice"),
         QBNoticeCommand::openBoardCommandWithCategory_documentId("notice", "0"), true},
        {QBNoticeCommand::openBoardCommandWithCategory_documentId("notice", "5"),
         QBNoticeCommand::openBoardCommandWithCategory_documentId("notice", "6"), false},
        {QBNoticeCommand::closeCommand(), std::make_shared<DerivedCommand>(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->isEqual(c.b.get()), c.equal) << c.a->type() << " vs " << c.b->type();
        if (c.a->type() == c.b->type()) { EXPECT_EQ(c.a->hash(), c.b->hash()); }  // equal types hash alike
    }
    OtherObject other;
    EXPECT_FALSE(QBNoticeCommand::closeCommand()->isEqual(&other));
    EXPECT_TRUE(QBNoticeCommand::noneCommand()->isNoneCommand());
    EXPECT_TRUE(QBNoticeCommand::openSafriCommandWithURL("x")->isOpenSafariCommand());
}

TEST(QBJSONTest, ReadsStrictlyThenRelaxedAndWritesOnlyTextsAndCollections) {
    EXPECT_EQ((*QBJSONObjectFromData(R"({"a":1})"))["a"].integerValue(), 1);
    // Standard JSON has no comments, so a strict reader alone would refuse this text.
    const auto relaxed = QBJSONObjectFromData("{\"a\":2} // trailing comment\n");
    ASSERT_TRUE(relaxed);
    EXPECT_EQ((*relaxed)["a"].integerValue(), 2);
    EXPECT_EQ((*QBJSONObjectFromData("/* lead */ {\"b\":[1,2]} tail"))["b"].count(), 2u);
    EXPECT_FALSE(QBJSONObjectFromData("<html>not json</html>"));
    EXPECT_FALSE(QBJSONObjectFromData(std::nullopt));

    // A bare number and a null are refused, whereas a bare text is written with its quotes.
    EXPECT_FALSE(QBJSONStringFromObject(Value(5)));
    EXPECT_FALSE(QBIsJSONSerializable(Value()));
    EXPECT_EQ(QBJSONStringFromObject(Value(Dictionary{})), "{}");
    EXPECT_EQ(QBJSONStringFromObject(Value("hi")), "\"hi\"");
}

}  // namespace
