#include "annotate/help_text.h"
#include "toolbar_fixture.h"

namespace {

using toolbar_test::kFolder;
using toolbar_test::ToolbarFixture;

struct LauncherTest : ToolbarFixture {
  void SetUp() override {
    ToolbarFixture::SetUp();
    start_and_dock();
    sim.set_cursor_px(683, 1);
    sim.advance(100);  // shown, the teacher is about to click
    ASSERT_EQ(form().Top(), 0);
  }
  double hidden_top() const { return 30 - 1560; }
};

TEST_F(LauncherTest, ViewersStartFromTheProgramFolderWithoutArguments) {
  sim.add_file(std::string(kFolder) + "/Pagewell", true);
  sim.add_file(std::string(kFolder) + "/Lumenpane", true);
  const struct {
    bool caption;
    int button;
    const char* program;
  } rows[] = {{false, 0, "Pagewell"}, {true, 0, "Pagewell"}, {false, 1, "Lumenpane"}, {true, 1, "Lumenpane"}};
  for (const auto& r : rows) {
    sim.started.clear();
    form().Top(0);
    r.caption ? click_caption(r.button) : click_picture(r.button);
    ASSERT_EQ(sim.started.size(), 1u) << r.program;
    EXPECT_EQ(sim.started[0].path, std::string(kFolder) + "/" + r.program);
    EXPECT_TRUE(sim.started[0].args.empty());
    EXPECT_EQ(form().Top(), hidden_top());
  }
  EXPECT_TRUE(sim.message_boxes.empty());
}

TEST_F(LauncherTest, MissingProgramIsNamedAndTheToolbarGoesOn) {
  click_picture(1);
  ASSERT_EQ(sim.message_boxes.size(), 1u);
  EXPECT_EQ(sim.message_boxes[0].title, "Chalkwise提示：");
  EXPECT_EQ(sim.message_boxes[0].buttons, platform::MessageButtons::Ok);
  EXPECT_EQ(sim.message_boxes[0].modality, platform::Modality::System);
  EXPECT_NE(sim.message_boxes[0].text.find("图像浏览"), std::string::npos);
  EXPECT_NE(sim.message_boxes[0].text.find("Lumenpane"), std::string::npos);
  EXPECT_FALSE(session.ended());
  EXPECT_TRUE(app.Form1.Loaded());
}

TEST_F(LauncherTest, AnnotationLoadsOnceThenShowsHelpInTwoWordings) {
  click_picture(2);
  EXPECT_TRUE(app.annotation.FScrM1.Loaded());
  EXPECT_TRUE(app.annotation.FScrM2.Loaded());
  EXPECT_EQ(app.ScrMarkLoaded(), 1);
  EXPECT_EQ(form().Top(), hidden_top());
  // The first click shows no box of the toolbar's (the annotation may show its own).
  for (const auto& b : sim.message_boxes) EXPECT_NE(b.text, annotate::help_text(annotate::HelpWording::Picture));

  // Picture: picture wording, the overlay's polling keeps running.
  app.annotation.FScrM1->Timer1.Enabled(true);
  bool timer_during_box = false;
  sim.on_message_box = [&](const platform::MessageBoxRequest&) {
    timer_during_box = app.annotation.FScrM1->Timer1.Enabled();
    return platform::MessageResult::Ok;
  };
  sim.message_boxes.clear();
  click_picture(2);
  ASSERT_EQ(sim.message_boxes.size(), 1u);
  EXPECT_EQ(sim.message_boxes[0].text, annotate::help_text(annotate::HelpWording::Picture));
  EXPECT_EQ(sim.message_boxes[0].buttons, platform::MessageButtons::Ok);
  EXPECT_EQ(sim.message_boxes[0].modality, platform::Modality::System);
  EXPECT_TRUE(timer_during_box);

  // Caption: caption wording, polling off only while the box is open.
  sim.message_boxes.clear();
  click_caption(2);
  ASSERT_EQ(sim.message_boxes.size(), 1u);
  EXPECT_EQ(sim.message_boxes[0].text, annotate::help_text(annotate::HelpWording::Caption));
  EXPECT_FALSE(timer_during_box);
  EXPECT_TRUE(app.annotation.FScrM1->Timer1.Enabled());

  // After the annotation's own exit cleared the flag, the next click loads it again.
  app.annotation.FScrM1.Unload();
  app.annotation.FScrM2.Unload();
  app.ScrMarkLoaded() = 0;
  sim.message_boxes.clear();
  click_picture(2);
  EXPECT_TRUE(app.annotation.FScrM1.Loaded());
  EXPECT_EQ(app.ScrMarkLoaded(), 1);
}

TEST_F(LauncherTest, RollCallSetsTheKeepOnTopIntervalAndOpensOneWindow) {
  click_picture(3);
  EXPECT_EQ(form().Timer1.Interval(), 2500);
  EXPECT_TRUE(app.FRdraw.Loaded());
  EXPECT_TRUE(app.FRdraw->Visible());
  auto* first = app.FRdraw.if_loaded();
  click_caption(3);
  EXPECT_EQ(form().Timer1.Interval(), 5000);
  EXPECT_EQ(app.FRdraw.if_loaded(), first);  // the same window, shown again
  EXPECT_EQ(form().Top(), hidden_top());
}

TEST_F(LauncherTest, ReminderIsRestartedOnEveryClick) {
  click_picture(4);
  ASSERT_TRUE(app.FTrmder.Loaded());
  EXPECT_TRUE(app.FTrmder->Visible());
  const auto destroyed_before = sim.calls_of("destroy").size();
  click_caption(4);
  ASSERT_TRUE(app.FTrmder.Loaded());
  EXPECT_EQ(sim.calls_of("destroy").size(), destroyed_before + 1);  // the old one was unloaded
  EXPECT_TRUE(app.FTrmder->Visible());
}

TEST_F(LauncherTest, HelpOpensTheDocumentAndOnlyTheCaptionHides) {
  const std::string doc = std::string(kFolder) + "/帮助文件.html";
  sim.add_file(doc);
  click_picture(5);
  ASSERT_EQ(sim.opened_documents.size(), 1u);
  EXPECT_EQ(sim.opened_documents[0], doc);
  EXPECT_EQ(form().Top(), 0);
  click_caption(5);
  EXPECT_EQ(sim.opened_documents.size(), 2u);
  EXPECT_EQ(form().Top(), hidden_top());
  EXPECT_TRUE(sim.message_boxes.empty());

  // No viewer on this desktop: the help window of our own, no notice.
  sim.document_viewer_available = false;
  form().Top(0);
  click_picture(5);
  ASSERT_EQ(sim.help_windows.size(), 1u);
  EXPECT_EQ(sim.help_windows[0], doc);
  EXPECT_TRUE(sim.message_boxes.empty());
  // A missing help document: the notice, and the toolbar goes on.
  sim.remove_file(doc);
  click_picture(5);
  ASSERT_EQ(sim.message_boxes.size(), 1u);
  EXPECT_NE(sim.message_boxes[0].text.find("帮助文件.html"), std::string::npos);
}

TEST_F(LauncherTest, ExitUnloadsEveryFormInOrderAndEnds) {
  click_picture(3);  // roll call
  click_picture(4);  // reminder
  form().Top(0);
  click_picture(2);  // annotation
  sim.clear_calls();
  form().Top(0);
  click_caption(6);
  std::vector<std::string> order;
  for (const auto& c : sim.calls_of("destroy")) order.push_back(c.view);
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order[1], "SCRMARKQVN1");
  EXPECT_EQ(order[2], "SCRMARKQVN2");
  EXPECT_EQ(order[4], "Chalkwise");
  EXPECT_TRUE(session.ended());
  EXPECT_TRUE(sim.quit_called());
  EXPECT_TRUE(sim.started.empty());  // nothing else is touched
}

TEST_F(LauncherTest, ExitWithNoToolOpenEndsToo) {
  click_picture(6);
  EXPECT_TRUE(session.ended());
  EXPECT_FALSE(app.Form1.Loaded());
}

}  // namespace
