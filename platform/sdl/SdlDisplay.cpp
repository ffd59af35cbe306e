// SPDX-License-Identifier: MIT
#include "platform/sdl/SdlDisplay.h"

#include <SDL_syswm.h>

namespace gorlanth::sdl {

bool DisplayRendersOnGpu(SDL_Window* window) {
#if defined(GORLANTH_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        int opcode = 0, event = 0, error = 0;
        // Mesa's GLX reaches the card through one of these; without both it rasterises on the processor.
        return XQueryExtension(info.info.x11.display, "DRI3", &opcode, &event, &error) ||
               XQueryExtension(info.info.x11.display, "DRI2", &opcode, &event, &error);
    }
#else
    (void)window;
#endif
    return true;
}

bool DrawsInSoftware(SDL_Window* window) {
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (asked && *asked) return SDL_strcasecmp(asked, "software") == 0;
    return !DisplayRendersOnGpu(window);
}

}  // namespace gorlanth::sdl
