#pragma once

// The resource table: objects that pages create (menu objects, images) under numeric
// resource ids, kept until the page closes them. One lock guards the table and is
// held for one access at a time, never while a resource is used.

#include "base/result.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kole::bridge {

class Resource {
public:
    virtual ~Resource() = default;
};

using ResourceId = std::uint32_t;

class ResourceTable {
public:
    // Stores `resource` under a fresh id; ids count up from 1 and skip those in use.
    Result<ResourceId> add(std::shared_ptr<Resource> resource);
    std::shared_ptr<Resource> get(ResourceId id) const;
    // Removes the entry; false when there is none.
    bool close(ResourceId id);

    template<typename T>
    std::shared_ptr<T> get_as(ResourceId id) const
    {
        return std::dynamic_pointer_cast<T>(get(id));
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<ResourceId, std::shared_ptr<Resource>> m_entries;
    ResourceId m_next = 1;
};

// "The resource id N is invalid."
std::string invalid_resource_message(ResourceId id);

}  // namespace kole::bridge
