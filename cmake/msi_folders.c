/* Custom actions of the ZOTTA installer (cmake/msi.cmake), in a DLL that
 * the package carries in its Binary table (custom action type 1), so that
 * no install depends on a script engine that may be missing or blocked.
 *
 * The folders above INSTALLDIR that an install makes are remembered (the
 * property ZOTTA_MADE_FOLDERS, kept in the registry beside the install
 * folder) so that the uninstall removes them again once they are empty.
 * Windows Installer removes only the folders of its Directory table, and
 * INSTALLDIR= given on the command line puts the install folder below
 * folders that table does not know.
 *
 * The list is the folders' full paths, deepest first, each ended by "|":
 * no file or folder name can hold that character (Microsoft's "Naming
 * Files, Paths, and Namespaces"), where ";" and every other separator of
 * lists in Windows Installer can be part of a name. */
#define _WIN32_WINNT 0x0601
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#define SEPARATOR L'|'

static void release(void *block)
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

/* A property's value in a block of the process heap, or NULL. Its size is
 * asked first with an empty buffer, as MsiGetProperty's documentation
 * says; the size it gives leaves out the terminating null. */
static WCHAR *getProperty(MSIHANDLE install, const WCHAR *name)
{
    WCHAR empty[1] = L"";
    DWORD size = 0;
    UINT rc = MsiGetPropertyW(install, name, empty, &size);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
        return NULL;
    ++size;
    WCHAR *value = HeapAlloc(GetProcessHeap(), 0, size * sizeof(WCHAR));
    if (!value)
        return NULL;
    if (MsiGetPropertyW(install, name, value, &size) != ERROR_SUCCESS) {
        release(value);
        return NULL;
    }
    return value;
}

/* How much of a full path names its root, which is never made: "C:" of
 * "C:\...", "\\server\share" of a UNC path; 0 when there is none. */
static int rootLength(const WCHAR *path, int length)
{
    if (length >= 2 && path[1] == L':')
        return 2;
    if (length >= 2 && path[0] == L'\\' && path[1] == L'\\') {
        int separators = 0;
        for (int i = 2; i < length; ++i) {
            if (path[i] == L'\\' && ++separators == 2)
                return i;
        }
        return length;
    }
    return 0;
}

/* The remembered list names the folder path[0, length) (compared as the
 * file system compares names: ordinal, case ignored). */
static BOOL listNames(const WCHAR *list, const WCHAR *path, int length)
{
    while (*list) {
        const WCHAR *end = list;
        while (*end && *end != SEPARATOR)
            ++end;
        if (CompareStringOrdinal(list, (int)(end - list), path, length, TRUE) == CSTR_EQUAL)
            return TRUE;
        list = *end ? end + 1 : end;
    }
    return FALSE;
}

/* Only a folder that the system says is not there counts as missing: one
 * it cannot look at (access denied) may be someone's. */
static BOOL folderMissing(const WCHAR *path)
{
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
        return FALSE;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

/* Immediate, at install (after CostFinalize, when INSTALLDIR is a full
 * path): the parents of INSTALLDIR that do not exist, deepest first, up
 * to the first one that does. A folder that an installed version made
 * and that is still above INSTALLDIR counts as made too: that version's
 * removal takes it away before this one's files go in. */
UINT __stdcall FindMadeFolders(MSIHANDLE install)
{
    UINT rc = ERROR_INSTALL_FAILURE;
    WCHAR *made = NULL;
    WCHAR *remembered = getProperty(install, L"ZOTTA_MADE_FOLDERS");
    WCHAR *dir = getProperty(install, L"INSTALLDIR");
    if (!remembered || !dir)
        goto done;
    int length = lstrlenW(dir);
    while (length > 0 && dir[length - 1] == L'\\')
        dir[--length] = 0;
    int root = rootLength(dir, length);

    /* Each parent in turn is dir cut at a backslash, tested in place. */
    int top = length;
    size_t listSize = 1;
    for (int cut = length - 1; cut > root; --cut) {
        if (dir[cut] != L'\\')
            continue;
        dir[cut] = 0;
        BOOL madeBefore = listNames(remembered, dir, cut);
        BOOL missing = folderMissing(dir);
        dir[cut] = L'\\';
        if (!madeBefore && !missing)
            break;
        top = cut;
        listSize += (size_t)cut + 1;
    }

    made = HeapAlloc(GetProcessHeap(), 0, listSize * sizeof(WCHAR));
    if (!made)
        goto done;
    WCHAR *out = made;
    for (int cut = length - 1; cut >= top; --cut) {
        if (dir[cut] != L'\\')
            continue;
        CopyMemory(out, dir, (size_t)cut * sizeof(WCHAR));
        out += cut;
        *out++ = SEPARATOR;
    }
    *out = 0;
    if (MsiSetPropertyW(install, L"ZOTTA_MADE_FOLDERS", made) == ERROR_SUCCESS)
        rc = ERROR_SUCCESS;
done:
    release(made);
    release(dir);
    release(remembered);
    return rc;
}

/* Deferred, at uninstall, at the end of the script, once the standard
 * actions have removed the files and the install folder (CustomActionData
 * holds the list): each remembered folder, deepest first, as long as it
 * is empty. RemoveDirectory removes only an empty folder; a folder that
 * cannot go holds the ones above it, so the first one ends the walk, and
 * one that is gone already is passed over. */
UINT __stdcall RemoveMadeFolders(MSIHANDLE install)
{
    WCHAR *list = getProperty(install, L"CustomActionData");
    if (!list)
        return ERROR_INSTALL_FAILURE;
    for (WCHAR *folder = list; *folder;) {
        WCHAR *end = folder;
        while (*end && *end != SEPARATOR)
            ++end;
        WCHAR *next = *end ? end + 1 : end;
        *end = 0;
        if (*folder && !RemoveDirectoryW(folder)) {
            DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
                break;
        }
        folder = next;
    }
    release(list);
    return ERROR_SUCCESS;
}
