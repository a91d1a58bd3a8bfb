#include "office/libreoffice/writer_session.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <filesystem>
#include <type_traits>
#include <vector>

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/PosSize.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/awt/XRequestCallback.hpp>
#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/WindowClass.hpp>
#include <com/sun/star/awt/WindowDescriptor.hpp>
#include <com/sun/star/awt/XToolkit2.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/awt/XWindowPeer.hpp>
#include <com/sun/star/awt/Key.hpp>
#include <com/sun/star/awt/KeyEvent.hpp>
#include <com/sun/star/awt/KeyModifier.hpp>
#include <com/sun/star/awt/XKeyHandler.hpp>
#include <com/sun/star/awt/MouseEvent.hpp>
#include <com/sun/star/awt/XMouseClickHandler.hpp>
#include <com/sun/star/awt/XUserInputInterception.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/LockFileCorruptRequest.hpp>
#include <com/sun/star/document/LockFileIgnoreRequest.hpp>
#include <com/sun/star/document/LockedDocumentRequest.hpp>
#include <com/sun/star/document/LockedOnSavingRequest.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/OwnLockOnDocumentRequest.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Frame.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController2.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XDispatchProviderInterception.hpp>
#include <com/sun/star/frame/XDispatchProviderInterceptor.hpp>
#include <com/sun/star/frame/DispatchDescriptor.hpp>
#include <com/sun/star/frame/XFrame2.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/SystemDependent.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/ui/ContextMenuExecuteEvent.hpp>
#include <com/sun/star/ui/ContextMenuInterceptorAction.hpp>
#include <com/sun/star/ui/XContextMenuInterception.hpp>
#include <com/sun/star/ui/XContextMenuInterceptor.hpp>
#include <com/sun/star/ui/XSidebarProvider.hpp>
#include <com/sun/star/util/URL.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/view/DocumentZoomType.hpp>
#include <com/sun/star/view/XViewCursor.hpp>
#include <com/sun/star/view/XViewSettingsSupplier.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cppuhelper/implbase3.hxx>
#include <osl/file.hxx>
#include <rtl/process.h>
#include <rtl/ref.hxx>
#include <rtl/ustring.hxx>

#include "office/libreoffice/office_process_uno.h"
#include "office/libreoffice/uno_values.h"
#include "office/libreoffice/writer_file_type.h"
#include "office/libreoffice/x11_hosting.h"

namespace office::libreoffice {
namespace {

using namespace css;
using rtl::OUString;

// Answers every question the office asks while loading: a document locked
// by someone else opens read-only (approve), anything else (a password, a
// repair offer, an input/output error) is declined, so the load fails
// quietly instead of covering the page with a dialog.
class QuietInteraction : public cppu::WeakImplHelper1<task::XInteractionHandler> {
 public:
  // Whether the office asked for a password (the document is protected).
  bool asked_password() const { return asked_password_; }

  void SAL_CALL handle(const uno::Reference<task::XInteractionRequest>& request) override {
    if (!request.is()) return;
    uno::Any what = request->getRequest();
    if (what.isExtractableTo(cppu::UnoType<task::PasswordRequest>::get())) asked_password_ = true;
    bool lock = what.isExtractableTo(cppu::UnoType<document::LockedDocumentRequest>::get()) ||
                what.isExtractableTo(cppu::UnoType<document::OwnLockOnDocumentRequest>::get()) ||
                what.isExtractableTo(cppu::UnoType<document::LockFileIgnoreRequest>::get()) ||
                what.isExtractableTo(cppu::UnoType<document::LockFileCorruptRequest>::get()) ||
                what.isExtractableTo(cppu::UnoType<document::LockedOnSavingRequest>::get());
    const auto continuations = request->getContinuations();
    if (lock) {
      for (const auto& c : continuations) {
        uno::Reference<task::XInteractionApprove> approve(c, uno::UNO_QUERY);
        if (approve.is()) {
          approve->select();
          return;
        }
      }
    }
    for (const auto& c : continuations) {
      uno::Reference<task::XInteractionAbort> abort(c, uno::UNO_QUERY);
      if (abort.is()) {
        abort->select();
        return;
      }
    }
  }

 private:
  std::atomic<bool> asked_password_{false};
};

// The commands of a read-only viewer: moving through the document and
// selecting in it (the page keys, the arrows, Home and End and their Ctrl
// and Shift forms), copying, and the view's repaint.  Everything else the
// office would do on a key or a dropped file (print, options, save, quit,
// new and open, find, the navigator, spelling, styles, ...) opens a dialog,
// a window or a side pane over the page, or changes what it shows.
bool viewer_command(const OUString& url) {
  static const char* const kPrefixes[] = {".uno:Go", ".uno:Page", ".uno:Jump"};
  static const char* const kCommands[] = {".uno:Copy",       ".uno:SelectAll",     ".uno:RefreshView",
                                          ".uno:Escape",     ".uno:CharLeftSel",   ".uno:CharRightSel",
                                          ".uno:WordLeftSel", ".uno:WordRightSel", ".uno:StartOfLineSel",
                                          ".uno:EndOfLineSel", ".uno:StartOfDocumentSel", ".uno:EndOfDocumentSel",
                                          ".uno:StartOfParaSel", ".uno:EndOfParaSel", ".uno:ScrollToStart",
                                          ".uno:ScrollToEnd"};
  for (const char* c : kCommands)
    if (url.equalsAscii(c)) return true;
  for (const char* p : kPrefixes)
    if (url.startsWithIgnoreAsciiCase(OUString::createFromAscii(p))) return true;
  return url.startsWith(".uno:") && url.endsWith("Sel");
}

// Stands between the hosted frame and its dispatch providers: what is not
// a viewer's command finds nobody to carry it out.
class ViewerDispatch : public cppu::WeakImplHelper1<frame::XDispatchProviderInterceptor> {
 public:
  uno::Reference<frame::XDispatch> SAL_CALL queryDispatch(const util::URL& url, const OUString& target,
                                                          sal_Int32 flags) override {
    uno::Reference<frame::XDispatchProvider> slave;
    {
      std::lock_guard lock(mutex_);
      slave = slave_;
    }
    if (!slave.is() || !viewer_command(url.Complete)) return {};
    return slave->queryDispatch(url, target, flags);
  }
  uno::Sequence<uno::Reference<frame::XDispatch>> SAL_CALL queryDispatches(
      const uno::Sequence<frame::DispatchDescriptor>& requests) override {
    uno::Sequence<uno::Reference<frame::XDispatch>> out(requests.getLength());
    auto* dispatches = out.getArray();
    for (sal_Int32 i = 0; i < requests.getLength(); ++i)
      dispatches[i] = queryDispatch(requests[i].FeatureURL, requests[i].FrameName, requests[i].SearchFlags);
    return out;
  }
  uno::Reference<frame::XDispatchProvider> SAL_CALL getSlaveDispatchProvider() override {
    std::lock_guard lock(mutex_);
    return slave_;
  }
  void SAL_CALL setSlaveDispatchProvider(const uno::Reference<frame::XDispatchProvider>& p) override {
    std::lock_guard lock(mutex_);
    slave_ = p;
  }
  uno::Reference<frame::XDispatchProvider> SAL_CALL getMasterDispatchProvider() override {
    std::lock_guard lock(mutex_);
    return master_;
  }
  void SAL_CALL setMasterDispatchProvider(const uno::Reference<frame::XDispatchProvider>& p) override {
    std::lock_guard lock(mutex_);
    master_ = p;
  }

 private:
  std::mutex mutex_;
  uno::Reference<frame::XDispatchProvider> slave_, master_;
};

// No context menu over the page, and no help window for F1 (which the
// office's toolkit opens itself, past every dispatch); a click on the page
// gives it the keyboard, which the office does not take by itself inside a
// window of ours.
class ViewerInput
    : public cppu::WeakImplHelper3<ui::XContextMenuInterceptor, awt::XKeyHandler, awt::XMouseClickHandler> {
 public:
  explicit ViewerInput(std::uintptr_t parent_window) : parent_window_(parent_window) {}
  ui::ContextMenuInterceptorAction SAL_CALL notifyContextMenuExecute(const ui::ContextMenuExecuteEvent&) override {
    return ui::ContextMenuInterceptorAction_CANCELLED;
  }
  sal_Bool SAL_CALL keyPressed(const awt::KeyEvent& e) override { return swallowed(e); }
  sal_Bool SAL_CALL keyReleased(const awt::KeyEvent& e) override { return swallowed(e); }
  sal_Bool SAL_CALL mousePressed(const awt::MouseEvent&) override { return false; }
  // Not on the press: the office then hands the focus to a window of ours
  // around its own, where the keys reach it only under the pointer.
  sal_Bool SAL_CALL mouseReleased(const awt::MouseEvent&) override {
    give_keyboard_to_child_of(parent_window_);
    return false;
  }
  void SAL_CALL disposing(const lang::EventObject&) override {}

 private:
  const std::uintptr_t parent_window_;
  static bool swallowed(const awt::KeyEvent& e) {
    return e.KeyCode == awt::Key::F1 || e.KeyCode == awt::Key::HELP || e.KeyCode == awt::Key::CONTEXTMENU ||
           (e.KeyCode == awt::Key::F10 && (e.Modifiers & awt::KeyModifier::SHIFT));
  }
};

// Work handed to the office's main thread: the office calls notify() from
// there, and the UNO calls made inside it run on that thread too (a call
// made while the office waits for ours goes to the waiting thread).
class OfficeThreadJob : public cppu::WeakImplHelper1<awt::XCallback> {
 public:
  explicit OfficeThreadJob(std::function<void()> work) : work_(std::move(work)) {}
  void SAL_CALL notify(const uno::Any&) override {
    std::exception_ptr error;
    try {
      work_();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    error_ = error;
    done_ = true;
    cv_.notify_all();
  }
  // Waits until the work has run (true) or `given_up` says to stop waiting.
  template <class G>
  bool wait(G&& given_up) {
    std::unique_lock lock(mutex_);
    while (!done_) {
      cv_.wait_for(lock, std::chrono::milliseconds(20));
      if (!done_ && given_up()) return false;
    }
    if (error_) std::rethrow_exception(error_);
    return true;
  }

 private:
  std::function<void()> work_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::exception_ptr error_;
};

// Where the slot waits while it must not be seen: far above its parent.
constexpr int kOffViewY = -30000;

}  // namespace

struct WriterSession::Impl {
  WriterTimeouts timeouts;
  std::unique_ptr<OfficeProcess> office;
  bool dead = false;
  // The office's objects of this session, kept by the office process.
  OfficeObject toolkit;       // awt::XToolkit2
  OfficeObject system_child;  // awt::XWindowPeer
  OfficeObject slot;          // awt::XWindow
  OfficeObject frame;         // frame::XFrame2
  OfficeObject model;         // frame::XModel
  OfficeObject controller;    // frame::XController
  OfficeObject view_cursor;   // text::XTextViewCursor
  int slot_x = 0, slot_y = kOffViewY, slot_w = 1, slot_h = 1;
  std::uintptr_t parent_window = 0;
  bool system_child_shown = false;
  bool frame_guarded = false;  // the frame's dispatches go through ViewerDispatch
  bool view_guarded = false;   // the view's context menu and keys through ViewerInput
  std::string loaded_path;

  // Runs f (given the office's objects when it takes them) through the
  // office's call wrapper; false, and the office taken for dead when the
  // wrapper found it gone, when it fails.
  template <class F>
  bool call(int limit_ms, F&& f) {
    if (dead || !office) return false;
    try {
      office->call(limit_ms, [&](OfficeProcess::Remote& remote) { run(f, remote); });
      return true;
    } catch (const OfficeCallError& e) {
      if (e.failure() == OfficeFailure::Gone) lose_office();
    }
    return false;
  }

  // call() with f run on the office's main thread.
  template <class F>
  bool call_on_office_thread(int limit_ms, F&& f) {
    if (dead || !office) return false;
    try {
      office->call_on_office_thread(limit_ms, [&](OfficeProcess::Remote& remote) { run(f, remote); });
      return true;
    } catch (const OfficeCallError& e) {
      if (e.failure() == OfficeFailure::Gone) lose_office();
    }
    return false;
  }

  template <class F>
  static void run(F& f, OfficeProcess::Remote& remote) {
    if constexpr (std::is_invocable_v<F&, OfficeProcess::Remote&>) {
      f(remote);
    } else {
      f();
    }
  }

  // Forgets every object of the office: they go with the office, which
  // lets them go when it ends.
  void drop_references() {
    view_cursor = {};
    controller = {};
    model = {};
    frame = {};
    slot = {};
    system_child = {};
    toolkit = {};
  }

  // The office is gone or has been killed: forget its objects and end the
  // process.
  void lose_office() {
    dead = true;
    drop_references();
    if (office) {
      office->kill_now();
      office->shutdown(0);
    }
  }

  uno::Reference<beans::XPropertySet> view_settings(OfficeProcess::Remote& r) {
    uno::Reference<view::XViewSettingsSupplier> vs(r.need<frame::XController>(controller), uno::UNO_QUERY_THROW);
    return uno::Reference<beans::XPropertySet>(vs->getViewSettings(), uno::UNO_SET_THROW);
  }

  template <class F>
  bool with_cursor(F&& f) {
    if (!controller) return false;
    return call(timeouts.call_limit_ms, [&](OfficeProcess::Remote& r) {
      if (!view_cursor) {
        uno::Reference<text::XTextViewCursorSupplier> supplier(r.need<frame::XController>(controller),
                                                               uno::UNO_QUERY_THROW);
        view_cursor = r.keep(supplier->getViewCursor());
      }
      uno::Reference<text::XTextViewCursor> cursor = r.need<text::XTextViewCursor>(view_cursor);
      uno::Reference<text::XPageCursor> pages(cursor, uno::UNO_QUERY_THROW);
      f(cursor, pages);
    });
  }

  void place_slot(OfficeProcess::Remote& r) {
    r.need<awt::XWindow>(slot)->setPosSize(slot_x, slot_y, slot_w, slot_h, awt::PosSize::POSSIZE);
    // Out of sight until its page is placed: it would fill the picture box
    // above another office's page.
    if (!system_child_shown && slot_y != kOffViewY) {
      r.need<awt::XWindow>(system_child)->setVisible(true);
      system_child_shown = true;
    }
  }

  // Lets the view cursor, the controller and the model go.
  void drop_document(OfficeProcess::Remote& r) {
    r.drop(view_cursor);
    r.drop(controller);
    r.drop(model);
  }

  // The slot in the system child window and a frame in the slot, for one
  // document.
  void make_frame(OfficeProcess::Remote& remote) {
    awt::WindowDescriptor d;
    d.Type = awt::WindowClass_SIMPLE;
    d.WindowServiceName = "window";
    d.Parent = remote.need<awt::XWindowPeer>(system_child);
    d.ParentIndex = -1;
    d.Bounds = awt::Rectangle(slot_x, slot_y, slot_w, slot_h);
    d.WindowAttributes = 0;
    uno::Reference<awt::XWindow> window(remote.need<awt::XToolkit2>(toolkit)->createWindow(d), uno::UNO_QUERY_THROW);
    window->setVisible(true);
    slot = remote.keep(window);
    uno::Reference<frame::XFrame2> made = frame::Frame::create(remote.context);
    made->initialize(window);
    made->setName("chalkwise_hosted");
    remote.desktop->getFrames()->append(uno::Reference<frame::XFrame>(made, uno::UNO_QUERY_THROW));
    frame = remote.keep(made);
  }

  uno::Reference<frame::XLayoutManager> layout_manager(OfficeProcess::Remote& r) {
    uno::Reference<beans::XPropertySet> fp(r.need<frame::XFrame2>(frame), uno::UNO_QUERY_THROW);
    return uno::Reference<frame::XLayoutManager>(fp->getPropertyValue("LayoutManager"), uno::UNO_QUERY);
  }

  // Closes the frame (and with it the document's view) and its slot.
  void drop_frame(OfficeProcess::Remote& r) {
    uno::Reference<util::XCloseable> closeable = r.get<util::XCloseable>(frame);
    r.drop(frame);
    uno::Reference<lang::XComponent> window = r.get<lang::XComponent>(slot);
    r.drop(slot);
    frame_guarded = false;
    loaded_path.clear();
    slot_y = kOffViewY;  // the next document's slot waits out of view
    try {
      if (closeable.is()) closeable->close(true);
    } catch (const uno::Exception&) {
      // already closed with its document
    }
    if (window.is()) window->dispose();
  }
};

WriterSession::WriterSession(const OfficeOptions& options, WriterTimeouts timeouts) : impl_(std::make_unique<Impl>()) {
  impl_->timeouts = timeouts;
  impl_->office = std::make_unique<OfficeProcess>(options);
}

WriterSession::~WriterSession() { terminate(); }

bool WriterSession::connect() {
  if (impl_->dead || !impl_->office) return false;
  if (impl_->office->connected()) return true;
  try {
    impl_->office->connect(impl_->timeouts.connect_ms);
    return true;
  } catch (const OfficeStartError&) {
    impl_->lose_office();
    return false;
  }
}

bool WriterSession::host(std::uintptr_t parent_window, int width_px, int height_px) {
  if (!connect() || parent_window == 0) return false;
  impl_->slot_w = std::max(1, width_px);
  impl_->slot_h = std::max(1, height_px);
  impl_->slot_y = kOffViewY;
  // Not in `parent` itself, which the viewer resizes, but in a window of
  // ours inside it that keeps its size (see x11_hosting.h).
  if (const std::uintptr_t steady = steady_window_in(parent_window)) parent_window = steady;
  // On the office's own thread, as everything that makes its windows.
  return impl_->call_on_office_thread(impl_->timeouts.call_limit_ms, [&](OfficeProcess::Remote& remote) {
    uno::Reference<awt::XToolkit2> toolkit = awt::Toolkit::create(remote.context);
    impl_->toolkit = remote.keep(toolkit);
    sal_uInt8 process_id[16];
    rtl_getGlobalProcessId(process_id);
    uno::Sequence<sal_Int8> id(reinterpret_cast<const sal_Int8*>(process_id), 16);
    // The office's own native window inside ours; it always fills its
    // parent, so the part we place and size is a plain child window in it.
    uno::Reference<awt::XWindowPeer> child = toolkit->createSystemChild(
        uno::Any(static_cast<sal_Int64>(parent_window)), id, lang::SystemDependent::SYSTEM_XWINDOW);
    if (!child.is()) throw uno::RuntimeException("no system child window");
    impl_->system_child = remote.keep(child);
    impl_->system_child_shown = false;
    impl_->parent_window = parent_window;
    impl_->make_frame(remote);
  });
}

bool WriterSession::set_slot_size(int width_px, int height_px) {
  if (!impl_->slot) return false;
  impl_->slot_w = std::max(1, width_px);
  impl_->slot_h = std::max(1, height_px);
  return impl_->call(impl_->timeouts.call_limit_ms, [&](OfficeProcess::Remote& r) { impl_->place_slot(r); });
}

bool WriterSession::hosted() const { return static_cast<bool>(impl_->system_child); }

bool WriterSession::show_slot(int x_px, int y_px) {
  if (!impl_->slot) return false;
  impl_->slot_x = x_px;
  impl_->slot_y = y_px;
  return impl_->call(impl_->timeouts.call_limit_ms, [&](OfficeProcess::Remote& r) { impl_->place_slot(r); });
}

bool WriterSession::show_slot(int x_px, int y_px, int width_px, int height_px) {
  if (!impl_->slot) return false;
  impl_->slot_x = x_px;
  impl_->slot_y = y_px;
  impl_->slot_w = std::max(1, width_px);
  impl_->slot_h = std::max(1, height_px);
  return impl_->call(impl_->timeouts.call_limit_ms, [&](OfficeProcess::Remote& r) { impl_->place_slot(r); });
}

bool WriterSession::hide_slot() {
  if (!impl_->slot) return false;
  impl_->slot_y = kOffViewY;
  return impl_->call(impl_->timeouts.call_limit_ms, [&](OfficeProcess::Remote& r) { impl_->place_slot(r); });
}

WriterLoadResult WriterSession::load(const std::string& path) {
  impl_->loaded_path.clear();
  const WriterFileType type = writer_file_type(path);
  switch (type.kind) {
    case WriterFileKind::Missing: return WriterLoadResult::Missing;
    case WriterFileKind::Unreadable: return WriterLoadResult::Unreadable;
    case WriterFileKind::Empty: return WriterLoadResult::Damaged;
    case WriterFileKind::NotADocument: return WriterLoadResult::NotADocument;
    default: break;
  }
  if (!impl_->system_child) return WriterLoadResult::OfficeFailed;
  if (!impl_->frame &&
      !impl_->call_on_office_thread(impl_->timeouts.call_limit_ms,
                                    [&](OfficeProcess::Remote& remote) { impl_->make_frame(remote); }))
    return WriterLoadResult::OfficeFailed;
  OUString url;
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(path, ec).string();
  if (ec || osl::FileBase::getFileURLFromSystemPath(u(absolute), url) != osl::FileBase::E_None)
    return WriterLoadResult::Unreadable;
  rtl::Reference<QuietInteraction> questions = new QuietInteraction;
  std::vector<beans::PropertyValue> args = {
      prop("ReadOnly", uno::Any(true)),
      prop("MacroExecutionMode", uno::Any(document::MacroExecMode::NEVER_EXECUTE)),
      prop("UpdateDocMode", uno::Any(document::UpdateDocMode::NO_UPDATE)),
      prop("InteractionHandler", uno::Any(uno::Reference<task::XInteractionHandler>(questions.get()))),
      prop("FilterName", uno::Any(u(type.filter))),
  };
  impl_->view_guarded = false;  // a new view comes
  bool not_text = false;
  bool ok = impl_->call(impl_->timeouts.load_limit_ms, [&](OfficeProcess::Remote& r) {
    impl_->drop_document(r);
    uno::Reference<frame::XComponentLoader> loader(r.need<frame::XFrame2>(impl_->frame), uno::UNO_QUERY_THROW);
    // A failed load returns nothing rather than throwing.
    uno::Reference<lang::XComponent> doc = loader->loadComponentFromURL(
        url, "_self", 0, uno::Sequence<beans::PropertyValue>(args.data(), static_cast<sal_Int32>(args.size())));
    uno::Reference<frame::XModel> model(doc, uno::UNO_QUERY);
    uno::Reference<text::XTextDocument> text(doc, uno::UNO_QUERY);
    if (!model.is() || !text.is()) {
      not_text = model.is();
      uno::Reference<util::XCloseable> c(doc, uno::UNO_QUERY);
      if (c.is()) c->close(true);
      return;
    }
    impl_->model = r.keep(model);
    impl_->controller = r.keep(model->getCurrentController());
  });
  if (!ok) return alive() ? WriterLoadResult::Damaged : WriterLoadResult::OfficeFailed;
  if (impl_->model && impl_->controller) {
    impl_->loaded_path = path;
    return WriterLoadResult::Loaded;
  }
  if (questions->asked_password()) return WriterLoadResult::PasswordProtected;
  return not_text ? WriterLoadResult::NotADocument : WriterLoadResult::Damaged;
}

const std::string& WriterSession::loaded_path() const { return impl_->loaded_path; }

bool WriterSession::strip_chrome() {
  if (!impl_->controller) return false;
  // On the office's own thread: right after a load its layout manager is
  // still making the toolbars there, and hidden from a thread of the bridge
  // in the middle of that, LibreOffice 7.4 died on a toolbar without a
  // window now and then (2 openings in 100 on a loaded machine, none in 430
  // this way).
  return impl_->call_on_office_thread(impl_->timeouts.call_limit_ms, [&](OfficeProcess::Remote& r) {
    uno::Reference<frame::XLayoutManager> layout = impl_->layout_manager(r);
    if (layout.is()) layout->setVisible(false);
    impl_->view_settings(r)->setPropertyValue("ShowRulers", uno::Any(false));
    uno::Reference<frame::XController2> c2 = r.get<frame::XController2>(impl_->controller);
    if (c2.is()) {
      uno::Reference<ui::XSidebarProvider> sidebar = c2->getSidebar();
      if (sidebar.is()) sidebar->setVisible(false);
    }
    // Once per frame (each document has a frame of its own), and only now:
    // while the document loads its toolbars query hundreds of commands,
    // each of which would cross to us and back.
    if (!impl_->frame_guarded) {
      uno::Reference<frame::XDispatchProviderInterception>(r.need<frame::XFrame2>(impl_->frame), uno::UNO_QUERY_THROW)
          ->registerDispatchProviderInterceptor(new ViewerDispatch);
      impl_->frame_guarded = true;
    }
    // The office's own focus to the document's view now, while nothing of
    // it is on screen: asked later, the office also hands the X keyboard
    // focus to a window of ours around its own (see focus_view()).
    uno::Reference<awt::XWindow> view = r.need<frame::XFrame2>(impl_->frame)->getComponentWindow();
    if (view.is()) view->setFocus();
    if (!impl_->view_guarded) {
      rtl::Reference<ViewerInput> input = new ViewerInput(impl_->parent_window);
      uno::Reference<frame::XController> controller = r.need<frame::XController>(impl_->controller);
      uno::Reference<ui::XContextMenuInterception>(controller, uno::UNO_QUERY_THROW)
          ->registerContextMenuInterceptor(input.get());
      uno::Reference<awt::XUserInputInterception> user(controller, uno::UNO_QUERY_THROW);
      user->addKeyHandler(input.get());
      user->addMouseClickHandler(input.get());
      impl_->view_guarded = true;
    }
  });
}

bool WriterSession::set_view_option(WriterViewOption option, bool on) {
  if (!impl_->controller) return false;
  const char* name = "ShowVertRuler";
  switch (option) {
    case WriterViewOption::VerticalRuler: name = "ShowVertRuler"; break;
    case WriterViewOption::HorizontalScrollBar: name = "ShowHoriScrollBar"; break;
    case WriterViewOption::VerticalScrollBar: name = "ShowVertScrollBar"; break;
    case WriterViewOption::RightRuler: name = "IsVertRulerRightAligned"; break;
  }
  return impl_->call(impl_->timeouts.call_limit_ms, [&](OfficeProcess::Remote& r) {
    impl_->view_settings(r)->setPropertyValue(OUString::createFromAscii(name), uno::Any(on));
  });
}

bool WriterSession::set_zoom(int percent) {
  if (!impl_->controller) return false;
  return impl_->call(impl_->timeouts.call_limit_ms, [&](OfficeProcess::Remote& r) {
    auto vs = impl_->view_settings(r);
    vs->setPropertyValue("ZoomType", uno::Any(view::DocumentZoomType::BY_VALUE));
    vs->setPropertyValue("ZoomValue", uno::Any(static_cast<sal_Int16>(percent)));
  });
}

std::optional<int> WriterSession::zoom() {
  if (!impl_->controller) return std::nullopt;
  sal_Int16 value = 0;
  if (!impl_->call(impl_->timeouts.call_limit_ms,
                   [&](OfficeProcess::Remote& r) { impl_->view_settings(r)->getPropertyValue("ZoomValue") >>= value; }))
    return std::nullopt;
  return value;
}

std::optional<WriterViewData> WriterSession::view_data() {
  if (!impl_->controller) return std::nullopt;
  OUString text;
  if (!impl_->call(impl_->timeouts.call_limit_ms,
                   [&](OfficeProcess::Remote& r) { r.need<frame::XController>(impl_->controller)->getViewData() >>= text; }))
    return std::nullopt;
  // "cursorL;cursorT;zoom;visL;visT;visR;visB;..." in twips.
  std::vector<long> fields;
  sal_Int32 index = 0;
  while (index >= 0 && fields.size() < 7) fields.push_back(text.getToken(0, ';', index).toInt64());
  if (fields.size() < 7) return std::nullopt;
  WriterViewData v;
  v.cursor_left_twips = fields[0];
  v.cursor_top_twips = fields[1];
  v.zoom_percent = static_cast<int>(fields[2]);
  v.visible_left_twips = fields[3];
  v.visible_top_twips = fields[4];
  v.visible_right_twips = fields[5];
  v.visible_bottom_twips = fields[6];
  return v;
}

std::optional<WriterPageGeometry> WriterSession::first_page() {
  if (!impl_->model) return std::nullopt;
  sal_Int32 width_100mm = 0, margin_100mm = 0;
  bool ok = impl_->call(impl_->timeouts.call_limit_ms, [&](OfficeProcess::Remote& r) {
    uno::Reference<frame::XModel> model = r.need<frame::XModel>(impl_->model);
    uno::Reference<text::XTextDocument> doc(model, uno::UNO_QUERY_THROW);
    uno::Reference<beans::XPropertySet> start(doc->getText()->getStart(), uno::UNO_QUERY_THROW);
    OUString style;
    start->getPropertyValue("PageStyleName") >>= style;
    uno::Reference<style::XStyleFamiliesSupplier> families(model, uno::UNO_QUERY_THROW);
    uno::Reference<container::XNameAccess> pages(families->getStyleFamilies()->getByName("PageStyles"),
                                                 uno::UNO_QUERY_THROW);
    uno::Reference<beans::XPropertySet> page(pages->getByName(style), uno::UNO_QUERY_THROW);
    page->getPropertyValue("Width") >>= width_100mm;
    page->getPropertyValue("LeftMargin") >>= margin_100mm;
  });
  if (!ok) return std::nullopt;
  auto twips = [](sal_Int32 hundredth_mm) { return (static_cast<long>(hundredth_mm) * 1440 + 1270) / 2540; };
  return WriterPageGeometry{twips(width_100mm), twips(margin_100mm)};
}

bool WriterSession::jump_to_first_page() {
  return impl_->with_cursor([](auto& cursor, auto& pages) { pages->jumpToFirstPage(); });
}

bool WriterSession::jump_to_next_page() {
  return impl_->with_cursor([](auto& cursor, auto& pages) { pages->jumpToNextPage(); });
}

bool WriterSession::jump_to_page(int number) {
  return impl_->with_cursor(
      [&](auto& cursor, auto& pages) { pages->jumpToPage(static_cast<sal_Int16>(std::clamp(number, 1, 32767))); });
}

bool WriterSession::cursor_to_start() {
  return impl_->with_cursor([](auto& cursor, auto& pages) { cursor->gotoStart(false); });
}

bool WriterSession::cursor_to_line(int number) {
  return impl_->with_cursor([&](auto& cursor, auto& pages) {
    cursor->gotoStart(false);
    if (number > 1)
      uno::Reference<view::XViewCursor>(cursor, uno::UNO_QUERY_THROW)
          ->goDown(static_cast<sal_Int16>(std::min(number - 1, 32767)), false);
  });
}

bool WriterSession::cursor_down(int lines) {
  return impl_->with_cursor(
      [&](auto& cursor, auto& pages) {
        uno::Reference<view::XViewCursor>(cursor, uno::UNO_QUERY_THROW)
            ->goDown(static_cast<sal_Int16>(std::clamp(lines, 0, 32767)), false);
      });
}

bool WriterSession::focus_view() {
  if (!impl_->frame || !impl_->controller) return false;
  // The X keyboard focus, which the office never asks for inside a window
  // of ours, handed to its window there; inside, the office gives it to the
  // document's view, which has its own focus since the load (strip_chrome).
  return give_keyboard_to_child_of(impl_->parent_window);
}

bool WriterSession::refresh() {
  if (!impl_->frame) return false;
  return impl_->call(impl_->timeouts.call_limit_ms, [&](OfficeProcess::Remote& remote) {
    util::URL url;
    url.Complete = ".uno:RefreshView";
    util::URLTransformer::create(remote.context)->parseStrict(url);
    uno::Reference<frame::XDispatchProvider> provider(remote.need<frame::XFrame2>(impl_->frame), uno::UNO_QUERY_THROW);
    uno::Reference<frame::XDispatch> dispatch = provider->queryDispatch(url, "", 0);
    if (dispatch.is()) dispatch->dispatch(url, {});
  });
}

bool WriterSession::close_document() {
  if (!impl_->model) return false;
  bool ok = impl_->call(impl_->timeouts.call_limit_ms, [&](OfficeProcess::Remote& r) {
    // Unmodified first: a modified document would ask whether to save.
    uno::Reference<frame::XModel> model = r.need<frame::XModel>(impl_->model);
    uno::Reference<util::XModifiable> modifiable(model, uno::UNO_QUERY);
    if (modifiable.is()) modifiable->setModified(false);
    uno::Reference<util::XCloseable>(model, uno::UNO_QUERY_THROW)->close(true);
    impl_->drop_document(r);
    impl_->drop_frame(r);
  });
  // A document the office failed to close is forgotten all the same.
  impl_->view_cursor = {};
  impl_->controller = {};
  impl_->model = {};
  impl_->loaded_path.clear();
  return ok;
}

std::optional<int> WriterSession::document_count() {
  if (!impl_->office || impl_->dead || !impl_->office->connected()) return std::nullopt;
  int count = 0;
  bool ok = impl_->call(impl_->timeouts.call_limit_ms, [&](OfficeProcess::Remote& remote) {
    uno::Reference<container::XEnumerationAccess> components = remote.desktop->getComponents();
    uno::Reference<container::XEnumeration> e = components->createEnumeration();
    while (e->hasMoreElements()) {
      e->nextElement();
      ++count;
    }
  });
  if (!ok) return std::nullopt;
  return count;
}

void WriterSession::terminate() {
  if (!impl_ || !impl_->office) return;
  if (!impl_->dead && impl_->model) close_document();
  impl_->drop_references();
  if (impl_->dead) {
    impl_->office->shutdown(0);
  } else {
    impl_->office->shutdown(impl_->timeouts.quit_ms);
  }
  impl_->dead = true;
}

void WriterSession::terminate_soon() {
  if (!impl_ || !impl_->office) return;
  if (!impl_->dead && impl_->model) close_document();
  impl_->drop_references();
  if (!impl_->dead) impl_->office->request_terminate(impl_->timeouts.quit_ms);
  impl_->dead = true;
}

bool WriterSession::reap() {
  if (!impl_ || !impl_->office || !impl_->dead) return false;
  return impl_->office->finish_if_exited();
}

void WriterSession::kill() {
  if (!impl_->office) return;
  impl_->lose_office();
}

bool WriterSession::alive() {
  if (impl_->dead || !impl_->office) return false;
  if (impl_->office->exited()) {
    impl_->lose_office();
    return false;
  }
  return true;
}

pid_t WriterSession::office_pid() const { return impl_->office ? impl_->office->pid() : -1; }

void WriterSession::keep_profile_as(const ProfileTemplate& target) {
  if (impl_->office) impl_->office->keep_profile_as(target);
}

}  // namespace office::libreoffice
