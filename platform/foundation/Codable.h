#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform::foundation {

class Coder;
class Decoder;

// An object that a keyed archive can hold: it names its class and writes its state through a
// Coder. Making it again from an archive is the job of the factory registered for that class
// name (CodableRegistry), which reads the same keys back through a Decoder.
//
// A Codable that is also a platform::foundation::Object may sit inside Values (arrays,
// dictionaries) that are archived, and comes back inside them.
class Codable {
public:
    virtual ~Codable() = default;

    // The name written into the archive and looked up in the registry when reading. Names
    // starting with "NS" followed by "Dictionary" or "Null" are taken by the archive itself.
    virtual std::string archiveClassName() const = 0;
    // Writes the object's state; keys starting with '$' are reserved.
    virtual void encodeWithCoder(Coder& coder) const = 0;
};

// Makes an object from its archived keys. Answering nullptr makes that one object nil (as an
// initialiser that fails does); calling decoder.failWithError(...) fails the whole archive.
using CodableFactory = std::function<std::shared_ptr<Codable>(Decoder& decoder)>;

}  // namespace platform::foundation
