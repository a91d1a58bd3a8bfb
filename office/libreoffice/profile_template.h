#pragma once
// The per-user profile template of one kind of office instance: a profile
// that has done one full run, copied as the private profile of each fresh
// instance.  Such a profile starts about twice as fast as an empty one: the
// office neither sets itself up again nor exits once to restart.
//
// The template lives in the user's cache folder, never in the user's own
// office profile.  One that is half made, damaged, made by another office
// installation, lacking the settings its instances need, or writable by
// anyone but the user is never copied; the next instance that completes a
// run from a fresh profile takes its place.
#include <string>

namespace office::libreoffice {

class ProfileTemplate {
 public:
  // `name`: the template's folder within cache_dir (default_cache_dir()
  // when empty); `settings`: the registrymodifications.xcu every profile of
  // this kind starts with, whose items a sound template must still hold.
  ProfileTemplate(std::string cache_dir, const std::string& name, std::string settings);

  const std::string& dir() const { return dir_; }
  const std::string& settings() const { return settings_; }

  // Whether a complete template of this office installation, holding the
  // settings and in folders only this user can write, is there to copy.
  bool sound() const;

  // Makes `profile` (the folder of an instance that has done a full run and
  // ended) the template, unless a sound one is there already.  It is copied
  // beside the template's place and renamed into it, so a reader never
  // meets half a template, and of two programs making one at once one wins
  // and the other's copy is dropped.  An unsound template is replaced.
  // Returns whether `profile` became the template.
  bool adopt(const std::string& profile) const;

 private:
  std::string cache_dir_;
  std::string dir_;
  std::string settings_;
};

// The suite's folder in the user's cache ($XDG_CACHE_HOME/chalkwise, else
// ~/.cache/chalkwise); empty when neither names an absolute folder, and
// then no template is kept.
std::string default_cache_dir();

// Settings items (<item> elements of registrymodifications.xcu) that keep
// the office from writing or removing lock files beside the workbooks it
// opens: the suite keeps those itself, with a lock of its own that tells a
// live holder from a dead one, and the office must not stop at them either.
extern const char* const kNoLockFileItems;
// A whole user settings file with `items` and this office's version as the
// profile's last one: without that the office takes the profile for one of
// an older version and runs its graphics self-tests before it answers,
// about 0.6 s at every start.
std::string office_profile_settings(const std::string& items);
// Whether a profile's user settings (user/registrymodifications.xcu, whole)
// hold every item of `settings`.
bool profile_holds_settings(const std::string& profile, const std::string& settings);
// Writes `settings` as the user settings of a fresh profile.
void write_profile_settings(const std::string& profile, const std::string& settings);

}  // namespace office::libreoffice
