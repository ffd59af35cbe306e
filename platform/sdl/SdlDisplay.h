// SPDX-License-Identifier: MIT
#pragma once

#include <SDL.h>

namespace gorlanth::sdl {

/// Whether the window's display draws GL with a graphics card. An X server without DRI (Xvfb, a remote
/// display) leaves GL to the processor, which then spends more than SDL's own software renderer on the
/// same screen. True when it cannot tell.
bool DisplayRendersOnGpu(SDL_Window* window);

/// Whether the game window draws with SDL's software renderer on a surface of its own rather than with an
/// accelerated renderer: when SDL_RENDER_DRIVER asks for it by name, or when the display has no graphics
/// card to give GL to.
bool DrawsInSoftware(SDL_Window* window);

}  // namespace gorlanth::sdl
