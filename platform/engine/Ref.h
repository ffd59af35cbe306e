// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "platform/engine/GameObject.h"

namespace gorlanth {

/// Raised when code goes through a reference whose object is gone.
class DanglingReference : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

/// A reference to a scene object or a component that reads as null once its object has been freed (a
/// scene load, a destroy), so a component kept across loads never touches what the load took away. It
/// remembers the object's id, which is never reused in a run, and asks whether that id is still live.
/// Used like a pointer: `if (label) label->SetText(...)`; going through an empty one raises
/// DanglingReference instead of touching freed memory.
template <class T>
class Ref {
  public:
    using RefTarget = T;

    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    Ref& operator=(T* target) {
        Reset(target);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        Reset(nullptr);
        return *this;
    }

    /// The target, or nullptr when it was never set or its object is gone.
    T* Get() const { return target_ && GameObject::IsLive(id_) ? target_ : nullptr; }
    operator T*() const { return Get(); }
    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }

  private:
    void Reset(T* target) {
        target_ = target;
        id_ = 0;
        if (!target) return;
        if constexpr (std::is_same_v<std::remove_cv_t<T>, GameObject>) {
            id_ = target->Id();
        } else {
            static_assert(std::is_base_of_v<Component, T>, "Ref refers to scene objects and components");
            if (!target->IsAttached()) throw std::logic_error("a reference to a component not on an object");
            id_ = target->Object().Id();
        }
    }
    T& Checked() const {
        if (T* t = Get()) return *t;
        throw DanglingReference(target_ ? "a reference to an object that is gone" : "an empty reference");
    }

    T* target_ = nullptr;
    std::uint64_t id_ = 0;
};

}  // namespace gorlanth
