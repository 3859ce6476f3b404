#include "editor/vemt_doc.h"

wxIMPLEMENT_DYNAMIC_CLASS(CvemtDoc, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CUIDoc, wxDocument);
