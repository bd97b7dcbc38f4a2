// The display settings pass the preview window as 32-bit decimal text; on 64-bit Windows it is
// widened back to a window handle by zero extension. These tests check that this names the very
// window the platform created, for the handles the platform really hands out.
#include <gtest/gtest.h>

#include "win32/command_line.h"
#include "win32/startup.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

template <typename Handle>
std::uint64_t Bits(Handle handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

std::uint32_t Low(HWND window) { return static_cast<std::uint32_t>(Bits(window)); }

// What a 32-bit settings dialog would print for `window`.
std::string Decimal(HWND window) { return std::to_string(Low(window)); }

LRESULT CALLBACK EchoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) return reinterpret_cast<LRESULT>(window);  // the handle as delivered
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = EchoProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "HandleEcho";
        RegisterClassA(&windowClass);
    }
    void TearDown() override {
        for (HWND window : windows_) DestroyWindow(window);
        UnregisterClassA("HandleEcho", GetModuleHandleA(nullptr));
    }
    HWND Create(HWND parent) {
        HWND window = CreateWindowExA(0, "HandleEcho", "", parent ? WS_CHILD : WS_POPUP, 0, 0, 10,
                                      10, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (window && !parent) windows_.push_back(window);
        return window;
    }
    // The handle parsed back from its decimal text names the same window: the platform accepts
    // it, delivers messages for it to that window, and agrees on its owner and its root. Only the
    // lower 32 bits of a window handle are significant, so that is what is compared.
    void ExpectRoundTrip(HWND window) {
        const HWND parsed = WindowFromDecimal(ParseDecimal(Decimal(window).c_str()));
        EXPECT_EQ(Bits(parsed) >> 32, 0u);
        EXPECT_EQ(Low(parsed), Low(window));
        EXPECT_TRUE(IsWindow(parsed));
        EXPECT_EQ(Low(reinterpret_cast<HWND>(SendMessageA(parsed, WM_APP, 0, 0))), Low(window));
        DWORD viaParsed = 0, viaOriginal = 0;
        EXPECT_EQ(GetWindowThreadProcessId(parsed, &viaParsed),
                  GetWindowThreadProcessId(window, &viaOriginal));
        EXPECT_EQ(viaParsed, viaOriginal);
        EXPECT_EQ(Low(GetAncestor(parsed, GA_ROOT)), Low(GetAncestor(window, GA_ROOT)));
    }

    std::vector<HWND> windows_;
};

TEST_F(WindowHandleTest, FreshWindowHandlesFitIn32Bits) {
    for (int i = 0; i < 50; ++i) {
        HWND top = Create(nullptr);
        ASSERT_NE(top, nullptr);
        HWND child = Create(top);
        ASSERT_NE(child, nullptr);
        for (HWND window : {top, child}) {
#ifdef _WIN64
            // A handle is a 32-bit value; while its top bit is clear, the upper half is 0.
            EXPECT_EQ(Bits(window) >> 32, 0u) << std::hex << Bits(window);
#endif  // a 32-bit program's handles have no upper half: only the round trip applies there
            ExpectRoundTrip(window);
        }
    }
}

TEST_F(WindowHandleTest, HandlesWithTheTopBitSetStillRoundTrip) {
    // A handle's upper 16 of 32 bits count how often its slot has been reused. Wine reuses the
    // slot freed last, so churning one slot (menus are cheap) pushes that count past 0x7FFF, and
    // the next window in that slot gets a handle whose bit 31 is set. The platform hands such a
    // handle out sign-extended (upper half all ones); zero extension gives another number, which
    // must still name the same window.
    HWND high = nullptr;
    for (int i = 0; i < 70000 && !high; ++i) {
        HMENU menu = CreatePopupMenu();
        const bool slotIsHigh = Bits(menu) & 0x80000000u;
        DestroyMenu(menu);
        if (slotIsHigh) {
            HWND window = Create(nullptr);
            if (Bits(window) & 0x80000000u) high = window;  // else another process took the slot
        }
    }
    ASSERT_NE(high, nullptr) << "no window handle with bit 31 set came up";
#ifdef _WIN64
    EXPECT_EQ(Bits(high) >> 32, 0xFFFFFFFFu) << std::hex << Bits(high);
#endif  // no upper half to sign-extend into in a 32-bit program; decimals above 2^31 still apply
    ExpectRoundTrip(high);
    ExpectRoundTrip(Create(high));  // its children too
}

}  // namespace
