// What a poller sees of keys kept from their events (both backends keep
// their key state this way).
#include <gtest/gtest.h>

#include "platform/key_poll.h"

namespace {

using platform::KeyPoll;

constexpr std::size_t kK = 45, kCtrl = 37, kCtrlRight = 105;

TEST(KeyPoll, ATapBetweenTwoPollsIsSeenOnceByTheNextPoll) {
  KeyPoll keys(256);
  EXPECT_FALSE(keys.ask(kK, 0));
  keys.press(kK, 40);
  keys.release(kK);  // a 30 ms tap, say, between the polls at 0 and 100
  EXPECT_TRUE(keys.ask(kK, 100));
  EXPECT_FALSE(keys.ask(kK, 200));
  EXPECT_FALSE(keys.ask(kK, 300));
}

TEST(KeyPoll, AKeyHeldAcrossPollsIsSeenAtEachAndNotAfterItsRelease) {
  KeyPoll keys(256);
  keys.press(kCtrl, 10);
  for (int t = 100; t <= 500; t += 100) EXPECT_TRUE(keys.ask(kCtrl, t)) << t;
  keys.release(kCtrl);
  EXPECT_FALSE(keys.ask(kCtrl, 600));
}

TEST(KeyPoll, AsksOfOnePollGetTheSameAnswer) {
  KeyPoll keys(256);
  keys.ask(kK, 0);
  keys.press(kK, 50);
  keys.release(kK);
  // A hotkey tick asks for the same key once per hotkey.
  EXPECT_TRUE(keys.ask(kK, 100));
  EXPECT_TRUE(keys.ask(kK, 101));
  EXPECT_TRUE(keys.ask(kK, 100 + KeyPoll::kPollGroupMs - 1));
  EXPECT_FALSE(keys.ask(kK, 100 + KeyPoll::kPollGroupMs));
}

TEST(KeyPoll, APressNoPollAskedAboutIsForgottenAfterTheNextPoll) {
  KeyPoll keys(256);
  keys.ask(kCtrl, 0);
  keys.press(kK, 50);  // typed alone: the poll at 100 asks only for Ctrl
  keys.release(kK);
  EXPECT_FALSE(keys.ask(kCtrl, 100));
  EXPECT_FALSE(keys.ask(kCtrl, 200));
  EXPECT_FALSE(keys.ask(kK, 200)) << "a letter typed before the previous poll is no tap now";
}

TEST(KeyPoll, ATapDuringAPollAfterItsAskIsSeenByTheNextPoll) {
  KeyPoll keys(256);
  EXPECT_FALSE(keys.ask(kK, 100));
  keys.press(kK, 105);
  keys.release(kK);
  EXPECT_FALSE(keys.ask(kK, 110)) << "the same poll already answered";
  EXPECT_TRUE(keys.ask(kK, 200));
  EXPECT_FALSE(keys.ask(kK, 300));
}

TEST(KeyPoll, TwoTapsBetweenPollsAreOneAndAHeldKeyIsNotSeenAgainAfterRelease) {
  KeyPoll keys(256);
  keys.ask(kK, 0);
  keys.press(kK, 20);
  keys.release(kK);
  keys.press(kK, 60);
  keys.release(kK);
  EXPECT_TRUE(keys.ask(kK, 100));
  keys.press(kK, 150);
  EXPECT_TRUE(keys.ask(kK, 200));
  keys.release(kK);
  EXPECT_FALSE(keys.ask(kK, 300)) << "the press was reported while the key was down";
}

TEST(KeyPoll, LeftAndRightCodesStayApart) {
  KeyPoll keys(256);
  keys.press(kCtrlRight, 10);
  EXPECT_FALSE(keys.ask(kCtrl, 100));
  EXPECT_TRUE(keys.ask(kCtrlRight, 100));
}

TEST(KeyPoll, SeedingAndStrayReleasesCountNoPress) {
  KeyPoll keys(256);
  keys.set_down(kK, true);
  EXPECT_TRUE(keys.ask(kK, 0));
  keys.set_down(kK, false);
  EXPECT_FALSE(keys.ask(kK, 100));
  keys.release(kK);
  keys.release(kK);
  EXPECT_FALSE(keys.ask(kK, 200));
  keys.press(kK, 250);
  keys.press(kK, 260);  // autorepeat
  keys.release(kK);
  EXPECT_TRUE(keys.ask(kK, 300));
  EXPECT_FALSE(keys.ask(kK, 400));
  EXPECT_FALSE(keys.ask(999, 500)) << "codes out of range are never down";
}

TEST(KeyPoll, APressReadBeforeItsEventArrivedStillCounts) {
  // The system was asked (a keyboard change) just after the key went down;
  // its press event comes afterwards.
  KeyPoll keys(256);
  keys.ask(kK, 0);
  keys.set_down(kK, true);
  keys.press(kK, 40);
  keys.release(kK);
  EXPECT_TRUE(keys.ask(kK, 100));
  EXPECT_FALSE(keys.ask(kK, 200));
}

TEST(KeyPoll, AtRestExactlyWhenAPollNowWouldFindEveryKeyUp) {
  // At rest is what lets a hotkey poll be left out: it must agree with what
  // the poll itself would answer, without beginning one.
  KeyPoll keys(256);
  EXPECT_TRUE(keys.at_rest());
  keys.press(kCtrl, 10);
  EXPECT_FALSE(keys.at_rest()) << "held";
  keys.release(kCtrl);
  EXPECT_FALSE(keys.at_rest()) << "a tap no poll has seen yet";
  EXPECT_FALSE(keys.at_rest()) << "asking does not answer it";
  EXPECT_TRUE(keys.ask(kCtrl, 100));
  EXPECT_TRUE(keys.at_rest()) << "seen by the poll at 100";
  keys.press(kK, 150);  // a letter no poll asks about
  keys.release(kK);
  EXPECT_FALSE(keys.at_rest());
  EXPECT_FALSE(keys.ask(kCtrl, 200));  // the next poll asks only for Ctrl
  EXPECT_TRUE(keys.at_rest()) << "a press before the latest poll is no tap for the next";
  EXPECT_FALSE(keys.ask(kK, 300)) << "and the next poll agrees";
}

}  // namespace
