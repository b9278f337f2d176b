/*
 * Turns the file's root dictionary into layout models, skipping entries that are not dictionaries.
 */
#include "collage/model/SPXCollageGridModelLayoutList.h"

SPXCollageGridModelLayoutList::SPXCollageGridModelLayoutList(const platform::foundation::Value& dictionary)
    : SPXModel(dictionary) {
    // Runs before the file's entries are appended, which keeps the free layout at index 0 whatever
    // the file holds.
    setupDefaultLayout();
    if (const auto* layouts = dictionary["layoutList"].asArray())
        for (const auto& entry : *layouts)
            if (entry.isDictionary()) layoutList_.push_back(std::make_shared<SPXCollageGridModelLayout>(entry));
}

void SPXCollageGridModelLayoutList::setupDefaultLayout() {
    platform::foundation::Dictionary free;
    free["id"] = platform::foundation::Value("free");
    layoutList_.push_back(std::make_shared<SPXCollageGridModelLayout>(platform::foundation::Value(free)));
}
