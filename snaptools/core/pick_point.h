#pragma once

#include <cstdint>
#include <vector>

// One checked row of the pick list as the tool pane hands it on. Colours and offsets are
// 0x00BBGGRR values (a Windows colour value), shown and typed as "%06X".
struct PickPoint {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t color = 0;
    uint32_t offset = 0;
};

// In the order in which the rows were checked.
using PickPointList = std::vector<PickPoint>;
