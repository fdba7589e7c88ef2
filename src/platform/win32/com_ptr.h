#pragma once

// An owning pointer to a COM object: Release on destruction, AddRef on copy. The
// interfaces the backend declares itself carry no __uuidof, so QueryInterface takes
// the IID explicitly.

#include "platform/win32/windows_headers.h"

#include <unknwn.h>

#include <utility>

namespace kole::platform::win32 {

template<typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& other) : m_pointer(other.m_pointer) { add_ref(); }
    ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    ~ComPtr() { release(); }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_pointer, other.m_pointer);
        return *this;
    }

    // Takes over a reference the caller already owns (an out-parameter's, a new object's).
    static ComPtr adopt(T* pointer)
    {
        ComPtr result;
        result.m_pointer = pointer;
        return result;
    }
    // Takes a reference of its own to a borrowed pointer (a callback argument).
    static ComPtr retain(T* pointer)
    {
        ComPtr result = adopt(pointer);
        result.add_ref();
        return result;
    }

    T* get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

    // For out-parameters: drops the current object and hands out the slot.
    T** put()
    {
        release();
        return &m_pointer;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

    T* detach() { return std::exchange(m_pointer, nullptr); }

    // The same object as interface `U` (by its uuid), or null.
    template<typename U>
    ComPtr<U> query() const
    {
        return query<U>(__uuidof(U));
    }

    template<typename U>
    ComPtr<U> query(const IID& iid) const
    {
        ComPtr<U> result;
        if (m_pointer)
            m_pointer->QueryInterface(iid, result.put_void());
        return result;
    }

private:
    void add_ref()
    {
        if (m_pointer)
            m_pointer->AddRef();
    }
    void release()
    {
        if (auto* pointer = std::exchange(m_pointer, nullptr))
            pointer->Release();
    }

    T* m_pointer = nullptr;
};

}  // namespace kole::platform::win32
