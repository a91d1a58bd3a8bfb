// Whose doing a geometry change was, by what was asked: sequences of
// requests and the window system's reports, in virtual time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/geometry_tracker.h"

namespace {

using platform::RectPx;
using platform_qt::GeometryTracker;
using Verdict = GeometryTracker::Verdict;

constexpr RectPx kA{100, 100, 400, 300}, kB{120, 100, 400, 300}, kC{140, 100, 400, 300};
constexpr RectPx kWmPlace{0, 0, 400, 300}, kUserDrag{500, 400, 400, 300}, kResizedAtA{100, 100, 250, 300};

struct Step {
  enum Kind { Ask, Report, Answer, Wait } kind;
  RectPx rect{};
  std::int64_t ms = 0;  // Wait: how long
  Verdict want{};       // Report: the verdict
};
Step ask(RectPx r) { return {Step::Ask, r}; }
Step report(RectPx r, Verdict v) { return {Step::Report, r, 0, v}; }
Step answer(RectPx r) { return {Step::Answer, r}; }
Step wait_ms(std::int64_t ms) { return {Step::Wait, {}, ms}; }

struct Case {
  std::string name;
  std::vector<Step> steps;
  RectPx where;  // at the end
  std::size_t waiting;
};

class GeometryTrackerTest : public ::testing::TestWithParam<Case> {};

TEST_P(GeometryTrackerTest, TellsOurRequestsFromMovesNobodyAskedFor) {
  std::int64_t now = 0;
  GeometryTracker tracker([&] { return now; });
  int n = 0;
  for (const Step& s : GetParam().steps) {
    ++n;
    switch (s.kind) {
      case Step::Ask: tracker.asked(s.rect); break;
      case Step::Answer: tracker.answered(s.rect); break;
      case Step::Wait: now += s.ms; break;
      case Step::Report: EXPECT_EQ(tracker.reported(s.rect), s.want) << "step " << n; break;
    }
  }
  EXPECT_EQ(tracker.where(), GetParam().where);
  EXPECT_EQ(tracker.waiting(), GetParam().waiting);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, GeometryTrackerTest,
    ::testing::Values(
        Case{"RequestReachedAtOnce", {ask(kA), report(kA, Verdict::Ours)}, kA, 0},
        // A drag of the form itself: answers come late, one after another.
        Case{"LateAnswersOfADragAreAllOurs",
             {ask(kA), ask(kB), ask(kC), report(kA, Verdict::OnTheWay), report(kB, Verdict::OnTheWay),
              report(kC, Verdict::Ours)},
             kC, 0},
        Case{"AnAnswerSkippedIsNoMatter", {ask(kA), ask(kB), ask(kC), report(kB, Verdict::OnTheWay), report(kC, Verdict::Ours)},
             kC, 0},
        // The window manager maps the window where it likes, however late
        // it says so: not the user's, and the pointer is mapped from there.
        Case{"WindowManagerPlacesTheMapElsewhere", {ask(kA), wait_ms(900), report(kWmPlace, Verdict::Placed)}, kWmPlace, 0},
        Case{"PlacementOfAnEarlyRequestWhileLaterOnesCome",
             {ask(kA), ask(kB), report(kWmPlace, Verdict::Placed), report(kB, Verdict::Ours)}, kB, 0},
        Case{"MoveNobodyAskedFor", {ask(kA), report(kA, Verdict::Ours), wait_ms(50), report(kUserDrag, Verdict::Foreign)},
             kUserDrag, 0},
        // Met exactly, a request makes no report of its own; the answer
        // still retires it, so the user's next move counts as the user's.
        Case{"ExactAnswerRetiresTheRequest", {ask(kA), answer(kA), report(kUserDrag, Verdict::Foreign)}, kUserDrag, 0},
        Case{"AnswerOfAnOlderRequestRetiresNothing", {ask(kA), ask(kB), answer(kA)}, kB, 2},
        // A window manager that never answers cannot hide the user's moves
        // for ever.
        Case{"UnansweredRequestIsGivenUp",
             {ask(kA), wait_ms(GeometryTracker::kUnansweredMs + 1), report(kUserDrag, Verdict::Foreign)}, kUserDrag, 0},
        Case{"LateAnswerOfTheLatestStillOurs", {ask(kA), wait_ms(GeometryTracker::kUnansweredMs + 1), report(kA, Verdict::Ours)},
             kA, 0},
        Case{"ReportOfWhereItIsAlready", {ask(kA), report(kA, Verdict::Ours), report(kA, Verdict::Ours)}, kA, 0},
        // Qt took the latest request for met (the server's news, with the
        // place read from the server afterwards), then the window
        // manager's own reports of the earlier ones arrive: they are ours,
        // and the window stays where it was last sent.
        Case{"ReportsOfRequestsAlreadyMetAreStillOurs",
             {ask(kA), ask(kB), ask(kC), answer(kC), report(kA, Verdict::Late), report(kB, Verdict::Late),
              report(kC, Verdict::Ours)},
             kC, 0},
        // The server's size of the first request with the place the window
        // has reached since.
        Case{"ThePlaceOfOneRequestWithTheSizeOfAnotherIsOurs",
             {ask(kResizedAtA), ask(kA), ask(kC), answer(kC),
              report(RectPx{kC.x, kC.y, kResizedAtA.width, kResizedAtA.height}, Verdict::Late), report(kC, Verdict::Ours)},
             kC, 0},
        Case{"AResizeByTheUserWherePlacedIsTheUsers",
             {ask(kA), report(kA, Verdict::Ours), report(RectPx{kA.x, kA.y, 500, 350}, Verdict::Foreign)},
             RectPx{kA.x, kA.y, 500, 350}, 0},
        Case{"ALateReportRetiresNoNewerRequest",
             {ask(kA), ask(kB), answer(kB), ask(kC), report(kA, Verdict::Late), report(kC, Verdict::Ours)}, kC, 0},
        Case{"AfterTheRequestsHaveAgedAMoveToAnOldPlaceIsTheUsers",
             {ask(kA), ask(kB), answer(kB), wait_ms(GeometryTracker::kUnansweredMs + 1), report(kA, Verdict::Foreign)},
             kA, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
