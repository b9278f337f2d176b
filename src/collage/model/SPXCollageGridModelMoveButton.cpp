/*
 * Turns a layout dictionary into a move handle's ids and direction code, and duplicates such a
 * handle. Both id lists pass through one tolerant reader, so a malformed list gives fewer ids, not
 * an error. The copy is filled member by member, so a new field needs its own line there.
 */
#include "collage/model/SPXCollageGridModelMoveButton.h"

namespace {
std::vector<std::string> readIds(const platform::foundation::Value& value) {
    std::vector<std::string> ids;
    if (const auto* list = value.asArray())
        for (const auto& entry : *list)
            if (const auto* id = entry.asString()) ids.push_back(*id);
    return ids;
}
}  // namespace

SPXCollageGridModelMoveButton::SPXCollageGridModelMoveButton(const platform::foundation::Value& dictionary)
    : SPXModel(dictionary) {
    if (const auto* id = dictionary["id"].asString()) moveButtonId_ = *id;
    displayPoints_ = readIds(dictionary["displayPoints"]);
    moveWith_ = readIds(dictionary["moveWith"]);
    const auto* direction = dictionary["direction"].asString();
    // A missing or unknown direction falls through both branches and keeps the member's initial 0,
    // both ways.
    if (direction && *direction == "UP_DOWN")
        direction_ = SPXCollageGridMoveDirectionUpDown;
    else if (direction && *direction == "LEFT_RIGHT")
        direction_ = SPXCollageGridMoveDirectionLeftRight;
}

std::shared_ptr<SPXCollageGridModelMoveButton> SPXCollageGridModelMoveButton::copy() const {
    auto button = std::make_shared<SPXCollageGridModelMoveButton>();
    button->setMoveButtonId(moveButtonId_);
    button->setDirection(direction_);
    button->displayPoints() = displayPoints_;
    button->moveWith() = moveWith_;
    return button;
}
