// Class registration and what it leaves in the module data, the class test
// that guards every record lookup, and the two text slots. No DllMain runs
// here, so the classes are free for each test to register.
#include <gtest/gtest.h>

#include <string>

#include "frame/internal.h"

namespace {

HINSTANCE self()
{
    return GetModuleHandleA(nullptr);
}

// A real module other than ours, without our resources.
HINSTANCE otherInstance()
{
    return GetModuleHandleA("kernel32.dll");
}

LRESULT CALLBACK plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

struct FreshClasses : ::testing::Test {
    void SetUp() override { unregisterBoth(); }
    void TearDown() override
    {
        unregisterBoth();
        moduleInstance = nullptr;
    }
    static void unregisterBoth()
    {
        UnregisterClassA(ZOTTA_WND_CLASS, self());
        UnregisterClassA(ZOTTA_MDI_WND_CLASS, self());
    }
};

TEST_F(FreshClasses, RegisterSetsTheInstanceAndASecondCallChangesNothing)
{
    ASSERT_EQ(1, RegisterTTYWindow(self()));
    EXPECT_EQ(self(), moduleInstance);
    WNDCLASSA wc;
    EXPECT_TRUE(GetClassInfoA(self(), ZOTTA_WND_CLASS, &wc));
    EXPECT_TRUE(GetClassInfoA(self(), ZOTTA_MDI_WND_CLASS, &wc));

    // The first class is taken, so the call fails before it touches
    // moduleInstance.
    EXPECT_EQ(0, RegisterTTYWindow(otherInstance()));
    EXPECT_EQ(self(), moduleInstance);
}

TEST_F(FreshClasses, FailedSecondClassClearsTheInstanceButKeepsTheFirst)
{
    WNDCLASSA taken = {};
    taken.style = CS_GLOBALCLASS;
    taken.lpfnWndProc = plainProc;
    taken.hInstance = self();
    taken.lpszClassName = ZOTTA_MDI_WND_CLASS;
    ASSERT_NE(0, RegisterClassA(&taken));
    moduleInstance = otherInstance();

    EXPECT_EQ(0, RegisterTTYWindow(self()));
    EXPECT_EQ(nullptr, moduleInstance);
    WNDCLASSA wc;
    ASSERT_TRUE(GetClassInfoA(self(), ZOTTA_WND_CLASS, &wc));
    EXPECT_EQ(windowProc, wc.lpfnWndProc);
}

TEST_F(FreshClasses, ClassTestKnowsOnlyLiveWindowsOfOurClasses)
{
    ASSERT_EQ(1, RegisterTTYWindow(self()));
    HWND tty = CreateWindowExA(0, ZOTTA_WND_CLASS, "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, self(),
                               nullptr);
    // It failed once under load: the error says whether the system or the
    // window's creation refused it.
    ASSERT_NE(nullptr, tty) << "CreateWindowExA failed with " << GetLastError();
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND gone = CreateWindowExA(0, ZOTTA_WND_CLASS, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, self(),
                                nullptr);
    DestroyWindow(gone);

    struct Case {
        const char *what;
        HWND window;
        bool expected;
    } cases[] = {
        {"TTY window", tty, true},
        {"STATIC", other, false},
        {"destroyed", gone, false},
        {"null", nullptr, false},
        {"no window", reinterpret_cast<HWND>(0x7654), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, isTtyClassWindow(c.window));
        HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
        TtyState *state = lockState(c.window, &block);
        EXPECT_EQ(c.expected, state != nullptr);
        unlockState(block);
    }
    DestroyWindow(other);
    DestroyWindow(tty);
}

struct ResourceTexts : ::testing::Test {
    HMODULE dll = nullptr;
    void SetUp() override
    {
        // As data only: the strings without the library's start-up.
        dll = LoadLibraryExA("ZOTTA.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, dll);
        moduleInstance = dll;
    }
    void TearDown() override
    {
        moduleInstance = nullptr;
        if (dll)
            FreeLibrary(dll);
    }
};

TEST_F(ResourceTexts, EachSlotKeepsItsTextUntilLoadedAgain)
{
    const char *first = loadResourceText(841, 0);
    const char *second = loadResourceText(784, 1);
    EXPECT_STREQ("Could not open", first);
    EXPECT_STREQ("COM", second);

    EXPECT_STREQ("Communications", loadResourceText(777, 1));
    EXPECT_STREQ("Could not open", first);
    EXPECT_EQ(second, loadResourceText(842, 1));
    EXPECT_STREQ("could not support the specified baud rate.", second);

    // A missing string leaves an empty slot, not the text before it.
    EXPECT_STREQ("", loadResourceText(9999, 0));
    EXPECT_STREQ("", loadResourceText(841, 2));
}

} // namespace
