#pragma once

// A picture in a one-pixel grey frame, drawn off screen and copied when painted.

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/window.h>

class IDialogs;

class CPictureEx : public wxWindow {
public:
    // Mode 1 draws the image at its own size, centred; any other mode stretches it inside the
    // frame.
    static constexpr int kModeCentred = 1;
    static constexpr int kModeStretched = 2;

    // `dialogs` shows the box of SetImageChecked; without it a refusal is silent.
    CPictureEx(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
               IDialogs* dialogs = nullptr);

    // A picture is not a place for the keyboard: the focus goes to the dialog's controls (a
    // focused window is also given an X window of its own for the input method, on which GTK
    // does not draw it).
    bool AcceptsFocus() const override { return false; }

    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    // Draws the image (replacing any earlier one). Returns 1.
    int SetImage(const wxImage& image);
    // Accepts images up to 150 x 150 pixels, shown centred; larger ones are refused with the
    // box "图片尺寸过大" and 0.
    int SetImageChecked(const wxImage& image);
    // The largest width and height SetImageChecked takes.
    static constexpr int kMaxCheckedSize = 150;

    // The canvas as painted (for tests and the paint handler).
    const wxBitmap& GetCanvas();
    wxSize GetImageSize() const { return m_imageSize; }

private:
    void PrepareCanvas();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    wxBitmap m_canvas;
    int m_mode = kModeStretched;
    wxSize m_imageSize;
    wxImage m_image;
    IDialogs* m_dialogs = nullptr;
};
