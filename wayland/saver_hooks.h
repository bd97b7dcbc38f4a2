// What a mode built on the saver gives it: the globals the saver does not bind itself, and what
// the saver's ending input does. The saver keeps them in its state record and calls them from its
// registry and input; it never needs to know the mode behind them.
#pragma once

#include <cstdint>
#include <functional>

struct wl_registry;

struct SaverHooks {
    // A global the saver does not use itself, offered while it connects or later; true when the
    // hook bound it. Globals the saver binds (compositor, outputs, seats, shells) do not come here.
    std::function<bool(wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version)>
        bindGlobal;
    // Input that ends the saver: a key pressed, a button, the pointer moved past 4 pixels, a
    // touch, a scroll, or the compositor closing the saver's window. Without a hook the program
    // ends with 0.
    std::function<void()> endingInput;
};
