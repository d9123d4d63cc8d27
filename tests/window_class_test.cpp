// The two window classes as a host meets them: registration, the created
// top-level window and its menu, closing, and the class test.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

// Checks, by asking Windows itself, how the two window classes are registered, how a created
// top-level window and its menu look, how windows of both classes close, and which handles the
// class test accepts. Small helpers supply the module that owns the classes, a fresh top-level
// window and the text of a menu item. Tests with an MDI child create the frame first, since the
// child needs it, and destroy it last.
HINSTANCE dllInstance()
{
    // The lookup finds a module that is already loaded and adds no reference, so the handle must
    // not be freed.
    return GetModuleHandleA("ZOTTA.dll");
}

HWND createTopLevel()
{
    // The null argument is the owner. The caller has to destroy the window.
    return ttyCreateTTYWindow(GetModuleHandleA(nullptr), nullptr, 20, 20, 320, 300);
}

std::string menuText(HMENU menu, UINT position)
{
    // Starting empty makes a separator or a failed read come back as an empty string; longer
    // labels are cut to 63 characters.
    char text[64] = "";
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

TEST(WindowClasses, RegisteredAtLoadSoASecondRegistrationFails)
{
    // The class names are already taken in this module, so the result must be 0.
    EXPECT_EQ(0, RegisterTTYWindow(dllInstance()));

    struct Case {
        const char *name;
        bool hasMenu;
    } cases[] = {{ZOTTA_WND_CLASS, true}, {ZOTTA_MDI_WND_CLASS, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WNDCLASSA wc = {};
        ASSERT_TRUE(GetClassInfoA(dllInstance(), c.name, &wc));
        // Compared for equality, not as a bit test, so one additional class style fails here.
        EXPECT_EQ(static_cast<UINT>(CS_GLOBALCLASS), wc.style);
        EXPECT_EQ(0, wc.cbClsExtra);
        // One pointer-sized slot per window: 8 bytes in a 64-bit build, 4 in a 32-bit one.
        EXPECT_EQ(static_cast<int>(sizeof(LONG_PTR)), wc.cbWndExtra);
        EXPECT_EQ(dllInstance(), wc.hInstance);
        EXPECT_NE(nullptr, wc.hIcon);
        EXPECT_NE(nullptr, wc.hCursor);
        // A class brush may be a system colour index plus one; COLOR_WINDOW is 5, so the stored
        // value is 6.
        EXPECT_EQ(reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), wc.hbrBackground);
        if (c.hasMenu)
            EXPECT_EQ(MAKEINTRESOURCEA(ZOTTA_MENU_ID), wc.lpszMenuName);
        else
            EXPECT_EQ(nullptr, wc.lpszMenuName);
    }
}

TEST(WindowClasses, CreatedWindowIsVisibleUntitledWithTheTwoPopupMenu)
{
    HWND window = createTopLevel();
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(0, GetWindowTextLengthA(window));

    LONG style = GetWindowLongA(window, GWL_STYLE);
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so the masked style is compared
    // with the full value; a non-zero test would pass with only some bits set.
    const LONG wanted = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    EXPECT_EQ(wanted, style & wanted);
    EXPECT_EQ(0, style & WS_SYSMENU);

    HMENU menu = GetMenu(window);
    ASSERT_NE(nullptr, menu);
    ASSERT_EQ(2, GetMenuItemCount(menu));
    EXPECT_EQ("&Options", menuText(menu, 0));
    EXPECT_EQ("Gateway", menuText(menu, 1));

    struct Item {
        UINT id;
        const char *text;
    };
    // Rows stand in menu order because items are looked up by position. Id 0 marks the separator.
    const Item options[] = {{CMD_SETTINGS, "&Settings..."}, {CMD_CONNECT, "&Connect"},
                            {CMD_DISCONNECT, "&Disconnect"}, {0, ""},
                            {CMD_LISTEN, "&Listen"}};
    const Item gateway[] = {{CMD_GATEWAY_SERIAL, "&Serial Port"}, {CMD_GATEWAY_INTERNET, "&Internet"}};
    struct Popup {
        int position;
        const Item *items;
        int count;
    } popups[] = {{0, options, 5}, {1, gateway, 2}};
    for (const Popup &p : popups) {
        HMENU popup = GetSubMenu(menu, p.position);
        ASSERT_NE(nullptr, popup);
        ASSERT_EQ(p.count, GetMenuItemCount(popup));
        for (int i = 0; i < p.count; ++i) {
            SCOPED_TRACE(p.items[i].text);
            UINT state = GetMenuState(popup, i, MF_BYPOSITION);
            // A separator has no command or label to compare, so its row ends here.
            if (p.items[i].id == 0) {
                EXPECT_TRUE(state & MF_SEPARATOR);
                continue;
            }
            EXPECT_EQ(p.items[i].id, GetMenuItemID(popup, i));
            EXPECT_EQ(p.items[i].text, menuText(popup, i));
            // The resource grays and checks nothing; the popup sets that.
            EXPECT_EQ(0u, state & (MF_GRAYED | MF_DISABLED | MF_CHECKED));
        }
    }
    DestroyWindow(window);
}

TEST(WindowClasses, CreationFailsWithoutAWindow)
{
    // An owner that is no window makes the creation fail, not crash.
    EXPECT_EQ(nullptr, ttyCreateTTYWindow(GetModuleHandleA(nullptr), reinterpret_cast<HWND>(0x7654),
                                          0, 0, 100, 100));
}

TEST(WindowClasses, CloseDestroysTopLevelButOnlyMinimisesMdiChild)
{
    zt::MdiFrame host = zt::createMdiFrame();
    ASSERT_NE(nullptr, host.client);

    enum How { CloseMessage, CloseCommand };
    for (How how : {CloseMessage, CloseCommand}) {
        SCOPED_TRACE(how == CloseMessage ? "WM_CLOSE" : "CMD_CLOSE");
        // Each round needs a new pair, because the previous one destroyed both windows.
        HWND top = createTopLevel();
        HWND child = zt::createMdiChild(host);
        ASSERT_NE(nullptr, top);
        ASSERT_NE(nullptr, child);
        // A child that started minimised would let the later check pass without the close doing
        // anything.
        ASSERT_FALSE(IsIconic(child));
        for (HWND window : {top, child}) {
            // SendMessageA returns only after the window procedure has handled the message, so
            // WM_CLOSE has taken effect without a message loop.
            if (how == CloseMessage)
                SendMessageA(window, WM_CLOSE, 0, 0);
            else
                SendMessageA(window, WM_COMMAND, CMD_CLOSE, 0);
        }
        // The command only posts WM_CLOSE: nothing happens before it is
        // dispatched.
        if (how == CloseCommand) {
            EXPECT_TRUE(IsWindow(top));
            // Posted messages wait in the thread's queue until a loop dispatches them.
            zt::pumpFor(200);
        }
        EXPECT_FALSE(IsWindow(top));
        EXPECT_TRUE(IsWindow(child));
        EXPECT_TRUE(IsIconic(child));
        EXPECT_TRUE(ttyIsTTYWnd(child));
        // An MDI child is destroyed through its client window, which keeps track of the children,
        // not with DestroyWindow.
        SendMessageA(host.client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
        EXPECT_FALSE(IsWindow(child));
    }
    zt::destroyMdiFrame(host);
}

LRESULT CALLBACK plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(WindowClasses, IsTTYWndOnlyForTheTwoClasses)
{
    zt::MdiFrame host = zt::createMdiFrame();
    HWND top = createTopLevel();
    HWND child = zt::createMdiChild(host);
    HWND other = CreateWindowExA(0, "STATIC", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // A name that starts like ours is not ours.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = plainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZOTTAWndClassX";
    RegisterClassA(&wc);
    HWND lookalike = CreateWindowExA(0, "ZOTTAWndClassX", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     wc.hInstance, nullptr);
    // After destruction the variable still holds the old handle value, which no longer names a
    // window.
    HWND destroyed = createTopLevel();
    DestroyWindow(destroyed);

    struct Case {
        const char *what;
        HWND window;
        int expected;
    } cases[] = {
        {"top-level", top, 1},
        {"MDI child", child, 1},
        {"STATIC", other, 0},
        {"look-alike class", lookalike, 0},
        {"the frame", host.frame, 0},
        {"destroyed", destroyed, 0},
        {"null", nullptr, 0},
        {"no window", reinterpret_cast<HWND>(0x7654), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, ttyIsTTYWnd(c.window));
    }
    DestroyWindow(lookalike);
    DestroyWindow(other);
    DestroyWindow(top);
    zt::destroyMdiFrame(host);
}

TEST(WindowClasses, DllVersion)
{
    // The exact number is pinned, so a version change has to be made here too.
    EXPECT_EQ(101, ttyGetDllVersion());
}

} // namespace
