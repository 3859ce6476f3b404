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
    explicit LogFeed(size_t maxPendingBytes = 4 << 20);

    // Appends text. With mayWait, first waits while the pending text is over its limit (not
    // once closing). True when the reader has to be told: nothing was pending or announced since
    // its last Take.
    bool Add(std::string_view text, bool mayWait);
    // What is pending, in the order it was added, up to maxBytes (cut after a line end where
    // there is one); lets waiting writers go on. *more tells whether text is left, which the
    // reader then takes without being told again.
    std::string Take(size_t maxBytes = std::string::npos, bool* more = nullptr);
    // Drops what is pending.
    void Clear();
    // The reader is gone: writers no longer wait, and what they add is dropped.
    void SetClosing();

private:
    const size_t m_maxPendingBytes;
    std::mutex m_lock;
    std::condition_variable m_drained;
    std::string m_pending;
    bool m_announced = false;
    bool m_closing = false;
};
