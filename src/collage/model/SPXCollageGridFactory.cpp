/*
 * Loads the grid layouts from a JSON file and hands them out by section and row. The models as
 * loaded serve as a baseline; the working list is copied from it, and the sections are grouped
 * from the working list by sharing its objects. An edit made through an index path therefore shows
 * in both working structures but not in the baseline, which the equality check compares against by
 * layout id. Loading comes first, then copying, then grouping, since each step reads the result of
 * the one before.
 */
#include "collage/model/SPXCollageGridFactory.h"

#include <map>
#include <span>

#include "foundation/TQJSON.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RandomSource.h"

SPXCollageGridFactory::SPXCollageGridFactory() : SPXCollageGridFactory(defaultLayoutFilePath()) {}

SPXCollageGridFactory::SPXCollageGridFactory(std::optional<std::string> layoutFilePath)
    : layoutFilePath_(std::move(layoutFilePath)) {
    // Copies the pointers out of the temporary list, so the models outlive it. This must precede
    // the reset, which fills the working lists from them.
    originalLayoutList_ = loadLayoutListFromJson()->layoutList();
    resetGridFactory();
}

std::optional<std::string> SPXCollageGridFactory::defaultLayoutFilePath() {
    return platform::foundation::Bundle::mainBundle()->pathForResource("collage.bundle/jsons/gridLayoutControlPoint",
                                                                       "json");
}

std::shared_ptr<SPXCollageGridModelLayoutList> SPXCollageGridFactory::loadLayoutListFromJson() const {
    std::optional<platform::foundation::Value> root;
    if (!layoutFilePath_) {
        platform::foundation::log("SPXCollageGridFactory: the grid layout file is missing; only the free layout");
    } else if (const auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(*layoutFilePath_)) {
        root = TQJSONObjectFromData(std::span<const std::uint8_t>(*data));
        if (!root || !root->isDictionary())
            platform::foundation::log("SPXCollageGridFactory: the grid layout file is not a JSON object: " +
                                      *layoutFilePath_);
    } else {
        platform::foundation::log("SPXCollageGridFactory: the grid layout file cannot be read: " + *layoutFilePath_);
    }
    // A null root still yields the free layout, so callers never get an empty list and there is at
    // least one section after a reset.
    return std::make_shared<SPXCollageGridModelLayoutList>(root ? *root : platform::foundation::Value());
}

void SPXCollageGridFactory::resetGridFactory() {
    layoutList_.clear();
    for (const auto& layout : originalLayoutList_) layoutList_.push_back(layout->copy());
    setupLayoutSectionList();
}

void SPXCollageGridFactory::setupLayoutSectionList() {
    layoutSectionList_.clear();
    std::map<std::size_t, std::vector<LayoutPtr>> bySlotCount;  // ascending by count
    // Appending in list order keeps file order within a section. Layouts with 0, 2, 3 and 2 slots
    // give three sections holding 1, 2 and 1 layouts.
    for (const auto& layout : layoutList_) bySlotCount[layout->frameCount()].push_back(layout);
    for (auto& [count, layouts] : bySlotCount) layoutSectionList_.push_back(std::move(layouts));
}

std::int64_t SPXCollageGridFactory::numberOfLayoutInSection(std::int64_t section) const {
    if (section < 0 || section >= numberOfSections()) return 0;
    return static_cast<std::int64_t>(layoutSectionList_[static_cast<std::size_t>(section)].size());
}

SPXCollageGridFactory::LayoutPtr SPXCollageGridFactory::layoutModelAtIndexPath(const IndexPath& indexPath) const {
    // A section out of range counts 0 rows, so this one test rejects a bad section as well as a
    // bad row before indexing.
    if (indexPath.row() < 0 || indexPath.row() >= numberOfLayoutInSection(indexPath.section())) return nullptr;
    return layoutSectionList_[static_cast<std::size_t>(indexPath.section())][static_cast<std::size_t>(indexPath.row())];
}

platform::ui::IndexPath SPXCollageGridFactory::randomPreDefinSetIndexWithCount(std::uint32_t count) const {
    // At least one section exists, so this subtraction does not wrap. With sections for 0, 2 and 3
    // slots it is 2: a count of 2 picks section 1, and counts of 3 or 9 pick section 2.
    const auto last = static_cast<std::uint32_t>(layoutSectionList_.size() - 1);
    const std::uint32_t section = std::min(last, count - 1);  // unsigned: 0 wraps to the last section
    const auto rows = static_cast<std::uint32_t>(layoutSectionList_[section].size());
    const std::uint32_t row = rows ? platform::foundation::arc4random() % rows : 0;
    return {static_cast<std::int64_t>(section), static_cast<std::int64_t>(row)};
}

bool SPXCollageGridFactory::isEqualToOriginal(const IndexPath& indexPath) const {
    const auto layout = layoutModelAtIndexPath(indexPath);
    if (!layout) return false;
    for (const auto& original : originalLayoutList_)
        if (original->layoutId() == layout->layoutId()) return layout->isEqualToLayoutModel(*original);
    return false;
}

// Reads the file again instead of reusing the baseline object, which later edits through the
// section would otherwise change, spoiling the comparison in isEqualToOriginal. If the file no
// longer has the id, the entry stays as it is.
void SPXCollageGridFactory::reloadGridPreDefineSet(const IndexPath& indexPath) {
    const auto layout = layoutModelAtIndexPath(indexPath);
    if (!layout) return;
    const auto fresh = loadLayoutListFromJson();
    for (const auto& candidate : fresh->layoutList())
        if (candidate->layoutId() == layout->layoutId())
            layoutSectionList_[static_cast<std::size_t>(indexPath.section())][static_cast<std::size_t>(indexPath.row())] =
                candidate;
}

SPXCollageGridFactory::LayoutPtr SPXCollageGridFactory::layoutModelAtIndex(std::size_t index) const {
    return index < layoutList_.size() ? layoutList_[index] : nullptr;
}
