#pragma once

// Messages the code view sends to the main frame. Its commands are rows of the program's command
// table (platform/command_ids.h).

#include <wx/event.h>

// The code view asks the main frame for the find dialog. Posted to the main
// window; the event's client data is the requesting view (a CvemtView*).
wxDECLARE_EVENT(EVT_UM_SHOW_TOOLS, wxCommandEvent);
