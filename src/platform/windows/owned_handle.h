#pragma once

#include <windows.h>

#include <type_traits>
#include <utility>

namespace vellora::platform {

// Owns one Win32 handle (a kernel HANDLE, an HKEY, an SC_HANDLE, a COM
// pointer, ...) and releases it with Close on every path. Empty is nullptr;
// for a plain HANDLE, INVALID_HANDLE_VALUE (what CreateFileW and
// FindFirstFileW give on failure) is taken as empty too, so that
// `if (!handle)` means "no handle" whichever convention the call has.
template <class T, auto Close>
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(T h) : h_(normal(h)) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(OwnedHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    void reset(T h = nullptr) {
        if (h_) Close(h_);
        h_ = normal(h);
    }
    T get() const { return h_; }
    // For calls that hand the handle back through a pointer; releases the one held.
    T* out() {
        reset();
        return &h_;
    }
    explicit operator bool() const { return h_ != nullptr; }
    T operator->() const requires std::is_class_v<std::remove_pointer_t<T>> { return h_; }

private:
    static T normal(T h) {
        if constexpr (std::is_same_v<T, HANDLE>) {
            if (h == INVALID_HANDLE_VALUE) return nullptr;
        }
        return h;
    }

    T h_ = nullptr;
};

// A kernel object: a file, a pipe end, a process, a thread, a job.
using KernelHandle = OwnedHandle<HANDLE, &CloseHandle>;

template <class Interface>
void release_com(Interface* p) {
    p->Release();
}

// A COM interface pointer, released once.
template <class Interface>
using ComPtr = OwnedHandle<Interface*, &release_com<Interface>>;

}  // namespace vellora::platform
