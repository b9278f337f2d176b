// SPXPostBrushList: the fixed catalogue of the 264 built-in brushes: five picker tabs of sections
// of twelve brushes each, built in code on first use and never changed afterwards (so readers on
// any thread are safe). Also answers whether a tab holds a section shipped after the app version
// that ran before the last upgrade whose new mark the user has not seen in this version.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

class SPXCamBrushSection;

class SPXPostBrushList : public platform::foundation::Object {
public:
    using Sections = std::vector<std::shared_ptr<SPXCamBrushSection>>;

    static std::shared_ptr<SPXPostBrushList> sharedInstance();
    SPXPostBrushList();
    std::string className() const override { return "SPXPostBrushList"; }

    const std::vector<Sections>& categories() const { return categories_; }
    int tabCount() const { return static_cast<int>(categories_.size()); }
    // A tab's sections; nullptr outside 0-4.
    const Sections* arrayWithTab(int tab) const;
    // A section's name; nullopt when either index is out of range.
    std::optional<std::string> nameWithTab_withSection(int tab, int section) const;

    // Whether the tab holds a section deployed after the previous version whose checked version
    // is not the running one; NO without a previous version.
    static bool hasUpdatedBrush_withPreviousVersion(int tab, const std::optional<std::string>& previousVersion);
    // The same for any tab, against the version that ran before the last upgrade.
    static bool hasUpdatedBrush();

private:
    std::vector<Sections> categories_;
};
