// The ground the other tests stand on: real windows under Wine with the program's Japanese texts,
// and seam entries that tests replace for a scope.
#include "Os.h"

#include <gtest/gtest.h>

namespace {

const char kCaption[] = "明るさの調節 - Pelmo";

TEST(Platform, WindowIsFoundByItsJapaneseCaption) {
    // The compiler turns the UTF-8 source text into code page 932 bytes, as the program passes them.
    const unsigned char expected[] = {0x96, 0xBE, 0x82, 0xE9, 0x82, 0xB3, 0x82, 0xCC, 0x92, 0xB2,
                                      0x90, 0xDF, 0x20, 0x2D, 0x20, 0x50, 0x65, 0x6C, 0x6D, 0x6F};
    ASSERT_EQ(sizeof(expected) + 1, sizeof(kCaption));
    EXPECT_EQ(0, memcmp(expected, kCaption, sizeof(expected)));

    HWND window = CreateWindowExA(0, "STATIC", kCaption, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, FindWindowA(nullptr, kCaption));
    DestroyWindow(window);
    EXPECT_EQ(nullptr, FindWindowA(nullptr, kCaption));
}

int g_sleeps = 0;
void WINAPI CountingSleep(DWORD) {
    ++g_sleeps;
}

TEST(Seam, ReplacedEntryIsRestoredAfterItsScope) {
    const auto real = os::Sleep;
    {
        os::Replace replace(os::Sleep, &CountingSleep);
        os::Sleep(1000);
        os::Sleep(1000);
        EXPECT_EQ(2, g_sleeps);
    }
    EXPECT_EQ(real, os::Sleep);
}

} // namespace
