#include "office/automation/automation_server.h"

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "office/automation/message_wait.h"
#include "platform/win32/wide.h"

namespace office::automation {
namespace {

// A Win32 event that closes itself.
struct Event {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() {
    if (h) CloseHandle(h);
  }
};

struct Job {
  std::function<void(Session&)> work;
  Event done;
  std::exception_ptr error;
  std::atomic<bool> abandoned{false};
};

std::string hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

[[noreturn]] void raise(WordProcessorErrorKind kind, const std::string& text) { throw WordProcessorError(kind, text); }

}  // namespace

struct AutomationServer::Shared {
  std::vector<std::wstring> prog_ids;

  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::shared_ptr<Job>> jobs;
  bool finishing = false;

  // The making of the object.
  Event started;
  bool made = false;
  std::string start_failure;  // why no ProgID gave an object
  std::wstring prog_id;       // the one that did
  std::wstring program;       // the program of the ProgID being tried
  std::set<DWORD> before;     // the processes that ran before it was tried

  std::atomic<bool> lost{false};
  ServerProcess process;

  // ---- on the automation thread
  void run() {
    const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Session session;
    if (SUCCEEDED(init)) {
      make(session);
    } else {
      std::lock_guard<std::mutex> lock(mutex);
      start_failure = "无法初始化组件对象模型（" + hex(init) + "）";
    }
    SetEvent(started.h);
    if (session.application) serve(session);
    session.application.reset();
    if (SUCCEEDED(init)) CoUninitialize();
  }

  void make(Session& session) {
    std::string reasons;
    for (const std::wstring& id : prog_ids) {
      const std::string name = platform_win32::narrow(id);
      CLSID clsid{};
      if (FAILED(CLSIDFromProgID(id.c_str(), &clsid))) {
        reasons += (reasons.empty() ? "" : "；") + name + " 没有安装";
        continue;
      }
      const std::wstring program = server_program_of(clsid);
      {
        std::lock_guard<std::mutex> lock(mutex);
        program_of_try(program);
      }
      IDispatch* p = nullptr;
      // A local server only: an object inside our own process could hang or
      // crash the viewer, and could not be ended on its own.
      const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&p));
      if (FAILED(hr) || !p) {
        // A server that started and then failed is not left behind.
        ServerProcess failed;
        failed.adopt_new(program, before_copy());
        failed.kill();
        reasons += (reasons.empty() ? "" : "；") + name + " 无法启动（" + hex(hr) + "）";
        continue;
      }
      Object application(p, "Application");
      const Freshness f = freshness(application);
      if (f != Freshness::Fresh) {
        // Someone's own running instance answered: it is not ours to drive
        // or to end.
        reasons += (reasons.empty() ? "" : "；") + name +
                   (f == Freshness::Died ? " 启动后就退出了" : " 给出的不是新的实例");
        continue;
      }
      process.adopt_new(program, before_copy());
      std::lock_guard<std::mutex> lock(mutex);
      made = true;
      prog_id = id;
      session.application = std::move(application);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    start_failure = reasons.empty() ? "没有可以尝试的文字处理程序" : reasons;
  }

  void program_of_try(const std::wstring& p) {
    program = p;
    before = running_processes();
  }
  std::set<DWORD> before_copy() const {
    std::lock_guard<std::mutex> lock(mutex);
    return before;
  }

  // A fresh instance started for automation holds no document.  One whose
  // count cannot be read is taken as it is.
  enum class Freshness { Fresh, HoldsDocuments, Died };
  static Freshness freshness(const Object& application) {
    try {
      Object documents = get_object(application, L"Documents", WordProcessorErrorKind::Refused);
      return get_i4(documents, L"Count", WordProcessorErrorKind::Refused) == 0 ? Freshness::Fresh
                                                                               : Freshness::HoldsDocuments;
    } catch (const DispatchFault& f) {
      return f.kind == WordProcessorErrorKind::Gone ? Freshness::Died : Freshness::Fresh;
    }
  }

  void serve(Session& session) {
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return !jobs.empty() || finishing; });
        if (jobs.empty()) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      set_abandon_flag(&job->abandoned);
      try {
        job->work(session);
      } catch (...) {
        job->error = std::current_exception();
      }
      set_abandon_flag(nullptr);
      SetEvent(job->done.h);
    }
  }
};

AutomationServer::AutomationServer(std::vector<std::wstring> prog_ids) : shared_(std::make_shared<Shared>()) {
  shared_->prog_ids = std::move(prog_ids);
  // The thread owns the state with us; a thread stuck in a call that never
  // returns keeps it alive, and the program does not wait for it at exit.
  std::thread([shared = shared_] { shared->run(); }).detach();
}

AutomationServer::~AutomationServer() { finish(); }

void AutomationServer::wait_started(int deadline_ms) {
  if (!wait_answering_sent_messages(shared_->started.h, deadline_ms)) {
    lose();
    // The server being started is ended with the wait.
    std::wstring program;
    std::set<DWORD> before;
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      program = shared_->program;
      before = shared_->before;
    }
    shared_->process.adopt_new(program, before);
    shared_->process.kill();
    raise(WordProcessorErrorKind::CannotStart, "文字处理程序没有在规定的时间内启动");
  }
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (!shared_->made) {
    shared_->lost = true;
    raise(WordProcessorErrorKind::CannotStart, "无法启动文字处理程序：" + shared_->start_failure);
  }
}

bool AutomationServer::started_ok() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->made && !shared_->lost;
}

void AutomationServer::call(const std::string& what, int deadline_ms, std::function<void(Session&)> work) {
  if (lost()) raise(WordProcessorErrorKind::Gone, what + "：文字处理程序已经停止");
  if (!started_ok()) raise(WordProcessorErrorKind::Gone, what + "：文字处理程序没有启动");
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->finishing) raise(WordProcessorErrorKind::Gone, what + "：文字处理程序已经退出");
    shared_->jobs.push_back(job);
  }
  shared_->wake.notify_one();
  if (!wait_answering_sent_messages(job->done.h, deadline_ms)) {
    job->abandoned = true;
    lose();
    raise(WordProcessorErrorKind::NotAnswering, what + "：文字处理程序没有响应");
  }
  if (!job->error) return;
  try {
    std::rethrow_exception(job->error);
  } catch (const DispatchFault& f) {
    if (f.kind == WordProcessorErrorKind::Gone) {
      lose();
      raise(WordProcessorErrorKind::Gone, what + "：文字处理程序已经退出");
    }
    if (f.kind == WordProcessorErrorKind::NoDocument) raise(f.kind, what + "：没有打开的文档");
    raise(f.kind, what + "：文字处理程序拒绝了操作（" + f.member + "，" + hex(f.hr) + "）");
  }
}

void AutomationServer::post(std::function<void(Session&)> work) {
  if (lost()) return;
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  {
    // Queued before the object is made too: it runs once it is.
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->finishing) return;
    shared_->jobs.push_back(job);
  }
  shared_->wake.notify_one();
}

void AutomationServer::finish() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->finishing = true;
  }
  shared_->wake.notify_one();
}

void AutomationServer::wait_ended_or_kill(std::chrono::steady_clock::time_point end) {
  auto left_ms = [&] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
  };
  if (!wait_answering_sent_messages(shared_->started.h, left_ms())) {
    std::wstring program;
    std::set<DWORD> before;
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      program = shared_->program;
      before = shared_->before;
    }
    shared_->process.adopt_new(program, before);
  } else {
    shared_->process.wait_ended(left_ms());
  }
  shared_->process.kill();
}

bool AutomationServer::lost() const { return shared_->lost; }

ServerProcess& AutomationServer::process() { return shared_->process; }

std::set<DWORD> AutomationServer::processes_before() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->before;
}

std::wstring AutomationServer::prog_id() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->prog_id;
}

// An instance that missed a deadline or cut the connection is ended, and
// nothing more is asked of it: a hung word processor costs one deadline.
void AutomationServer::lose() {
  shared_->lost = true;
  shared_->process.kill();
  // The jobs still queued are dropped unrun; their callers have had their
  // answer.
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->jobs.clear();
    shared_->finishing = true;
  }
  shared_->wake.notify_one();
}

}  // namespace office::automation
