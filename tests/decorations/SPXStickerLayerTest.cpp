// Sticker layers (deep copy, the three comparisons) and the undo stack of snapshots.
#include "editkit/SPXStickerLayer.h"

#include <gtest/gtest.h>

#include "decorations/SPXStickerManager.h"
#include "editkit/SPXStickerLayerHistory.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Bitmap.h"

namespace A = SPXStickerLayerAttributes;
using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Layer;
using platform::ui::Transform3D;

namespace {

// Builds a stamp layer that is complete enough to compare. The empty font text matters: full
// equality fails on a layer that has none, even against itself. The zoom scale of 1 gives the
// status comparison a neutral starting point, and the name is what marks two layers as the same
// item.
std::shared_ptr<SPXStickerLayer> stamp(const std::string& name, Point position) {
    auto layer = SPXStickerLayer::layer();
    layer->setName(name);
    layer->setPosition(position);
    layer->setBounds(Rect(0, 0, 40, 40));
    layer->setContents(Bitmap::createFilled(4, 4, 0xff00ff00));
    A::setString(*layer, A::kType, std::string(A::kTypeStamp));
    A::setString(*layer, A::kFontText, std::string());
    A::setString(*layer, A::kFontName, std::string());
    A::setFloat(*layer, A::kZoomScale, 1);
    return layer;
}

TEST(SPXStickerLayerTest, CopyKeepsWhatIsSetAndDropsRotationAngle) {
    EXPECT_EQ(SPXStickerLayer::copylayer(nullptr), nullptr);
    auto source = stamp("a", Point(10, 20));
    // A negative x scale mirrors the layer, so the sign can be checked again on the copy.
    source->setTransform(Transform3D::makeScale(-2, 1, 1));
    A::setFloat(*source, A::kRotationAngle, 1.5f);
    A::setFloat(*source, A::kHue, 0.3f);
    A::setBool(*source, A::kFlip, true);
    auto copy = SPXStickerLayer::copylayer(source);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), source.get());
    EXPECT_EQ(copy->contents(), source->contents());  // shared, never duplicated
    // Equality holds although the source has a rotation angle of 1.5 and the copy reads 0, so that
    // attribute takes no part in the comparison.
    EXPECT_TRUE(SPXStickerLayer::isEqualToLayer(*source, copy.get()));
    EXPECT_FLOAT_EQ(A::floatValue(*copy, A::kRotationAngle), 0);
    // The source never had a font URL, and the copy leaves the key null instead of filling in a
    // default.
    EXPECT_TRUE(copy->valueForKey(A::kFontURL).isNull());
    // A mirrored transform stays mirrored in the copy.
    EXPECT_LT(copy->transform().scaleX(), 0);

    auto untyped = SPXStickerLayer::layer();
    EXPECT_TRUE(SPXStickerLayer::copylayer(untyped)->valueForKey(A::kType).isNull());
    // Without a font text a layer is not even equal to itself.
    EXPECT_FALSE(SPXStickerLayer::isEqualToLayer(*untyped, untyped.get()));
}

TEST(SPXStickerLayerTest, StatusChangeComparesZoomCompensatedTransformsOfTheSameItem) {
    // Both layers carry the name "a", so they count as one item. Their positions differ by 50 on
    // each axis, yet the check below still reports no change: position is not part of the status
    // comparison.
    auto a = stamp("a", Point(0, 0)), b = stamp("a", Point(50, 50));
    A::setFloat(*a, A::kZoomScale, 2);
    a->setTransform(Transform3D::makeScale(0.5f, 0.5f, 1));
    EXPECT_FALSE(SPXStickerLayer::isStatusChanged_compareLayer(a, b));  // 0.5 at zoom 2 is 1 at zoom 1
    b->setOpacity(0.5f);
    EXPECT_TRUE(SPXStickerLayer::isStatusChanged_compareLayer(a, b));
    // The different name settles the result here, even though the opacity differs as well.
    auto other = stamp("b", Point(0, 0));
    other->setOpacity(0.1f);
    EXPECT_FALSE(SPXStickerLayer::isStatusChanged_compareLayer(a, other));  // another item is never a change
    // Bounds are not compared by full equality.
    auto c = SPXStickerLayer::copylayer(a);
    c->setBounds(Rect(0, 0, 99, 99));
    EXPECT_TRUE(SPXStickerLayer::isEqualToLayer(*a, c.get()));
}

TEST(SPXStickerLayerTest, LayerMovesWithoutImplicitAnimation) {
    auto layer = SPXStickerLayer::layer();
    auto parent = Layer::layer();
    parent->addSublayer(layer);
    // The move is made while the layer sits in a parent, and it must leave no animation keys
    // behind.
    layer->setPosition(Point(30, 40));
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_EQ(layer->className(), "SPXStickerLayer");
}

// Records each reported count in order, so a test can check both the values and how many reports
// were made.
struct CountLog : SPXStickerManagerDelegate {
    std::vector<std::uint32_t> counts;
    void stickerManager_layerHistoryDidChangeWithCount(SPXStickerManager*, std::uint32_t count) override {
        counts.push_back(count);
    }
};

TEST(SPXStickerManagerTest, StackKeepsThirtyOneAndPopsFreshCopies) {
    auto manager = std::make_shared<SPXStickerManager>();
    auto log = std::make_shared<CountLog>();
    manager->setDelegate(log);
    // A new manager already holds one empty snapshot, which is not reported to the delegate. That
    // is why the first two pushes report 2 and 3.
    EXPECT_EQ(manager->layerHistoryCount(), 1u);
    EXPECT_TRUE(log->counts.empty());

    auto a = stamp("a", Point(1, 1)), b = stamp("b", Point(2, 2));
    manager->pushLayers({a});
    manager->pushLayers({a, b});
    EXPECT_EQ(log->counts, (std::vector<std::uint32_t>{2, 3}));
    // A pop discards the top snapshot and returns the one beneath it. From {}, {a}, {a, b} the
    // first pop gives {a} and the second gives {}. The third removes the initial snapshot and
    // still gives an empty list, leaving a count of 0.
    auto popped = manager->popLayers();
    ASSERT_TRUE(popped);
    ASSERT_EQ(popped->size(), 1u);
    EXPECT_NE((*popped)[0].get(), a.get());
    EXPECT_TRUE(SPXStickerLayer::isEqualToLayer(*(*popped)[0], a.get()));
    EXPECT_TRUE(manager->popLayers()->empty());
    EXPECT_TRUE(manager->popLayers()->empty());
    EXPECT_EQ(manager->layerHistoryCount(), 0u);
    const auto reported = log->counts.size();
    // With nothing left to remove, the result is null instead of an empty list, and the delegate
    // hears nothing.
    EXPECT_FALSE(manager->popLayers());
    EXPECT_EQ(log->counts.size(), reported);

    manager->clearHistories();
    // Emptied after the clear, so the front entry belongs to the first push.
    log->counts.clear();
    // Clearing leaves one snapshot, so 30 pushes bring the count to 31. The last push would make
    // 32, but the oldest entry goes and the count stays at 31.
    for (int i = 0; i < 31; ++i) manager->pushLayers({stamp(std::to_string(i), Point(i, i))});
    EXPECT_EQ(log->counts.front(), 2u);
    EXPECT_EQ(log->counts.back(), 31u);
    EXPECT_EQ(manager->layerHistoryCount(), 31u);
    // The initial empty snapshot was dropped: 30 undos reach the first pushed state.
    for (int i = 0; i < 30; ++i) manager->popLayers();
    // Only the first pushed state remains, so this pop empties the stack and returns an empty
    // list, not null.
    auto last = manager->popLayers();
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->empty());
}

TEST(SPXStickerManagerTest, SnapshotComparisonsSkipHandlesAndDrawings) {
    auto a = stamp("a", Point(1, 1));
    auto border = Layer::layer();
    A::setString(*border, A::kType, std::string(A::kTypeHandlingBorder));
    SPXStickerLayerHistory history({a, border});
    // The handling border is filtered out when the snapshot is built, so comparing against {a}
    // alone finds no change.
    EXPECT_EQ(history.layers().size(), 1u);
    EXPECT_FALSE(history.isChangedLayers({a}));
    auto drawing = Layer::layer();
    A::setString(*drawing, A::kType, std::string(A::kTypeBrushLayer));
    EXPECT_FALSE(history.isChangedLayers({a, drawing}));  // a drawing on top is neither counted nor compared
    auto moved = SPXStickerLayer::copylayer(a);
    moved->setPosition(Point(9, 9));
    // Unlike the status comparison, the snapshot comparison does treat a new position as a change.
    EXPECT_TRUE(history.isChangedLayers({moved}));
    EXPECT_TRUE(history.isChangedLayers({}));

    // After undoing a trash of the top layer the old list is shorter: no changed layer is named.
    auto b = stamp("b", Point(2, 2));
    EXPECT_EQ(SPXStickerManager::getChangedLayer_withNewLayer({a}, {a, b}), nullptr);
    // The lists have equal length, so the changed layer can be named. The result is the object
    // from the second list.
    EXPECT_EQ(SPXStickerManager::getChangedLayer_withNewLayer({a, b}, {moved, b}), moved);
}

// The start catalogue queries: the recent count from the stored list (capped at 20, none loaded
// from a database) and a sticker found by its id whether the catalogue holds it as a number or a
// text.
TEST(SPXStickerManagerTest, CatalogueQueriesReadTheStoredRecentListAndTheBundledCatalogue) {
    SPXStickerManager manager;
    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    // The standard defaults are shared, so the key is removed before the first query and again
    // after the loop.
    defaults.removeObjectForKey("_marlo_recent_stickers");
    EXPECT_EQ(manager.numberOfRecentStickers(), 0u);
    // Pairs of stored length and expected count: below the cap, exactly at it, and above it, where
    // 25 becomes 20. The stored entries are all the same value, so duplicates are counted
    // separately.
    for (const auto& [stored, count] : std::vector<std::pair<std::size_t, std::size_t>>{{3, 3}, {20, 20}, {25, 20}}) {
        defaults.setObject(platform::foundation::Value(platform::foundation::Array(stored, platform::foundation::Value(1))),
                           "_marlo_recent_stickers");
        EXPECT_EQ(manager.numberOfRecentStickers(), count) << stored << " stored";
    }
    defaults.removeObjectForKey("_marlo_recent_stickers");
    EXPECT_FALSE(manager.isUsingSQLite());

    for (const auto& [id, name] : std::vector<std::pair<std::uint32_t, std::string>>{{1002, "star_gold"}, {1003, "speech_hello"}}) {
        const auto found = SPXStickerManager::bundleDictionaryForStickerID(id);
        ASSERT_TRUE(found) << id;
        EXPECT_EQ(platform::foundation::Value(*found)["name"].stringValue(), name);
    }
    // An id that the catalogue does not hold gives no dictionary.
    EXPECT_FALSE(SPXStickerManager::bundleDictionaryForStickerID(7));
}

}  // namespace
