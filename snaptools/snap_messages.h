#pragma once

// The screen tools' private messages. The windows of the tool talk to each other through the
// snapshot frame, which hands every message from WM_USER up to its tool pane; records passed by
// address live on the sender's stack and are read before the send returns.

#include <cstdint>

constexpr unsigned kWmUser = 0x400;

constexpr unsigned UM_CLOSE_SNAP_TAB = 0x507;    // wParam: the view; to the tab control
constexpr unsigned UM_PICK_LIST_CHANGED = 0x508; // posted by the pick list to the pane
constexpr unsigned UM_PICK_PIXEL = 0x509;        // wParam: int32 {x, y, row}; lParam: colour
constexpr unsigned UM_PICK_MOUSE_POS = 0x510;    // wParam: const BgrImage*; lParam: int32 {x, y}
constexpr unsigned UM_CLIP_BITMAP = 0x511;       // wParam: BgrImage*, which the receiver takes
constexpr unsigned UM_CLIP_RANGE = 0x512;        // request: 0, 1; result: const TrackRect*, 0
constexpr unsigned UM_SNAP_FILE = 0x513;         // wParam: const char* path
constexpr unsigned UM_SNAP_FETCHED = 0x514;      // wParam: success; lParam: wxWindow* to close
constexpr unsigned UM_FONT_TEST_RESULT = 0x518;  // wParam: mode; lParam: the result record

// A window that takes the tool's messages.
class CSnapMessageTarget {
public:
    virtual ~CSnapMessageTarget() = default;
    virtual intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
};

// To the snapshot frame (relayed to its pane); 0 when there is no frame.
intptr_t SendSnapFrameMessage(unsigned message, uintptr_t wParam, intptr_t lParam);
// Queued for the snapshot frame; dropped when there is none.
void PostSnapFrameMessage(unsigned message, uintptr_t wParam, intptr_t lParam);
