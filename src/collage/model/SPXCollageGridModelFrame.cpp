/*
 * Reads a slot's polygon of point ids from JSON, keeping their order, and copies it by value so
 * that edits to either frame stay apart.
 */
#include "collage/model/SPXCollageGridModelFrame.h"

SPXCollageGridModelFrame::SPXCollageGridModelFrame(const platform::foundation::Value& dictionary)
    : SPXModel(dictionary) {
    if (const auto* id = dictionary["id"].asString()) frameId_ = *id;
    if (const auto* polygon = dictionary["polygon"].asArray())
        for (const auto& entry : *polygon)
            if (const auto* id = entry.asString()) polygonList_.push_back(*id);
}

std::shared_ptr<SPXCollageGridModelFrame> SPXCollageGridModelFrame::copy() const {
    auto frame = std::make_shared<SPXCollageGridModelFrame>();
    frame->setFrameId(frameId_);
    frame->polygonList() = polygonList_;
    return frame;
}

// Lets a caller pass an index past the last corner without checking pointCount first.
std::string SPXCollageGridModelFrame::pointIdAtIndex(std::size_t index) const {
    return index < polygonList_.size() ? polygonList_[index] : std::string();
}
