// SPXCollageGridModelLayoutList: the grid layouts of the layout file, in file order, always
// headed by the free layout ("free": the four corners, no slots). A root that is not a
// dictionary, or a "layoutList" that is not an array, gives the free layout alone. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "collage/model/SPXCollageGridModelLayout.h"

class SPXCollageGridModelLayoutList : public SPXModel {
public:
    explicit SPXCollageGridModelLayoutList(const platform::foundation::Value& dictionary = {});
    std::string className() const override { return "SPXCollageGridModelLayoutList"; }

    std::vector<std::shared_ptr<SPXCollageGridModelLayout>>& layoutList() { return layoutList_; }
    const std::vector<std::shared_ptr<SPXCollageGridModelLayout>>& layoutList() const { return layoutList_; }

private:
    void setupDefaultLayout();

    std::vector<std::shared_ptr<SPXCollageGridModelLayout>> layoutList_;
};
