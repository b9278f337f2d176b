// SPXCollageGridModelMoveButton: a move handle of a grid layout. It sits between its first two
// display points and shifts the display points and the "moveWith" points together, up and down
// (direction 1), left and right (2) or both ways (0). Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/SPXModel.h"

enum SPXCollageGridMoveDirection : std::int32_t {
    SPXCollageGridMoveDirectionNone = 0,
    SPXCollageGridMoveDirectionUpDown = 1,
    SPXCollageGridMoveDirectionLeftRight = 2,
};

class SPXCollageGridModelMoveButton : public SPXModel {
public:
    // Reads "id", "displayPoints", "direction" ("UP_DOWN" 1, "LEFT_RIGHT" 2, anything else 0) and
    // "moveWith"; id entries that are not strings are skipped.
    explicit SPXCollageGridModelMoveButton(const platform::foundation::Value& dictionary = {});
    std::string className() const override { return "SPXCollageGridModelMoveButton"; }
    std::shared_ptr<SPXCollageGridModelMoveButton> copy() const;

    const std::string& moveButtonId() const { return moveButtonId_; }
    void setMoveButtonId(const std::string& id) { moveButtonId_ = id; }
    std::vector<std::string>& displayPoints() { return displayPoints_; }
    const std::vector<std::string>& displayPoints() const { return displayPoints_; }
    std::int32_t direction() const { return direction_; }
    void setDirection(std::int32_t direction) { direction_ = direction; }
    std::vector<std::string>& moveWith() { return moveWith_; }
    const std::vector<std::string>& moveWith() const { return moveWith_; }

private:
    std::string moveButtonId_;
    std::vector<std::string> displayPoints_;
    std::int32_t direction_ = SPXCollageGridMoveDirectionNone;
    std::vector<std::string> moveWith_;
};
