// SPDX-License-Identifier: MIT
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/ui/TextLayout.h"

namespace gorlanth::sdl {

/// The game's font at every size it is asked for, regular and bold. The bold face is the file beside the
/// regular one with "-Bold" before ".ttf" when there is one, else the regular face made bold by SDL_ttf.
class FontSet : public TextMeasurer {
  public:
    /// Throws std::runtime_error naming the file when it cannot be opened as a font.
    explicit FontSet(std::string path);
    ~FontSet() override;
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    TTF_Font* Font(int size, bool bold);
    int Width(std::string_view text, int size, bool bold) override;
    int LineHeight(int size) override;
    int Ascent(int size) override;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    std::string boldPath_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
};

/// Textures of text runs, rendered once in white and tinted when drawn. Keyed on the whole (size, bold,
/// text), never on a hash alone, and bounded: the least recently drawn go first. A run fetched in the current
/// frame is never destroyed before the frame is drawn: a frame that needs more runs than the bound lets the
/// cache grow until the next `BeginFrame`.
class TextCache {
  public:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        /// Distinct for every texture made: an address may be reused once a texture is gone.
        std::uint64_t serial = 0;
    };

    TextCache(SDL_Renderer* renderer, FontSet& fonts, std::size_t capacity = 128)
        : renderer_(renderer), fonts_(fonts), capacity_(capacity) {}
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    /// The texture of `text` at `size`; rendered now when it is not cached. An empty entry for empty
    /// text or a failed rendering.
    const Entry& Get(const std::string& text, int size, bool bold);
    /// Starts a frame: what the last one let grow past the bound goes now.
    void BeginFrame();
    /// How many runs were rendered (cache misses) since the cache was made.
    long long Renders() const { return renders_; }
    std::size_t Size() const { return map_.size(); }

  private:
    using Key = std::tuple<int, bool, std::string>;
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Slot {
        Entry entry;
        std::list<Key>::iterator age;
        long long frame = 0;
    };
    void Evict(std::size_t keep);
    SDL_Renderer* renderer_;
    FontSet& fonts_;
    std::size_t capacity_;
    std::list<Key> order_;  // most recently used first
    std::unordered_map<Key, Slot, KeyHash> map_;
    Entry empty_;
    long long renders_ = 0;
    long long frame_ = 0;
    std::uint64_t serials_ = 0;
};

}  // namespace gorlanth::sdl
