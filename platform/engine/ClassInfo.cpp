// SPDX-License-Identifier: MIT
#include "platform/engine/ClassInfo.h"

namespace gorlanth {

// The result points into fields_, so a later AddField can reallocate the vector and leave it
// dangling.
const FieldInfo* ClassInfo::FindField(std::string_view name) const {
    for (const auto& f : fields_)
        if (f.name == name) return &f;
    return nullptr;
}

// Name and arity must both match; HasOperation tells a wrong argument count from an unknown name.
const OperationInfo* ClassInfo::FindOperation(std::string_view name, std::size_t arity) const {
    for (const auto& op : operations_)
        if (op.name == name && op.arity == arity) return &op;
    return nullptr;
}

bool ClassInfo::HasOperation(std::string_view name) const {
    for (const auto& op : operations_)
        if (op.name == name) return true;
    return false;
}

ClassRegistry& ClassRegistry::Get() {
    static ClassRegistry registry;
    return registry;
}

const ClassInfo* ClassRegistry::Find(std::string_view name) const {
    for (const auto* c : classes_)
        if (c->Name() == name) return c;
    return nullptr;
}

// Keeps only the pointer, so info must outlive its use here. Duplicates are not rejected: Find
// returns the earliest.
void ClassRegistry::Add(const ClassInfo* info) {
    classes_.push_back(info);
}

}  // namespace gorlanth
