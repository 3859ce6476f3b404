// The text tools over a small corpus of scripts and layouts written for it (mixed line ends, LF CR
// pairs, closers of every long-bracket level, CDATA, preserved space): commenting and
// uncommenting gives the bytes back, formatting a script leaves its compiled code as it was, and
// formatting a layout leaves its data (text, CDATA, values, preserved space) as it was.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <lua.hpp>

#include "editor/core/code_text.h"
#include "editor/core/lua_formatter.h"
#include "editor/core/xml_formatter.h"
#include "tests/support/test_support.h"

using testing_support::FixturePath;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

const char* const kScripts[] = {"mixed_endings.lua", "lf_cr.lua", "brackets.lua"};
const char* const kLayouts[] = {"layout.ui", "lf_cr.ui"};

std::string Fixture(const char* name) {
    return ReadFileBytes(FixturePath(std::string("editor/core/fixtures/text_tools/") + name));
}

int CollectDump(lua_State*, const void* block, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(block), size);
    return 0;
}

// The chunk compiled and dumped without debug information (as "luac -s" writes it); the error
// message in place of it when the text does not compile.
std::string StrippedChunk(const std::string& source) {
    lua_State* L = luaL_newstate();
    std::string out;
    if (luaL_loadbuffer(L, source.data(), source.size(), "=chunk") != LUA_OK)
        out = std::string("error: ") + lua_tostring(L, -1);
    else
        lua_dump(L, CollectDump, &out, 1);
    lua_close(L);
    return out;
}

// Every selection worth trying: the whole text, each line with its line end, and each pair of
// neighbouring lines.
std::vector<std::string> Selections(const std::string& text) {
    std::vector<size_t> starts = {0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            starts.push_back(i + 1);
    if (starts.back() != text.size())
        starts.push_back(text.size());
    std::vector<std::string> out = {text};
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        out.push_back(text.substr(starts[k], starts[k + 1] - starts[k]));
        if (k + 2 < starts.size())
            out.push_back(text.substr(starts[k], starts[k + 2] - starts[k]));
    }
    return out;
}

// What a layout holds as data, read by Python's own XML parser: every element with its
// attributes, and its text and the text after it, in full where it holds more than white space
// or lies inside xml:space="preserve" (white space alone elsewhere is layout, and left out).
std::string XmlData(const std::string& xml, const TempDir& dir) {
    WriteFileBytes(dir / "data.py",
                   "import sys, xml.etree.ElementTree as E\n"
                   "SPACE = '{http://www.w3.org/XML/1998/namespace}space'\n"
                   "def text(s, keep):\n"
                   "    s = s or ''\n"
                   "    return repr(s) if keep or s.strip() else ''\n"
                   "def walk(e, keep, out):\n"
                   "    keep = {'preserve': True, 'default': False}.get(e.get(SPACE), keep)\n"
                   "    out.append('<%s %s>%s' % (e.tag, sorted(e.attrib.items()), "
                   "text(e.text, keep)))\n"
                   "    for c in e:\n"
                   "        walk(c, keep, out)\n"
                   "        out.append('tail ' + text(c.tail, keep))\n"
                   "    out.append('</%s>' % e.tag)\n"
                   "out = []\n"
                   "walk(E.parse(sys.argv[1]).getroot(), False, out)\n"
                   "open(sys.argv[2], 'w', encoding='utf-8').write('\\n'.join(out))\n");
    WriteFileBytes(dir / "in.xml", xml);
    const std::string command = "python3 " + (dir / "data.py").string() + " " +
                                (dir / "in.xml").string() + " " + (dir / "out.txt").string();
    if (std::system(command.c_str()) != 0)
        return "<not parsed>";
    return ReadFileBytes(dir / "out.txt");
}

} // namespace

TEST(TextToolsRoundTrip, CommentThenUncommentGivesEveryByteBack) {
    for (const char* name : kScripts) {
        for (const std::string& selection : Selections(Fixture(name))) {
            SCOPED_TRACE(testing::PrintToString(selection));
            const std::string commented = CommentLuaText(selection);
            std::string back;
            ASSERT_TRUE(UncommentLuaText(commented, &back)) << name;
            EXPECT_EQ(back, selection) << name;
            // Whatever closers the selection holds, the comment ends where it does.
            EXPECT_EQ(StrippedChunk(commented), StrippedChunk("")) << name;
        }
    }
    for (const char* name : kLayouts) {
        for (const std::string& selection : Selections(Fixture(name)))
            EXPECT_EQ(UnwrapXmlComment(WrapXmlComment(selection)), selection) << name;
    }
}

TEST(TextToolsRoundTrip, FormattingAScriptKeepsItsCompiledCode) {
    for (const char* name : kScripts) {
        SCOPED_TRACE(name);
        const std::string source = Fixture(name);
        const std::string chunk = StrippedChunk(source);
        ASSERT_EQ(chunk.rfind("error", 0), std::string::npos) << chunk;
        LuaFormatter formatter;
        const std::string formatted = FormatLuaSource(formatter, source);
        EXPECT_NE(formatted, source); // there was something to re-indent
        EXPECT_TRUE(StrippedChunk(formatted) == chunk) << formatted;
    }
}

TEST(TextToolsRoundTrip, FormattingALayoutKeepsItsData) {
    TempDir dir;
    for (const char* name : kLayouts) {
        SCOPED_TRACE(name);
        const std::string layout = Fixture(name);
        ASSERT_TRUE(IsWellFormedXml(layout));
        XmlFormatter formatter;
        const std::string formatted = FormatXmlSource(formatter, layout);
        EXPECT_NE(formatted, layout);
        EXPECT_TRUE(IsWellFormedXml(formatted)) << formatted;
        const std::string data = XmlData(layout, dir);
        ASSERT_NE(data, "<not parsed>");
        EXPECT_EQ(XmlData(formatted, dir), data) << formatted;
    }
}
