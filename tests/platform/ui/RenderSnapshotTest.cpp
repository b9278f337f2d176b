/*
 * Checks that a layer tree drawn on a background queue gives a consistent picture while the main
 * thread changes that tree. Both tests build the same canvas of stamps, start a render loop on the
 * global dispatch queue and keep changing the live layers until an atomic says the renders are
 * done. One test draws a captured snapshot repeatedly and compares it with a reference made before
 * the changes; the other draws the live layers and looks for pictures that mix two colours.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "RenderTestSupport.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RenderSnapshot.h"
#include "platform/ui/Transaction.h"

using platform::dispatch::DispatchQueue;
using platform::graphics::Bitmap;
using platform::graphics::BitmapContext;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Layer;
using platform::ui::RenderSnapshot;
using platform::ui::Transaction;
using platform::ui::Transform3D;

namespace render_snapshot_test {

class RenderSnapshotTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Transactions and the run loop are reached through static calls, so their state would
        // otherwise outlive the test that used them.
        Transaction::resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
    }
};

// A canvas of 30 turned stamps.
std::shared_ptr<Layer> makeCanvas(std::vector<std::shared_ptr<Layer>>& stamps) {
    auto canvas = Layer::layer();
    canvas->setFrame(Rect(0, 0, 200, 200));
    for (int i = 0; i < 30; ++i) {
        auto stamp = Layer::layer();
        // Six stamps to a row, 30 points apart, with rows 35 points apart: stamp 7 is in column 1
        // of row 1, so its frame starts at (40, 45).
        stamp->setFrame(Rect(static_cast<float>(10 + (i % 6) * 30), static_cast<float>(10 + (i / 6) * 35), 24, 24));
        stamp->setBackgroundColor(Color::hsb(i / 30.0f, 1, 1));
        stamp->setTransform(Transform3D::makeRotation(0.1f * i));
        stamp->setOpacity(i % 2 ? 0.6f : 1.0f);
        canvas->addSublayer(stamp);
        stamps.push_back(stamp);
    }
    return canvas;
}

std::shared_ptr<Bitmap> renderSnapshot(const RenderSnapshot& snapshot) {
    // At scale 4 the 200 x 200 points become 800 x 800 pixels, so a render takes longer and
    // overlaps with more of the changes.
    auto context = BitmapContext::createImageContext({200, 200}, false, 4);
    snapshot.render(*context);
    return context->makeImage();
}

bool samePixels(const Bitmap& a, const Bitmap& b) {
    // The sizes must match before memcmp runs, as it reads a.dataSize() bytes from both buffers.
    // The match is exact, without a tolerance.
    return a.width() == b.width() && a.height() == b.height() && a.dataSize() == b.dataSize() &&
           std::memcmp(a.data(), b.data(), a.dataSize()) == 0;
}

}  // namespace render_snapshot_test
using namespace render_snapshot_test;

TEST_F(RenderSnapshotTest, SnapshotRendersOnABackgroundQueueWhileTheMainThreadChangesTheTree) {
    std::vector<std::shared_ptr<Layer>> stamps;
    auto canvas = makeCanvas(stamps);
    auto snapshot = RenderSnapshot::capture(*canvas);
    ASSERT_NE(snapshot, nullptr);
    // The 30 stamps and the canvas itself.
    EXPECT_EQ(snapshot->layerCount(), 31u);
    auto expected = renderSnapshot(*snapshot);

    std::atomic<int> rendersLeft{20};
    std::shared_ptr<Bitmap> last;
    bool allSame = true;
    DispatchQueue::global()->async([&] {
        while (rendersLeft > 0) {
            auto image = renderSnapshot(*snapshot);
            allSame = allSame && samePixels(*image, *expected);
            last = image;
            // Counted down only after allSame and last are written: those two are plain variables,
            // and the main thread reads them once it has seen this atomic reach 0.
            --rendersLeft;
        }
    });
    // Meanwhile the tree changes in every way a canvas does: moves, z-order, removal, new stamps.
    int changes = 0;
    while (rendersLeft > 0) {
        auto& stamp = stamps[static_cast<std::size_t>(changes) % stamps.size()];
        stamp->setPosition({static_cast<float>(changes % 200), 50});
        stamp->setBackgroundColor(Color::black());
        canvas->insertSublayer_atIndex(stamp, 0);
        // True on the very first pass (0 % 7), so a single pass is enough to put an opaque white
        // layer over the canvas. The stamp is added again after it and so ends above it.
        if (changes % 7 == 0) {
            stamp->removeFromSuperlayer();
            auto fresh = Layer::layer();
            fresh->setFrame(Rect(0, 0, 200, 200));
            fresh->setBackgroundColor(Color::whiteColor());
            canvas->addSublayer(fresh);
            canvas->addSublayer(stamp);
        }
        ++changes;
    }
    // With no pass at all the renders would have overlapped with nothing, and the pixel checks
    // would prove nothing.
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(allSame) << "every background render shows the tree as it was captured";
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(samePixels(*renderSnapshot(*RenderSnapshot::capture(*canvas)), *expected))
        << "the live tree did change";
}

TEST_F(RenderSnapshotTest, RenderInContextOnAnotherThreadSeesWholeChanges) {
    std::vector<std::shared_ptr<Layer>> stamps;
    auto canvas = makeCanvas(stamps);
    for (auto& stamp : stamps) {
        // Opaque stamps are needed by the pixel counts below, which skip pixels with an alpha
        // under 255; makeCanvas gives the odd stamps an opacity of 0.6.
        stamp->setOpacity(1);
        stamp->setBackgroundColor(Color::rgb(1, 0, 0));
    }
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0}, renders{0};
    DispatchQueue::global()->async([&] {
        for (int i = 0; i < 40; ++i) {
            auto context = BitmapContext::createImageContext({200, 200}, false, 1);
            canvas->renderInContext(*context);
            auto image = context->makeImage();
            // A consistent tree shows red stamps or blue ones, never both.
            int red = 0, blue = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x) {
                    uitest::RGBA c = uitest::rgbaAt(*image, x, y);
                    // Partly covered edge pixels have a lower alpha and are left out, so smoothing
                    // cannot pass for a second colour.
                    if (c.a == 255 && c.r == 255 && c.b == 0) ++red;
                    if (c.a == 255 && c.b == 255 && c.r == 0) ++blue;
                }
            if (red > 0 && blue > 0) ++mixed;
            ++renders;
        }
        // Set after the last render has been counted, so the totals are final when the main thread
        // leaves its loop.
        done = true;
    });
    bool blueNow = false;
    while (!done) {
        // All stamps change colour in one locked step: a render sees all of them or none.
        Transaction::lock();
        blueNow = !blueNow;
        for (auto& stamp : stamps) stamp->setBackgroundColor(blueNow ? Color::rgb(0, 0, 1) : Color::rgb(1, 0, 0));
        Transaction::unlock();
    }
    EXPECT_EQ(renders, 40);
    EXPECT_EQ(mixed, 0);
}
