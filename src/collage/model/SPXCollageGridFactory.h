// SPXCollageGridFactory: every grid layout of one collage. It reads the layout file once and keeps
// those layouts untouched (`originalLayoutList`); the collage works on deep copies
// (`layoutList`), offered in sections by slot count, ascending (the free layout, with no slots,
// in section 0). An index path (section, row) names a layout everywhere in the collage.
// The sections hold the very objects of `layoutList` until `reloadGridPreDefineSet` puts a
// fresh one in a section entry. Main thread; the random layout draws from the platform's one
// seedable random source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collage/model/SPXCollageGridModelLayoutList.h"
#include "platform/foundation/Object.h"
#include "platform/ui/IndexPath.h"

class SPXCollageGridFactory : public platform::foundation::Object {
public:
    using LayoutPtr = std::shared_ptr<SPXCollageGridModelLayout>;
    using IndexPath = platform::ui::IndexPath;

    // init: reads the bundle's "collage.bundle/jsons/gridLayoutControlPoint.json".
    SPXCollageGridFactory();
    // The same from another layout file (a missing file gives the free layout alone).
    explicit SPXCollageGridFactory(std::optional<std::string> layoutFilePath);
    std::string className() const override { return "SPXCollageGridFactory"; }

    // The bundle's layout file, or nothing when the bundle has none.
    static std::optional<std::string> defaultLayoutFilePath();

    // Reads the layout file afresh (new model objects on every call). A missing, unreadable or
    // non-JSON file gives the free layout alone, with one log line.
    std::shared_ptr<SPXCollageGridModelLayoutList> loadLayoutListFromJson() const;
    // Drops every edit: new deep copies of the loaded layouts, new sections.
    void resetGridFactory();
    void setupLayoutSectionList();

    std::int64_t numberOfSections() const { return static_cast<std::int64_t>(layoutSectionList_.size()); }
    std::int64_t numberOfLayoutInSection(std::int64_t section) const;
    // The layout at (section, row); nullptr outside the sections.
    LayoutPtr layoutModelAtIndexPath(const IndexPath& indexPath) const;
    // A random row of section min(sections - 1, n - 1), both unsigned: with one section per slot
    // count from 2 up, n photos land among the n-slot layouts; 0 or too many, the last section.
    IndexPath randomPreDefinSetIndexWithCount(std::uint32_t count) const;
    // Whether the layout there is still as loaded (no point moved); NO for an id never loaded.
    bool isEqualToOriginal(const IndexPath& indexPath) const;
    // Puts the file's version of that layout in its section entry (the flat list keeps the
    // edited object); the caller selects the index path again to work on the fresh one.
    void reloadGridPreDefineSet(const IndexPath& indexPath);
    LayoutPtr layoutModelAtIndex(std::size_t index) const;
    std::size_t numberOfGridPreDefineSet() const { return layoutList_.size(); }

    const std::vector<LayoutPtr>& layoutList() const { return layoutList_; }
    const std::vector<LayoutPtr>& originalLayoutList() const { return originalLayoutList_; }
    const std::vector<std::vector<LayoutPtr>>& layoutSectionList() const { return layoutSectionList_; }

private:
    std::optional<std::string> layoutFilePath_;
    std::vector<LayoutPtr> layoutList_;
    std::vector<LayoutPtr> originalLayoutList_;
    std::vector<std::vector<LayoutPtr>> layoutSectionList_;
};
