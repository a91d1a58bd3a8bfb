#pragma once
// A pass-key: only T can make a PassKey<T>, so a member that takes one can be
// called only by T (and by whom T hands a key to).  This keeps a class's
// public face small while the few classes that work with its insides reach
// them; it costs nothing at run time.
namespace runtime {

template <class T>
class PassKey {
  friend T;
  PassKey() = default;
};

}  // namespace runtime
