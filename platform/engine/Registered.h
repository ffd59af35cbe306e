// SPDX-License-Identifier: MIT
#pragma once

#include <tuple>
#include <utility>

#include "platform/engine/ClassInfo.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldJson.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace gorlanth {

namespace detail {
// A callable is examined through the type of its call operator, so that operator must not be
// generic or overloaded.
template <class F>
struct CallableTraits : CallableTraits<decltype(&F::operator())> {};
// The leading component parameter is split off: a lambda taking (Buff&, int) gives arity 1 and a
// tuple of one int. A mutable lambda does not match, as its call operator is not const.
template <class C, class R, class Self, class... Args>
struct CallableTraits<R (C::*)(Self&, Args...) const> {
    using ArgsTuple = std::tuple<std::remove_cvref_t<Args>...>;
    static constexpr std::size_t arity = sizeof...(Args);
};

template <class Tuple, std::size_t... I>
Tuple ConvertArguments(const std::vector<std::string>& args, std::index_sequence<I...>) {
    if (args.size() != sizeof...(I))
        throw ArgumentError("takes " + std::to_string(sizeof...(I)) + " arguments, not " +
                            std::to_string(args.size()));
    // The braces fix the order left to right, so the first bad argument is the one reported.
    return Tuple{FromArgument<std::tuple_element_t<I, Tuple>>(args[I])...};
}
}  // namespace detail

/// Registers a component class's fields and operations by the names the game uses.
template <class T>
class ClassBuilder {
  public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    /// Marks an engine class (controls, animation, audio): not part of the game's state dump.
    ClassBuilder& EngineClass() {
        info_.MarkEngineClass();
        return *this;
    }

    template <class F>
    ClassBuilder& Field(std::string name, F T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = typeid(F);
        f.dump = [member](const Component& c) { return ToJson(static_cast<const T&>(c).*member); };
        // The address is untyped; f.type tells what it points to.
        f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        // A raw pointer and a Ref are treated alike, as dereferencing either gives the target type
        // P. If P is neither GameObject nor a Component, `refers` is set but no getter for the
        // target is.
        if constexpr (std::is_pointer_v<F> || requires { typename F::RefTarget; }) {
            using P = std::remove_cv_t<std::remove_pointer_t<decltype(&*std::declval<F&>())>>;
            f.refers = true;
            if constexpr (std::is_same_v<P, GameObject>) {
                f.object = [member](Component& c) -> GameObject* { return static_cast<T&>(c).*member; };
            } else if constexpr (std::is_base_of_v<Component, P>) {
                f.component = [member](Component& c) -> Component* { return static_cast<T&>(c).*member; };
                f.object = [member](Component& c) -> GameObject* {
                    // Converting a Ref to P* gives nullptr once its object is gone, where going
                    // through `->` would raise DanglingReference.
                    P* p = static_cast<T&>(c).*member;
                    return p ? &p->Object() : nullptr;
                };
            }
        }
        info_.AddField(std::move(f));
        return *this;
    }

    /// A class-wide value (`AutoClicker`, `Instance`), dumped like a field.
    template <class F>
    ClassBuilder& Static(std::string name, F* variable) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = typeid(F);
        // The component passed in is ignored; the variable must outlive the ClassInfo, which keeps
        // its address.
        f.dump = [variable](const Component&) { return ToJson(*variable); };
        f.address = [variable](Component&) -> void* { return variable; };
        info_.AddField(std::move(f));
        return *this;
    }

    template <class R, class... Args>
    ClassBuilder& Op(std::string name, R (T::*fn)(Args...)) {
        using Tuple = std::tuple<std::remove_cvref_t<Args>...>;
        info_.AddOperation(
            {std::move(name), sizeof...(Args), [fn](Component& c, const std::vector<std::string>& args) {
                 // Holds the values for the length of the call, so parameters taken by const
                 // reference bind to its elements. A bad argument raises before the method runs;
                 // the method's result is dropped.
                 auto converted =
                     detail::ConvertArguments<Tuple>(args, std::make_index_sequence<sizeof...(Args)>{});
                 std::apply([&](auto&&... a) { (static_cast<T&>(c).*fn)(a...); }, converted);
             }});
        return *this;
    }

    /// An operation given as a callable taking the component and the arguments (for overloads).
    template <class F>
    requires(!std::is_member_function_pointer_v<F>) ClassBuilder& Op(std::string name, F fn) {
        using Traits = detail::CallableTraits<F>;
        using Tuple = typename Traits::ArgsTuple;
        info_.AddOperation(
            {std::move(name), Traits::arity, [fn](Component& c, const std::vector<std::string>& args) {
                 auto converted =
                     detail::ConvertArguments<Tuple>(args, std::make_index_sequence<Traits::arity>{});
                 // The callable gets the component first, then the converted values.
                 std::apply([&](auto&&... a) { fn(static_cast<T&>(c), a...); }, converted);
             }});
        return *this;
    }

  private:
    ClassInfo& info_;
};

/// Base of a described component class: `class Buff : public Registered<Buff>` with
/// `static constexpr const char* kClassName = "Buff";` and `static void Describe(ClassBuilder<Buff>&)`.
template <class T>
class Registered : public Component {
  public:
    static const ClassInfo& StaticClass() {
        static const ClassInfo* info = [] {
            auto* ci = new ClassInfo(T::kClassName);  // lives for the process, like the class itself
            ClassBuilder<T> b(*ci);
            T::Describe(b);
            ClassRegistry::Get().Add(ci);
            return ci;
        }();
        return *info;
    }
    const ClassInfo& Class() const override { return StaticClass(); }
};

/// A registered component that can be copied from a template object.
template <class T>
class Copyable : public Registered<T> {
  public:
    // Copies as a T: a class derived from T that does not override this would lose its own part in
    // the copy.
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

}  // namespace gorlanth
