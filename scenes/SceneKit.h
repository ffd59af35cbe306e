// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "localization/LocalizedText.h"
#include "localization/ShownText.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Screen.h"

namespace gorlanth::scenekit {

/// The portrait canvas every scene is laid out on, in canvas units (y up, origin at the bottom left).
inline constexpr float kCanvasWidth = static_cast<float>(kScreenWidth);
inline constexpr float kCanvasHeight = static_cast<float>(kScreenHeight);

/// A root object with a screen-space canvas of its own over the whole screen, drawn in sorting order
/// `order` (higher over lower); its children are placed from the screen's bottom-left corner.
inline GameObject& OverlayRoot(Engine& engine, std::string name, int order) {
    GameObject& root = engine.CreateObject(std::move(name));
    root.AddComponent<Canvas>().sortingOrder = order;
    root.Transform().pivot = {0, 0};
    root.Transform().size = {kCanvasWidth, kCanvasHeight};
    return root;
}

/// A child rectangle of `parent` centred at (x, y) in the parent's units, `w` by `h`.
inline GameObject& Box(GameObject& parent, std::string name, float x, float y, float w, float h) {
    GameObject& o = parent.AddChild(std::move(name));
    o.Transform().localPosition = {x, y, 0};
    o.Transform().size = {w, h};
    return o;
}

/// Makes `o` a modal layer: while it is shown, nothing under it takes a tap, and the screen under it is
/// dimmed with `dim` (0xRRGGBBAA).
inline Modal& MakeModal(GameObject& o, unsigned dim = 0x000000A0u) {
    Modal& m = o.AddComponent<Modal>();
    m.dim = dim;
    return m;
}

inline Label& AddLabel(GameObject& o, std::string text, int fontSize, unsigned color = 0xFFFFFFFFu) {
    Label& l = o.AddComponent<Label>();
    l.text = std::move(text);
    l.fontSize = fontSize;
    l.color = color;
    return l;
}

inline Image& AddImage(GameObject& o, SpriteRef sprite, unsigned color = 0xFFFFFFFFu) {
    Image& i = o.AddComponent<Image>();
    i.sprite = std::move(sprite);
    i.color = color;
    return i;
}

/// A labelled child of `parent`: a box with a label.
inline Label& TextBox(GameObject& parent, std::string name, float x, float y, float w, float h,
                      std::string text, int fontSize, unsigned color = 0xFFFFFFFFu) {
    return AddLabel(Box(parent, std::move(name), x, y, w, h), std::move(text), fontSize, color);
}

/// Makes `label` show the current language's text of `text.key`, from the moment it is made when the tables
/// are read already; else the English until they are.
inline Label& Localized(Label& label, const ShownText& text) {
    label.text = Shown(text);
    LocalizedText& localized = label.Object().AddComponent<LocalizedText>();
    localized.Target = &label;
    localized.Key = std::string(text.key);
    return label;
}

/// A labelled child of `parent` whose text is the current language's caption of `key`.
inline Label& Caption(GameObject& parent, std::string name, float x, float y, float w, float h,
                      std::string key, int fontSize, unsigned color = 0xFFFFFFFFu) {
    Label& label = TextBox(parent, std::move(name), x, y, w, h, "", fontSize, color);
    LocalizedText& text = label.Object().AddComponent<LocalizedText>();
    text.Target = &label;
    text.Key = std::move(key);
    return label;
}

}  // namespace gorlanth::scenekit
