// platform::ui::PropertyAnimation: stands in for the phone's property animation: an animation of
// one key path of a layer ("opacity", "position", "transform", "transform.rotation.z",
// "bounds.size", "path", ...; see Layer.h for the list).
// Reproduced: keyPath, additive (the animated value is added to the value underneath: numbers,
//   points, sizes and rectangles summed, transforms concatenated after the model's), cumulative
//   (each repeat starts where the previous ended).
// Tests: tests/platform/ui/AnimationTest.cpp
#pragma once

#include <string>

#include "platform/ui/Animation.h"
#include "platform/ui/AnimationValue.h"

namespace platform::ui {

class PropertyAnimation : public Animation {
public:
    const std::string& keyPath() const { return property_.keyPath; }
    void setKeyPath(std::string keyPath) { property_.keyPath = std::move(keyPath); }
    bool isAdditive() const { return property_.additive; }
    void setAdditive(bool additive) { property_.additive = additive; }
    bool isCumulative() const { return property_.cumulative; }
    void setCumulative(bool cumulative) { property_.cumulative = cumulative; }

    void applyTo(Layer& presentation, double elapsed, double inheritedDuration) const override;

protected:
    // The animated value at a progress, given the value underneath (the model value with earlier
    // animations applied); nil for no effect.
    virtual AnimationValue valueAt(const Progress& progress, const AnimationValue& underlying) const = 0;
    void copyPropertyState(const PropertyAnimation& other);

private:
    struct Property {
        std::string keyPath;
        bool additive = false;
        bool cumulative = false;
    };
    Property property_;
};

}  // namespace platform::ui
