#pragma once

// Log text on its way from any thread to the log control. Writers append and go on; the
// user-interface thread takes everything gathered so far in one piece, so a flood of lines costs
// it one append per batch rather than one round trip per line. A writer that may wait is held
// while too much text is waiting: a flood is slowed at its source instead of growing memory.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

class LogFeed {
public:
    explicit LogFeed(size_t maxPendingBytes = 1 << 20);

    // Appends text. With mayWait, first waits while the pending text is over its limit (not
    // once closing). True when the reader has to be told: nothing was pending or announced since
    // its last Take.
    bool Add(std::string_view text, bool mayWait);
    // Everything pending, in the order it was added; lets waiting writers go on.
    std::string Take();
    // Drops what is pending.
    void Clear();
    // The reader is gone: writers no longer wait, and what they add is dropped.
    void SetClosing();

private:
    const size_t maxPendingBytes_;
    std::mutex lock_;
    std::condition_variable drained_;
    std::string pending_;
    bool announced_ = false;
    bool closing_ = false;
};
