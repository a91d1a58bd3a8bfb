#pragma once
// File handling shared by the engines: reading a workbook file with clear
// reasons for failure, noticing other programs' lock files, and replacing a
// file whole or not at all.
#include <cstddef>
#include <string>

namespace office {

// The real path of filename (symbolic links resolved), so a save replaces
// the file the link points to, not the link.  Io when it does not exist.
std::string resolve_workbook_path(const std::string& filename);

// The whole file.  Io (missing, unreadable, a folder, not a regular file),
// TooLarge beyond max_bytes.
std::string read_workbook_file(const std::string& path, std::size_t max_bytes);

// Locked when another office program has left its lock file beside path
// ("~$name" or ".~lock.name#").
void check_not_locked(const std::string& path);

// Replaces path with bytes: a temporary file in the same folder with the
// original's permissions, flushed, renamed over the original, the folder
// flushed.  On any failure the original is untouched, the temporary file is
// removed and an Io error says why.
void replace_file(const std::string& path, const std::string& bytes);

// A unique, not yet existing path in the folder of path with its extension
// (for engines that write the new file themselves), and the move of such a
// finished file over path with the original's permissions.
std::string sibling_temp_path(const std::string& path);
void move_over(const std::string& temp_path, const std::string& path);

}  // namespace office
