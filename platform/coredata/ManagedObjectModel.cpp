/*
 * Finds entities and attributes by exact name, and condenses the model into a hash that is
 * compared with the one in a store's metadata.
 */
#include "platform/coredata/ManagedObjectModel.h"

#include "platform/foundation/Digest.h"

namespace platform::coredata {

const AttributeDescription* EntityDescription::attributeNamed(std::string_view attribute) const {
    for (const auto& description : attributes)
        if (description.name == attribute) return &description;
    return nullptr;
}

ManagedObjectModel::ManagedObjectModel(std::vector<EntityDescription> entities) {
    std::string canonical;
    // An entity Note with title (String) and count (Integer) adds "Note{title:0;count:1;}". Order
    // matters, and so do the enum's numbers: reordering AttributeType would change the hash of
    // existing models.
    for (auto& entity : entities) {
        canonical += entity.name + "{";
        for (const auto& attribute : entity.attributes)
            canonical += attribute.name + ":" + std::to_string(static_cast<int>(attribute.type)) + ";";
        canonical += "}";
        // The move comes last, as the text above still reads the entity.
        entities_.push_back(std::make_shared<const EntityDescription>(std::move(entity)));
    }
    versionHash_ = foundation::md5Hex(canonical);
}

std::shared_ptr<const EntityDescription> ManagedObjectModel::entityNamed(std::string_view name) const {
    for (const auto& entity : entities_)
        if (entity->name == name) return entity;
    return nullptr;
}

std::shared_ptr<const EntityDescription> ManagedObjectModel::entityForClassName(std::string_view className) const {
    for (const auto& entity : entities_)
        if (entity->managedObjectClassName == className) return entity;
    return nullptr;
}

bool ManagedObjectModel::isConfigurationCompatibleWithStoreMetadata(const foundation::Dictionary& metadata) const {
    const auto hash = metadata.find(kVersionHashKey);
    // A missing hash, or one that is not a string, counts as incompatible.
    return hash != metadata.end() && hash->second.isString() && hash->second.stringValue() == versionHash_;
}

}  // namespace platform::coredata
