// The "sublayers" observation: one synchronous call per change of the list, with the old and the
// new list, for additions, removals, moves between layers, reorders and whole-list replacement.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/Layer.h"

using platform::ui::Layer;

namespace {

using List = std::vector<std::shared_ptr<Layer>>;

struct Change {
    List before, after;
    std::size_t seenInside = 0;  // the list's size read from the layer during the call
};

TEST(LayerSublayersObserverTest, EveryChangeIsReportedOnceWithOldAndNewLists) {
    auto parent = Layer::layer(), other = Layer::layer();
    auto a = Layer::layer(), b = Layer::layer(), c = Layer::layer();
    std::vector<Change> changes;
    parent->setSublayersObserver([&](const List& before, const List& after) {
        changes.push_back({before, after, parent->sublayers().size()});
    });

    parent->addSublayer(a);
    parent->addSublayer(b);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].before, (List{a}));
    EXPECT_EQ(changes[1].after, (List{a, b}));
    EXPECT_EQ(changes[1].seenInside, 2u);  // delivered after the change, inside the call

    parent->insertSublayer_atIndex(b, 0);  // a reorder is one change, not a removal and an addition
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[2].before, (List{a, b}));
    EXPECT_EQ(changes[2].after, (List{b, a}));

    parent->insertSublayer_atIndex(b, 0);  // no change in the list: not reported
    EXPECT_EQ(changes.size(), 3u);

    a->removeFromSuperlayer();
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[3].after, (List{b}));

    other->addSublayer(b);  // taken away by another layer
    ASSERT_EQ(changes.size(), 5u);
    EXPECT_TRUE(changes[4].after.empty());

    parent->setSublayers({a, b, c});
    ASSERT_EQ(changes.size(), 6u);
    EXPECT_TRUE(changes[5].before.empty());
    EXPECT_EQ(changes[5].after, (List{a, b, c}));

    parent->replaceSublayer_with(b, nullptr);
    ASSERT_EQ(changes.size(), 7u);
    EXPECT_EQ(changes[6].after, (List{a, c}));

    parent->setSublayersObserver(nullptr);
    parent->addSublayer(b);
    EXPECT_EQ(changes.size(), 7u);
}

}  // namespace
