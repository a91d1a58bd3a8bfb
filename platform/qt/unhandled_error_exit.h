#pragma once
// How a program on the real backend and the real-window test kit agree on an
// error that no event procedure handled.  The kit starts programs with this
// variable set to "1"; such a program, after its line on standard error, ends
// at once with this exit code, and the kit fails the test when it sees it.
// Without the variable the program goes on.  Nothing else is written anywhere.
namespace platform_qt {

inline constexpr const char* kEndOnUnhandledErrorVariable = "CHALKWISE_END_ON_UNHANDLED_ERROR";
inline constexpr int kUnhandledErrorExitCode = 70;

}  // namespace platform_qt
