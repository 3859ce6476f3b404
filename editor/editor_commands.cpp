#include "editor/editor_commands.h"

wxDEFINE_EVENT(EVT_UM_SHOW_TOOLS, wxCommandEvent);
