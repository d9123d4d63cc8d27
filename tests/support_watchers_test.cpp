// The support library's watchers of this process's boxes: a box is counted
// before its dismissal is posted, so a test that reads the count right
// after the modal call returns sees the box.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace {

TEST(BoxWatchers, WindowWatcherHasFiredWhenTheBoxItDismissedReturns)
{
    zt::WindowWatcher watcher("#32770", "watched box", [](HWND box) {
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // An action that goes on after its dismissal, as one that reads
        // the window's state afterwards does.
        Sleep(300);
    });
    EXPECT_EQ(IDOK, MessageBoxA(nullptr, "watched", "watched box", MB_OK));
    EXPECT_TRUE(watcher.fired());
    EXPECT_TRUE(watcher.wait());
}

TEST(BoxWatchers, MessageBoxCatcherHasCountedEachBoxWhenItReturns)
{
    zt::MessageBoxCatcher catcher;
    for (int i = 1; i <= 10; ++i) {
        std::string text = "box " + std::to_string(i);
        EXPECT_EQ(IDOK, MessageBoxA(nullptr, text.c_str(), "caught box", MB_OK));
        EXPECT_EQ(i, catcher.count());
        EXPECT_EQ(text, catcher.text());
        EXPECT_EQ("caught box", catcher.caption());
    }
}

} // namespace
