// SPDX-License-Identifier: MIT
#include "platform/sdl/SdlText.h"

#include <filesystem>
#include <functional>
#include <stdexcept>

namespace gorlanth::sdl {

namespace {

/// SDL_ttf is started once for the process and stays up: fonts may be opened by several owners in turn.
void EnsureTtf() {
    static bool started = false;
    if (started) return;
    if (TTF_Init() != 0)
        throw std::runtime_error(std::string("the text renderer could not start: ") + TTF_GetError());
    // Set only after TTF_Init succeeds, so a failed start throws and the next owner tries again.
    started = true;
}

}  // namespace

FontSet::FontSet(std::string path) : path_(std::move(path)) {
    EnsureTtf();
    // Opening one size here makes a bad font file fail at construction, not at the first label.
    // The handle is kept as the regular size 16, so Font returns it without opening the file
    // again.
    TTF_Font* probe = TTF_OpenFont(path_.c_str(), 16);
    if (!probe)
        throw std::runtime_error("the font " + path_ + " could not be opened (" + TTF_GetError() +
                                 "); install fonts-dejavu-core or give another with --font");
    fonts_[{16, false}] = probe;
    std::filesystem::path p(path_);
    if (p.extension() == ".ttf") {
        std::filesystem::path bold = p.parent_path() / (p.stem().string() + "-Bold.ttf");
        std::error_code ec;
        // The error_code overload does not throw: a path that cannot be examined leaves boldPath_
        // empty, and Font then styles the regular face.
        if (std::filesystem::exists(bold, ec)) boldPath_ = bold.string();
    }
}

FontSet::~FontSet() {
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
}

TTF_Font* FontSet::Font(int size, bool bold) {
    if (size < 1) size = 1;
    // A new key starts as a null slot. A font that cannot be opened leaves it null, so the next
    // call tries again. Callers must expect null and must not close the font, since the destructor
    // does.
    auto& slot = fonts_[{size, bold}];
    if (slot) return slot;
    const bool ownFace = bold && !boldPath_.empty();
    slot = TTF_OpenFont(ownFace ? boldPath_.c_str() : path_.c_str(), size);
    if (!slot) slot = TTF_OpenFont(path_.c_str(), size);
    if (slot && bold && !ownFace) TTF_SetFontStyle(slot, TTF_STYLE_BOLD);
    if (slot) TTF_SetFontHinting(slot, TTF_HINTING_LIGHT);
    return slot;
}

int FontSet::Width(std::string_view text, int size, bool bold) {
    TTF_Font* f = Font(size, bold);
    if (!f || text.empty()) return 0;
    // SDL_ttf needs a terminated string, which a string_view does not promise.
    std::string s(text);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

int FontSet::LineHeight(int size) {
    TTF_Font* f = Font(size, false);
    return f ? TTF_FontHeight(f) : size;
}

int FontSet::Ascent(int size) {
    TTF_Font* f = Font(size, false);
    return f ? TTF_FontAscent(f) : size;
}

std::size_t TextCache::KeyHash::operator()(const Key& k) const {
    return std::hash<std::string>()(std::get<2>(k)) ^
           (static_cast<std::size_t>(std::get<0>(k)) * 1315423911u) ^ (std::get<1>(k) ? 0x9E3779B9u : 0);
}

TextCache::~TextCache() {
    // SDL_DestroyRenderer frees its textures too, so the cache must go before the renderer.
    for (auto& [key, slot] : map_)
        if (slot.entry.texture) SDL_DestroyTexture(slot.entry.texture);
}

const TextCache::Entry& TextCache::Get(const std::string& text, int size, bool bold) {
    if (text.empty()) return empty_;
    Key key{size, bold, text};
    if (auto it = map_.find(key); it != map_.end()) {
        // Splicing moves the list node without invalidating the iterator kept in the slot.
        order_.splice(order_.begin(), order_, it->second.age);
        it->second.frame = frame_;
        return it->second.entry;
    }
    Entry entry;
    if (TTF_Font* f = fonts_.Font(size, bold)) {
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255})) {
            entry.texture = SDL_CreateTextureFromSurface(renderer_, s);
            entry.width = s->w;
            entry.height = s->h;
            SDL_FreeSurface(s);
            if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        }
    }
    // A failed rendering is cached as well, with a null texture, so it is not retried until it is
    // evicted.
    entry.serial = ++serials_;
    ++renders_;
    // Room is made before the key enters order_, because Evict expects each listed key to be in
    // the map. A capacity of 128 keeps 127 here; the test for 0 stops the unsigned subtraction
    // from wrapping.
    Evict(capacity_ > 0 ? capacity_ - 1 : 0);
    order_.push_front(key);
    auto [it, inserted] = map_.emplace(std::move(key), Slot{entry, order_.begin(), frame_});
    return it->second.entry;
}

void TextCache::BeginFrame() {
    // Advancing first makes the last frame's runs evictable. If 150 runs were fetched with a
    // capacity of 128, the 22 drawn longest ago go now.
    ++frame_;
    Evict(capacity_);
}

void TextCache::Evict(std::size_t keep) {
    while (map_.size() > keep && !order_.empty()) {
        auto old = map_.find(order_.back());
        // The oldest was drawn this frame, so all were: they stay until the frame is on screen.
        if (old->second.frame == frame_) break;
        if (old->second.entry.texture) SDL_DestroyTexture(old->second.entry.texture);
        map_.erase(old);
        order_.pop_back();
    }
}

}  // namespace gorlanth::sdl
