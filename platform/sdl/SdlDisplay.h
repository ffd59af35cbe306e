#pragma once

#include <SDL.h>

namespace gorlanth::sdl {

/// Whether the window's display draws GL with a graphics card. An X server without DRI (Xvfb, a remote
/// display) leaves GL to the processor, which then spends more than SDL's own software renderer on the
/// same screen. True when it cannot tell.
bool DisplayRendersOnGpu(SDL_Window* window);

}  // namespace gorlanth::sdl
