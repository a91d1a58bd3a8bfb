// The simulated word processor the viewer's tests stand on: what it records
// and how its scripted failures behave, so a viewer test that relies on them
// fails for the viewer's reasons only.
#include <gtest/gtest.h>

#include <functional>

#include "base/error.h"
#include "office/simulated_word_processor.h"

namespace office {
namespace {

TEST(SimulatedWordProcessor, RecordsEveryCallWithItsArgumentsAndInstance) {
  SimulatedWordProcessors word;
  auto a = word.new_instance();
  a->set_width_pt(1024);
  const NativeWindowId w = a->find_main_window(WindowSearch::First);
  a->host_main_window(w, 77);
  a->open_document("/d/a b.docx", ConfirmConversions::Yes);
  a->go_to(SelectionOf::Global, GoToWhat::Line, GoToWhich::Absolute, std::int16_t{1}, "");
  auto b = word.new_instance();
  b->screen_refresh();
  EXPECT_EQ(word.call_texts(1),
            (std::vector<std::string>{"new_instance()", "set_width_pt(1024)", "find_main_window(First)",
                                      "host_main_window(" + std::to_string(w) + ",77)",
                                      "open_document(\"/d/a b.docx\",1)", "go_to(Global,3,1,1,\"\")"}));
  EXPECT_EQ(word.call_texts(2), (std::vector<std::string>{"new_instance()", "screen_refresh()"}));
  EXPECT_NE(w, 0u);
  EXPECT_EQ(word.instance(1).hosted_in, 77u);
  EXPECT_EQ(word.instances_running(), 2);
}

TEST(SimulatedWordProcessor, AScriptedFailureHitsOnlyItsOperation) {
  SimulatedWordProcessors word;
  word.fail("set_zoom_percent");
  auto a = word.new_instance();
  a->open_document("/d/x.docx", ConfirmConversions::Yes);
  try {
    a->set_zoom_percent(110);
    FAIL() << "the zoom should have failed";
  } catch (const WordProcessorError& e) {
    EXPECT_EQ(e.kind(), WordProcessorErrorKind::Refused);
  }
  EXPECT_NO_THROW(a->screen_refresh());
  EXPECT_EQ(word.instance(1).zoom_percent, 100);
}

TEST(SimulatedWordProcessor, FailingEveryCallIncludesStarting) {
  SimulatedWordProcessors word;
  word.fail_every_call();
  EXPECT_THROW(word.new_instance(), base::Error);
  EXPECT_EQ(word.instances_started(), 0);
}

TEST(SimulatedWordProcessor, AHungInstanceCostsOneDeadlineThenFailsAtOnce) {
  SimulatedWordProcessors word;
  auto a = word.new_instance();
  word.stop_answering();
  auto kind_of = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const WordProcessorError& e) {
      return e.kind();
    }
    return WordProcessorErrorKind::Refused;
  };
  EXPECT_EQ(kind_of([&] { a->screen_refresh(); }), WordProcessorErrorKind::NotAnswering);
  EXPECT_EQ(kind_of([&] { a->quit(); }), WordProcessorErrorKind::Gone);
  EXPECT_EQ(kind_of([&] { a->document_count(); }), WordProcessorErrorKind::Gone);
  EXPECT_EQ(word.waited_ms(), kWordCallDeadlineMs);
  EXPECT_EQ(word.instances_running(), 0);
  // A new instance answers again.
  auto b = word.new_instance();
  EXPECT_NO_THROW(b->screen_refresh());
}

TEST(SimulatedWordProcessor, ViewCallsNeedADocumentAndQuitEndsTheInstance) {
  SimulatedWordProcessors word;
  auto a = word.new_instance();
  EXPECT_THROW(a->set_zoom_percent(102), base::Error);
  a->open_document("/d/x.docx", ConfirmConversions::Yes);
  a->set_zoom_percent(102);
  EXPECT_EQ(a->document_count(), 1);
  EXPECT_THROW(a->close_document("/d/other.docx", SaveChanges::No), base::Error);
  a->close_document("/d/x.docx", SaveChanges::No);
  EXPECT_EQ(a->document_count(), 0);
  a->quit();
  EXPECT_THROW(a->screen_refresh(), base::Error);
  EXPECT_EQ(word.instances_running(), 0);
}

TEST(SimulatedWordProcessor, NoWindowOrOnlyOnTheSecondSearch) {
  SimulatedWordProcessors none;
  none.find_no_window();
  auto a = none.new_instance();
  EXPECT_EQ(a->find_main_window(WindowSearch::First), 0u);
  EXPECT_EQ(a->find_main_window(WindowSearch::Second), 0u);
  SimulatedWordProcessors slow;
  slow.find_window_on_second_search();
  auto b = slow.new_instance();
  EXPECT_EQ(b->find_main_window(WindowSearch::First), 0u);
  EXPECT_NE(b->find_main_window(WindowSearch::Second), 0u);
}

}  // namespace
}  // namespace office
