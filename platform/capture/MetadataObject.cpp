/*
 * Stores what a metadata output found; the fields are set here once and afterwards only read.
 */
#include "platform/capture/MetadataObject.h"

namespace platform::capture {

MetadataObject::MetadataObject(std::string type, gl::MediaTime time, gl::MediaTime duration, graphics::Rect bounds)
    : type_(std::move(type)), time_(time), duration_(duration), bounds_(bounds) {}

MetadataObject::~MetadataObject() = default;

}  // namespace platform::capture
