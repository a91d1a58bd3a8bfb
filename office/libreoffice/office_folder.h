#pragma once
// The private folder of one office instance: its profile, its temporary
// files (the office's TMPDIR) and the engine's copies for it, in a folder
// of the suite's own under the user's runtime folder ($XDG_RUNTIME_DIR, a
// memory file system of the user's), else the user's cache folder.  It is
// removed when the office ends, however it ends: by its owner, by the
// owner's watchdog when the owner dies, or, when both died at once, by the
// sweep of the next program of the suite that starts an office.
//
// A folder's owner holds a flock on its "owner" file for as long as it
// lives; a folder nobody holds is a leftover.  The sockets the office made
// outside the folder (its pipes, which the office always puts in /tmp) are
// listed in its "sockets" file, so that they go with it.
#include <sys/types.h>

#include <string>
#include <vector>


namespace office::libreoffice {

class OfficeFolder {
 public:
  // A new folder (the leftovers of dead owners swept first, once per
  // program).  OfficeStartError when no folder can be made.
  OfficeFolder();
  // Removes the folder and the sockets recorded for it.
  ~OfficeFolder();
  OfficeFolder(const OfficeFolder&) = delete;
  OfficeFolder& operator=(const OfficeFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string profile() const { return path_ + "/profile"; }
  std::string temporary() const { return path_ + "/tmp"; }
  std::string scratch() const { return path_ + "/scratch"; }

  // Records sockets (absolute paths) as the office's, to be removed with
  // the folder.
  void record_sockets(const std::vector<std::string>& sockets);
  const std::vector<std::string>& sockets() const { return sockets_; }
  // Removes everything now (idempotent).
  void remove();

 private:
  std::string path_;
  int owner_fd_ = -1;  // flocked while this object lives
  std::vector<std::string> sockets_;
};

// The folder that holds the offices' folders, made private to this user;
// empty when none can be had.
std::string office_folders_root();
// Removes the folders under root whose owner has died (with their
// sockets), and the private profiles that older versions of the suite left
// in the temporary folder.
void sweep_office_folders(const std::string& root);
// The listening unix sockets with a path that process pid holds.
std::vector<std::string> unix_sockets_of(pid_t pid);
// Whether path is a socket of this user's that may go: one of the office's
// pipes in the temporary folder.
bool removable_office_socket(const std::string& path);

// Removes the tree at path with async-signal-safe calls only (for a
// process forked from a program with threads).  Returns whether it went.
bool remove_tree_signal_safe(const char* path);

}  // namespace office::libreoffice
