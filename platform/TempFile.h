// The private per-user folder that keeps the files of an order waiting to be sent, and unique
// "job" files in it.
#pragma once

#include <set>
#include <string>

// Where print files and original copies wait until their order is sent: $XDG_STATE_HOME/Lumora/pending/
// when XDG_STATE_HOME is an absolute path, else ~/.local/state/Lumora/pending/, with a trailing '/'.
// Unlike the system's temporary folder it outlives a reboot, so a paid order can still be sent.
std::string PendingFolder();

// Creates folder and any missing parent with mode 0700; with closeExisting an existing folder that
// is more open is set to 0700 too. false when it cannot be made, is not a folder or belongs to
// another user.
bool MakePrivateFolder(const std::string& folder, bool closeExisting);

// Creates a new empty file "job??????.tmp" with mode 0600 in folder, by default the pending folder.
// Missing folders are made 0700; the pending folder is also closed to 0700 when it was more open (a
// folder the caller chose otherwise keeps its mode). Returns its path, or an empty text on failure.
std::string CreateTempFile(const std::string& folder = PendingFolder());

// Copies the bytes of source into a new file made by CreateTempFile(folder); the copy has mode
// 0600 whatever the source's mode. The copy and its folder are flushed to disk before it is returned.
// Returns its path, or an empty text on failure (nothing is left).
std::string CopyToNewTempFile(const std::string& source, const std::string& folder = PendingFolder());

// Deletes every regular file (and symbolic link) directly in folder that is not one of the paths
// in keep; subfolders are left alone. Returns the number of files deleted.
int ClearPendingFolder(const std::string& folder, const std::set<std::string>& keep);
