#pragma once

// The two editor controls of the code view: Lua scripts and XML layouts. They differ from the
// base control only in their set-up at creation: lexer, styles, keywords, folding, margins and
// editing behaviour.

#include <string>

#include "editor/scintilla_ctrl.h"

class CLuaEditCtrl : public CScintillaCtrl {
protected:
    int OnCreate() override;
};

class CXmlEditCtrl : public CScintillaCtrl {
protected:
    int OnCreate() override;
};

// The set-up steps, in the order the controls run them.
void SizeLineNumberMargin(CScintillaCtrl& editor);
void SetupLuaEditor(CScintillaCtrl& editor);
void SetupXmlEditor(CScintillaCtrl& editor);
void SetupCommonEditor(CScintillaCtrl& editor);

// The Lua words of keyword set 0.
extern const char kLuaKeywords[];

// The face to use for a font the editor asks for: the face itself when it is installed, else an
// installed CJK face.
std::string EditorFontFace(const std::string& face);
