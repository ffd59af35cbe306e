// SPDX-License-Identifier: MIT
#pragma once

namespace gorlanth {

class Engine;
class Label;

/// Builds the notification panel on a canvas of its own over everything else: `SysNotification` with its
/// title, message and close control, hidden until a message comes. Returns the close control's caption,
/// which the language menu writes.
Label& BuildNotificationPanel(Engine& engine);

}  // namespace gorlanth
