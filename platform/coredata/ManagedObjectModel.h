// platform::coredata::ManagedObjectModel: stands in for the phone's object model
// (NSManagedObjectModel, NSEntityDescription, NSAttributeDescription).
// Reproduced: entities with a name, the name of the class their objects are made of, and typed
//   attributes; the model's version hash, which a store keeps in its metadata, and the test of a
//   store's metadata against the model (`isConfigurationCompatibleWithStoreMetadata`).
// Left out: relationships, fetched properties, configurations and compiled model files: a model
//   is described in code by whoever owns it.
// Immutable once made; any thread. Tests: tests/platform/coredata/ManagedObjectContextTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform::coredata {

class ManagedObject;

enum class AttributeType { String, Integer, Double, Date };

struct AttributeDescription {
    std::string name;
    AttributeType type = AttributeType::String;
};

struct EntityDescription {
    using Maker = std::function<std::shared_ptr<ManagedObject>(std::shared_ptr<const EntityDescription>)>;

    std::string name;
    // The class whose objects stand for the entity's rows ("NSManagedObject" when not given).
    std::string managedObjectClassName = "NSManagedObject";
    std::vector<AttributeDescription> attributes;
    // Makes an object of that class; a plain ManagedObject when empty.
    Maker makeObject;

    const AttributeDescription* attributeNamed(std::string_view attribute) const;
};

class ManagedObjectModel {
public:
    // The metadata key under which a store keeps the hash of the model it was written with.
    static constexpr const char* kVersionHashKey = "NSStoreModelVersionHash";

    explicit ManagedObjectModel(std::vector<EntityDescription> entities);

    const std::vector<std::shared_ptr<const EntityDescription>>& entities() const { return entities_; }
    std::shared_ptr<const EntityDescription> entityNamed(std::string_view name) const;
    // The entity whose objects are of the given class, or nullptr.
    std::shared_ptr<const EntityDescription> entityForClassName(std::string_view className) const;

    // A digest of the entities' names, attribute names and types: equal models, equal hashes.
    const std::string& versionHash() const { return versionHash_; }
    // Whether a store whose metadata this is was written with an equal model.
    bool isConfigurationCompatibleWithStoreMetadata(const foundation::Dictionary& metadata) const;

private:
    std::vector<std::shared_ptr<const EntityDescription>> entities_;
    std::string versionHash_;
};

}  // namespace platform::coredata
