#pragma once

// Commands of the code view.

// Windows command ids of the code view's commands (its context menu).
constexpr int ID_EDIT_GOTO_LINE = 32834;
constexpr int ID_EDIT_FIND_REPLACE = 32835;
constexpr int ID_EDIT_COMMENT = 32849;
constexpr int ID_EDIT_UNCOMMENT = 32850;
constexpr int ID_EDIT_FORMAT = 32856;

// The wx id of a code-view command: the program's table where it has one, else an id of the
// editor's own above wx's reserved range.
int EditorWxId(int windowsId);
