// The beauty histories: limits, the redo tail, undo and redo at the ends, the touch history's
// dropped gestures and the merge of superseded gestures.
#include "beauty/SPXBeautyHistoryManager.h"

#include <gtest/gtest.h>

#include "editkit/SPXOperationModel.h"

namespace spx_beauty_history_manager_test {

// Puts both button callbacks into one list in arrival order, 'u' for undo and 'r' for redo, so a
// test can check how the two kinds follow one another as well as their flags. Tests clear the list
// before the step they look at, or read its front or back.
struct Buttons : SPXBeautyHistoryManagerDelegate {
    std::vector<std::pair<char, bool>> sent;
    void beautyHistoryManager_enableUndoButton(SPXBeautyHistoryManager*, bool e) override { sent.push_back({'u', e}); }
    void beautyHistoryManager_enableRedoButton(SPXBeautyHistoryManager*, bool e) override { sent.push_back({'r', e}); }
};

// The level goes in as the right value, with 0 on the left, and smoothing() below reads the right
// one back. Giving entries different levels lets a test tell which entry an undo or redo returned.
std::shared_ptr<SPXOperationModel> levels(int smoothing) {
    auto m = std::make_shared<SPXOperationModel>();
    m->setLeftLevel_rightLevel_forOperationType(0, smoothing, SPXBeautyOperationTypeSmoothing);
    return m;
}

// A gesture of touches at x = first, first + 1, ...
std::shared_ptr<SPXOperationModel> gesture(int first, int count, int type = 5) {
    auto m = std::make_shared<SPXOperationModel>();
    auto touches = std::make_shared<SPXOperationModel::TouchList>();
    for (int i = 0; i < count; ++i) {
        auto t = std::make_shared<TouchParams>();
        t->setX(first + i);
        touches->push_back(t);
    }
    // The type travels with the touches; the merge test gives its gestures 7 and its target 0 to
    // see it carried over.
    m->touchSlim_withType(touches, type);
    return m;
}

// Keeps the stored order, which the merge and redo tests compare. A model without a touch list
// gives an empty vector.
std::vector<int> xs(const std::shared_ptr<SPXOperationModel>& m) {
    std::vector<int> out;
    if (m->touches())
        for (const auto& t : *m->touches()) out.push_back(t->x());
    return out;
}

int smoothing(const std::shared_ptr<SPXOperationModel>& m) {
    return m->getRightLevelForOperationType(SPXBeautyOperationTypeSmoothing);
}

class SPXBeautyHistoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        history.setDelegate(buttons);
        history.setMaxHistoryCount(20);
        history.setMaxTouchHistoryCount(20);
    }
    SPXBeautyHistoryManager history;
    std::shared_ptr<Buttons> buttons = std::make_shared<Buttons>();
};

}  // namespace spx_beauty_history_manager_test
using namespace spx_beauty_history_manager_test;

TEST_F(SPXBeautyHistoryManagerTest, AFreshManagerUndoesToItsEmptyEntry) {
    EXPECT_EQ(history.historyCount(false), 1);
    EXPECT_EQ(history.historyIndex(false), 0);
    EXPECT_EQ(history.historyCount(true), 0);
    auto model = history.undo(false);
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->isEqual(nullptr));
    EXPECT_NE(model, history.history_isBeautyTouchMode(0, false)) << "a copy";
    EXPECT_EQ(buttons->sent, (std::vector<std::pair<char, bool>>{{'u', false}, {'r', true}}));
}

TEST_F(SPXBeautyHistoryManagerTest, TheLimitDropsTheOldestEntries) {
    // With the empty entry that is 26 entries for 20 places, so levels 6 to 25 stay at indexes 0
    // to 19. The total counts the 25 adds, not the empty entry, and dropping does not lower it.
    for (int i = 1; i <= 25; ++i) history.addHistory_isBeautyTouchMode(levels(i), false);
    EXPECT_EQ(history.historyCount(false), 20);
    EXPECT_EQ(history.historyIndex(false), 19);
    EXPECT_EQ(history.totalAppendedHistoryCount(), 25);
    std::shared_ptr<SPXOperationModel> last;
    for (int i = 0; i < 19; ++i) last = history.undo(false);
    EXPECT_EQ(smoothing(last), 6) << "the oldest kept entry";
    EXPECT_EQ(smoothing(history.undo(false)), 6) << "undo at 0 stays";
}

TEST_F(SPXBeautyHistoryManagerTest, AnAddAfterUndoDropsTheRedoTailAndRedoStopsAtTheNewest) {
    auto caller = levels(10);
    history.addHistory_isBeautyTouchMode(caller, false);
    // Changes the caller's model after the add: an entry sharing that object would read 99 instead
    // of 10.
    caller->setLeftLevel_rightLevel_forOperationType(0, 99, SPXBeautyOperationTypeSmoothing);
    EXPECT_EQ(smoothing(history.history_isBeautyTouchMode(1, false)), 10) << "entries are copies";
    history.addHistory_isBeautyTouchMode(levels(20), false);
    history.addHistory_isBeautyTouchMode(levels(30), false);
    EXPECT_EQ(smoothing(history.undo(false)), 20);
    EXPECT_EQ(smoothing(history.undo(false)), 10);
    buttons->sent.clear();
    // The entries are empty, 10, 20, 30 and the index is 1, so adding 40 cuts 20 and 30 off and
    // leaves empty, 10, 40.
    history.addHistory_isBeautyTouchMode(levels(40), false);
    EXPECT_EQ(history.historyCount(false), 3);
    EXPECT_EQ(buttons->sent.back(), std::make_pair('r', false));
    buttons->sent.clear();
    EXPECT_EQ(smoothing(history.redoAfterBeautyInitialized_isBeautyTouchMode(false, false)), 40);
    EXPECT_EQ(history.historyIndex(false), 2);
    EXPECT_EQ(buttons->sent.front(), std::make_pair('r', false));
    // After a reset, redo re-applies the current entry instead of stepping on.
    history.undo(false);
    // The index went from 2 to 1, so the current entry is 10; stepping on would give 40.
    EXPECT_EQ(smoothing(history.redoAfterBeautyInitialized_isBeautyTouchMode(true, false)), 10);
}

TEST_F(SPXBeautyHistoryManagerTest, TouchGesturesPastTheLimitAreKeptAside) {
    history.initTouchHistory();
    EXPECT_FALSE(history.isTouchApplied());
    // The empty entry and 21 gestures make 22 entries for 20 places. Gestures 2 to 21 stay, so
    // index 0 holds the touch at x = 20.
    for (int g = 1; g <= 21; ++g) history.addHistory_isBeautyTouchMode(gesture(g * 10, 1), true);
    EXPECT_EQ(history.removedTouchHistory().size(), 2u) << "the 20th gesture pushed the empty entry out, the 21st the first gesture";
    EXPECT_EQ(history.historyCount(true), 20);
    while (history.historyIndex(true) > 0) history.undo(true);
    EXPECT_TRUE(history.isTouchApplied()) << "dropped gestures count whatever the index";
    // Undo leaves the dropped gestures out; redo after a reset puts them back in front.
    EXPECT_EQ(xs(history.undo(true)), (std::vector<int>{20}));
    EXPECT_EQ(xs(history.redoAfterBeautyInitialized_isBeautyTouchMode(true, true)), (std::vector<int>{10, 20}));
    auto ok = std::make_shared<SPXOperationModel>();
    history.addRemovedOperation(ok);
    EXPECT_EQ(xs(ok), (std::vector<int>{10}));
}

TEST_F(SPXBeautyHistoryManagerTest, MergeFoldsTheLastGesturesInFront) {
    history.initTouchHistory();
    history.addHistory_isBeautyTouchMode(gesture(1, 2, 7), true);
    history.addHistory_isBeautyTouchMode(gesture(10, 2, 7), true);
    struct Case {
        int n;
        std::vector<int> expected;
    };
    // The count runs back from the newest gesture, but the touches go in front in the order they
    // were drawn. With 1 just 10, 11 are added; 9 exceeds the two stored gestures and takes both.
    // With 0 no touch is added, yet the model still gets type 7. The cases share one history, so a
    // merge must leave its entries as they are.
    for (const Case& c : {Case{0, {100}}, Case{1, {10, 11, 100}}, Case{9, {1, 2, 10, 11, 100}}}) {
        SCOPED_TRACE(c.n);
        auto model = gesture(100, 1, 0);
        history.mergeUnrequestOperation_requestCount(model, c.n);
        EXPECT_EQ(xs(model), c.expected);
        EXPECT_EQ(model->touchParamsType(), 7);
    }
}
