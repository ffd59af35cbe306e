// SPDX-License-Identifier: MIT
#include "platform/engine/GameObject.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "platform/engine/Engine.h"

namespace gorlanth {

namespace {
// A 2D affine map (x' = a x + c y + tx, y' = b x + d y + ty); z is carried additively.
struct Affine {
    // The defaults form the identity map.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, tz = 0;
    Vec3 Apply(Vec3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, p.z + tz}; }
    Affine Then(const Affine& local) const {  // this ∘ local
        Affine r;
        r.a = a * local.a + c * local.b;
        r.b = b * local.a + d * local.b;
        r.c = a * local.c + c * local.d;
        r.d = b * local.c + d * local.d;
        // The local offset passes through the outer map first: with outer scale 2 and offset 10, a
        // local offset of 5 lands at 2 * 5 + 10 = 20.
        r.tx = a * local.tx + c * local.ty + tx;
        r.ty = b * local.tx + d * local.ty + ty;
        r.tz = tz + local.tz;
        return r;
    }
    Affine Inverse() const {
        float det = a * d - b * c;
        if (det == 0) det = 1;  // a zero scale cannot be undone; keep positions finite
        Affine r;
        r.a = d / det;
        r.b = -b / det;
        r.c = -c / det;
        r.d = a / det;
        // Uses the inverted matrix already in r. Scale 2 and offset 10 give r.a = 0.5 and r.tx =
        // -5, so 20 maps back to 0.5 * 20 - 5 = 5.
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        r.tz = -tz;
        return r;
    }
};

// Scales first, then rotates, then moves. At 90 degrees with an x scale of 2, the point (1, 0)
// goes to about (0, 2) plus the local position.
Affine LocalOf(const RectTransform& t) {
    constexpr float kDegToRad = 3.14159265358979f / 180.f;
    float cs = std::cos(t.localRotation * kDegToRad), sn = std::sin(t.localRotation * kDegToRad);
    Affine m;
    m.a = cs * t.localScale.x;
    m.b = sn * t.localScale.x;
    m.c = -sn * t.localScale.y;
    m.d = cs * t.localScale.y;
    m.tx = t.localPosition.x;
    m.ty = t.localPosition.y;
    m.tz = t.localPosition.z;
    return m;
}

// Recurses up to the root on each call and caches nothing, so a changed ancestor transform shows
// at once, at a cost that grows with depth.
Affine WorldOf(const GameObject& o) {
    Affine local = LocalOf(o.Transform());
    return o.Parent() ? WorldOf(*o.Parent()).Then(local) : local;
}
}  // namespace

namespace {
/// Every object of the process by id; safe references ask it whether their target still exists, many
/// times a frame. Ids are handed out in order and never reused, so one bit per id, in pages of 4,096 ids,
/// answers with two reads. A page goes when its last object does (the newest page stays, to be filled);
/// what stays behind for good is an empty slot of 8 bytes per 4,096 objects ever made. One thread.
class LiveIdSet {
  public:
    void Insert(std::uint64_t id) {
        const std::size_t p = PageOf(id);
        if (p >= pages_.size()) pages_.resize(p + 1);
        if (!pages_[p]) pages_[p] = std::make_unique<Page>();
        std::uint64_t& word = pages_[p]->bits[WordOf(id)];
        // A repeated insert must not raise `live`, or the page would never count down to zero.
        if (word & BitOf(id)) return;
        word |= BitOf(id);
        ++pages_[p]->live;
    }
    void Erase(std::uint64_t id) {
        const std::size_t p = PageOf(id);
        if (p >= pages_.size() || !pages_[p]) return;
        std::uint64_t& word = pages_[p]->bits[WordOf(id)];
        if (!(word & BitOf(id))) return;
        word &= ~BitOf(id);
        // The last page is spared even when empty, because the next ids handed out still fall into
        // it.
        if (--pages_[p]->live == 0 && p + 1 < pages_.size()) pages_[p].reset();
    }
    bool Contains(std::uint64_t id) const {
        const std::size_t p = PageOf(id);
        return p < pages_.size() && pages_[p] && (pages_[p]->bits[WordOf(id)] & BitOf(id)) != 0;
    }

  private:
    static constexpr unsigned kPageBits = 12;
    struct Page {
        std::array<std::uint64_t, (1u << kPageBits) / 64> bits{};
        std::size_t live = 0;
    };
    static std::size_t PageOf(std::uint64_t id) { return static_cast<std::size_t>(id >> kPageBits); }
    // Id 4200 is in page 1 at offset 104, which is word 1 (104 >> 6) and bit 40 (4200 & 63).
    static std::size_t WordOf(std::uint64_t id) {
        return static_cast<std::size_t>((id & ((1u << kPageBits) - 1)) >> 6);
    }
    static std::uint64_t BitOf(std::uint64_t id) { return std::uint64_t{1} << (id & 63); }

    std::vector<std::unique_ptr<Page>> pages_;
};

LiveIdSet& LiveIds() {
    static LiveIdSet ids;
    return ids;
}
// Shared by all engines, which keeps ids unique across them. Id 0 is never handed out, so it never
// counts as live.
std::uint64_t gNextObjectId = 1;
}  // namespace

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), id_(gNextObjectId++), name_(std::move(name)) {
    engine.live_[id_] = this;
    LiveIds().Insert(id_);
}

// Children go first, then components, and the id is withdrawn last, so this object still counts as
// live while their destructors run. The engine must still exist, because its live_ map is changed
// here.
GameObject::~GameObject() {
    children_.clear();
    components_.clear();
    engine_->live_.erase(id_);
    LiveIds().Erase(id_);
}

bool GameObject::IsLive(std::uint64_t id) {
    return LiveIds().Contains(id);
}

// Reads the active flag of the whole parent chain, but the destroyed flag of this object alone.
bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return !destroyed_;
}

void GameObject::SetActive(bool active) {
    // Shown, its waiting components may come to life: the engine looks at them again.
    if (active && !active_) engine_->waitingMayStart_ = true;
    active_ = active;
}

Vec3 GameObject::WorldPosition() const {
    return WorldOf(*this).Apply({0, 0, 0});
}

void GameObject::SetWorldPosition(Vec3 world) {
    // localPosition is measured in the parent's space, so the parent's map is inverted; this
    // object's own rotation and scale play no part.
    Vec3 local = parent_ ? WorldOf(*parent_).Inverse().Apply(world) : world;
    transform_.localPosition = local;
}

// Adds up the angles along the parent chain without wrapping: 200 under 200 gives 400. Scales are
// ignored.
float GameObject::WorldRotation() const {
    float r = transform_.localRotation;
    for (const GameObject* p = parent_; p; p = p->parent_) r += p->transform_.localRotation;
    return r;
}

std::vector<Vec3> GameObject::WorldCorners() const {
    Affine w = WorldOf(*this);
    Vec2 mn = transform_.RectMin();
    Vec2 mx{mn.x + transform_.size.x, mn.y + transform_.size.y};
    // Each corner is mapped by itself, since a rotated rectangle is no longer aligned with the
    // world axes.
    return {w.Apply({mn.x, mn.y, 0}), w.Apply({mn.x, mx.y, 0}), w.Apply({mx.x, mx.y, 0}),
            w.Apply({mx.x, mn.y, 0})};
}

GameObject& GameObject::Child(std::size_t index) const {
    if (index >= children_.size())
        throw std::out_of_range("object '" + name_ + "' has no child " + std::to_string(index));
    return *children_[index];
}

// Searches depth first, so a match deep under the first child wins over the second child itself. A
// destroyed child is skipped with its whole subtree; inactive ones are searched.
GameObject* GameObject::Find(std::string_view name) const {
    for (const auto& ch : children_) {
        if (ch->destroyed_) continue;
        if (ch->name_ == name) return ch.get();
        if (auto* found = ch->Find(name)) return found;
    }
    return nullptr;
}

GameObject& GameObject::AddChild(std::string name) {
    auto child = std::make_unique<GameObject>(*engine_, std::move(name));
    child->parent_ = this;
    // A subtree shares its root's flag; Detach relies on it to choose between the engine's two
    // root lists.
    child->persistent_ = persistent_;
    children_.push_back(std::move(child));
    GameObject& ref = *children_.back();
    if (destroyed_) engine_->MarkDestroyed(ref);
    return ref;
}

// Hands ownership to the caller, who must store the object again or it is freed. parent_ and
// persistent_ stay as they were and must still describe the old place when this is called.
std::unique_ptr<GameObject> GameObject::Detach() {
    auto& list = parent_ ? parent_->children_ : (persistent_ ? engine_->keptRoots_ : engine_->sceneRoots_);
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    if (it == list.end()) throw std::logic_error("object '" + name_ + "' is not where its parent says");
    std::unique_ptr<GameObject> self = std::move(*it);
    list.erase(it);
    return self;
}

void GameObject::SetParent(GameObject* newParent, bool keepWorldPosition) {
    // Starts at newParent itself, so an object cannot be its own parent either. It runs before
    // anything changes, so a throw leaves the tree intact.
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) throw std::invalid_argument("an object cannot become its own descendant");
    // Must be read while the old parent still applies. Only the pivot's position is kept; local
    // rotation and scale stay and act under the new parent.
    Vec3 world = WorldPosition();
    std::unique_ptr<GameObject> self = Detach();
    engine_->waitingMayStart_ = true;
    parent_ = newParent;
    if (newParent) {
        // The flag follows the new parent both ways: a kept object moved under a scene object is
        // no longer kept. Moved to the roots, it keeps its flag.
        MarkKept(newParent->persistent_);
        newParent->children_.push_back(std::move(self));
        if (newParent->destroyed_) engine_->MarkDestroyed(*this);
    } else {
        (persistent_ ? engine_->keptRoots_ : engine_->sceneRoots_).push_back(std::move(self));
    }
    // Comes last because SetWorldPosition converts through the new parent_.
    if (keepWorldPosition) SetWorldPosition(world);
}

void GameObject::SetAsLastSibling() {
    std::unique_ptr<GameObject> self = Detach();
    auto& list = parent_ ? parent_->children_ : (persistent_ ? engine_->keptRoots_ : engine_->sceneRoots_);
    list.push_back(std::move(self));
}

// Covers the whole subtree, so that a child later moved to the roots lands in the right list.
void GameObject::MarkKept(bool kept) {
    persistent_ = kept;
    for (auto& ch : children_) ch->MarkKept(kept);
}

// The component knows its object and is owned by it before the engine hears of it, since its
// creation callback may run inside OnAttached. The reference is taken before the move, which
// empties `c`.
void GameObject::Attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    engine_->OnAttached(ref);
}

}  // namespace gorlanth
