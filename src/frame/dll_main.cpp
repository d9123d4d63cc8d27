// Entry point of ZOTTA.dll.
#include "internal.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return moduleAttach(instance);
    case DLL_PROCESS_DETACH:
        return moduleDetach();
    default:
        return TRUE;
    }
}
