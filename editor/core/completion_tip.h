#pragma once

// Text layout of the description and hover tips, and the hover tracking rule of the code views.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Width in pixels of a piece of UTF-8 text.
using TextMeasure = std::function<int(std::string_view)>;

// Breaks the tip text into lines at most `maxWidth` wide: at every line end ("\n", "\r\n",
// "\r"), then greedily after the last space that fits or, when none does (Chinese text has no
// spaces), before the first character that does not fit. A UTF-8 character is never split; a
// character wider than the limit stands alone on its line. Trailing spaces at a break are
// dropped.
std::vector<std::string> LayoutTipText(std::string_view text, int maxWidth,
                                       const TextMeasure& measure);

// The hover tracking of a code view between two ticks of its hover timer.
struct HoverState {
    int tracking = 0;
    int anchorX = 0, anchorY = 0;
    int position = -1;
};
constexpr int kHoverSlop = 10;     // pixels the mouse may move before the tip is cleared
constexpr int kHoverDelayMs = 300; // rest before the tip is looked up

// A mouse movement to (x, y) over document position `position`. True when the tip must be
// cleared: the mouse went more than kHoverSlop pixels away from where the movement began.
bool HoverMoved(HoverState& state, int x, int y, int position);
// The timer tick: tracking starts anew with the next movement.
void HoverTick(HoverState& state);
