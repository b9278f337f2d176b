// KXAssetSection: one block of an album's assets under a heading: one calendar day when the
// picker groups by date (named by its day label, or the words for today and yesterday), else
// the whole album. Main thread.
// Tests: tests/gallery/legacy/KXAssetsLibraryTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"

class KXAsset;

class KXAssetSection : public platform::foundation::Object {
public:
    std::string className() const override { return "KXAssetSection"; }

    const std::string& sectionName() const { return sectionName_; }
    void setSectionName(std::string name) { sectionName_ = std::move(name); }
    const std::optional<platform::foundation::Date>& sectionDate() const { return sectionDate_; }
    void setSectionDate(std::optional<platform::foundation::Date> date) { sectionDate_ = date; }
    std::vector<std::shared_ptr<KXAsset>>& assets() { return assets_; }
    const std::vector<std::shared_ptr<KXAsset>>& assets() const { return assets_; }

private:
    std::string sectionName_;
    std::optional<platform::foundation::Date> sectionDate_;
    std::vector<std::shared_ptr<KXAsset>> assets_;
};
