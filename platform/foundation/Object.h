#pragma once

#include <memory>
#include <string>

namespace platform::foundation {

// Base of every object with identity that hands itself out (screens, views, layers, managers).
// Made with std::make_shared; never calls shared_from_this() in its constructor.
class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // The class name as the system knows it; the default is the demangled C++ name
    // without namespaces.
    virtual std::string className() const;
};

}  // namespace platform::foundation
