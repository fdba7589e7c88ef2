#pragma once

// The resource table: objects that pages create (menu objects, images) under numeric
// resource ids, kept until the page closes them. One lock guards the table and is
// held for one access at a time, never while a resource is used.

#include "base/result.h"
#include "bridge/page_document.h"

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
    // `owner` is the document that made it.
    Result<ResourceId> add(std::shared_ptr<Resource> resource, PageDocument owner = {});
    std::shared_ptr<Resource> get(ResourceId id) const;
    // Removes the entry; false when there is none.
    bool close(ResourceId id);
    // Removes what the web view's documents before `load` made: they have gone.
    void forget_before(const std::string& webview_label, std::uint64_t load);

    template<typename T>
    std::shared_ptr<T> get_as(ResourceId id) const
    {
        return std::dynamic_pointer_cast<T>(get(id));
    }

private:
    mutable std::mutex m_mutex;
    struct Entry {
        std::shared_ptr<Resource> resource;
        PageDocument owner;
    };
    std::unordered_map<ResourceId, Entry> m_entries;
    ResourceId m_next = 1;
};

// "The resource id N is invalid."
std::string invalid_resource_message(ResourceId id);

}  // namespace kole::bridge
