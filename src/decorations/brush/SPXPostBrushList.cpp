/*
 * Builds the built-in brush catalogue from small tables and tells whether it holds sections the
 * user has not looked at yet. The constructor turns the table rows into sections: the first four
 * tabs let the section generate its brushes from a path pattern, while the roller tab makes its
 * brushes here because they carry a second picture. The new-mark checks then walk the finished
 * sections through the shared instance, comparing a section's version with the previous app
 * version and its stored state with the running one.
 */
#include "decorations/brush/SPXPostBrushList.h"

#include <cstdio>

#include "catalogue/SPXCamBrush.h"
#include "decorations/brush/SPXBrushSectionStateManager.h"
#include "decorations/brush/SPXCamBrushSection.h"
#include "foundation/NSStringSPXAdditions.h"
#include "foundation/SPXSettings.h"

namespace {

// A section covers twelve consecutive ids from firstId, so first ids must stay at least 12 apart:
// 1012 covers 1012 to 1023 and the next section starts at 1024. Table order is display order and
// need not follow the ids, as with 4060 before 4048.
struct SectionRow {
    const char* name;
    int firstId;
    const char* folder;
    const char* version;
};

// Tabs 0-3 in display order.
const std::vector<std::vector<SectionRow>> kTabs = {
    {{"Normal", 1000, "simple_01", "1.0.0"},
     {"White Border", 1012, "simple_02", "1.0.0"},
     {"Shadow", 1024, "simple_03", "1.0.0"},
     {"See-Through", 1036, "simple_04", "1.0.0"}},
    {{"Beam", 2000, "neon_04", "1.0.0"},
     {"Neon", 2012, "neon_01", "1.0.0"},
     {"Innerglow", 2024, "neon_02", "1.0.0"},
     {"In-Out", 2036, "neon_03", "1.0.0"}},
    {{"Glitter", 3000, "special_01", "1.0.0"},
     {"Dashed1", 3012, "special_03", "1.0.0"},
     {"Dashed2", 3024, "special_02", "1.0.0"}},
    {{"Pattern", 4000, "pattern_01", "1.0.0"},
     {"Small Dot", 4012, "pattern_02", "1.0.0"},
     {"Medium Dot", 4024, "pattern_03", "1.0.0"},
     {"Leopard", 4036, "pattern_04", "7.0.0"},
     {"Zebra", 4060, "pattern_06", "7.0.0"},
     {"Giraffe", 4048, "pattern_05", "7.0.0"}},
};

// The roller tab; "VOMO Characters" goes to the front after the others are built.
const std::vector<SectionRow> kRollerTab = {
    {"Heart", 5000, "roll_01", "1.0.0"},
    {"Star", 5012, "roll_02", "1.0.0"},
    {"Musical", 5024, "roll_03", "3.5.0"},
    {"Animal Footprints", 5036, "roll_04", "3.5.0"},
};
const SectionRow kCharacters = {"VOMO Characters", 5048, "roll_05", "8.5.0"};

// Leaves "%02d" in the result for addBrushGroup to fill in with the brush number; the folder name
// appears twice, as directory and as file prefix.
std::string displayFormat(const char* folder) {
    return std::string("classic.bundle/brush/list/") + folder + "/" + folder + "_%02d.png";
}

std::shared_ptr<SPXCamBrushSection> makeSection(const SectionRow& row) {
    auto section = std::make_shared<SPXCamBrushSection>();
    section->setName(row.name);
    section->setDeployedVersion(row.version);
    return section;
}

// Picture numbers start at 1 but ids at firstId: for 5012, picture 01 is brush 5012 and picture 12
// is brush 5023. The "_h" file goes in as the icon.
std::shared_ptr<SPXCamBrushSection> makeRollerSection(const SectionRow& row) {
    auto section = makeSection(row);
    for (int n = 1; n <= 12; ++n) {
        char display[160], icon[160];
        std::snprintf(display, sizeof display, "classic.bundle/brush/list/%s/%s_%02d.png", row.folder, row.folder, n);
        std::snprintf(icon, sizeof icon, "classic.bundle/brush/list/%s/%s_%02d_h.png", row.folder, row.folder, n);
        section->brushList().push_back(std::make_shared<SPXCamBrush>(row.firstId + n - 1, display, icon));
    }
    return section;
}

}  // namespace

std::shared_ptr<SPXPostBrushList> SPXPostBrushList::sharedInstance() {
    static const std::shared_ptr<SPXPostBrushList> instance = std::make_shared<SPXPostBrushList>();
    return instance;
}

// Reads tables that are filled during static initialisation, so the first use must come after
// that.
SPXPostBrushList::SPXPostBrushList() {
    categories_.reserve(5);
    for (const auto& rows : kTabs) {
        Sections sections;
        for (const auto& row : rows) {
            auto section = makeSection(row);
            section->addBrushGroup_withStartID_andCount(displayFormat(row.folder), row.firstId, 12);
            sections.push_back(section);
        }
        categories_.push_back(std::move(sections));
    }
    Sections rollers;
    for (const auto& row : kRollerTab) rollers.push_back(makeRollerSection(row));
    rollers.insert(rollers.begin(), makeRollerSection(kCharacters));
    categories_.push_back(std::move(rollers));
}

// The pointer leads into this object's own storage, so it must not outlive the list.
const SPXPostBrushList::Sections* SPXPostBrushList::arrayWithTab(int tab) const {
    if (tab < 0 || tab >= tabCount()) return nullptr;
    return &categories_[tab];
}

std::optional<std::string> SPXPostBrushList::nameWithTab_withSection(int tab, int section) const {
    const auto* sections = arrayWithTab(tab);
    if (!sections || section < 0 || section >= static_cast<int>(sections->size())) return std::nullopt;
    return (*sections)[section]->name();
}

bool SPXPostBrushList::hasUpdatedBrush_withPreviousVersion(int tab, const std::optional<std::string>& previousVersion) {
    if (!previousVersion) return false;
    const std::string running = SPXSettings::getCurrentBundleShortVersion();
    const auto* sections = sharedInstance()->arrayWithTab(tab);
    if (!sections) return false;
    for (const auto& section : *sections) {
        // A section no newer than the previous version is skipped: coming from 7.0.0, a 7.0.0
        // section does not count but an 8.5.0 one does.
        if (NSStringSPXAdditions::compareVersion(section->deployedVersion(), *previousVersion) <= 0) continue;
        auto state = SPXBrushSectionStateManager::sharedObject()->sectionStateInfoWithSectionKey(section->name());
        // A section never checked, or checked under another version, is enough to answer yes.
        if (!state->checkedVersion() || *state->checkedVersion() != running) return true;
    }
    return false;
}

bool SPXPostBrushList::hasUpdatedBrush() {
    const auto previous = SPXSettings::previousAppVersion();
    if (!previous) return false;
    for (int tab = 0; tab < sharedInstance()->tabCount(); ++tab) {
        if (hasUpdatedBrush_withPreviousVersion(tab, previous)) return true;
    }
    return false;
}
