// SPDX-License-Identifier: MIT
#include "services/Transition.h"

#include <algorithm>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace gorlanth {

void Transition::Describe(ClassBuilder<Transition>& c) {
    c.Static("canvasObject", &Transition::canvasObject)
        .Field("m_overlay", &Transition::m_overlay)
        .Field("m_opacity", &Transition::m_opacity);
}

void Transition::LoadLevel(Engine& engine, const std::string& level, float duration, Color fadeColor) {
    GameObject& holder = engine.CreateObject("Transition");
    Transition& t = holder.AddComponent<Transition>();
    // Outside a scene being assembled the creation ran just now: the canvas stands.
    t.StartSequence("RunFade", t.RunFade(level, duration, fadeColor));
    if (GameObject* canvas = canvasObject) {
        holder.SetParent(canvas);
        holder.SetAsLastSibling();
    }
}

void Transition::OnCreate() {
    GameObject& canvas = GetEngine().CreateObject("TransitionCanvas");
    canvas.AddComponent<Canvas>().sortingOrder = 3;
    // A screen-space canvas spans the screen with its pivot at the centre, so the overlay, centred on the
    // canvas and as large as it, covers the whole screen.
    canvas.Transform().size = {static_cast<float>(kScreenWidth), static_cast<float>(kScreenHeight)};
    canvas.Transform().localPosition = {kScreenWidth / 2.f, kScreenHeight / 2.f, 0};
    canvasObject = &canvas;
    GetEngine().KeepAcrossLoads(canvas);
}

void Transition::SetOpacity(float opacity) {
    m_opacity = opacity;
    if (GameObject* o = m_overlay)
        if (auto* image = o->GetComponent<Image>()) {
            Color c = color_;
            c.a = color_.a * opacity;
            image->color = c.Packed();
        }
}

Sequence Transition::RunFade(std::string level, float duration, Color fadeColor) {
    color_ = fadeColor;
    Engine& engine = GetEngine();
    auto sprite = std::make_shared<Sprite>(Sprite{"fade:" + std::to_string(fadeColor.Packed()), 1, 1});
    // Each fade keeps the canvas it was made with, so a fade started meanwhile cannot have its canvas taken.
    Ref<GameObject> ownCanvas = canvasObject;
    GameObject* canvas = ownCanvas;
    GameObject& overlay = canvas ? canvas->AddChild("") : engine.CreateObject("");
    m_overlay = &overlay;
    overlay.AddComponent<Image>().sprite = sprite;
    SetOpacity(0);
    overlay.Transform().localScale = {1, 1, 1};
    if (canvas) {
        overlay.Transform().size = canvas->Transform().size;
        // First among the canvas's children: the holder stays last.
        overlay.SetParent(canvas);
        for (std::size_t i = canvas->ChildCount(); i-- > 0;)
            if (&canvas->Child(i) != &overlay) canvas->Child(i).SetAsLastSibling();
    }
    const float half = duration * 0.5f;
    float time = 0;
    while (time < half) {
        time += engine.FrameDelta();
        SetOpacity(std::clamp(time / half, 0.f, 1.f));
        co_await EndOfFrame();
    }
    SetOpacity(1);
    co_await EndOfFrame();
    engine.LoadScene(level);
    time = 0;
    while (time < half) {
        time += engine.FrameDelta();
        SetOpacity(1 - std::clamp(time / half, 0.f, 1.f));
        co_await EndOfFrame();
    }
    SetOpacity(0);
    co_await EndOfFrame();
    if (GameObject* c = ownCanvas) engine.Destroy(*c);
}

}  // namespace gorlanth
