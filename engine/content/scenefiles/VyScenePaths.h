#pragma once
// Paths that scene files and the scene list name: joined, normalised and kept inside the game
// folder. A path that is absolute or whose ".." parts would climb out of the game folder is
// refused (logged), never opened. Stateless; any thread.

#include <string>

namespace VyScenePaths {

// path with '\' as '/', "." and empty parts dropped, each ".." taking the part before it away.
// False when the path is absolute (a leading '/' or a drive letter) or a ".." has no part left to
// take away.
bool normalise(const std::string &path, std::string &out);

// The folder and name of a scene file named by `name` relative to `folder`: a name with '/' is a
// path relative to the folder, whose last part without its extension is the name. False (logged)
// when the result would leave the game folder.
bool splitSceneName(const char *folder, const char *name, std::string &folderOut, std::string &nameOut);

// A file named by a scene file: a name without '/' lies in the folder, any other is a path of
// the game folder. False (logged) when it would leave the game folder.
bool resolveFile(const char *folder, const char *name, std::string &out);

}  // namespace VyScenePaths
