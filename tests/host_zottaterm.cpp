// The sample host as a user meets it: zottaterm.exe runs under Wine as a
// process of its own and this program drives it from outside, as a user and
// a network peer would. It plays the TCP peers on 127.0.0.1, sends the
// frame its menu commands, and reads what the program shows: the terminal's
// title (WM_GETTEXT), the status bar's parts (SB_GETTEXT and SB_GETRECT into
// memory of the program's own) and the frame's menu (a probe DLL loaded into
// the program, since a menu cannot be read from another process).
//
// Usage: host_zottaterm ZOTTATERM.EXE PROBE.DLL [gtest flags]
#include "net_loopback_peer.h"
#include "support_core.h"
#include "test_support.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The caption of zottaterm's own boxes.
const char *const kBoxCaption = "zottaterm";
std::string zottatermExe;
std::string probeDll;

// Polls cond every 50 ms for up to ms; true once it holds.
bool waitFor(const std::function<bool()> &cond, DWORD ms = 10000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (cond())
            return true;
        if (GetTickCount() - start >= ms)
            return false;
        Sleep(50);
    }
}

struct WindowSearch {
    DWORD process;
    const char *className;
    std::vector<HWND> found;
};

BOOL CALLBACK collectWindows(HWND window, LPARAM lParam)
{
    auto *search = reinterpret_cast<WindowSearch *>(lParam);
    DWORD process = 0;
    char name[64] = "";
    GetWindowThreadProcessId(window, &process);
    GetClassNameA(window, name, sizeof name);
    if (process == search->process && IsWindowVisible(window) &&
        lstrcmpA(name, search->className) == 0)
        search->found.push_back(window);
    return TRUE;
}

// A running zottaterm.exe, ended when the object goes.
class Zottaterm {
public:
    Zottaterm() = default;
    Zottaterm(const Zottaterm &) = delete;
    Zottaterm &operator=(const Zottaterm &) = delete;
    ~Zottaterm()
    {
        if (!process_.hProcess)
            return;
        for (HWND box : boxes())
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        PostMessageA(frame_, WM_CLOSE, 0, 0);
        const bool ended = WaitForSingleObject(process_.hProcess, 10000) == WAIT_OBJECT_0;
        EXPECT_TRUE(ended) << "zottaterm ends when its frame is closed";
        if (!ended)
            TerminateProcess(process_.hProcess, 1);
        if (remote_)
            VirtualFreeEx(process_.hProcess, remote_, 0, MEM_RELEASE);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }

    // Starts it with args and waits for its frame, first terminal and
    // status bar.
    bool start(const std::string &args)
    {
        std::string command = "\"" + zottatermExe + "\" " + args;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process_))
            return false;
        bool up = waitFor([this] {
            frame_ = firstWindow("ZottaTermFrame");
            HWND client = frame_ ? FindWindowExA(frame_, nullptr, "MDICLIENT", nullptr) : nullptr;
            terminal_ = client ? FindWindowExA(client, nullptr, ZOTTA_MDI_WND_CLASS, nullptr) : nullptr;
            if (!terminal_)
                terminal_ = firstWindow(ZOTTA_WND_CLASS); // --window
            status_ = frame_ ? FindWindowExA(frame_, nullptr, STATUSCLASSNAMEA, nullptr) : nullptr;
            return terminal_ && status_;
        });
        if (!up)
            return false;
        remote_ = VirtualAllocEx(process_.hProcess, nullptr, 4096, MEM_COMMIT | MEM_RESERVE,
                                 PAGE_READWRITE);
        return remote_ != nullptr;
    }

    HWND frame() const { return frame_; }
    HWND terminal() const { return terminal_; }
    HANDLE process() const { return process_.hProcess; }

    // A command of the frame's Terminal menu, as if chosen.
    void choose(UINT command) const { PostMessageA(frame_, WM_COMMAND, command, 0); }

    // Returns once the program has taken every message posted or sent to it
    // before: a status bar mode switch queued behind them shows when it got
    // there (a dialog or box the messages opened runs it in its own loop).
    bool sync() const
    {
        PostMessageA(status_, SB_SIMPLE, TRUE, 0);
        bool done = waitFor([this] {
            DWORD_PTR simple = 0;
            return SendMessageTimeoutA(status_, SB_ISSIMPLE, 0, 0, SMTO_ABORTIFHUNG, 2000,
                                       &simple) && simple;
        });
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(status_, SB_SIMPLE, FALSE, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
        return done;
    }

    // The program's dialog (or box) with this caption, null when none is up.
    HWND dialog(const char *caption) const
    {
        for (HWND box : boxes()) {
            char text[64] = "";
            GetWindowTextA(box, text, sizeof text);
            if (lstrcmpA(text, caption) == 0)
                return box;
        }
        return nullptr;
    }

    std::string title() const
    {
        char text[256] = "";
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(terminal_, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 2000, &ignored);
        return text;
    }

    std::string statusText(int part) const
    {
        char text[512] = "";
        if (askStatus(SB_GETTEXTA, part))
            ReadProcessMemory(process_.hProcess, remote_, text, sizeof text - 1, nullptr);
        return text;
    }

    RECT statusRect(int part) const
    {
        RECT rect = {};
        if (askStatus(SB_GETRECT, part))
            ReadProcessMemory(process_.hProcess, remote_, &rect, sizeof rect, nullptr);
        return rect;
    }

    // GetMenuState of the command in the frame's menu, read inside the
    // program; 0xFFFFFFFF when it cannot be read.
    DWORD menuState(UINT command)
    {
        auto probe = reinterpret_cast<LPTHREAD_START_ROUTINE>(
            reinterpret_cast<void (*)()>(probeAddress("menuItemState@4", "menuItemState")));
        if (!probe)
            return 0xFFFFFFFFu;
        return runRemote(probe, reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(command)));
    }

    // Opens the frame's Terminal menu inside the program while every
    // RegEnumValueA of the library fails as for a deleted key; the calls it
    // made, 0xFFFFFFFF when it could not be done.
    DWORD openMenuOnFailingMap()
    {
        auto probe = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
            probeAddress("openMenuOnFailingMap@4", "openMenuOnFailingMap")));
        return probe ? runRemote(probe, nullptr) : 0xFFFFFFFFu;
    }

    // The text of the command's item in the frame's menu; "?" when there is
    // no such item.
    std::string menuText(UINT command)
    {
        auto probe = reinterpret_cast<LPTHREAD_START_ROUTINE>(
            reinterpret_cast<void (*)()>(probeAddress("menuItemText@4", "menuItemText")));
        void *text = probeAddress("probeText", "probeText");
        if (!probe || !text)
            return "?";
        DWORD length = runRemote(probe, reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(command)));
        if (length == 0xFFFFFFFFu)
            return "?";
        char buffer[256] = "";
        ReadProcessMemory(process_.hProcess, text, buffer, sizeof buffer - 1, nullptr);
        return buffer;
    }

    // The program's message boxes that are up.
    std::vector<HWND> boxes() const
    {
        WindowSearch search = {process_.dwProcessId, "#32770", {}};
        EnumWindows(collectWindows, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

private:
    HWND firstWindow(const char *className) const
    {
        WindowSearch search = {process_.dwProcessId, className, {}};
        EnumWindows(collectWindows, reinterpret_cast<LPARAM>(&search));
        return search.found.empty() ? nullptr : search.found.front();
    }

    bool askStatus(UINT message, int part) const
    {
        DWORD_PTR result = 0;
        std::vector<char> zero(512, 0);
        WriteProcessMemory(process_.hProcess, remote_, zero.data(), zero.size(), nullptr);
        return SendMessageTimeoutA(status_, message, static_cast<WPARAM>(part),
                                   reinterpret_cast<LPARAM>(remote_), SMTO_ABORTIFHUNG, 2000,
                                   &result) != 0;
    }

    DWORD runRemote(LPTHREAD_START_ROUTINE routine, LPVOID argument) const
    {
        HANDLE thread = CreateRemoteThread(process_.hProcess, nullptr, 0, routine, argument, 0,
                                           nullptr);
        if (!thread)
            return 0xFFFFFFFFu;
        DWORD code = 0xFFFFFFFFu;
        if (WaitForSingleObject(thread, 5000) != WAIT_OBJECT_0 || !GetExitCodeThread(thread, &code))
            code = 0xFFFFFFFFu;
        CloseHandle(thread);
        return code;
    }

    // Loads the probe into the program once (LoadLibraryA on a thread of
    // its own) and finds an export there at the offset it has here (by its
    // 32-bit decorated name or its plain name); null when it cannot.
    void *probeAddress(const char *decorated, const char *plain)
    {
        HMODULE local = LoadLibraryA(probeDll.c_str());
        FARPROC found = local ? GetProcAddress(local, decorated) : nullptr;
        if (!found && local)
            found = GetProcAddress(local, plain);
        if (!found || !remoteProbe())
            return nullptr;
        const auto offset = reinterpret_cast<BYTE *>(found) - reinterpret_cast<BYTE *>(local);
        return remoteProbe_ + offset;
    }

    BYTE *remoteProbe()
    {
        if (remoteProbe_)
            return remoteProbe_;
        WriteProcessMemory(process_.hProcess, remote_, probeDll.c_str(), probeDll.size() + 1,
                           nullptr);
        // LoadLibraryA takes one pointer, as a thread's start routine does;
        // kernel32 sits at the same address in every process.
        auto loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
        runRemote(loadLibrary, remote_);

        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process_.dwProcessId);
        MODULEENTRY32 module = {};
        module.dwSize = sizeof module;
        for (BOOL more = Module32First(snapshot, &module); more && !remoteProbe_;
             more = Module32Next(snapshot, &module)) {
            if (lstrcmpiA(module.szModule, "host_menu_probe.dll") == 0)
                remoteProbe_ = module.modBaseAddr;
        }
        CloseHandle(snapshot);
        return remoteProbe_;
    }

    PROCESS_INFORMATION process_ = {};
    HWND frame_ = nullptr;
    HWND terminal_ = nullptr;
    HWND status_ = nullptr;
    LPVOID remote_ = nullptr;
    BYTE *remoteProbe_ = nullptr;
};

// Width of a text in the status bar's font, measured with a status bar of
// this process (the same control and the same default font).
int statusTextWidth(const std::string &text)
{
    static HWND bar = [] {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr,
                                      nullptr, nullptr);
        return CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD, 0, 0, 0, 0, parent, nullptr,
                               nullptr, nullptr);
    }();
    HDC dc = GetDC(bar);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(bar, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size = {};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(bar, dc);
    return size.cx;
}

// The title and both status parts say state and detail (within 10 s), and
// each part is wide enough for its text (the last one beside the grip).
void expectShown(const Zottaterm &z, const std::string &state, const std::string &detail)
{
    bool shown = waitFor([&] {
        return z.title() == state && z.statusText(0) == state && z.statusText(1) == detail;
    });
    EXPECT_TRUE(shown) << "want \"" << state << "\" / \"" << detail << "\", shown: title \""
                       << z.title() << "\", status \"" << z.statusText(0) << "\" / \""
                       << z.statusText(1) << "\"";
    for (int part = 0; part < 2; part++) {
        std::string text = z.statusText(part);
        RECT rect = z.statusRect(part);
        int room = rect.right - rect.left - 6 - (part == 1 ? GetSystemMetrics(SM_CXVSCROLL) : 0);
        EXPECT_LE(statusTextWidth(text), room) << "status part " << part << " cuts \"" << text
                                               << "\"";
    }
}

struct MenuItem {
    UINT id;
    const char *name;
};
const std::vector<MenuItem> kTerminalMenu = {
    {CMD_SETTINGS, "Settings"}, {CMD_CONNECT, "Connect"}, {CMD_DISCONNECT, "Disconnect"},
    {CMD_LISTEN, "Listen"}, {CMD_GATEWAY_SERIAL, "Serial"}, {CMD_GATEWAY_INTERNET, "Internet"},
};
// The frame's own ids for Cascade, Tile and Arrange Icons.
const std::vector<MenuItem> kWindowMenu = {{1101, "Cascade"}, {1102, "Tile"}, {1103, "Arrange"}};

// A menu, one word per command: "+" can be chosen, "-" greyed, "*" checked.
std::string menuSummary(Zottaterm &z, const std::vector<MenuItem> &items)
{
    std::string summary;
    for (const MenuItem &item : items) {
        DWORD state = z.menuState(item.id);
        if (!summary.empty())
            summary += ' ';
        summary += item.name;
        if (state == 0xFFFFFFFFu) {
            summary += '?';
            continue;
        }
        summary += (state & (MF_GRAYED | MF_DISABLED)) ? '-' : '+';
        if (state & MF_CHECKED)
            summary += '*';
    }
    return summary;
}

void expectMenu(Zottaterm &z, const std::string &want,
                const std::vector<MenuItem> &items = kTerminalMenu)
{
    std::string got;
    waitFor([&] { return (got = menuSummary(z, items)) == want; }, 5000);
    EXPECT_EQ(got, want);
}

std::string peerName(SOCKET sock)
{
    sockaddr_in address = {};
    int length = sizeof address;
    getsockname(sock, reinterpret_cast<sockaddr *>(&address), &length);
    return std::string(inet_ntoa(address.sin_addr)) + ":" + std::to_string(ntohs(address.sin_port));
}

class ZottatermSession : public testing::Test {
protected:
    nettest::WinsockUser winsock;
    Zottaterm z;
};

TEST_F(ZottatermSession, ListenServesPeersOneAfterAnotherUntilTurnedOff)
{
    const unsigned short port = nettest::unusedPort();
    const std::string onPort = " on port " + std::to_string(port);
    ASSERT_TRUE(z.start("--listen " + std::to_string(port)));
    expectShown(z, "Listening" + onPort, "Waiting for a peer");
    expectMenu(z, "Settings- Connect- Disconnect- Listen+* Serial- Internet-*");
    expectMenu(z, "Cascade+ Tile+ Arrange+", kWindowMenu);

    for (int round = 1; round <= 3; round++) {
        SCOPED_TRACE("peer " + std::to_string(round));
        nettest::LoopbackPeer peer;
        ASSERT_EQ(peer.connectTo(port), 0);
        const std::string name = peerName(peer.conn);
        expectShown(z, "Peer " + name + onPort, "Nothing received yet");
        expectMenu(z, "Settings+ Connect- Disconnect+ Listen- Serial- Internet-*");

        // Served both ways: what it sends is counted, what is typed reaches it.
        const std::string line = "round " + std::to_string(round);
        ASSERT_TRUE(peer.sendText(line));
        expectShown(z, "Peer " + name + onPort, "7 bytes in, last \"" + line + "\"");
        PostMessageA(z.terminal(), WM_CHAR, '0' + round, 1);
        EXPECT_EQ(peer.receive(1), std::string(1, static_cast<char>('0' + round)));

        if (round == 1) {
            // One peer at a time: the next is refused, the first goes on.
            nettest::LoopbackPeer second;
            EXPECT_EQ(second.connectTo(port), WSAECONNREFUSED);
            ASSERT_TRUE(peer.sendText("still"));
            expectShown(z, "Peer " + name + onPort, "12 bytes in, last \"still\"");
            PostMessageA(z.terminal(), WM_CHAR, 'x', 1);
            EXPECT_EQ(peer.receive(1), "x");
        }

        if (round < 3) {
            peer.closeConnection();
        } else {
            z.choose(CMD_DISCONNECT);
            // An orderly end, not silence: receive() gives "" for both.
            EXPECT_TRUE(peer.sawClose(10000)) << "Disconnect closes the served connection";
        }
        expectShown(z, "Listening" + onPort, name + " left");
        EXPECT_TRUE(z.boxes().empty()) << "a server reports a peer's leaving without a box";
    }

    z.choose(CMD_LISTEN);
    expectShown(z, "Not listening (port " + std::to_string(port) + ")", "");
    expectMenu(z, "Settings+ Connect+ Disconnect- Listen+ Serial+ Internet+*");
    nettest::LoopbackPeer late;
    EXPECT_EQ(late.connectTo(port), WSAECONNREFUSED);
}

TEST_F(ZottatermSession, FrameMenuActsOnATopLevelTerminal)
{
    const unsigned short port = nettest::unusedPort();
    const std::string number = std::to_string(port);
    ASSERT_TRUE(z.start("--window --listen " + number));
    expectShown(z, "Listening on port " + number, "Waiting for a peer");
    expectMenu(z, "Settings- Connect- Disconnect- Listen+* Serial- Internet-*");
    expectMenu(z, "Cascade- Tile- Arrange-", kWindowMenu);
    z.choose(CMD_LISTEN);
    expectShown(z, "Not listening (port " + number + ")", "");
}

// The frame's "ANSI Emulation" item.
const std::vector<MenuItem> kEmulationItem = {{1201, "ANSI"}};

TEST_F(ZottatermSession, TerminalsAnswerAsAnsiTerminalsUnlessToldTeletype)
{
    zt::SerialPeer peer{zt::farEndOf(2)};
    ASSERT_TRUE(peer.ok());
    for (bool teletype : {false, true}) {
        SCOPED_TRACE(teletype ? "--teletype" : "by default");
        Zottaterm host;
        ASSERT_TRUE(host.start(std::string(teletype ? "--teletype " : "") + "--com 2"));
        expectShown(host, "COM2 at 9600 baud: connected", "Data shows in the window");
        expectMenu(host, teletype ? "ANSI+" : "ANSI+*", kEmulationItem);
        // The cursor position report a shell asks for: answered in ANSI
        // mode only.
        ASSERT_TRUE(peer.write("\x1b[6n"));
        EXPECT_EQ(peer.read(6, teletype ? 1000 : 5000), teletype ? "" : "\x1b[1;1R");
        // The menu switches the terminal, and shows what the library says.
        host.choose(1201);
        expectMenu(host, teletype ? "ANSI+*" : "ANSI+", kEmulationItem);
    }
}

TEST_F(ZottatermSession, PortThatCannotBeBoundIsSaidAndListenTriesAgain)
{
    nettest::LoopbackPeer holder;
    const unsigned short port = holder.listen();
    const std::string number = std::to_string(port);
    ASSERT_TRUE(z.start("--listen " + number));
    expectShown(z, "Not listening (port " + number + ")",
                "The port is in use or not allowed");
    EXPECT_TRUE(z.boxes().empty());
    expectMenu(z, "Settings+ Connect+ Disconnect- Listen+ Serial+ Internet+*");

    closesocket(holder.listener);
    holder.listener = INVALID_SOCKET;
    z.choose(CMD_LISTEN);
    expectShown(z, "Listening on port " + number, "Waiting for a peer");
}

TEST_F(ZottatermSession, ClientTellsConnectedLostAndNotConnected)
{
    nettest::LoopbackPeer server;
    const unsigned short port = server.listen();
    const std::string target = "127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(z.start("--connect " + target));
    ASSERT_TRUE(server.accept());
    expectShown(z, "Connected to " + target, "Nothing received yet");
    expectMenu(z, "Settings+ Connect- Disconnect+ Listen- Serial- Internet-*");
    ASSERT_TRUE(server.sendText("hello"));
    expectShown(z, "Connected to " + target, "5 bytes in, last \"hello\"");

    // The peer leaves: the library's "Connection lost" box, and the state.
    server.closeConnection();
    expectShown(z, "Connection to " + target + " lost", "The peer closed the connection");
    ASSERT_TRUE(waitFor([&] { return !z.boxes().empty(); }));
    for (HWND box : z.boxes())
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    expectMenu(z, "Settings+ Connect+ Disconnect- Listen+ Serial+ Internet+*");

    z.choose(CMD_CONNECT);
    ASSERT_TRUE(server.accept(5000));
    expectShown(z, "Connected to " + target, "Nothing received yet");
    z.choose(CMD_DISCONNECT);
    expectShown(z, "Not connected (" + target + ")", "");
    expectMenu(z, "Settings+ Connect+ Disconnect- Listen+ Serial+ Internet+*");
}

TEST_F(ZottatermSession, SerialTellsPortBaudAndConnection)
{
    ASSERT_TRUE(z.start("--com 2 --baud 19200"));
    expectShown(z, "COM2 at 19200 baud: connected", "Data shows in the window");
    expectMenu(z, "Settings+ Connect- Disconnect+ Listen- Serial-* Internet-");
    z.choose(CMD_DISCONNECT);
    expectShown(z, "COM2 at 19200 baud: not connected", "");
    expectMenu(z, "Settings+ Connect+ Disconnect- Listen- Serial+* Internet+");
    z.choose(CMD_CONNECT);
    expectShown(z, "COM2 at 19200 baud: connected", "Data shows in the window");
}


// Internet Settings through its dialog, as a user fills it in: the host
// name (nullptr: kept) and the port.
void changeInternetSettings(Zottaterm &z, const char *host, unsigned short port)
{
    z.choose(CMD_SETTINGS);
    HWND dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = z.dialog("Internet Settings")) != nullptr; }));
    DWORD_PTR ignored = 0;
    if (host)
        SendMessageTimeoutA(GetDlgItem(dialog, 201), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(host),
                            SMTO_ABORTIFHUNG, 2000, &ignored);
    const std::string number = std::to_string(port);
    SendMessageTimeoutA(GetDlgItem(dialog, 203), WM_SETTEXT, 0,
                        reinterpret_cast<LPARAM>(number.c_str()), SMTO_ABORTIFHUNG, 2000, &ignored);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(dialog); }));
}

// Settings changed while connected are for the next connection: the title
// keeps naming the one that is open, the status bar names the next.
TEST_F(ZottatermSession, SettingsChangedWhileConnectedAreForTheNextConnection)
{
    nettest::LoopbackPeer server, other;
    const std::string target = "127.0.0.1:" + std::to_string(server.listen());
    const unsigned short otherPort = other.listen();
    const std::string next = "localhost:" + std::to_string(otherPort);
    ASSERT_TRUE(z.start("--connect " + target));
    ASSERT_TRUE(server.accept(5000));
    expectShown(z, "Connected to " + target, "Nothing received yet");

    changeInternetSettings(z, "localhost", otherPort);
    expectShown(z, "Connected to " + target, "Nothing received yet; next: " + next);
    ASSERT_TRUE(server.sendText("old"));
    expectShown(z, "Connected to " + target, "3 bytes in, last \"old\"; next: " + next);

    z.choose(CMD_DISCONNECT);
    EXPECT_TRUE(server.sawClose(5000));
    expectShown(z, "Not connected (" + next + ")", "");
    z.choose(CMD_CONNECT);
    ASSERT_TRUE(other.accept(5000));
    expectShown(z, "Connected to " + next, "Nothing received yet");
}

// A server's port changed while it serves: the title names the port
// served; once the peer leaves it listens on the new port, and says so.
TEST_F(ZottatermSession, ServerListensAgainOnThePortOfItsSettings)
{
    const unsigned short port = nettest::unusedPort();
    const unsigned short newPort = nettest::unusedPort();
    const std::string onPort = " on port " + std::to_string(port);
    ASSERT_TRUE(z.start("--listen " + std::to_string(port)));
    expectShown(z, "Listening" + onPort, "Waiting for a peer");
    nettest::LoopbackPeer peer;
    ASSERT_EQ(peer.connectTo(port), 0);
    const std::string name = peerName(peer.conn);
    expectShown(z, "Peer " + name + onPort, "Nothing received yet");

    changeInternetSettings(z, nullptr, newPort);
    expectShown(z, "Peer " + name + onPort,
                "Nothing received yet; next: port " + std::to_string(newPort));
    peer.closeConnection();
    expectShown(z, "Listening on port " + std::to_string(newPort), name + " left");
    nettest::LoopbackPeer late, next;
    EXPECT_EQ(late.connectTo(port), WSAECONNREFUSED);
    EXPECT_EQ(next.connectTo(newPort), 0);
}

// Closing a terminal (its close box) ends its listening and removes it:
// nothing is left to reach, the Window menu lists only the terminals that
// are open, and however many are opened and closed there is room for more.
TEST_F(ZottatermSession, ClosingATerminalEndsItAndRemovesIt)
{
    const UINT kNewTerminal = 1001, kFirstChild = 2000;
    const unsigned short port = nettest::unusedPort();
    ASSERT_TRUE(z.start("--listen " + std::to_string(port)));
    expectShown(z, "Listening on port " + std::to_string(port), "Waiting for a peer");
    HWND listening = z.terminal();
    z.choose(kNewTerminal);
    ASSERT_TRUE(z.sync());
    EXPECT_NE(z.menuState(kFirstChild + 1), 0xFFFFFFFFu) << "two terminals listed";

    PostMessageA(listening, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(listening); })) << "the window is destroyed";
    nettest::LoopbackPeer peer;
    EXPECT_EQ(peer.connectTo(port), WSAECONNREFUSED) << "nothing listens";
    EXPECT_NE(z.menuState(kFirstChild), 0xFFFFFFFFu);
    EXPECT_EQ(z.menuState(kFirstChild + 1), 0xFFFFFFFFu) << "only the open terminal is listed";

    for (int round = 0; round < 40; round++) {
        z.choose(kNewTerminal);
        z.choose(CMD_CLOSE);
    }
    ASSERT_TRUE(z.sync());
    EXPECT_TRUE(z.boxes().empty()) << "room for every new terminal";
    EXPECT_EQ(z.menuState(kFirstChild + 1), 0xFFFFFFFFu) << "only the open terminal is listed";
    z.choose(CMD_CLOSE);
    EXPECT_TRUE(waitFor([&] { return z.statusText(0) == "No terminal open"; }));
    expectMenu(z, "Settings- Connect- Disconnect- Listen- Serial- Internet-");
    EXPECT_EQ(z.menuState(kFirstChild), 0xFFFFFFFFu);
}

// ---- Serial ports by name, and a server on one address ----

// A port name that opens nothing is named in the box that says so.
TEST_F(ZottatermSession, PortThatDoesNotOpenIsNamedInItsBox)
{
    ASSERT_TRUE(z.start("--port COM99"));
    HWND box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = z.dialog(kBoxCaption)) != nullptr; }));
    EXPECT_EQ(zt::readBox(box).text, "Could not open COM99: the port is missing or in use.");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    expectShown(z, "COM99 at 9600 baud: not connected", "");
}

// The Edit menu forwards to the current terminal; File > Log to File...
// takes a file through the common dialog, the status bar says the terminal
// logs while it does, what the far end sends lands in the file, and the
// command chosen again stops the log.
BOOL CALLBACK findEdit(HWND child, LPARAM lParam)
{
    char name[16] = "";
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, "Edit") != 0 || !IsWindowVisible(child))
        return TRUE;
    *reinterpret_cast<HWND *>(lParam) = child;
    return FALSE;
}

TEST_F(ZottatermSession, EditMenuAndLogToFile)
{
    HANDLE farEnd = zt::openLine(zt::farEndOf(2), false, 9600);
    ASSERT_NE(farEnd, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(z.start("--com 2"));
    expectShown(z, "COM2 at 9600 baud: connected", "Data shows in the window");
    EXPECT_EQ(z.menuText(CMD_COPY), "&Copy\tCtrl+Shift+C");
    EXPECT_EQ(z.menuText(CMD_PASTE), "&Paste\tCtrl+Shift+V");
    EXPECT_EQ(z.menuText(CMD_SELECT_ALL), "Select &All");

    char directory[MAX_PATH];
    GetTempPathA(sizeof directory, directory);
    const std::string path = std::string(directory) + "zt.log";
    DeleteFileA(path.c_str());
    const UINT kLogCommand = 1004;
    z.choose(kLogCommand);
    HWND dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = z.dialog("Log to File")) != nullptr; }));
    HWND name = nullptr;
    ASSERT_TRUE(waitFor([&] {
        EnumChildWindows(dialog, findEdit, reinterpret_cast<LPARAM>(&name));
        return name != nullptr;
    }));
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()),
                        SMTO_ABORTIFHUNG, 2000, &ignored);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    expectShown(z, "COM2 at 9600 baud: connected",
                "Logging to zt.log; Data shows in the window");
    EXPECT_EQ(z.menuState(kLogCommand) & MF_CHECKED, static_cast<DWORD>(MF_CHECKED));

    ASSERT_TRUE(zt::writeAll(farEnd, "boot log\r\n", 10));
    std::string logged;
    EXPECT_TRUE(waitFor([&] {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        char buffer[64] = "";
        DWORD done = 0;
        ReadFile(file, buffer, sizeof buffer - 1, &done, nullptr);
        CloseHandle(file);
        logged.assign(buffer, done);
        return logged == "boot log\r\n";
    })) << logged;

    z.choose(kLogCommand);
    expectShown(z, "COM2 at 9600 baud: connected", "Data shows in the window");
    EXPECT_EQ(z.menuState(kLogCommand) & MF_CHECKED, 0u);
    CloseHandle(farEnd);
    DeleteFileA(path.c_str());
}

// A port that only its name reaches carries the terminal's bytes both ways,
// and the title and status name it as given.
TEST_F(ZottatermSession, PortByNameOpensThatLine)
{
    struct Case {
        const char *name;
        int comNumber;
    };
    for (const Case &c : {Case{"COM7", 7}, Case{"\\\\.\\COM10", 10}, Case{"COM17", 17},
                          Case{"COM200", 200}}) {
        SCOPED_TRACE(c.name);
        HANDLE farEnd = zt::openLine(c.comNumber + zt::kNamedLineFarOffset, false, 9600);
        ASSERT_NE(farEnd, INVALID_HANDLE_VALUE);
        {
            Zottaterm named;
            ASSERT_TRUE(named.start(std::string("--port ") + c.name + " --baud 19200"));
            expectShown(named, std::string(c.name) + " at 19200 baud: connected",
                        "Data shows in the window");
            PostMessageA(named.terminal(), WM_CHAR, 'n', 1);
            EXPECT_EQ(zt::readUpTo(farEnd, 1, 5000), "n");
        }
        CloseHandle(farEnd);
    }
}

// A serial-device map whose key fails as a whole (deleted while it is read)
// leaves the Port menu empty, and opening the menu asks the map once.
TEST_F(ZottatermSession, PortMenuOpensWhenTheSerialMapFails)
{
    ASSERT_TRUE(z.start(""));
    expectShown(z, "COM1 at 9600 baud: not connected", "");
    EXPECT_EQ(1u, z.openMenuOnFailingMap());
    EXPECT_EQ("No serial ports", z.menuText(3000));
    EXPECT_EQ(z.menuState(3000) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
}

// Typed text longer than a second of line time (30 bytes at 300 baud) goes
// out piece by piece, a piece at each tick, and arrives whole and in order.
TEST_F(ZottatermSession, LongTypedTextArrivesWholeInPieces)
{
    std::string text;
    for (int i = 0; text.size() < 190; i++)
        text += std::to_string(i) + ",";
    HANDLE farEnd = zt::openLine(17 + zt::kNamedLineFarOffset, false, 300);
    ASSERT_NE(farEnd, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(z.start("--port COM17 --baud 300 --poll 20 --type " + text));
    EXPECT_EQ(zt::readUpTo(farEnd, text.size() + 1, 20000), text + "\r");
    CloseHandle(farEnd);
}

// A port behind a device server opens as a serial port: the title names
// it, and typed bytes reach the device behind the server.
TEST_F(ZottatermSession, PortBehindADeviceServerOpens)
{
    const int port = zt::deviceServerPort("rfc2217");
    ASSERT_NE(port, 0) << "the harness lists no device server";
    const std::string name = "rfc2217://127.0.0.1:" + std::to_string(port);
    HANDLE device = zt::openLine(zt::kDeviceServerRfc2217Com, false, 9600);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    {
        Zottaterm remote;
        ASSERT_TRUE(remote.start("--port " + name + " --baud 19200"));
        expectShown(remote, name + " at 19200 baud: connected", "Data shows in the window");
        PostMessageA(remote.terminal(), WM_CHAR, 'r', 1);
        EXPECT_EQ(zt::readUpTo(device, 1, 5000), "r");
    }
    CloseHandle(device);
}

// The Port menu lists the ports the library finds, in its order; picking
// one sets the device that Connect opens, and an open line keeps its own.
TEST_F(ZottatermSession, PortMenuOffersThePortsPresent)
{
    const UINT kFirstPort = 3000;
    std::vector<char> list(4096);
    const int count = ttyListSerialPorts(list.data(), static_cast<int>(list.size()));
    std::vector<std::string> present;
    for (const char *name = list.data(); *name; name += strlen(name) + 1)
        present.push_back(name);
    ASSERT_EQ(static_cast<int>(present.size()), count);
    ASSERT_TRUE(std::find(present.begin(), present.end(), "COM17") != present.end());

    ASSERT_TRUE(z.start(""));
    expectShown(z, "COM1 at 9600 baud: not connected", "");
    std::vector<std::string> offered;
    for (UINT id = kFirstPort; z.menuText(id) != "?"; id++)
        offered.push_back(z.menuText(id));
    EXPECT_EQ(offered, present);

    const UINT com17 =
        kFirstPort + static_cast<UINT>(std::find(present.begin(), present.end(), "COM17") - present.begin());
    const UINT com1 =
        kFirstPort + static_cast<UINT>(std::find(present.begin(), present.end(), "COM1") - present.begin());
    HANDLE farEnd = zt::openLine(17 + zt::kNamedLineFarOffset, false, 9600);
    ASSERT_NE(farEnd, INVALID_HANDLE_VALUE);
    z.choose(com17);
    expectShown(z, "COM17 at 9600 baud: not connected", "");
    EXPECT_EQ(z.menuState(com17) & (MF_CHECKED | MF_GRAYED), static_cast<UINT>(MF_CHECKED));
    z.choose(CMD_CONNECT);
    expectShown(z, "COM17 at 9600 baud: connected", "Data shows in the window");
    PostMessageA(z.terminal(), WM_CHAR, 'p', 1);
    EXPECT_EQ(zt::readUpTo(farEnd, 1, 5000), "p");

    z.choose(com1);
    ASSERT_TRUE(z.sync());
    expectShown(z, "COM17 at 9600 baud: connected", "Data shows in the window");
    EXPECT_EQ(z.menuState(com1) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    CloseHandle(farEnd);
}

// Connects to address:port; the WSA error code, 0 on success.
int connectToAddress(nettest::LoopbackPeer &peer, const char *address, unsigned short port)
{
    peer.conn = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = nettest::loopback(port);
    to.sin_addr.s_addr = inet_addr(address);
    if (connect(peer.conn, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0)
        return 0;
    int code = WSAGetLastError();
    closesocket(peer.conn);
    peer.conn = INVALID_SOCKET;
    return code;
}

// A server on one address takes peers there only, names the address, and
// listens there again once its peer has left.
TEST_F(ZottatermSession, ServerOnOneAddressServesThereOnly)
{
    const unsigned short port = nettest::unusedPort();
    const std::string place = "127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(z.start("--listen " + place));
    expectShown(z, "Listening on " + place, "Waiting for a peer");
    nettest::LoopbackPeer elsewhere;
    EXPECT_EQ(connectToAddress(elsewhere, "127.0.0.2", port), WSAECONNREFUSED);

    for (int round = 1; round <= 2; round++) {
        SCOPED_TRACE("peer " + std::to_string(round));
        nettest::LoopbackPeer peer;
        ASSERT_EQ(peer.connectTo(port), 0);
        const std::string name = peerName(peer.conn);
        expectShown(z, "Peer " + name + " on " + place, "Nothing received yet");
        peer.closeConnection();
        expectShown(z, "Listening on " + place, name + " left");
    }
}

// An address that is not this machine's cannot be listened on, and says so.
TEST_F(ZottatermSession, ServerOnAnAddressNotLocalSaysSo)
{
    const std::string place = "192.0.2.1:" + std::to_string(nettest::unusedPort());
    ASSERT_TRUE(z.start("--listen " + place));
    expectShown(z, "Not listening (" + place + ")", "The port is in use or the address not local");
}

// ---- Every command from every source on every kind of terminal ----

// Where a command comes from: the frame's Terminal menu, the terminal's
// own menu (a pick posts WM_COMMAND to the terminal), or another program
// that sends it to the terminal.
enum class Source { Frame, TerminalMenu, OtherProgram };
const char *sourceName(Source source)
{
    switch (source) {
    case Source::Frame: return "the frame's menu";
    case Source::TerminalMenu: return "the terminal's own menu";
    default: return "another program";
    }
}

enum class Kind { Serial, Client, Listening, Serving, Lost };
const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Serial: return "serial";
    case Kind::Client: return "client";
    case Kind::Listening: return "listening";
    case Kind::Serving: return "serving";
    default: return "lost";
    }
}

// What the far ends can see of a terminal.
enum class Wire {
    None,         // nothing to check
    SerialUp,     // a typed character reaches the far end of COM2
    ClientUp,     // the test's server holds the connection (accepting it first if new)
    ClientDown,   // the test's server saw its connection close
    Listening,    // a new peer connects
    NotListening, // a new peer is refused
    Served,       // the peer gets typed characters; a second peer is refused
    Relistening,  // the peer saw its connection close; a new peer connects
    ServedGone,   // the peer saw its connection close; a new peer is refused
};

// A zottaterm whose one terminal (top-level, so that it has a menu of its
// own) is of one kind, with the far ends the test plays.
struct Scene {
    Zottaterm z;
    nettest::LoopbackPeer server; // the client's server
    nettest::LoopbackPeer peer;   // the served peer
    HANDLE farEnd = INVALID_HANDLE_VALUE;
    unsigned short port = 0;      // the listening port, or the server's
    std::string target, peerAddress;

    Scene() = default;
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;
    ~Scene()
    {
        if (farEnd != INVALID_HANDLE_VALUE)
            CloseHandle(farEnd);
    }

    // Words with {P} (the port), {T} (host:port) and {X} (the peer) filled in.
    std::string fill(std::string text) const
    {
        const std::pair<const char *, std::string> marks[] = {
            {"{P}", std::to_string(port)}, {"{T}", target}, {"{X}", peerAddress}};
        for (const auto &mark : marks) {
            for (size_t at; (at = text.find(mark.first)) != std::string::npos;)
                text.replace(at, 3, mark.second);
        }
        return text;
    }

    bool setUp(Kind kind)
    {
        switch (kind) {
        case Kind::Serial:
            farEnd = zt::openLine(zt::farEndOf(2), false, 9600);
            return farEnd != INVALID_HANDLE_VALUE && z.start("--window --com 2");
        case Kind::Client:
        case Kind::Lost:
            port = server.listen();
            target = "127.0.0.1:" + std::to_string(port);
            if (!z.start("--window --connect " + target) || !server.accept(5000))
                return false;
            if (kind == Kind::Lost) {
                server.closeConnection();
                if (!waitFor([&] { return z.dialog("WSA_READ") != nullptr; }))
                    return false;
                PostMessageA(z.dialog("WSA_READ"), WM_COMMAND, IDOK, 0);
                return waitFor([&] { return z.boxes().empty(); });
            }
            return true;
        default:
            port = nettest::unusedPort();
            if (!z.start("--window --listen " + std::to_string(port)))
                return false;
            if (kind == Kind::Serving) {
                // Listening starts once the terminal is up.
                const std::string listening = "Listening on port " + std::to_string(port);
                if (!waitFor([&] { return z.title() == listening; }) || peer.connectTo(port) != 0)
                    return false;
                peerAddress = peerName(peer.conn);
            }
            return true;
        }
    }

    void send(Source source, UINT command) const
    {
        switch (source) {
        case Source::Frame:
            z.choose(command);
            break;
        case Source::TerminalMenu:
            PostMessageA(z.terminal(), WM_COMMAND, command, 0);
            break;
        case Source::OtherProgram:
            SendNotifyMessageA(z.terminal(), WM_COMMAND, command, 0);
            break;
        }
    }

    void checkWire(Wire wire)
    {
        switch (wire) {
        case Wire::None:
            break;
        case Wire::SerialUp:
            PostMessageA(z.terminal(), WM_CHAR, 'q', 1);
            EXPECT_EQ(zt::readUpTo(farEnd, 1, 5000), "q") << "COM2 carries what is typed";
            break;
        case Wire::ClientUp:
            if (server.conn == INVALID_SOCKET) {
                ASSERT_TRUE(server.accept(5000)) << "the server gets the connection";
            }
            PostMessageA(z.terminal(), WM_CHAR, 'q', 1);
            EXPECT_EQ(server.receive(1, 5000), "q") << "the server's connection carries what is typed";
            break;
        case Wire::ClientDown:
            EXPECT_TRUE(server.sawClose(5000)) << "the server's connection is closed";
            break;
        case Wire::Listening: {
            nettest::LoopbackPeer next;
            EXPECT_EQ(next.connectTo(port), 0) << "a peer can connect";
            break;
        }
        case Wire::NotListening: {
            nettest::LoopbackPeer next;
            EXPECT_EQ(next.connectTo(port), WSAECONNREFUSED) << "nothing listens";
            break;
        }
        case Wire::Served: {
            PostMessageA(z.terminal(), WM_CHAR, 'q', 1);
            EXPECT_EQ(peer.receive(1, 5000), "q") << "the peer is still served";
            nettest::LoopbackPeer second;
            EXPECT_EQ(second.connectTo(port), WSAECONNREFUSED) << "one peer at a time";
            break;
        }
        case Wire::Relistening:
        case Wire::ServedGone: {
            EXPECT_TRUE(peer.sawClose(5000)) << "the peer's connection is closed";
            nettest::LoopbackPeer next;
            EXPECT_EQ(next.connectTo(port), wire == Wire::Relistening ? 0 : WSAECONNREFUSED)
                << (wire == Wire::Relistening ? "listening again" : "nothing listens");
            break;
        }
        }
    }
};

struct Outcome {
    const char *title;  // also the status bar's first part; nullptr: the kind's own
    const char *detail; // the status bar's second part
    Wire wire;
    const char *dialog = nullptr; // caption of the dialog the command opens
    bool gone = false;            // the terminal's window is destroyed
};

struct KindRow {
    Kind kind;
    Outcome before; // the kind's own state, which a refused command keeps
    std::vector<std::pair<UINT, Outcome>> commands;
};

const Outcome kKeep = {nullptr, nullptr, Wire::None};

std::vector<KindRow> commandTable()
{
    const Outcome serialUp = {"COM2 at 9600 baud: connected", "Data shows in the window",
                              Wire::SerialUp};
    const Outcome clientUp = {"Connected to {T}", "Nothing received yet", Wire::ClientUp};
    const Outcome listening = {"Listening on port {P}", "Waiting for a peer", Wire::Listening};
    const Outcome serving = {"Peer {X} on port {P}", "Nothing received yet", Wire::Served};
    const Outcome lost = {"Connection to {T} lost", "The peer closed the connection", Wire::None};
    const Outcome terminalSettings = {nullptr, nullptr, Wire::None, "Terminal Settings"};
    const Outcome internetSettings = {nullptr, nullptr, Wire::None, "Internet Settings"};
    auto gone = [](Wire wire) { return Outcome{"", "", wire, nullptr, true}; };
    return {
        {Kind::Serial, serialUp,
         {{CMD_SETTINGS, terminalSettings}, {CMD_CONNECT, kKeep},
          {CMD_DISCONNECT, {"COM2 at 9600 baud: not connected", "", Wire::None}},
          {CMD_LISTEN, kKeep}, {CMD_GATEWAY_SERIAL, kKeep}, {CMD_GATEWAY_INTERNET, kKeep},
          {CMD_CLOSE, gone(Wire::None)}}},
        {Kind::Client, clientUp,
         {{CMD_SETTINGS, internetSettings}, {CMD_CONNECT, kKeep},
          {CMD_DISCONNECT, {"Not connected ({T})", "", Wire::ClientDown}},
          {CMD_LISTEN, kKeep}, {CMD_GATEWAY_SERIAL, kKeep}, {CMD_GATEWAY_INTERNET, kKeep},
          {CMD_CLOSE, gone(Wire::ClientDown)}}},
        {Kind::Listening, listening,
         {{CMD_SETTINGS, kKeep}, {CMD_CONNECT, kKeep}, {CMD_DISCONNECT, kKeep},
          {CMD_LISTEN, {"Not listening (port {P})", "", Wire::NotListening}},
          {CMD_GATEWAY_SERIAL, kKeep}, {CMD_GATEWAY_INTERNET, kKeep},
          {CMD_CLOSE, gone(Wire::NotListening)}}},
        {Kind::Serving, serving,
         {{CMD_SETTINGS, internetSettings}, {CMD_CONNECT, kKeep},
          {CMD_DISCONNECT, {"Listening on port {P}", "{X} left", Wire::Relistening}},
          {CMD_LISTEN, kKeep}, {CMD_GATEWAY_SERIAL, kKeep}, {CMD_GATEWAY_INTERNET, kKeep},
          {CMD_CLOSE, gone(Wire::ServedGone)}}},
        {Kind::Lost, lost,
         {{CMD_SETTINGS, internetSettings},
          {CMD_CONNECT, {"Connected to {T}", "Nothing received yet", Wire::ClientUp}},
          {CMD_DISCONNECT, kKeep},
          // The test's server holds the port.
          {CMD_LISTEN, {"Not listening (port {P})", "The port is in use or not allowed",
                        Wire::None}},
          {CMD_GATEWAY_SERIAL, {"COM1 at 9600 baud: not connected", "", Wire::None}},
          {CMD_GATEWAY_INTERNET, kKeep}, {CMD_CLOSE, gone(Wire::None)}}},
    };
}

const char *commandName(UINT command)
{
    for (const MenuItem &item : kTerminalMenu) {
        if (item.id == command)
            return item.name;
    }
    return command == CMD_CLOSE ? "Close" : "?";
}

class ZottatermCommands : public testing::TestWithParam<Kind> {
protected:
    nettest::WinsockUser winsock;
};

// A command that the state allows does what it says and the words follow;
// one it does not allow changes nothing, whichever way it comes, and opens
// no box. What the far ends see always agrees with the words.
TEST_P(ZottatermCommands, EveryCommandFromEverySourceKeepsWordsAndWireTrue)
{
    for (const KindRow &row : commandTable()) {
        if (row.kind != GetParam())
            continue;
        for (const auto &[command, outcome] : row.commands) {
            for (Source source : {Source::Frame, Source::TerminalMenu, Source::OtherProgram}) {
                SCOPED_TRACE(std::string(kindName(row.kind)) + " terminal, " +
                             commandName(command) + " from " + sourceName(source));
                Scene scene;
                ASSERT_TRUE(scene.setUp(row.kind));
                expectShown(scene.z, scene.fill(row.before.title), scene.fill(row.before.detail));
                scene.send(source, command);
                ASSERT_TRUE(scene.z.sync());

                HWND dialog = nullptr;
                if (outcome.dialog) {
                    EXPECT_TRUE(waitFor([&] { return (dialog = scene.z.dialog(outcome.dialog)) != nullptr; }))
                        << "the command opens " << outcome.dialog;
                    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                    waitFor([&] { return !IsWindow(dialog); });
                }
                EXPECT_TRUE(scene.z.boxes().empty()) << "a box is up";
                const Outcome &after = outcome.title ? outcome : row.before;
                if (outcome.gone) {
                    EXPECT_TRUE(waitFor([&] { return !IsWindow(scene.z.terminal()); }))
                        << "the terminal's window is destroyed";
                    EXPECT_TRUE(waitFor([&] { return scene.z.statusText(0) == "No terminal open"; }))
                        << "status \"" << scene.z.statusText(0) << "\"";
                } else {
                    expectShown(scene.z, scene.fill(after.title), scene.fill(after.detail));
                }
                scene.checkWire(after.wire);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZottatermCommands,
                         testing::Values(Kind::Serial, Kind::Client, Kind::Listening,
                                         Kind::Serving, Kind::Lost),
                         [](const testing::TestParamInfo<Kind> &info) {
                             std::string name = kindName(info.param);
                             name[0] = static_cast<char>(name[0] - 'a' + 'A');
                             return name;
                         });

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc < 3) {
        fprintf(stderr, "usage: host_zottaterm ZOTTATERM.EXE PROBE.DLL [gtest flags]\n");
        return 2;
    }
    // CTest names the files by their Unix paths.
    zottatermExe = zt::windowsPath(argv[1]);
    probeDll = zt::windowsPath(argv[2]);
    return RUN_ALL_TESTS();
}
