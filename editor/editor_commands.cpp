#include "editor/editor_commands.h"

#include <wx/defs.h>

#include "platform/command_ids.h"

int EditorWxId(int windowsId) {
    int id = WxId(windowsId);
    if (id != wxID_NONE)
        return id;
    switch (windowsId) {
    case ID_EDIT_FORMAT:
        return wxID_HIGHEST + 401;
    default:
        return wxID_NONE;
    }
}
