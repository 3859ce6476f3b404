#include "app/toolbar_images.h"

#include <cstring>
#include <memory>

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include "platform/command_ids.h"

namespace {

constexpr int kSize = 16;

// Images drawn here so that the toolbar looks the same whatever icon theme is installed.
wxBitmap Draw(int windowsId) {
    wxImage canvas(kSize, kSize);
    canvas.InitAlpha();
    memset(canvas.GetAlpha(), 0, kSize * kSize);
    wxBitmap bitmap(canvas);
    wxMemoryDC dc(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return bitmap;
    auto fill = [&](const wxColour& colour) {
        gc->SetBrush(wxBrush(colour));
        gc->SetPen(wxPen(colour.ChangeLightness(70)));
    };
    switch (windowsId) {
    case ID_RUN_SCRIPT: {
        fill(wxColour(40, 160, 60));
        wxGraphicsPath path = gc->CreatePath();
        path.MoveToPoint(4, 2);
        path.AddLineToPoint(14, 8);
        path.AddLineToPoint(4, 14);
        path.CloseSubpath();
        gc->DrawPath(path);
        break;
    }
    case ID_STOP_SCRIPT:
        fill(wxColour(200, 50, 50));
        gc->DrawRectangle(3, 3, 10, 10);
        break;
    case ID_PUBLISH_SCRIPT: {
        fill(wxColour(50, 110, 200));
        wxGraphicsPath path = gc->CreatePath();
        path.MoveToPoint(8, 1);
        path.AddLineToPoint(14, 8);
        path.AddLineToPoint(10, 8);
        path.AddLineToPoint(10, 14);
        path.AddLineToPoint(6, 14);
        path.AddLineToPoint(6, 8);
        path.AddLineToPoint(2, 8);
        path.CloseSubpath();
        gc->DrawPath(path);
        break;
    }
    case ID_DEVICE_SNAPSHOT:
        fill(wxColour(90, 90, 110));
        gc->DrawRoundedRectangle(1, 4, 14, 10, 2);
        gc->SetBrush(*wxWHITE_BRUSH);
        gc->DrawEllipse(5, 6, 6, 6);
        gc->SetBrush(wxBrush(wxColour(90, 90, 110)));
        gc->DrawRectangle(5, 2, 6, 2);
        break;
    case ID_SAVE_ALL:
        fill(wxColour(60, 90, 160));
        gc->DrawRectangle(1, 1, 10, 10);
        fill(wxColour(90, 130, 210));
        gc->DrawRectangle(5, 5, 10, 10);
        gc->SetBrush(*wxWHITE_BRUSH);
        gc->DrawRectangle(7, 6, 6, 3);
        break;
    default:
        fill(wxColour(120, 120, 120));
        gc->DrawEllipse(3, 3, 10, 10);
        break;
    }
    gc.reset();
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxArtID ArtOf(int windowsId) {
    switch (windowsId) {
    case ID_NEW_PROJECT:
        return wxART_NEW;
    case ID_OPEN_PROJECT:
        return wxART_FILE_OPEN;
    case ID_FILE_SAVE:
        return wxART_FILE_SAVE;
    case ID_EDIT_REDO:
        return wxART_REDO;
    case ID_EDIT_UNDO:
        return wxART_UNDO;
    case ID_EDIT_CUT:
        return wxART_CUT;
    case ID_EDIT_PASTE:
        return wxART_PASTE;
    case ID_HELP_FINDER:
        return wxART_HELP;
    default:
        return wxArtID();
    }
}

} // namespace

wxBitmap ToolbarBitmap(int windowsId) {
    wxArtID art = ArtOf(windowsId);
    if (!art.empty()) {
        wxBitmap bitmap = wxArtProvider::GetBitmap(art, wxART_TOOLBAR, wxSize(kSize, kSize));
        if (bitmap.IsOk())
            return bitmap;
    }
    return Draw(windowsId);
}
