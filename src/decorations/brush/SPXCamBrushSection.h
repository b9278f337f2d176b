// SPXCamBrushSection: one section of the brush catalogue: its name (the header title and the key
// of its fold state), its twelve brushes and the app version that first shipped it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

class SPXCamBrush;

class SPXCamBrushSection : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXCamBrushSection"; }

    // Appends count brushes: brush i gets id startId + i and the format filled with i + 1 as
    // display and icon image. A count below 1 adds nothing.
    void addBrushGroup_withStartID_andCount(const std::string& format, std::int32_t startId, int count);

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    std::vector<std::shared_ptr<SPXCamBrush>>& brushList() { return brushList_; }
    const std::vector<std::shared_ptr<SPXCamBrush>>& brushList() const { return brushList_; }
    const std::string& deployedVersion() const { return deployedVersion_; }
    void setDeployedVersion(std::string version) { deployedVersion_ = std::move(version); }

private:
    std::string name_;
    std::vector<std::shared_ptr<SPXCamBrush>> brushList_;
    std::string deployedVersion_;
};
