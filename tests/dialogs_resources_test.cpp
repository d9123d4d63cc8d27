// The three dialog templates in ZOTTA.dll, read back from the module's
// resources: frame style, caption, font, and every control in tab order
// with its id, kind, text, style and place in dialog units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zotta.h"

namespace {

enum ClassAtom : WORD { kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kComboBox = 0x85 };

struct Control {
    int id;
    WORD kind;
    std::string text;
    DWORD style; // besides WS_CHILD | WS_VISIBLE
    short x, y, cx, cy;
};

struct Template {
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    WORD pointSize = 0;
    std::string face;
    std::vector<Control> controls;
};

// Reads a string or ordinal field; ordinals come back in ordinal.
const WORD *readField(const WORD *p, std::string *text, WORD *ordinal)
{
    text->clear();
    *ordinal = 0;
    if (*p == 0xFFFF) {
        *ordinal = p[1];
        return p + 2;
    }
    for (; *p; ++p)
        text->push_back(static_cast<char>(*p));
    return p + 1;
}

const WORD *alignDword(const WORD *p)
{
    return reinterpret_cast<const WORD *>((reinterpret_cast<ULONG_PTR>(p) + 3) & ~ULONG_PTR(3));
}

bool loadTemplate(int id, Template *out)
{
    // Nothing else here calls into the library, so it may not be loaded yet.
    HMODULE module = LoadLibraryA("ZOTTA.dll");
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    if (!found)
        return false;
    auto *head = static_cast<const DLGTEMPLATE *>(LockResource(LoadResource(module, found)));
    out->style = head->style;
    out->x = head->x;
    out->y = head->y;
    out->cx = head->cx;
    out->cy = head->cy;
    const WORD *p = reinterpret_cast<const WORD *>(head + 1);
    std::string text;
    WORD ordinal;
    p = readField(p, &text, &ordinal); // menu
    p = readField(p, &text, &ordinal); // class
    p = readField(p, &out->caption, &ordinal);
    if (head->style & DS_SETFONT) {
        out->pointSize = *p++;
        p = readField(p, &out->face, &ordinal);
    }
    for (int i = 0; i < head->cdit; ++i) {
        p = alignDword(p);
        auto *item = reinterpret_cast<const DLGITEMTEMPLATE *>(p);
        Control control;
        control.id = static_cast<short>(item->id);
        control.style = item->style & ~(WS_CHILD | WS_VISIBLE);
        control.x = item->x;
        control.y = item->y;
        control.cx = item->cx;
        control.cy = item->cy;
        p = reinterpret_cast<const WORD *>(reinterpret_cast<const char *>(item) + 18);
        std::string className;
        p = readField(p, &className, &control.kind);
        p = readField(p, &control.text, &ordinal);
        WORD extra = *p++;
        p = reinterpret_cast<const WORD *>(reinterpret_cast<const char *>(p) + extra);
        EXPECT_TRUE(item->style & WS_CHILD) << "control " << control.id;
        EXPECT_TRUE(item->style & WS_VISIBLE) << "control " << control.id;
        out->controls.push_back(control);
    }
    return true;
}

void expectControls(const Template &actual, const std::vector<Control> &expected)
{
    ASSERT_EQ(actual.controls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Control &a = actual.controls[i];
        const Control &e = expected[i];
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + e.text + "\" id " + std::to_string(e.id));
        EXPECT_EQ(a.id, e.id);
        EXPECT_EQ(a.kind, e.kind);
        EXPECT_EQ(a.text, e.text);
        EXPECT_EQ(a.style, e.style) << std::hex << "0x" << a.style << " vs 0x" << e.style;
        EXPECT_EQ(a.x, e.x);
        EXPECT_EQ(a.y, e.y);
        EXPECT_EQ(a.cx, e.cx);
        EXPECT_EQ(a.cy, e.cy);
    }
}

const DWORD kList = CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP;
const DWORD kBox = BS_AUTOCHECKBOX;
const DWORD kEditField = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

TEST(DialogResources, TerminalSettings)
{
    Template t;
    ASSERT_TRUE(loadTemplate(101, &t));
    EXPECT_EQ(t.style & ~DS_SETFONT, DWORD(WS_POPUP | WS_CAPTION));
    EXPECT_EQ(t.caption, "Terminal Settings");
    EXPECT_EQ(t.face, "Helv");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ((std::vector<short>{t.x, t.y, t.cx, t.cy}), (std::vector<short>{25, 20, 200, 175}));
    expectControls(t, {
        {-1, kButton, "&COM Options:", BS_GROUPBOX, 5, 5, 115, 130},
        {-1, kStatic, "&Port:", SS_RIGHT | WS_GROUP, 10, 20, 40, 10},
        {544, kComboBox, "", kList, 55, 20, 55, 35},
        {-1, kStatic, "&Baud Rate:", SS_RIGHT, 10, 35, 40, 10},
        {545, kComboBox, "", kList, 55, 35, 55, 35},
        {-1, kStatic, "&Data Bits:", SS_RIGHT, 10, 50, 40, 10},
        {546, kComboBox, "", kList, 55, 50, 55, 35},
        {-1, kStatic, "P&arity:", SS_RIGHT, 10, 65, 40, 10},
        {547, kComboBox, "", kList, 55, 65, 55, 35},
        {-1, kStatic, "&Stop Bits:", SS_RIGHT, 10, 80, 40, 10},
        {548, kComboBox, "", kList, 55, 80, 55, 35},
        {-1, kStatic, "F&low:", SS_RIGHT, 10, 95, 40, 10},
        {549, kButton, "DTR/DSR", kBox | WS_TABSTOP, 55, 95, 50, 10},
        {550, kButton, "RTS/CTS", kBox, 55, 105, 50, 10},
        {551, kButton, "XON/XOFF", kBox, 55, 115, 50, 10},
        {-1, kButton, "&TTY Options:", BS_GROUPBOX | WS_GROUP, 125, 5, 70, 55},
        {552, kButton, "Autowrap", kBox | WS_TABSTOP, 135, 20, 50, 10},
        {553, kButton, "New Line", kBox, 135, 30, 50, 10},
        {554, kButton, "Local Echo", kBox, 135, 40, 50, 10},
        {-1, kButton, "Control &Options", BS_GROUPBOX, 5, 135, 190, 35},
        {556, kButton, "Use CN_RECEIVE Notifications", kBox | WS_TABSTOP, 10, 150, 115, 10},
        {557, kButton, "Display Errors", kBox, 130, 150, 60, 10},
        {555, kButton, "&Font", BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 140, 70, 40, 14},
        {IDOK, kButton, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 90, 40, 14},
        {IDCANCEL, kButton, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 140, 110, 40, 14},
    });
}

TEST(DialogResources, InternetSettings)
{
    Template t;
    ASSERT_TRUE(loadTemplate(102, &t));
    EXPECT_EQ(t.style & ~DS_SETFONT, DWORD(DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(t.caption, "Internet Settings");
    EXPECT_EQ(t.face, "MS Sans Serif");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ((std::vector<short>{t.x, t.y, t.cx, t.cy}), (std::vector<short>{43, 59, 218, 60}));
    expectControls(t, {
        {201, kEdit, "", kEditField, 58, 4, 89, 12},
        {202, kStatic, "(The host name as an ASCII String name)", SS_LEFT | WS_GROUP, 11, 20, 145, 11},
        {IDOK, kButton, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 161, 2, 50, 14},
        {IDCANCEL, kButton, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 161, 19, 50, 14},
        {-1, kStatic, "Host Name:", SS_RIGHT | WS_GROUP, 6, 7, 44, 7},
        {204, kStatic, "Port Number:", SS_RIGHT | WS_GROUP, 4, 44, 49, 11},
        {203, kEdit, "", kEditField, 58, 42, 89, 12},
        {1000, kButton, "Check Host...", BS_PUSHBUTTON | WS_TABSTOP, 161, 37, 50, 14},
    });
}

TEST(DialogResources, HostInformation)
{
    Template t;
    ASSERT_TRUE(loadTemplate(103, &t));
    EXPECT_EQ(t.style & ~DS_SETFONT, DWORD(DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(t.caption, "Host Information");
    EXPECT_EQ(t.face, "MS Sans Serif");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ((std::vector<short>{t.x, t.y, t.cx, t.cy}), (std::vector<short>{65, 23, 137, 144}));
    const DWORD list = LBS_SORT | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
    expectControls(t, {
        {IDOK, kButton, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 48, 124, 40, 14},
        {205, kButton, "Host Name", BS_GROUPBOX, 4, 2, 128, 26},
        {206, kStatic, "HostName", SS_LEFT | WS_GROUP, 9, 14, 118, 8},
        {-1, kButton, "Host Addresses", BS_GROUPBOX, 4, 31, 128, 44},
        {208, kListBox, "", list | LBS_HASSTRINGS, 7, 45, 121, 30},
        {204, kButton, "Registered Host Aliases", BS_GROUPBOX, 4, 76, 128, 44},
        {207, kListBox, "", list, 8, 89, 121, 30},
    });
}

} // namespace
