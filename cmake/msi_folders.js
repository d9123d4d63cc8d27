// Custom actions of the ZOTTA installer (cmake/msi.cmake): the folders
// above INSTALLDIR that an install makes are remembered (the property
// ZOTTA_MADE_FOLDERS, kept in the registry beside the install folder) so
// that the uninstall removes them again once they are empty. Windows
// Installer removes only the folders of its Directory table, and
// INSTALLDIR= given on the command line puts the install folder below
// folders that table does not know.

// Immediate, at install (after CostFinalize, when INSTALLDIR is a full
// path): the parents of INSTALLDIR that do not exist, deepest first. A
// folder that an installed version made and that is still above
// INSTALLDIR counts as made too: that version's removal takes it away
// before this one's files go in.
function findMadeFolders() {
    var fso = new ActiveXObject("Scripting.FileSystemObject");
    var dir = Session.Property("INSTALLDIR").replace(/\\+$/, "");
    var remembered = Session.Property("ZOTTA_MADE_FOLDERS").toLowerCase().split(";");
    var made = [];
    for (var parent = fso.GetParentFolderName(dir); parent; parent = fso.GetParentFolderName(parent)) {
        var madeBefore = false;
        for (var i = 0; i < remembered.length; ++i)
            madeBefore = madeBefore || remembered[i] == parent.toLowerCase();
        if (!madeBefore && fso.FolderExists(parent))
            break;
        made.push(parent);
    }
    Session.Property("ZOTTA_MADE_FOLDERS") = made.join(";");
    return 1;
}

// Deferred, at uninstall, at the end of the script, once the standard
// actions have removed the files and the install folder: each remembered
// folder, deepest first, as long as it is empty (CustomActionData holds
// the list).
function removeMadeFolders() {
    var fso = new ActiveXObject("Scripting.FileSystemObject");
    var made = Session.Property("CustomActionData").split(";");
    for (var i = 0; i < made.length; ++i) {
        if (!made[i] || !fso.FolderExists(made[i]))
            continue;
        var folder = fso.GetFolder(made[i]);
        if (folder.Files.Count != 0 || folder.SubFolders.Count != 0)
            break;
        fso.DeleteFolder(made[i], false);
    }
    return 1;
}
