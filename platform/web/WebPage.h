// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

namespace gorlanth::web {

/// The page the game runs in, as the rest of the browser build sees it: no emscripten header beyond this
/// back end. Main thread only.

/// The page's origin ("http://192.168.1.5:8080") and its host with the port ("192.168.1.5:8080").
std::string PageOrigin();
std::string PageHost();
/// The browser's preferred language as a locale name ("ru_RU", "en_US", "de"); "" when it has none.
std::string BrowserLocale();
/// The folder the profile lives in: the browser's persistent storage (IndexedDB) mounted as a folder.
const char* ProfileFolder();
/// Copies the profile folder to the browser's storage now (it runs in the background; a copy asked for
/// while one runs follows it).
void StoreProfile();

/// What the page tells the game.
struct PageEvents {
    /// The tab was hidden (true) or shown again (false); the page was closed (true).
    std::function<void(bool hidden)> visibility;
    /// The state of the game as JSON, for the page's test hook.
    std::function<std::string()> dump;
};
void SetPageEvents(PageEvents events);

/// Before SDL opens the canvas: keys are taken from the page's own text field, not the whole page.
void BeforeCanvas();
/// After: no text input until a text field asks for it (SDL starts it by default).
void AfterCanvas();

/// Runs `frame` on each of the browser's animation frames from now on, with the seconds since the last
/// one; returns at once (the browser calls back afterwards).
void RunOnAnimationFrames(std::function<void(double dt)> frame);
/// Keeps the on-screen keyboard with the text field in focus: shown while SDL's text input is on.
void FollowTextInput();
/// Tells the page the first frame is on the screen.
void MarkFirstFrame();

}  // namespace gorlanth::web
