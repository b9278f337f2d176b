// SPXCollageGridModelFrame: one slot of a grid layout, a polygon of point ids in drawing order.
// Main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "net/SPXModel.h"

class SPXCollageGridModelFrame : public SPXModel {
public:
    // Reads "id" and "polygon" (an array of point ids; entries that are not strings are skipped,
    // a "polygon" that is not an array reads as none).
    explicit SPXCollageGridModelFrame(const platform::foundation::Value& dictionary = {});
    std::string className() const override { return "SPXCollageGridModelFrame"; }
    std::shared_ptr<SPXCollageGridModelFrame> copy() const;

    const std::string& frameId() const { return frameId_; }
    void setFrameId(const std::string& id) { frameId_ = id; }
    std::vector<std::string>& polygonList() { return polygonList_; }
    const std::vector<std::string>& polygonList() const { return polygonList_; }
    std::size_t pointCount() const { return polygonList_.size(); }
    // The corner id at that index; "" beyond the polygon.
    std::string pointIdAtIndex(std::size_t index) const;

private:
    std::string frameId_;
    std::vector<std::string> polygonList_;
};
