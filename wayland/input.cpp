// The seat's input: keys, buttons, touches and scrolls end the saver at once; the pointer's
// motion adds up until it has moved more than 4 pixels since the saver showed.
#include "wayland/input.h"

#include <unistd.h>

#include <cmath>

#include "relative-pointer-client-protocol.h"
#include "wayland/keyboard_rule.h"
#include "wayland/loop.h"
#include "wayland/saver_state.h"

namespace {

// The Windows saver ends when the pointer has moved more than this, in all, since it showed.
constexpr double kMotionAllowance = 4;

// Adds the net distances along both axes, not the length of the path. 3 right and 1 down make 4,
// which is still allowed; one more pixel down makes 5 and ends the saver. 3 right and 3 back left
// make 0.
void CheckMotion() {
    if (std::fabs(saver.movedX) + std::fabs(saver.movedY) > kMotionAllowance) EndingInput();
}

// The descriptor belongs to the client once the event arrives; unclosed, one would leak with every
// keymap.
void OnKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); }
// Tells the saver's surfaces from others by pointer. The keyboard rule counts only enters and
// leaves on its own surfaces, and the cursor is hidden only there.
bool OwnSurface(wl_surface* surface) {
    for (const auto& s : saver.surfaces)
        if (s->surface == surface) return true;
    return false;
}

// Keys already down when the saver gets the keyboard (the Enter that started it) are not presses.
void OnKeyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    NoteKeyboardEnter(OwnSurface(surface));
}
void OnKeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface* surface) {
    NoteKeyboardLeave(OwnSurface(surface));
}

void OnKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
    // Releases are ignored, so letting go of the key that started the saver does not end it.
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) EndingInput();
}

void OnModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                 std::uint32_t) {}
void OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                                OnKey,    OnModifiers,     OnRepeatInfo};

void OnPointerEnter(void*, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                    wl_fixed_t x, wl_fixed_t y) {
    // No cursor over the saver.
    if (OwnSurface(surface)) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    // The place at enter may be stale (a surface animated in); positions only count from here,
    // and only where there are no relative deltas.
    saver.havePosition = true;
    // Coordinates are local to a surface, so each enter sets a new starting point. Leaving one
    // output at x 1919 and entering the next at 0 would otherwise count as 1919 pixels moved.
    saver.lastX = wl_fixed_to_double(x);
    saver.lastY = wl_fixed_to_double(y);
}

void OnPointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) { saver.havePosition = false; }

void OnPointerMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    // With a relative pointer the same movement also reaches OnRelativeMotion, and counting it
    // here too would double it.
    if (saver.relativePointer || !saver.havePosition) return;
    const double nx = wl_fixed_to_double(x), ny = wl_fixed_to_double(y);
    saver.movedX += nx - saver.lastX;
    saver.movedY += ny - saver.lastY;
    saver.lastX = nx;
    saver.lastY = ny;
    CheckMotion();
}

void OnButton(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
              std::uint32_t state) {
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) EndingInput();
}

void OnAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t value) {
    // An axis event with no distance is not a scroll. The raw fixed-point value can be compared
    // with 0 unconverted.
    if (value != 0) EndingInput();
}

void OnPointerFrame(void*, wl_pointer*) {}
void OnAxisSource(void*, wl_pointer*, std::uint32_t) {}
void OnAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void OnAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void OnAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

// Filled in the order the protocol declares its events. The empty handlers are needed because
// libwayland aborts when an event finds a null one.
const wl_pointer_listener kPointerListener = {
    OnPointerEnter, OnPointerLeave, OnPointerMotion, OnButton,       OnAxis,
    OnPointerFrame, OnAxisSource,   OnAxisStop,      OnAxisDiscrete, OnAxisValue120};

// Uses the accelerated deltas, the scale the visible pointer moves in; the unaccelerated pair at
// the end is left out. They add to the same totals as OnPointerMotion.
void OnRelativeMotion(void*, zwp_relative_pointer_v1*, std::uint32_t, std::uint32_t, wl_fixed_t dx,
                      wl_fixed_t dy, wl_fixed_t, wl_fixed_t) {
    saver.movedX += wl_fixed_to_double(dx);
    saver.movedY += wl_fixed_to_double(dy);
    CheckMotion();
}

const zwp_relative_pointer_v1_listener kRelativePointerListener = {OnRelativeMotion};

void OnTouchDown(void*, wl_touch*, std::uint32_t, std::uint32_t, wl_surface*, std::int32_t,
                 wl_fixed_t, wl_fixed_t) {
    EndingInput();
}
void OnTouchUp(void*, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t) {}
void OnTouchMotion(void*, wl_touch*, std::uint32_t, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void OnTouchFrame(void*, wl_touch*) {}
void OnTouchCancel(void*, wl_touch*) {}
void OnTouchShape(void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void OnTouchOrientation(void*, wl_touch*, std::int32_t, wl_fixed_t) {}

const wl_touch_listener kTouchListener = {OnTouchDown,       OnTouchUp,     OnTouchMotion,
                                          OnTouchFrame,      OnTouchCancel, OnTouchShape,
                                          OnTouchOrientation};

// The event carries the full set of devices, not a change, and may repeat. Comparing it with the
// objects already held makes each device once and drops it once.
void OnSeatCapabilities(void*, wl_seat* seat, std::uint32_t capabilities) {
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    const bool touch = capabilities & WL_SEAT_CAPABILITY_TOUCH;
    // The keyboard rule reads this when it judges a leave: a leave that comes because the seat's
    // last keyboard went must not count as another surface taking it.
    NoteSeatKeyboard(keyboard);
    if (keyboard && !saver.keyboard) {
        saver.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(saver.keyboard, &kKeyboardListener, nullptr);
    } else if (!keyboard && saver.keyboard) {
        wl_keyboard_destroy(saver.keyboard);
        saver.keyboard = nullptr;
    }
    if (pointer && !saver.pointer) {
        saver.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(saver.pointer, &kPointerListener, nullptr);
        // Made along with the pointer, so the manager must be bound by then; otherwise motion is
        // counted from positions.
        if (saver.relativePointers) {
            saver.relativePointer = zwp_relative_pointer_manager_v1_get_relative_pointer(
                saver.relativePointers, saver.pointer);
            zwp_relative_pointer_v1_add_listener(saver.relativePointer, &kRelativePointerListener,
                                                 nullptr);
        }
    } else if (!pointer && saver.pointer) {
        // The relative pointer hangs on the wl_pointer, so it goes first. Its null also lets
        // OnPointerMotion count again if a later pointer gets none.
        if (saver.relativePointer) zwp_relative_pointer_v1_destroy(saver.relativePointer);
        saver.relativePointer = nullptr;
        wl_pointer_destroy(saver.pointer);
        saver.pointer = nullptr;
        // A pointer that comes later must enter a surface before its positions count.
        saver.havePosition = false;
    }
    if (touch && !saver.touch) {
        saver.touch = wl_seat_get_touch(seat);
        wl_touch_add_listener(saver.touch, &kTouchListener, nullptr);
    } else if (!touch && saver.touch) {
        wl_touch_destroy(saver.touch);
        saver.touch = nullptr;
    }
}

void OnSeatName(void*, wl_seat*, const char*) {}

}  // namespace

// May be called many times in one showing, as every motion past the allowance comes here again, so
// a hook has to bear repeats; QuitSaver keeps only the first code. The hook replaces quitting: the
// idle daemon passes an empty one and so runs on.
void EndingInput() {
    if (saver.options.wallpaper) return;
    if (saver.hooks.endingInput)
        saver.hooks.endingInput();
    else
        QuitSaver(0);
}

// Const at namespace scope would be local to this file; the extern declaration in the header is
// what lets others link to it.
const wl_seat_listener kSeatListener = {OnSeatCapabilities, OnSeatName};

// Devices go before the seat they came from. Passing no capabilities also tells the keyboard rule
// that the seat has no keyboard. A second call finds the seat null and returns.
void ReleaseSeat() {
    if (!saver.seat) return;
    // As if the seat had lost every device: each goes the way it would then.
    OnSeatCapabilities(nullptr, saver.seat, 0);
    wl_seat_destroy(saver.seat);
    saver.seat = nullptr;
}
