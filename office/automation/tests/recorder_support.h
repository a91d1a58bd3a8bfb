#pragma once
// The word recorder (word_recorder.cpp) in the test prefix: registered as
// the local server of a ProgID by the test itself, its log read back, and a
// window of the test's own for it to be hosted in.  Under Wine only: the
// registration goes to the machine's classes, which a test prefix lets any
// program write.
#include <windows.h>

#include <string>
#include <vector>

#include "office/automation/tests/recorder_protocol.h"

namespace office::automation::testing {

// What the recorder does besides recording, built up as
// RecorderBehaviour().hang("Zoom.Percentage").
struct RecorderBehaviour {
  std::vector<std::string> hangs, fails, crashes, sends_to_parent;  // "Object.Member"
  int documents = 0;  // documents it holds already (someone's own instance)
  bool exits_at_start = false;
  bool hangs_at_start = false;

  RecorderBehaviour& hang(const std::string& member) { return add(hangs, member); }
  RecorderBehaviour& fail(const std::string& member) { return add(fails, member); }
  RecorderBehaviour& crash(const std::string& member) { return add(crashes, member); }
  RecorderBehaviour& send_to_parent(const std::string& member) { return add(sends_to_parent, member); }
  RecorderBehaviour& holding_documents(int n) {
    documents = n;
    return *this;
  }
  RecorderBehaviour& exit_at_start() {
    exits_at_start = true;
    return *this;
  }
  RecorderBehaviour& hang_at_start() {
    hangs_at_start = true;
    return *this;
  }

 private:
  RecorderBehaviour& add(std::vector<std::string>& list, const std::string& member) {
    list.push_back(member);
    return *this;
  }
};

struct LogLine {
  std::string name;  // the ProgID it was registered for, or "decoy"
  DWORD pid = 0;
  std::string text;  // "Documents.Open call BYREF:BSTR:\"...\" I4:1", "start", ...
};

class Recorders {
 public:
  // A log of its own for this test.
  Recorders();
  // Removes every registration it made and ends every recorder it saw.
  ~Recorders();
  Recorders(const Recorders&) = delete;
  Recorders& operator=(const Recorders&) = delete;

  // Registers the recorder as the local server of prog_id (a class of its
  // own), behaving as told.
  void install(const std::wstring& prog_id, const RecorderBehaviour& behaviour = {});
  void uninstall(const std::wstring& prog_id);
  // Starts a recorder as a word processor that someone runs: its main
  // window shows, it is registered nowhere.  Returns its process id.
  DWORD start_decoy();

  std::vector<LogLine> log() const;
  // The process ids of the recorders that logged, in the order they
  // started (decoys left out).
  std::vector<DWORD> instances() const;
  // The calls an instance (1 for the first) logged, as their text, without
  // the lines of its start and end ("start", "created", "Application
  // released", "exits").
  std::vector<std::string> calls(int instance) const;
  // Every line of the instance, start lines included.
  std::vector<std::string> lines(int instance) const;
  // Whether process pid has ended, waiting up to timeout_ms.
  static bool ended(DWORD pid, int timeout_ms);
  // A file for openings, with its Windows path: a document to the
  // recorder when it starts as a package does ("PK").
  std::string document(const std::string& name, const std::string& bytes = "PK\x03\x04") const;

 private:
  std::wstring folder_;
  std::wstring log_;
  std::vector<std::wstring> installed_;
  std::vector<HANDLE> decoys_;
};

// A top-level window of the test's own that counts the pings the recorder
// sends to its parent.
class HostWindow {
 public:
  HostWindow();
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  HWND hwnd() const { return hwnd_; }
  int pings() const;

 private:
  HWND hwnd_ = nullptr;
};

// Waits until instance `instance` of the recorders has logged `line`.
bool wait_until_logged(const Recorders& rec, int instance, const std::string& line, int deadline_ms);

}  // namespace office::automation::testing
