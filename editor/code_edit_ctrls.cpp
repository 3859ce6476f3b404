#include "editor/code_edit_ctrls.h"

#include <cstdio>
#include <map>

#include <wx/fontenum.h>

#include "editor/caret_blink.h"

const char kLuaKeywords[] = "and break do else elseif end false for function goto if in local "
                            "nil not or repeat return then true until while require";

namespace {

// The font of the Windows design; Linux installs a CJK face in its place.
const char kSongFace[] = "新宋体";
const char* const kCjkFallbacks[] = {"WenQuanYi Micro Hei Mono", "WenQuanYi Micro Hei",
                                     "Noto Sans Mono CJK SC", "Noto Sans CJK SC"};

struct StyleDef {
    int style;
    long fore; // -1: leave as it is
    long back;
    bool bold;
    bool songFont;
    int size; // 0: leave as it is
};

constexpr long kNone = -1;

void ApplyStyle(CScintillaCtrl& e, const StyleDef& s) {
    if (s.fore != kNone)
        e.Send(SCI_STYLESETFORE, s.style, s.fore);
    if (s.back != kNone)
        e.Send(SCI_STYLESETBACK, s.style, s.back);
    if (s.bold)
        e.Send(SCI_STYLESETBOLD, s.style, 1);
    if (s.size)
        e.Send(SCI_STYLESETSIZE, s.style, s.size);
    if (s.songFont)
        e.Send(SCI_STYLESETFONT, s.style, EditorFontFace(kSongFace));
}

const long kWhite = SciRgb(255, 255, 255);
const long kBlack = SciRgb(0, 0, 0);

const StyleDef kLuaStyles[] = {
    {SCE_LUA_WORD, SciRgb(0, 0, 255), kWhite, true, true, 0},
    {SCE_LUA_DEFAULT, kBlack, kWhite, false, false, 0},
    {SCE_LUA_WORD2, SciRgb(50, 65, 120), kWhite, true, false, 0},
    {SCE_LUA_WORD3, SciRgb(0, 0, 128), kWhite, true, false, 0},
    {SCE_LUA_WORD4, SciRgb(0, 0, 128), kWhite, true, false, 0},
    {SCE_LUA_WORD8, kBlack, SciRgb(255, 0, 0), true, false, 0},
    {SCE_LUA_COMMENT, SciRgb(0, 128, 0), kWhite, false, true, 0},
    {SCE_LUA_COMMENTLINE, SciRgb(0, 128, 0), kWhite, false, true, 0},
    {SCE_LUA_COMMENTDOC, SciRgb(0, 128, 0), kWhite, false, true, 0},
    {SCE_LUA_STRING, SciRgb(136, 0, 0), kWhite, false, true, 0},
    {SCE_LUA_CHARACTER, SciRgb(136, 0, 0), kWhite, false, true, 0}, // 'a string' is one too
    {SCE_LUA_LITERALSTRING, SciRgb(136, 0, 0), kWhite, false, true, 0},
};

const StyleDef kXmlStyles[] = {
    {0, kBlack, kWhite, false, true, 10},
    {1, SciRgb(0, 0, 255), kWhite, false, false, 0},
    {11, SciRgb(0, 0, 255), kWhite, false, false, 0},
    {3, SciRgb(255, 0, 0), kWhite, false, false, 0},
    {5, SciRgb(128, 0, 128), kWhite, false, false, 0},
    {6, SciRgb(0, 0, 128), kWhite, false, false, 0},
    {7, SciRgb(0, 0, 128), kWhite, false, false, 0},
    {8, SciRgb(128, 0, 128), kWhite, false, false, 0},
    {9, SciRgb(0, 128, 0), kWhite, false, false, 0},
    {10, SciRgb(128, 0, 128), kWhite, false, false, 0},
    {12, SciRgb(0, 0, 128), kWhite, false, false, 0},
    {13, SciRgb(0, 0, 128), kWhite, false, false, 0},
    {71, kBlack, kWhite, false, false, 0},
    {76, kBlack, kWhite, false, false, 0},
    {72, SciRgb(0, 128, 0), kWhite, false, true, 0},
    {73, SciRgb(0, 128, 128), kWhite, false, false, 0},
    {74, SciRgb(0, 0, 128), kWhite, true, false, 0},
    {75, SciRgb(128, 0, 128), kWhite, false, false, 0},
    {77, kNone, SciRgb(127, 127, 255), false, false, 0},
};

// Line numbers and brace highlight, the last styles of both editors.
void ApplyMarginStyles(CScintillaCtrl& e) {
    e.Send(SCI_STYLESETFORE, STYLE_LINENUMBER, SciRgb(43, 145, 175));
    e.Send(SCI_STYLESETBACK, STYLE_LINENUMBER, kWhite);
    e.Send(SCI_STYLESETCHARACTERSET, STYLE_LINENUMBER, SC_CHARSET_DEFAULT);
    e.Send(SCI_STYLESETFORE, STYLE_BRACELIGHT, SciRgb(128, 0, 128));
    e.Send(SCI_STYLESETBACK, STYLE_BRACELIGHT, SciRgb(1, 0, 0));
}

void SetDefaultStyle(CScintillaCtrl& e) {
    e.Send(SCI_STYLESETFORE, STYLE_DEFAULT, kBlack);
    e.Send(SCI_STYLESETBACK, STYLE_DEFAULT, kWhite);
    e.Send(SCI_STYLESETSIZE, STYLE_DEFAULT, 10);
    e.Send(SCI_STYLESETFONT, STYLE_DEFAULT, EditorFontFace(kSongFace));
    e.Send(SCI_STYLECLEARALL);
}

void SetFoldProperties(CScintillaCtrl& e) {
    e.Send(SCI_SETPROPERTY, reinterpret_cast<wxUIntPtr>("fold"), "1");
    e.Send(SCI_SETPROPERTY, reinterpret_cast<wxUIntPtr>("fold.compact"), "0");
    e.Send(SCI_SETPROPERTY, reinterpret_cast<wxUIntPtr>("fold.html"), "1");
    e.Send(SCI_SETPROPERTY, reinterpret_cast<wxUIntPtr>("fold.html.preprocessor"), "1");
}

// The fold margin, its markers and fold lines; the same in both editors.
void SetupFolding(CScintillaCtrl& e) {
    e.Send(SCI_SETMARGINWIDTHN, 1, 0);
    e.Send(SCI_SETMARGINTYPEN, 1, SC_MARGIN_SYMBOL);
    e.Send(SCI_SETMARGINMASKN, 1, static_cast<wxIntPtr>(SC_MASK_FOLDERS));
    e.Send(SCI_SETMARGINWIDTHN, 1, 13);

    const long white = kWhite;
    const long grey = SciRgb(170, 170, 170);
    struct Marker {
        int number;
        int symbol;
        bool fore;
    };
    const Marker boxes[] = {
        {SC_MARKNUM_FOLDER, SC_MARK_BOXPLUS, true},
        {SC_MARKNUM_FOLDEROPEN, SC_MARK_BOXMINUS, true},
        {SC_MARKNUM_FOLDEREND, SC_MARK_BOXPLUSCONNECTED, true},
        {SC_MARKNUM_FOLDEROPENMID, SC_MARK_BOXMINUSCONNECTED, true},
    };
    for (const Marker& m : boxes) {
        e.Send(SCI_MARKERDEFINE, m.number, m.symbol);
        e.Send(SCI_MARKERSETFORE, m.number, white);
        e.Send(SCI_MARKERSETBACK, m.number, grey);
    }
    const Marker lines[] = {
        {SC_MARKNUM_FOLDERMIDTAIL, SC_MARK_TCORNER, false},
        {SC_MARKNUM_FOLDERSUB, SC_MARK_VLINE, false},
        {SC_MARKNUM_FOLDERTAIL, SC_MARK_LCORNER, false},
    };
    e.Send(SCI_SETFOLDFLAGS, 16);
    for (const Marker& m : lines) {
        e.Send(SCI_MARKERDEFINE, m.number, m.symbol);
        e.Send(SCI_MARKERSETBACK, m.number, grey);
    }
    e.Send(SCI_SETMARGINSENSITIVEN, 1, 1);
    e.Send(SCI_SETFOLDFLAGS, 20);
}

void SetupIndentation(CScintillaCtrl& e, bool guides) {
    e.Send(SCI_SETUSETABS, 1);
    e.Send(SCI_SETINDENT, 4);
    e.Send(SCI_SETTABWIDTH, 4);
    e.Send(SCI_SETMARGINLEFT, 0, 0);
    e.Send(SCI_SETMARGINRIGHT, 0, 0);
    e.Send(SCI_SETTABINDENTS, 0);
    e.Send(SCI_SETBACKSPACEUNINDENTS, 0);
    if (guides)
        e.Send(SCI_SETINDENTATIONGUIDES, 1);
}

} // namespace

std::string EditorFontFace(const std::string& face) {
    // Enumerating the installed faces is slow; every editor asks for the same few.
    static std::map<std::string, std::string> chosen;
    auto known = chosen.find(face);
    if (known != chosen.end())
        return known->second;
    std::string result = face;
    if (!wxFontEnumerator::IsValidFacename(wxString::FromUTF8(face))) {
        result = "Monospace";
        for (const char* candidate : kCjkFallbacks)
            if (wxFontEnumerator::IsValidFacename(candidate)) {
                result = candidate;
                break;
            }
    }
    chosen.emplace(face, result);
    return result;
}

void SizeLineNumberMargin(CScintillaCtrl& e) {
    char text[64];
    std::snprintf(text, sizeof text, "      %i      ", static_cast<int>(e.Send(SCI_GETLINECOUNT)));
    wxIntPtr width = e.Send(SCI_TEXTWIDTH, STYLE_LINENUMBER, text);
    if (width != e.Send(SCI_GETMARGINWIDTHN, 0))
        e.Send(SCI_SETMARGINWIDTHN, 0, width);
}

void SetupLuaEditor(CScintillaCtrl& e) {
    e.Send(SCI_SETLEXER, SCLEX_LUA);
    e.Send(SCI_SETSTYLEBITS, 7);
    SetDefaultStyle(e);
    e.Send(SCI_SETKEYWORDS, 0, kLuaKeywords);
    for (const StyleDef& s : kLuaStyles)
        ApplyStyle(e, s);
    ApplyMarginStyles(e);
    SetFoldProperties(e);
    SetupFolding(e);
    SetupIndentation(e, true);
}

void SetupXmlEditor(CScintillaCtrl& e) {
    e.Send(SCI_SETLEXER, SCLEX_XML);
    e.Send(SCI_SETSTYLEBITS, 7);
    SetDefaultStyle(e);
    e.Send(SCI_STYLESETBOLD, STYLE_CONTROLCHAR, 1);
    for (const StyleDef& s : kXmlStyles)
        ApplyStyle(e, s);
    ApplyMarginStyles(e);
    SetFoldProperties(e);
    SetupFolding(e);
    SetupIndentation(e, false);
}

void SetupCommonEditor(CScintillaCtrl& e) {
    // UTF-8 inside (documents convert from and to GBK); new lines end in CRLF as on Windows.
    e.Send(SCI_SETCODEPAGE, SC_CP_UTF8);
    e.Send(SCI_SETEOLMODE, SC_EOL_CRLF);
    e.Send(SCI_USEPOPUP, 0);
    // The caret line's ground is painted under the text, which keeps its colours: an opaque
    // grey as light as RGB(210, 210, 210) at alpha 100 over white, not a layer over the glyphs.
    e.Send(SCI_SETCARETLINEVISIBLE, 1);
    e.Send(SCI_SETCARETLINEBACK, SciRgb(237, 237, 237));
    e.Send(SCI_SETCARETLINEBACKALPHA, SC_ALPHA_NOALPHA);
    FollowDesktopCaretBlink(e);
    e.Send(SCI_AUTOCSETIGNORECASE, 1);
    e.Send(SCI_AUTOCSETAUTOHIDE, 0);
    e.Send(SCI_CALLTIPSETFORE, kBlack);
    const int modifiers[] = {SCMOD_CTRL, SCMOD_CTRL | SCMOD_ALT, SCMOD_CTRL | SCMOD_SHIFT};
    for (int key = 'A'; key <= 'Z'; ++key)
        for (int mod : modifiers)
            e.Send(SCI_CLEARCMDKEY, static_cast<wxUIntPtr>(key + (mod << 16)));
    e.Send(SCI_SETMODEVENTMASK, SC_MOD_INSERTTEXT | SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
}

int CLuaEditCtrl::OnCreate() {
    SizeLineNumberMargin(*this);
    SetupLuaEditor(*this);
    SetupCommonEditor(*this);
    return 0;
}

int CXmlEditCtrl::OnCreate() {
    SizeLineNumberMargin(*this);
    SetupXmlEditor(*this);
    SetupCommonEditor(*this);
    return 0;
}
