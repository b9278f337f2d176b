// platform::ui::LayerTreeDamage: the part of a layer tree's picture that changed between two render
// snapshots of it, so that the screen refresh draws only that part again over the picture it
// kept, instead of the whole screen for a sparkle or a fading icon.
//
// A record keeps a snapshot and, for each of its layers, the values its drawing reads, taken when
// the record is made (the type, geometry, looks, the contents bitmap and the own drawing's kept
// picture by address with the picture's generation, the drawing's own values, the delegate). The
// snapshot is kept too: its copies hold the bitmaps and drawing caches, so no address in a record
// can name another object while the record lives.
//
// between() walks the two trees side by side. Where a layer's values, its mask or its list of
// sublayers differ, the painted areas of that layer's whole subtree before and after are changed;
// below an unchanged layer its sublayers are compared in turn. The change is then grown, until it
// holds, by the painted area of every layer it meets whose picture depends on pixels beyond the
// change (a shadow blurred from the layer's own drawing reads the whole layer). The answer is in
// the root's bounds space:
// - null when the two pictures are surely the same;
// - Rect::infinite() when the change cannot be bounded: a layer placed through a perspective in
//   either tree, or a changed layer whose own drawing may reach outside every area it declares.
// A layer whose own drawing is not kept between renders (cachesOwnDrawing NO) counts as changed at
// every comparison (its painted area always is), unless all its drawing reads are values it
// names (ownDrawingFollowsItsValues: a shape layer), which are then compared like the rest.
// Threads: records are immutable; any thread.
// Tests: tests/platform/ui/LayerTreeDamageTest.cpp; DisplayTest.cpp compares the frames drawn so
// with whole compositions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/RenderSnapshot.h"

namespace platform::ui {

class LayerTreeDamage {
public:
    // What is kept of one snapshot for the next comparison.
    class Record {
    public:
        struct Entry {
            std::vector<std::uint64_t> values;  // the layer's drawn values (see above)
            bool volatileDrawing = false;       // its own drawing is not kept: always changed
            std::vector<Entry> sublayers;
            std::shared_ptr<const Entry> mask;
        };

        // nullptr snapshot: a record of nothing shown.
        explicit Record(std::shared_ptr<const RenderSnapshot> snapshot);

        const std::shared_ptr<const RenderSnapshot>& snapshot() const { return snapshot_; }
        const Entry& root() const { return root_; }

    private:
        std::shared_ptr<const RenderSnapshot> snapshot_;
        Entry root_;
    };

    // The changed part between two records of one tree, in the root's bounds space (see above),
    // each changed area grown by margin on every side (a margin of 0 answers the areas as the
    // renderer bounds them; drawings reach into the device pixels that those edges cut).
    static graphics::Rect between(const Record& before, const Record& after, graphics::CGFloat margin = 0);
};

}  // namespace platform::ui
