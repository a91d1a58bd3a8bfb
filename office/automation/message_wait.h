#pragma once
// Waiting on the viewer's thread while another thread talks to the word
// processor.  The word processor's window lives inside one of ours once it
// is hosted, so the word processor sends messages to our windows while it
// works on a call (a child's size or focus changing tells its parent): a
// thread that only waited would never answer them, and the word processor
// would wait for us while we wait for it.  So the wait lets messages that
// other threads *send* to this thread's windows be handled; posted
// messages, input and timers stay queued until the viewer's own event loop
// takes them, so no event procedure of the viewer runs in the middle of a
// call.
#include <windows.h>

namespace office::automation {

// Waits until `event` is signalled (true) or timeout_ms have passed
// (false).  A null event waits the whole time.
bool wait_answering_sent_messages(HANDLE event, int timeout_ms);

}  // namespace office::automation
