#pragma once

// The Scintilla messages, notifications and values the editor classes use, by their standard
// names. The editor drives the control through raw messages (CScintillaCtrl::SendMsg).

// Text
constexpr int SCI_ADDTEXT = 2001;
constexpr int SCI_INSERTTEXT = 2003;
constexpr int SCI_CLEARALL = 2004;
constexpr int SCI_GETLENGTH = 2006;
constexpr int SCI_GETCHARAT = 2007;
constexpr int SCI_GETCURRENTPOS = 2008;
constexpr int SCI_GETSTYLEAT = 2010;
constexpr int SCI_REDO = 2011;
constexpr int SCI_SETUNDOCOLLECTION = 2012;
constexpr int SCI_SELECTALL = 2013;
constexpr int SCI_SETSAVEPOINT = 2014;
constexpr int SCI_CANREDO = 2016;
constexpr int SCI_GOTOLINE = 2024;
constexpr int SCI_GOTOPOS = 2025;
constexpr int SCI_GETENDSTYLED = 2028;
constexpr int SCI_GETEOLMODE = 2030;
constexpr int SCI_SETEOLMODE = 2031;
constexpr int SCI_SETTABWIDTH = 2036;
constexpr int SCI_SETCODEPAGE = 2037;
constexpr int SCI_GETCODEPAGE = 2137;
constexpr int SCI_GETLINEENDPOSITION = 2136;
constexpr int SCI_GETREADONLY = 2140;
constexpr int SCI_SETSELECTIONSTART = 2142;
constexpr int SCI_GETSELECTIONSTART = 2143;
constexpr int SCI_SETSELECTIONEND = 2144;
constexpr int SCI_GETSELECTIONEND = 2145;
constexpr int SCI_FINDTEXT = 2150;
constexpr int SCI_GETLINE = 2153;
constexpr int SCI_GETLINECOUNT = 2154;
constexpr int SCI_SETMARGINLEFT = 2155;
constexpr int SCI_SETMARGINRIGHT = 2157;
constexpr int SCI_GETMODIFY = 2159;
constexpr int SCI_SETSEL = 2160;
constexpr int SCI_GETSELTEXT = 2161;
constexpr int SCI_GETTEXTRANGE = 2162;
constexpr int SCI_LINEFROMPOSITION = 2166;
constexpr int SCI_POSITIONFROMLINE = 2167;
constexpr int SCI_REPLACESEL = 2170;
constexpr int SCI_SETREADONLY = 2171;
constexpr int SCI_CANPASTE = 2173;
constexpr int SCI_CANUNDO = 2174;
constexpr int SCI_EMPTYUNDOBUFFER = 2175;
constexpr int SCI_UNDO = 2176;
constexpr int SCI_CUT = 2177;
constexpr int SCI_COPY = 2178;
constexpr int SCI_PASTE = 2179;
constexpr int SCI_CLEAR = 2180;
constexpr int SCI_GETTEXTLENGTH = 2183;
constexpr int SCI_GETDIRECTFUNCTION = 2184;
constexpr int SCI_GETDIRECTPOINTER = 2185;
constexpr int SCI_SEARCHINTARGET = 2197;
constexpr int SCI_SETSEARCHFLAGS = 2198;
constexpr int SCI_GETTARGETSTART = 2191;
constexpr int SCI_GETTARGETEND = 2193;
constexpr int SCI_TARGETFROMSELECTION = 2287;
constexpr int SCI_CANCEL = 2325;
constexpr int SCI_LINELENGTH = 2350;
constexpr int SCI_POSITIONBEFORE = 2417;
constexpr int SCI_POSITIONAFTER = 2418;
constexpr int SCI_ALLOCATE = 2446;
constexpr int SCI_GETCHARACTERPOINTER = 2520;

// Styles
constexpr int SCI_STYLECLEARALL = 2050;
constexpr int SCI_STYLESETFORE = 2051;
constexpr int SCI_STYLESETBACK = 2052;
constexpr int SCI_STYLESETBOLD = 2053;
constexpr int SCI_STYLESETSIZE = 2055;
constexpr int SCI_STYLESETFONT = 2056;
constexpr int SCI_STYLESETCHARACTERSET = 2066;
constexpr int SCI_SETSTYLEBITS = 2090;
constexpr int SCI_TEXTWIDTH = 2276;
constexpr int SCI_STYLEGETFORE = 2481;
constexpr int SCI_STYLEGETBACK = 2482;
constexpr int SCI_STYLEGETBOLD = 2483;

// Markers and margins
constexpr int SCI_MARKERDEFINE = 2040;
constexpr int SCI_MARKERSETFORE = 2041;
constexpr int SCI_MARKERSETBACK = 2042;
constexpr int SCI_SETMARGINTYPEN = 2240;
constexpr int SCI_SETMARGINWIDTHN = 2242;
constexpr int SCI_GETMARGINWIDTHN = 2243;
constexpr int SCI_SETMARGINMASKN = 2244;
constexpr int SCI_SETMARGINSENSITIVEN = 2246;
constexpr int SCI_GETMARGINSENSITIVEN = 2247;

// Indentation, caret, folding
constexpr int SCI_SETINDENT = 2122;
constexpr int SCI_SETUSETABS = 2124;
constexpr int SCI_GETLINEINDENTATION = 2127;
constexpr int SCI_SETINDENTATIONGUIDES = 2132;
constexpr int SCI_SETCARETLINEVISIBLE = 2096;
constexpr int SCI_SETCARETLINEBACK = 2098;
constexpr int SCI_SETCARETLINEBACKALPHA = 2470;
constexpr int SCI_GETFOLDLEVEL = 2223;
constexpr int SCI_GETLINEVISIBLE = 2228;
constexpr int SCI_GETFOLDEXPANDED = 2230;
constexpr int SCI_TOGGLEFOLD = 2231;
constexpr int SCI_SETFOLDFLAGS = 2233;
constexpr int SCI_SETTABINDENTS = 2260;
constexpr int SCI_SETBACKSPACEUNINDENTS = 2262;

// Completion, tips, keys, popup, events
constexpr int SCI_AUTOCSETIGNORECASE = 2115;
constexpr int SCI_AUTOCSETAUTOHIDE = 2118;
constexpr int SCI_CALLTIPSETFORE = 2206;
constexpr int SCI_ASSIGNCMDKEY = 2070;
constexpr int SCI_CLEARCMDKEY = 2071;
constexpr int SCI_SETMODEVENTMASK = 2359;
constexpr int SCI_USEPOPUP = 2371;

// Lexers
constexpr int SCI_SETLEXER = 4001;
constexpr int SCI_GETLEXER = 4002;
constexpr int SCI_COLOURISE = 4003;
constexpr int SCI_SETPROPERTY = 4004;
constexpr int SCI_SETKEYWORDS = 4005;

// Values
constexpr int SCLEX_CONTAINER = 0;
constexpr int SCLEX_XML = 5;
constexpr int SCLEX_LUA = 15;
constexpr int STYLE_DEFAULT = 32;
constexpr int STYLE_LINENUMBER = 33;
constexpr int STYLE_BRACELIGHT = 34;
constexpr int STYLE_CONTROLCHAR = 36;
constexpr int SC_CHARSET_DEFAULT = 1;
constexpr int SC_CP_UTF8 = 65001;
constexpr int SC_EOL_CRLF = 0;
constexpr int SC_EOL_CR = 1;
constexpr int SC_EOL_LF = 2;
constexpr int SC_MARGIN_SYMBOL = 0;
constexpr unsigned SC_MASK_FOLDERS = 0xFE000000u;
constexpr int SC_MARKNUM_FOLDEREND = 25;
constexpr int SC_MARKNUM_FOLDEROPENMID = 26;
constexpr int SC_MARKNUM_FOLDERMIDTAIL = 27;
constexpr int SC_MARKNUM_FOLDERTAIL = 28;
constexpr int SC_MARKNUM_FOLDERSUB = 29;
constexpr int SC_MARKNUM_FOLDER = 30;
constexpr int SC_MARKNUM_FOLDEROPEN = 31;
constexpr int SC_MARK_VLINE = 9;
constexpr int SC_MARK_LCORNER = 10;
constexpr int SC_MARK_TCORNER = 11;
constexpr int SC_MARK_BOXPLUS = 12;
constexpr int SC_MARK_BOXPLUSCONNECTED = 13;
constexpr int SC_MARK_BOXMINUS = 14;
constexpr int SC_MARK_BOXMINUSCONNECTED = 15;
constexpr int SC_FOLDLEVELHEADERFLAG = 0x2000;
constexpr int SC_ALPHA_NOALPHA = 256;
constexpr int SCMOD_SHIFT = 1;
constexpr int SCMOD_CTRL = 2;
constexpr int SCMOD_ALT = 4;
constexpr int SC_MOD_INSERTTEXT = 0x1;
constexpr int SC_MOD_BEFOREINSERT = 0x400;
constexpr int SC_MOD_BEFOREDELETE = 0x800;
constexpr int SCFIND_WHOLEWORD = 2;
constexpr int SCFIND_MATCHCASE = 4;
constexpr int SCFIND_REGEXP = 0x00200000;

// Lua lexer styles
constexpr int SCE_LUA_DEFAULT = 0;
constexpr int SCE_LUA_COMMENT = 1;
constexpr int SCE_LUA_COMMENTLINE = 2;
constexpr int SCE_LUA_COMMENTDOC = 3;
constexpr int SCE_LUA_WORD = 5;
constexpr int SCE_LUA_STRING = 6;
constexpr int SCE_LUA_CHARACTER = 7; // a single-quoted string
constexpr int SCE_LUA_LITERALSTRING = 8;
constexpr int SCE_LUA_WORD2 = 13;
constexpr int SCE_LUA_WORD3 = 14;
constexpr int SCE_LUA_WORD4 = 15;
constexpr int SCE_LUA_WORD8 = 19;

// Notification codes
constexpr int SCN_STYLENEEDED = 2000;
constexpr int SCN_CHARADDED = 2001;
constexpr int SCN_SAVEPOINTREACHED = 2002;
constexpr int SCN_SAVEPOINTLEFT = 2003;
constexpr int SCN_MODIFYATTEMPTRO = 2004;
constexpr int SCN_DOUBLECLICK = 2006;
constexpr int SCN_UPDATEUI = 2007;
constexpr int SCN_MODIFIED = 2008;
constexpr int SCN_MACRORECORD = 2009;
constexpr int SCN_MARGINCLICK = 2010;
constexpr int SCN_NEEDSHOWN = 2011;
constexpr int SCN_PAINTED = 2013;
constexpr int SCN_USERLISTSELECTION = 2014;
constexpr int SCN_DWELLSTART = 2016;
constexpr int SCN_DWELLEND = 2017;
constexpr int SCN_ZOOM = 2018;
constexpr int SCN_HOTSPOTCLICK = 2019;
constexpr int SCN_HOTSPOTDOUBLECLICK = 2020;
constexpr int SCN_CALLTIPCLICK = 2021;
constexpr int SCN_AUTOCSELECTION = 2022;

// A Windows COLORREF value (0x00BBGGRR), the form the style messages take.
constexpr long SciRgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}
