// SPDX-License-Identifier: MIT
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

namespace gorlanth {

class Component;
class GameObject;

/// An operation's arguments could not be converted, or there were not as many as it takes.
class ArgumentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// One registered field of a component class.
struct FieldInfo {
    std::string name;
    std::type_index type = typeid(void);
    /// The field's value as JSON, for state dumps.
    std::function<nlohmann::json(const Component&)> dump;
    /// The field's address inside a component (cast to the field's type after checking `type`).
    std::function<void*(Component&)> address;
    /// For a field that refers to a scene object or a component: the object it refers to (nullptr when the
    /// field is empty). Unset for other fields.
    std::function<GameObject*(Component&)> object;
    /// For a field that refers to a component: that component (nullptr when empty or gone).
    std::function<Component*(Component&)> component;
    /// Whether the field refers to an object or a component at all.
    bool refers = false;
};

/// One registered form of an operation (operations may have several forms that differ in arity).
struct OperationInfo {
    std::string name;
    std::size_t arity = 0;
    std::function<void(Component&, const std::vector<std::string>&)> invoke;
};

/// The registered description of a component class: its name, fields and operations, in declaration order.
class ClassInfo {
  public:
    explicit ClassInfo(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    const std::vector<FieldInfo>& Fields() const { return fields_; }
    const std::vector<OperationInfo>& Operations() const { return operations_; }

    const FieldInfo* FindField(std::string_view name) const;
    /// The form of operation `name` that takes `arity` arguments, else nullptr.
    const OperationInfo* FindOperation(std::string_view name, std::size_t arity) const;
    bool HasOperation(std::string_view name) const;
    /// Engine classes (controls, animation, audio) are left out of the game's state dump.
    bool IsEngineClass() const { return engineClass_; }
    void MarkEngineClass() { engineClass_ = true; }

    void AddField(FieldInfo f) { fields_.push_back(std::move(f)); }
    void AddOperation(OperationInfo op) { operations_.push_back(std::move(op)); }

  private:
    std::string name_;
    bool engineClass_ = false;
    std::vector<FieldInfo> fields_;
    std::vector<OperationInfo> operations_;
};

/// Every class described so far, by name (classes describe themselves when first used).
class ClassRegistry {
  public:
    static ClassRegistry& Get();
    const ClassInfo* Find(std::string_view name) const;
    void Add(const ClassInfo* info);

  private:
    std::vector<const ClassInfo*> classes_;
};

}  // namespace gorlanth
