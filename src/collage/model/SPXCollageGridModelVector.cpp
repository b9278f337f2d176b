/*
 * Reads a line's id and the ids of its two end points and copies them; the ends are names, not
 * pointers, so a copied line means whichever points carry those ids in its layout.
 */
#include "collage/model/SPXCollageGridModelVector.h"

namespace {
std::string readId(const platform::foundation::Value& value) {
    const auto* text = value.asString();
    return text ? *text : std::string();
}
}  // namespace

SPXCollageGridModelVector::SPXCollageGridModelVector(const platform::foundation::Value& dictionary)
    : SPXModel(dictionary), vectorId_(readId(dictionary["id"])), start_(readId(dictionary["start"])),
      end_(readId(dictionary["end"])) {}

std::shared_ptr<SPXCollageGridModelVector> SPXCollageGridModelVector::copy() const {
    auto vector = std::make_shared<SPXCollageGridModelVector>();
    vector->setVectorId(vectorId_);
    vector->setStart(start_);
    vector->setEnd(end_);
    return vector;
}
