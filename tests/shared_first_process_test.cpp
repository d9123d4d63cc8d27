// The first process to load ZOTTA.dll zeroes the shared objects, whatever
// they held. A mapping lives only while some process holds it, so this
// program holds and dirties the shared mappings itself before it loads the
// library at run time (it imports nothing from it): the read-loop mapping,
// by which the library tells that it is first, is left to the library.
#include <gtest/gtest.h>

#include <cstring>

#include "zotta.h"

namespace {

const char kReadLoopMap[] = "ttydllmemfilemap1" ZOTTA_OBJECT_SUFFIX;
// The export looked up at run time, by the name of this kind's DLL.
#ifdef _WIN64
const char kGetSharedExport[] = "ttyGetSharedTTYhWnd";
#else
const char kGetSharedExport[] = "_ttyGetSharedTTYhWnd@0";
#endif

struct DirtyMapping {
    const char *name;
    DWORD size;
    HANDLE mapping = nullptr;
    unsigned char *bytes = nullptr;

    DirtyMapping(const char *mapName, DWORD mapSize) : name(mapName), size(mapSize)
    {
        mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
        if (mapping)
            bytes = static_cast<unsigned char *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
        if (bytes)
            std::memset(bytes, 0xA5, size);
    }
    ~DirtyMapping()
    {
        if (bytes)
            UnmapViewOfFile(bytes);
        if (mapping)
            CloseHandle(mapping);
    }
    bool allZero() const
    {
        for (DWORD i = 0; i < size; ++i)
            if (bytes[i])
                return false;
        return true;
    }
};

TEST(SharedObjects, FirstProcessFindsEverythingZeroed)
{
    HANDLE before = OpenFileMappingA(FILE_MAP_READ, FALSE, kReadLoopMap);
    if (before)
        CloseHandle(before);
    ASSERT_EQ(before, nullptr) << "another process holds the library's mappings";

    DirtyMapping dirty[] = {{"ttydllmemfilemap2" ZOTTA_OBJECT_SUFFIX, 4096},
                            {"ttydllmemsharedinfo" ZOTTA_OBJECT_SUFFIX, sizeof(TtyState)},
                            {"ttydllmemsharedhWnd" ZOTTA_OBJECT_SUFFIX, sizeof(HWND)}};
    for (const DirtyMapping &m : dirty)
        ASSERT_NE(m.bytes, nullptr) << m.name;

    HMODULE library = LoadLibraryA("ZOTTA.dll");
    ASSERT_NE(library, nullptr);
    for (const DirtyMapping &m : dirty)
        EXPECT_TRUE(m.allZero()) << m.name << " kept what it held before the first load";

    using GetShared = HWND(WINAPI *)();
    auto getShared = reinterpret_cast<GetShared>(
        reinterpret_cast<void *>(GetProcAddress(library, kGetSharedExport)));
    ASSERT_NE(getShared, nullptr);
    EXPECT_EQ(getShared(), nullptr);
    FreeLibrary(library);
}

} // namespace
