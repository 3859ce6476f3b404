#pragma once

// The documents of the code view: Lua scripts (".lua") and UI layouts (".ui").

#include "editor/scintilla_doc.h"

class CvemtDoc : public CScintillaDoc {
    wxDECLARE_DYNAMIC_CLASS(CvemtDoc);
};

class CUIDoc : public CScintillaDoc {
    wxDECLARE_DYNAMIC_CLASS(CUIDoc);
};
