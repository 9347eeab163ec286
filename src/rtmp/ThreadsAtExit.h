#pragma once

#include <QThread>

#include <functional>

namespace rtmp {

// Threads nobody waits for while the program runs (they end and go by themselves). At the
// application's end, before Qt's statics and the libraries go, each one still listed whose stop
// says so is stopped, waited for and deleted: one still at work then could bring the program down.
// stop runs on the main thread and returns false for a thread its owner still ends itself.
void stopAtExit(QThread *thread, std::function<bool()> stop);
// The thread is going by itself: nothing to do for it at the end.
void forgetAtExit(QThread *thread);

} // namespace rtmp
