#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform::foundation {
class Bundle;
}

// SPXModel: the common base of every model built from a JSON dictionary of the content server
// or of a bundle JSON file (the stamp and frame catalogue models, the collage grid layouts).
// It holds no data; it fixes how a model is made and gives every model two lookup tables.
//
// A subclass constructor passes its dictionary to SPXModel's constructor (which ignores it) and
// then reads its own keys; a missing key leaves its field empty or zero, so no dictionary is
// ever rejected. `dictionary` is a Value: a dictionary, or null for nil (Value's lookups read a
// missing key, or a non-dictionary receiver, as null). Models that are archived implement
// platform::foundation::Codable themselves, with the same keys as their JSON.
//
// Tables (built on first use, shared by all subclasses):
//   status:  1 "RELEASE" (also read from "R"), 2 "DELETE" ("D"), 3 "BLIND" ("B"),
//            4 "BLIND_TOP" ("T"); other texts read 0, other numbers write nothing.
//   referer: "WEB" 1 "W", "CMS" 2 "C", "SEARCH" 3 "S", "IPHONE" 4 "I", "ANDROID" 5 "A",
//            "MOBILE" 6 "M", "TOOLBAR" 7 "T", "EMAIL" 8 "E" (name, number, one-letter code).
// Stateless apart from the tables; any thread.
// Tests: tests/net/SPXModelTest.cpp
class SPXModel : public platform::foundation::Object {
public:
    explicit SPXModel(const platform::foundation::Value& dictionary = {});

    // Not implemented by the base (nor by any model of the system): each writes
    // "objectID not implemented - <description>" (or "jsonDataRep ...") to the system log and
    // answers nothing.
    virtual std::optional<platform::foundation::Value> objectID() const;
    virtual std::optional<platform::foundation::Data> jsonDataRep() const;
    // "<ClassName: 0x...>".
    virtual std::string description() const;

    static int statusTypeForString(std::optional<std::string_view> text);
    static std::optional<std::string> stringForStatusType(int status);
    static int postRefererTypeForString(std::optional<std::string_view> name);
    static std::optional<std::string> stringForPostRefererType(int referer);
    static std::optional<std::string> codeStringForPostRefererType(int referer);

    // The resource bundle of tests: the folder "SnaporaTests.bundle" of the main bundle when it
    // exists, else the main bundle.
    static std::shared_ptr<platform::foundation::Bundle> testBundle();
    // The JSON dictionary in that bundle's file of this name (extension included), read through
    // TQJSONObjectFromData; nothing for an empty name, a missing file or JSON that is not a
    // dictionary.
    static std::optional<platform::foundation::Value> testDictNamed(std::string_view fileName);
};
