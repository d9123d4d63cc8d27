// Entry point of ZOTTA.dll.
#include "internal.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return moduleAttach(instance);
    case DLL_PROCESS_DETACH:
        // A reserved argument other than null: the process is ending.
        return moduleDetach(reserved != nullptr);
    default:
        return TRUE;
    }
}
