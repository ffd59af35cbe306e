// SPDX-License-Identifier: MIT
#include "platform/web/WebPage.h"

#include <SDL.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace gorlanth::web {

namespace {

// Joins the game to the browser page around it. The page calls the exported C functions at the end
// to report visibility, text and keys and to read test figures; the game calls the page through
// small JavaScript functions. Text and keys become SDL events, so they reach the game through
// SDL's queue. The globals here are shared by both directions without locks, which holds only on
// the main thread. Until SetPageEvents is called, visibility changes are ignored and the dump is
// "{}".
PageEvents gEvents;
std::function<void(double)> gFrame;
// Seconds at the last frame; 0 means none has run yet.
double gLast = 0;
bool gKeyboard = false;
std::string gDump;

// NOLINTBEGIN: the page's side, in JavaScript.
EM_JS(char*, gorlanth_js_string, (int which), {
    var s = "";
    if (which == 0)
        s = location.origin;
    else if (which == 1)
        s = location.host;
    else if (which == 2)
        s = (navigator.languages && navigator.languages[0]) || navigator.language || "";
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
// This hook and the ones below are optional: where the page has not defined one, the call does
// nothing.
EM_JS(void, gorlanth_js_store, (), {
    if (Module.gorlanthStore) Module.gorlanthStore();
});
EM_JS(void, gorlanth_js_keyboard, (int shown), {
    if (Module.gorlanthKeyboard) Module.gorlanthKeyboard(shown);
});
EM_JS(void, gorlanth_js_first_frame, (), {
    if (Module.gorlanthFirstFrame) Module.gorlanthFirstFrame();
});
EM_JS(void, gorlanth_js_ready, (), {
    if (Module.gorlanthReady) Module.gorlanthReady();
});
// NOLINTEND

std::string Take(char* p) {
    // The JavaScript side allocates the string with _malloc and this side owns it, so it is copied
    // and then freed exactly once.
    std::string s = p ? p : "";
    std::free(p);
    return s;
}

/// How long the game's recent frames took in the page (ms), for the bench; a ring of the last ones.
std::vector<double> gFrameMs;
// Counts overwrites once the ring is full: sample 601 replaces slot 0, the oldest.
std::size_t gFrameNext = 0;
constexpr std::size_t kFramesKept = 600;

void Tick() {
    const double nowMs = emscripten_get_now();
    const double now = nowMs / 1000.0;
    // The first frame has no predecessor and is given 1/60 s. Later gaps are passed on uncapped,
    // so `dt` can be large after a pause.
    const double dt = gLast == 0 ? 1.0 / 60.0 : now - gLast;
    gLast = now;
    if (gFrame) gFrame(dt);
    // Times the callback alone, not the interval between frames.
    const double took = emscripten_get_now() - nowMs;
    if (gFrameMs.size() < kFramesKept)
        gFrameMs.push_back(took);
    else
        gFrameMs[gFrameNext++ % kFramesKept] = took;
}

void PushText(const char* utf8) {
    // SDL's text events hold a few bytes each: the text goes in pieces cut between characters.
    std::string_view rest(utf8);
    while (!rest.empty()) {
        // With SDL's 32-byte field a piece holds 31 bytes. Twenty two-byte letters make 40 bytes:
        // byte 31 is the second half of a letter, so the cut moves back to 30, and 10 bytes follow
        // in the next event.
        std::size_t n = std::min<std::size_t>(rest.size(), SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        while (n < rest.size() && n > 0 && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) --n;
        // Reached only with malformed UTF-8, a long run of continuation bytes; without the break
        // the loop would never advance.
        if (n == 0) break;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::memcpy(e.text.text, rest.data(), n);
        e.text.text[n] = '\0';
        SDL_PushEvent(&e);
        rest.remove_prefix(n);
    }
}

// The scancode stays 0, so whoever reads the event must go by `keysym.sym`.
void PushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

}  // namespace

std::string PageOrigin() {
    return Take(gorlanth_js_string(0));
}
std::string PageHost() {
    return Take(gorlanth_js_string(1));
}
std::string BrowserLocale() {
    std::string tag = Take(gorlanth_js_string(2));
    // "ru-RU" as the locale name the game reads from the environment elsewhere: "ru_RU".
    for (char& c : tag)
        if (c == '-') c = '_';
    return tag.substr(0, 35);
}
const char* ProfileFolder() {
    return "/profile";
}
void StoreProfile() {
    gorlanth_js_store();
}
void SetPageEvents(PageEvents events) {
    // Stored before the page is told it is ready, since the page may call back from then on.
    gEvents = std::move(events);
    gorlanth_js_ready();
}
void BeforeCanvas() {
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
}
void AfterCanvas() {
    SDL_StopTextInput();
}
void RunOnAnimationFrames(std::function<void(double dt)> frame) {
    gFrame = std::move(frame);
    // A rate of 0 follows the browser's animation frames; the last 0 lets this call return.
    emscripten_set_main_loop(Tick, 0, 0);
}
void FollowTextInput() {
    const bool on = SDL_IsTextInputActive() == SDL_TRUE;
    // Meant to be called repeatedly: the page hears only of changes.
    if (on == gKeyboard) return;
    gKeyboard = on;
    gorlanth_js_keyboard(on ? 1 : 0);
}
void MarkFirstFrame() {
    gorlanth_js_first_frame();
}

}  // namespace gorlanth::web

// What the page calls.
extern "C" {
EMSCRIPTEN_KEEPALIVE void gorlanth_web_visibility(int hidden) {
    if (gorlanth::web::gEvents.visibility) gorlanth::web::gEvents.visibility(hidden != 0);
}
EMSCRIPTEN_KEEPALIVE void gorlanth_web_text(const char* utf8) {
    if (utf8) gorlanth::web::PushText(utf8);
}
EMSCRIPTEN_KEEPALIVE void gorlanth_web_key(int key) {
    // 1 is backspace; any other value is Return.
    gorlanth::web::PushKey(key == 1 ? SDLK_BACKSPACE : SDLK_RETURN);
}
EMSCRIPTEN_KEEPALIVE double gorlanth_web_frame_ms() {
    // A copy, because nth_element reorders its input and the ring relies on its order to replace
    // the oldest sample.
    std::vector<double> times = gorlanth::web::gFrameMs;
    if (times.empty()) return 0;
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2),
                     times.end());
    // The median, or the upper of the middle two: 3, 9, 5, 7 gives 7.
    return times[times.size() / 2];
}
EMSCRIPTEN_KEEPALIVE const char* gorlanth_web_dump() {
    // Kept in a global so the returned pointer outlives the call; it holds until the next dump.
    gorlanth::web::gDump = gorlanth::web::gEvents.dump ? gorlanth::web::gEvents.dump() : "{}";
    return gorlanth::web::gDump.c_str();
}
}
