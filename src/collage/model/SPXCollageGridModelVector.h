// SPXCollageGridModelVector: a named line of a grid layout, from one point to another (ids);
// points may slide along it or sit at its crossing with another. Main thread.
#pragma once

#include <memory>
#include <string>

#include "net/SPXModel.h"

class SPXCollageGridModelVector : public SPXModel {
public:
    // Reads "id", "start" and "end".
    explicit SPXCollageGridModelVector(const platform::foundation::Value& dictionary = {});
    std::string className() const override { return "SPXCollageGridModelVector"; }
    std::shared_ptr<SPXCollageGridModelVector> copy() const;

    const std::string& vectorId() const { return vectorId_; }
    void setVectorId(const std::string& id) { vectorId_ = id; }
    const std::string& start() const { return start_; }
    void setStart(const std::string& id) { start_ = id; }
    const std::string& end() const { return end_; }
    void setEnd(const std::string& id) { end_ = id; }

private:
    std::string vectorId_;
    std::string start_;
    std::string end_;
};
