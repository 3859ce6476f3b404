#include "snaptools/core/binarize.h"

#include <array>

#include "base/text_util.h"

std::vector<ColorItem> ParseColorText(const std::string& colorText) {
    std::vector<std::string> pieces;
    SplitString(colorText, "|", &pieces);
    std::vector<ColorItem> items;
    for (const std::string& piece : pieces) {
        std::vector<std::string> parts;
        SplitString(piece, "-", &parts);
        if (parts.empty() || parts.size() > 2)
            continue; // a lone "-" has nothing to match; three parts are no colour item
        ColorItem item;
        item.color = static_cast<uint32_t>(HexToInt(parts[0].c_str()));
        if (parts.size() == 2)
            item.offset = static_cast<uint32_t>(HexToInt(parts[1].c_str()));
        items.push_back(item);
    }
    return items;
}

namespace {

// One bit per item and channel value: bit i of table[c][v] is set when the channel value v lies
// within item i's tolerance on channel c (0 blue, 1 green, 2 red). A pixel matches some item when
// the three words of its channel values share a bit; this replaces a per-pixel loop over the
// items by three lookups per word of 64 items.
class MatchTable {
public:
    explicit MatchTable(const std::vector<ColorItem>& items)
        : m_words((items.size() + 63) / 64), m_table(3 * 256 * m_words, 0) {
        for (size_t i = 0; i < items.size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                int shift = 16 - 8 * c; // blue is the colour's high byte
                int centre = static_cast<int>((items[i].color >> shift) & 0xFF);
                int reach = static_cast<int>((items[i].offset >> shift) & 0xFF);
                for (int v = centre - reach; v <= centre + reach; ++v) {
                    if (v >= 0 && v <= 255)
                        Word(c, v, i / 64) |= uint64_t{1} << (i % 64);
                }
            }
        }
    }

    size_t Words() const { return m_words; }
    // The words of one channel for a table of one word per value.
    const uint64_t* Channel(int channel) const {
        return &m_table[static_cast<size_t>(channel) * 256];
    }

    bool Matches(const uint8_t* pixel) const {
        for (size_t w = 0; w < m_words; ++w) {
            if (Word(0, pixel[0], w) & Word(1, pixel[1], w) & Word(2, pixel[2], w))
                return true;
        }
        return false;
    }

private:
    uint64_t& Word(int channel, int value, size_t word) {
        return m_table[(static_cast<size_t>(channel) * 256 + value) * m_words + word];
    }
    uint64_t Word(int channel, int value, size_t word) const {
        return m_table[(static_cast<size_t>(channel) * 256 + value) * m_words + word];
    }

    size_t m_words;
    std::vector<uint64_t> m_table;
};

} // namespace

bool BinarizePixels(const BgrView& pixels, const std::vector<ColorItem>& items) {
    if (!pixels.IsValid())
        return false;
    MatchTable table(items);
    if (table.Words() == 1) {
        // Up to 64 items: three lookups and a store per pixel, without branches.
        const uint64_t* blue = table.Channel(0);
        const uint64_t* green = table.Channel(1);
        const uint64_t* red = table.Channel(2);
        for (int y = 0; y < pixels.height; ++y) {
            uint8_t* p = pixels.Row(y);
            for (int x = 0; x < pixels.width; ++x, p += pixels.bytesPerPixel) {
                uint8_t value = (blue[p[0]] & green[p[1]] & red[p[2]]) ? 255 : 0;
                p[0] = p[1] = p[2] = value;
            }
        }
        return true;
    }
    for (int y = 0; y < pixels.height; ++y) {
        uint8_t* p = pixels.Row(y);
        for (int x = 0; x < pixels.width; ++x, p += pixels.bytesPerPixel) {
            uint8_t value = table.Matches(p) ? 255 : 0;
            p[0] = p[1] = p[2] = value;
        }
    }
    return true;
}

bool Binarize(const BgrView& source, const std::string& colorText, BgrImage* out) {
    if (!CopyPixels(source, out))
        return false;
    if (colorText.empty())
        return true;
    return BinarizePixels(out->View(), ParseColorText(colorText));
}
