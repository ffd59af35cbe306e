// SPDX-License-Identifier: MIT
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace gorlanth::testing {

/// A screenshot read back from its PNG, to ask what a player would see in parts of it.
class Shot {
  public:
    explicit Shot(const std::filesystem::path& file) {
        SDL_Surface* loaded = IMG_Load(file.string().c_str());
        if (!loaded) throw std::runtime_error("cannot read " + file.string() + ": " + IMG_GetError());
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
        SDL_FreeSurface(loaded);
        if (!rgba) throw std::runtime_error("cannot convert " + file.string());
        width = rgba->w;
        height = rgba->h;
        pixels.resize(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(&pixels[static_cast<std::size_t>(y) * width],
                        static_cast<std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                        static_cast<std::size_t>(width) * 4);
        SDL_FreeSurface(rgba);
    }

    struct Area {
        int x0, y0, x1, y1;  // screen pixels, y down, end exclusive
    };
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    /// Pixels of the area that differ between two shots.
    int Differences(const Shot& other, Area a) const {
        int n = 0;
        for (int y = a.y0; y < a.y1; ++y)
            for (int x = a.x0; x < a.x1; ++x) n += At(x, y) != other.At(x, y);
        return n;
    }
    /// Colours (to 4 bits a channel) covering at least `least` pixels of the area.
    std::set<std::uint32_t> Colours(Area a, int least = 1) const {
        std::map<std::uint32_t, int> count;
        for (int y = a.y0; y < a.y1; ++y)
            for (int x = a.x0; x < a.x1; ++x) ++count[At(x, y) & 0xF0F0F000u];
        std::set<std::uint32_t> out;
        for (auto [c, n] : count)
            if (n >= least) out.insert(c);
        return out;
    }
    /// How alike two areas' main colours are: shared over all (1 the same palette, 0 nothing shared).
    static double Alike(const std::set<std::uint32_t>& a, const std::set<std::uint32_t>& b) {
        int shared = 0;
        for (auto c : a) shared += b.count(c) > 0;
        const std::size_t all = a.size() + b.size() - static_cast<std::size_t>(shared);
        return all ? static_cast<double>(shared) / static_cast<double>(all) : 1;
    }

    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

}  // namespace gorlanth::testing
