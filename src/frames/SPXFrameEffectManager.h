// SPXFrameEffectManager: the Detail values of frames (hue, saturation, transparency and
// brightness, four floats per frame name in that order) and their file
// Documents/frame_detail_info/frame_detail_info.plist (root dictionary: name -> four reals).
//
// Only frames the user adjusted, or that a pack reset touched, have an entry; the others answer
// [0, 0, the catalogue frame's transparency, 0]. An entry that is not four numbers reads as
// none. Each owner (the editor's frame tool, the camera's frame mode) has its own store on the
// same file: a save re-reads the file and writes it back with this store's changed entries, so
// two owners never drop each other's values. A folder that cannot be made: NO, values kept.
// Used on the main queue; saves are serialised.
// Tests: tests/frames/SPXFrameEffectManagerTest.cpp
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Object.h"

namespace platform::graphics {
class Image;
}
class SPXImageManualHelper;

class SPXFrameEffectManager : public platform::foundation::Object {
public:
    using Values = std::array<float, 4>;  // hue, saturation, transparency, brightness
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    static constexpr int kHue = 0, kSaturation = 1, kTransparency = 2, kBrightness = 3;

    SPXFrameEffectManager();  // a new helper, then the saved values
    ~SPXFrameEffectManager() override;
    std::string className() const override { return "SPXFrameEffectManager"; }

    static std::string effectFilePath();

    bool loadFrameEffectValues();
    bool saveFrameEffectValues();

    // The stored values, else [0, 0, t, 0] with t the catalogue frame's transparency (0 for no
    // name or a name the catalogue does not know).
    Values effectAtName(const std::optional<std::string>& name) const;
    float transparencyAtName(const std::optional<std::string>& name) const;
    void updateEffectAtName_withValues(const std::string& name, const Values& values);
    // Empties the store in memory.
    void reset();
    // Whether the name has an entry with any value that is not 0 once truncated.
    bool hasEffect(const std::optional<std::string>& name) const;
    // The image with the stored brightness, hue and saturation (truncated); transparency is the
    // owner's business.
    ImagePtr applyEffect_atName(const ImagePtr& image, const std::optional<std::string>& name);
    // Puts the defaults back for the frames with entries of one pack (ids -1 and -2: nothing),
    // and saves when any entry changed. The category is not read.
    void removeSection_section(int category, std::int64_t sectionId);

    const std::shared_ptr<SPXImageManualHelper>& manualHelper() const { return manualHelper_; }
    std::size_t count() const { return frameEffectValues_.size(); }

    // Truncated transparency as the overlay's alpha: (100 - trunc t) / 100.
    static float alphaForTransparency(float transparency);

private:
    std::shared_ptr<SPXImageManualHelper> manualHelper_;
    std::map<std::string, Values> frameEffectValues_;
    // Names whose entry this store changed since it loaded: what a save writes over the file.
    std::set<std::string> changed_;
    std::mutex saveLock_;
};
