#include "agent/core/text_recognition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "snaptools/core/dict_file.h"
#include "snaptools/core/glyph_code.h"

namespace {

// The most places kept before the best are chosen; more means a similarity too low to tell
// glyphs apart, and the budget is taken as spent.
constexpr size_t kMaxPlaces = size_t{1} << 20;

std::string LoadFailure(const DictLoadResult& result) {
    switch (result.status) {
    case DictLoadStatus::kTooLarge:
        return "字库文件过大";
    case DictLoadStatus::kLineTooLong:
        return "字库第" + std::to_string(result.line) + "行过长";
    case DictLoadStatus::kBadLine:
        return "字库第" + std::to_string(result.line) + "行不是字库格式";
    default:
        return "字库无法读取";
    }
}

// The binarised range, one byte per pixel (1 a glyph pixel), and its summed-area table.
struct GlyphPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> mask;
    std::vector<uint32_t> sums; // (width + 1) x (height + 1)

    bool Make(const BgrView& screen, const ScreenRect& range, const std::string& colorText) {
        BgrView part = screen;
        part.top = screen.Row(range.top) + ptrdiff_t(range.left) * screen.bytesPerPixel;
        part.width = range.Width();
        part.height = range.Height();
        BgrImage copy;
        if (!CopyPixels(part, &copy) || !BinarizePixels(copy.View(), ParseColorText(colorText)))
            return false;
        width = copy.width;
        height = copy.height;
        mask.resize(size_t(width) * height);
        sums.assign(size_t(width + 1) * (height + 1), 0);
        for (int y = 0; y < height; ++y) {
            uint32_t row = 0;
            for (int x = 0; x < width; ++x) {
                uint8_t set =
                    copy.bits[(size_t(y) * width + x) * size_t(copy.bytesPerPixel)] == 255;
                mask[size_t(y) * width + x] = set;
                row += set;
                Sum(x + 1, y + 1) = Sum(x + 1, y) + row;
            }
        }
        return true;
    }
    uint32_t& Sum(int x, int y) { return sums[size_t(y) * (width + 1) + x]; }
    long long Count(int x, int y, int w, int h) {
        return (long long)Sum(x + w, y + h) - Sum(x, y + h) - Sum(x + w, y) + Sum(x, y);
    }
};

// The cells of the glyph at (x, y) that disagree with the pixels, counted until past allowed.
long long Disagreements(const GlyphPixels& pixels, const DictGlyph& glyph, int x, int y,
                        long long allowed, uint64_t* work) {
    long long off = 0;
    for (int gy = 0; gy < glyph.height; ++gy) {
        const uint8_t* cell = glyph.cells.data() + size_t(gy) * glyph.width;
        const uint8_t* pixel = pixels.mask.data() + size_t(y + gy) * pixels.width + x;
        for (int gx = 0; gx < glyph.width; ++gx)
            off += cell[gx] != pixel[gx];
        *work += uint64_t(glyph.width);
        if (off > allowed)
            return off;
    }
    return off;
}

// Every place where a glyph agrees enough; false when the budget or the room ran out.
bool FindPlaces(GlyphPixels& pixels, const std::vector<DictGlyph>& glyphs, double similarity,
                WorkBudget* budget, std::vector<GlyphPlace>* places) {
    for (size_t g = 0; g < glyphs.size(); ++g) {
        const DictGlyph& glyph = glyphs[g];
        if (glyph.width > pixels.width || glyph.height > pixels.height)
            continue;
        long long area = (long long)glyph.width * glyph.height;
        long long allowed = (long long)std::floor((1 - similarity) * double(area) + 1e-9);
        for (int y = 0; y + glyph.height <= pixels.height; ++y) {
            uint64_t work = uint64_t(pixels.width);
            for (int x = 0; x + glyph.width <= pixels.width; ++x) {
                // Cells that differ in number alone already rule most places out.
                if (std::llabs(pixels.Count(x, y, glyph.width, glyph.height) - glyph.dots) >
                    allowed)
                    continue;
                long long off = Disagreements(pixels, glyph, x, y, allowed, &work);
                if (off > allowed)
                    continue;
                if (places->size() >= kMaxPlaces)
                    return false;
                places->push_back(
                    GlyphPlace{x, y, glyph.width, glyph.height, g, 1 - double(off) / double(area)});
            }
            if (!budget->Spend(work))
                return false;
        }
    }
    return true;
}

// The places to read: the most dots first, then the best agreement, then reading order; a place
// overlapping one taken is dropped.
bool ChoosePlaces(const GlyphPixels& pixels, const std::vector<DictGlyph>& glyphs,
                  std::vector<GlyphPlace>* places, WorkBudget* budget) {
    std::sort(places->begin(), places->end(), [&](const GlyphPlace& a, const GlyphPlace& b) {
        if (glyphs[a.glyph].dots != glyphs[b.glyph].dots)
            return glyphs[a.glyph].dots > glyphs[b.glyph].dots;
        if (a.agreement != b.agreement)
            return a.agreement > b.agreement;
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    std::vector<uint8_t> taken(pixels.mask.size(), 0);
    std::vector<GlyphPlace> chosen;
    for (const GlyphPlace& place : *places) {
        if (!budget->Spend(uint64_t(place.width) * place.height))
            return false;
        bool free = true;
        for (int y = place.y; free && y < place.y + place.height; ++y)
            for (int x = place.x; free && x < place.x + place.width; ++x)
                free = !taken[size_t(y) * pixels.width + x];
        if (!free)
            continue;
        for (int y = place.y; y < place.y + place.height; ++y)
            std::fill_n(taken.begin() + ptrdiff_t(size_t(y) * pixels.width + place.x), place.width,
                        uint8_t{1});
        chosen.push_back(place);
    }
    *places = std::move(chosen);
    return true;
}

// Lines of places whose rows overlap, top to bottom, each left to right.
std::vector<TextLine> ReadingOrder(std::vector<GlyphPlace> places) {
    std::sort(places.begin(), places.end(), [](const GlyphPlace& a, const GlyphPlace& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    std::vector<TextLine> lines;
    std::vector<std::pair<int, int>> spans; // rows of each line
    for (const GlyphPlace& place : places) {
        int top = place.y, bottom = place.y + place.height - 1;
        size_t line = 0;
        while (line < lines.size() && (spans[line].second < top || spans[line].first > bottom))
            ++line;
        if (line == lines.size()) {
            lines.emplace_back();
            spans.emplace_back(top, bottom);
        }
        lines[line].push_back(place);
        spans[line].first = std::min(spans[line].first, top);
        spans[line].second = std::max(spans[line].second, bottom);
    }
    for (TextLine& line : lines)
        std::sort(line.begin(), line.end(),
                  [](const GlyphPlace& a, const GlyphPlace& b) { return a.x < b.x; });
    return lines;
}

double Clamp01(double value) {
    return value >= 0 ? std::min(value, 1.0) : 0; // NaN gives 0
}

} // namespace

bool LoadGlyphs(std::string_view bytes, std::vector<DictGlyph>* glyphs, std::string* error) {
    glyphs->clear();
    GlyphDict dict;
    DictLoadResult result;
    try {
        result = ParseDictBytes(bytes, &dict);
    } catch (const std::runtime_error&) {
        *error = "字库的文字无法读取: 系统没有GBK转换";
        return false;
    }
    if (!result.ok()) {
        *error = LoadFailure(result);
        return false;
    }
    size_t cells = 0;
    for (const auto& [code, text] : dict) {
        if (text.empty())
            continue;
        GlyphMatrix matrix;
        if (!DecodeGlyph(code, &matrix)) {
            *error = "字库中的点阵无法解码: " + text;
            return false;
        }
        cells += matrix.dots.size();
        if (cells > kMaxDictCells) {
            *error = "字库过大";
            glyphs->clear();
            return false;
        }
        DictGlyph glyph;
        glyph.text = text;
        glyph.width = matrix.width;
        glyph.height = matrix.height;
        glyph.cells.assign(matrix.dots.begin(), matrix.dots.end());
        for (uint8_t& cell : glyph.cells)
            cell = cell != 0;
        glyph.dots = int(std::count(glyph.cells.begin(), glyph.cells.end(), 1));
        glyphs->push_back(std::move(glyph));
    }
    return true;
}

bool RecogniseGlyphs(const BgrView& screen, const ScreenRect& range,
                     const std::vector<DictGlyph>& glyphs, const std::string& colorText,
                     double similarity, WorkBudget* budget, std::vector<TextLine>* lines) {
    lines->clear();
    if (range.Empty() || glyphs.empty())
        return true;
    GlyphPixels pixels;
    if (!budget->Spend(uint64_t(range.Width()) * range.Height()) ||
        !pixels.Make(screen, range, colorText))
        return false;
    std::vector<GlyphPlace> places;
    if (!FindPlaces(pixels, glyphs, Clamp01(similarity), budget, &places) ||
        !ChoosePlaces(pixels, glyphs, &places, budget))
        return false;
    for (GlyphPlace& place : places) {
        place.x += range.left;
        place.y += range.top;
    }
    *lines = ReadingOrder(std::move(places));
    return true;
}

std::string LinesText(const std::vector<TextLine>& lines, const std::vector<DictGlyph>& glyphs) {
    std::string text;
    for (const TextLine& line : lines)
        for (const GlyphPlace& place : line)
            text += glyphs[place.glyph].text;
    return text;
}

TextHit FindText(const std::vector<TextLine>& lines, const std::vector<DictGlyph>& glyphs,
                 const std::string& texts) {
    std::vector<std::string> wanted(1);
    for (char c : texts) {
        if (c == '|')
            wanted.emplace_back();
        else
            wanted.back() += c;
    }
    for (size_t index = 0; index < wanted.size(); ++index) {
        const std::string& target = wanted[index];
        if (target.empty())
            continue;
        for (const TextLine& line : lines) {
            for (size_t start = 0; start < line.size(); ++start) {
                std::string spelt;
                for (size_t i = start; i < line.size() && spelt.size() < target.size(); ++i)
                    spelt += glyphs[line[i].glyph].text;
                if (spelt == target)
                    return TextHit{int(index), line[start].x, line[start].y};
            }
        }
    }
    return TextHit{};
}

namespace {

std::vector<std::string> CommaPieces(std::string_view text) {
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == ',')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

struct RequestFields {
    ScreenRect range;
    std::string text;
    std::string color;
    double similarity = 0;
};

// The fields of a request's parameter text; withText for a text to find (which may hold commas).
bool ReadRequest(std::string_view parameters, bool withText, const BgrView& screen,
                 RequestFields* fields, std::string* note) {
    std::vector<std::string> pieces = CommaPieces(parameters);
    size_t need = withText ? 7 : 6;
    if (pieces.size() < need || (!withText && pieces.size() != need)) {
        *note = "请求的参数无法读取";
        return false;
    }
    long long corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = std::atoll(pieces[size_t(i)].c_str());
    fields->similarity = Clamp01(std::strtod(pieces.back().c_str(), nullptr));
    fields->color = pieces[pieces.size() - 2];
    for (size_t i = 4; i + 2 < pieces.size(); ++i)
        fields->text += (i > 4 ? "," : "") + pieces[i];
    if (!screen.IsValid()) {
        *note = "替身设备没有屏幕图片";
        return false;
    }
    fields->range =
        SearchRange(corners[0], corners[1], corners[2], corners[3], screen.width, screen.height);
    return true;
}

bool Recognise(const RequestFields& fields, std::string_view dictionary, const BgrView& screen,
               std::vector<DictGlyph>* glyphs, std::vector<TextLine>* lines, std::string* note) {
    if (!LoadGlyphs(dictionary, glyphs, note))
        return false;
    WorkBudget budget{kRequestRecognitionWork};
    if (!RecogniseGlyphs(screen, fields.range, *glyphs, fields.color, fields.similarity, &budget,
                         lines)) {
        *note = "识别的工作量超出上限, 请缩小范围或提高相似度";
        return false;
    }
    return true;
}

} // namespace

void AnswerOcrRequest(std::string_view parameters, std::string_view dictionary,
                      const BgrView& screen, std::string* reply, std::string* note) {
    reply->clear();
    note->clear();
    RequestFields fields;
    std::vector<DictGlyph> glyphs;
    std::vector<TextLine> lines;
    if (ReadRequest(parameters, false, screen, &fields, note) &&
        Recognise(fields, dictionary, screen, &glyphs, &lines, note))
        *reply = LinesText(lines, glyphs);
}

void AnswerFindTextRequest(std::string_view parameters, std::string_view dictionary,
                           const BgrView& screen, std::string* reply, std::string* note) {
    note->clear();
    RequestFields fields;
    std::vector<DictGlyph> glyphs;
    std::vector<TextLine> lines;
    TextHit hit;
    if (ReadRequest(parameters, true, screen, &fields, note) &&
        Recognise(fields, dictionary, screen, &glyphs, &lines, note))
        hit = FindText(lines, glyphs, fields.text);
    char text[48];
    std::snprintf(text, sizeof text, "%d,%d,%d", hit.x, hit.y, hit.index);
    *reply = text;
}
