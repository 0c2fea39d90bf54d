// syncLightRegistry.h - the light registry's HKEY_LOCAL_MACHINE\SOFTWARE tree kept in the text file
// "software.reg" of the Windows directory ("C:\WINNT" when the system cannot tell).
//
// Thread safety: any thread. Each call holds the load lock for its whole load or save, and takes
// the tree lock (inside the key operations) only while it holds the load lock.
#pragma once

// On the first call, and whenever `reload` is true: deletes the light SOFTWARE key, imports the
// file in its place and marks the tree loaded. A failed load raises the file's or the import's
// error (logged as "Exception CATCH"), leaves the tree unmarked and keeps what was imported.
// On every other call: writes the tree to the writing thread's copy of the file and moves the copy
// over the file; a failed export raises its error and leaves the file as it was (the copy is
// removed by the next load).
void syncLightRegistry(bool reload);
