// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/RectTransform.h"

namespace gorlanth {

class Engine;

/// A scene object: a name, an active flag, a 2D rectangle transform, children by index and components.
/// Objects own their children and components; the engine owns the root objects.
class GameObject {
  public:
    GameObject(Engine& engine, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    /// Unique for the whole run (never reused, also across engines).
    std::uint64_t Id() const { return id_; }
    /// Whether the object with this id exists (has not been freed).
    static bool IsLive(std::uint64_t id);
    Engine& GetEngine() const { return *engine_; }

    /// The object's own flag.
    bool ActiveSelf() const { return active_; }
    /// Active and every ancestor active: only such objects are shown and get callbacks.
    bool ActiveInHierarchy() const;
    void SetActive(bool active);
    bool IsDestroyed() const { return destroyed_; }

    RectTransform& Transform() { return transform_; }
    const RectTransform& Transform() const { return transform_; }
    /// The pivot's position in world space.
    Vec3 WorldPosition() const;
    /// Sets the local position so that the pivot lands at `world`.
    void SetWorldPosition(Vec3 world);
    /// The rectangle's four corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::vector<Vec3> WorldCorners() const;
    float WorldRotation() const;

    GameObject* Parent() const { return parent_; }
    std::size_t ChildCount() const { return children_.size(); }
    /// The child at `index`; throws std::out_of_range when there is none.
    GameObject& Child(std::size_t index) const;
    /// The first child (any depth) with this name, else nullptr.
    GameObject* Find(std::string_view name) const;

    /// Adds a child object at the end of the children (under an object on its way out, it goes too).
    GameObject& AddChild(std::string name);
    /// Moves this object under `newParent` (nullptr: to the roots of its scene), last among the children.
    /// With keepWorldPosition the pivot stays where it is on screen. Moved under an object on its way out,
    /// it goes too; under a kept object, it is kept with everything under it.
    void SetParent(GameObject* newParent, bool keepWorldPosition = false);
    /// Moves this object to the end of its parent's children (drawn on top).
    void SetAsLastSibling();

    /// Adds a component; its creation callback runs at once, or when the scene being assembled is done.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    /// The first live component of type T on this object. T may also be an interface a component
    /// implements beside Component.
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
        return nullptr;
    }
    /// The first component of type T on this object or a descendant (inactive ones included).
    template <class T>
    T* GetComponentInChildren() const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return children_; }

    /// {"active": ...}: how a field that refers to an object appears in a state dump.
    nlohmann::json DumpState() const { return {{"active", ActiveInHierarchy()}}; }

  private:
    friend class Engine;
    void Attach(std::unique_ptr<Component> c);
    /// Marks the object and everything under it as kept across scene loads, or not.
    void MarkKept(bool kept);
    std::unique_ptr<GameObject> Detach();

    Engine* engine_;
    std::uint64_t id_;
    std::string name_;
    bool active_ = true;
    bool destroyed_ = false;
    bool persistent_ = false;
    RectTransform transform_;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace gorlanth
