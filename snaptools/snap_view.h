#pragma once

// The picture views of the snapshot frame's tabs. CSnapView shows a screenshot, a loaded image
// or a clip; CFontView shows a dictionary glyph on a dark background. Moving the mouse feeds the
// magnifier, dragging with the left button scrolls, the right button's menu picks the clicked
// pixel into a pick-list row, the arrow keys move the pointer by one pixel and, in a CSnapView,
// the main keyboard's digit keys pick the pixel under the pointer.

#include <functional>
#include <string>

#include <wx/menu.h>
#include <wx/scrolwin.h>

#include "snaptools/core/bgr_pixels.h"

class ISnapPickSink;

constexpr int kPickMenuItems = 20;

class CSnapPictureView : public wxScrolledCanvas {
public:
    ~CSnapPictureView() override;

    void SetTitle(const std::string& title) { m_title = title; }
    const std::string& Title() const { return m_title; }
    // Hands a picture to the view before its window is made.
    void TakePicture(BgrImage&& picture);
    // Makes the window as a child of parent; false (no window) without a picture.
    bool CreateView(wxWindow* parent);

    const BgrImage& Picture() const { return m_picture; }
    // The pick command: the pick point (client coordinates) plus the scroll position gives the
    // image pixel whose colour goes to the pick-list row.
    void PickPixel(int row);
    void SetPickPoint(const wxPoint& client) { m_pickPoint = client; }

    // Where pointer moves and picks go (the tool pane); none: they go nowhere.
    void SetPickSink(ISnapPickSink* sink) { m_sink = sink; }

    // Chooses the pick menu's item (row, or -1 for none) in place of the popup menu; tests
    // answer the menu through it.
    using MenuChooser = std::function<int(CSnapPictureView* view, const wxPoint& client)>;
    void SetMenuChooser(MenuChooser chooser) { m_menuChooser = std::move(chooser); }

protected:
    CSnapPictureView() = default;
    virtual bool LoadPicture() { return m_picture.width > 0; }
    virtual bool TakesDigitKeys() const { return false; }
    virtual void OnMouseMoved(const wxPoint&) {}
    void ReplacePicture(BgrImage&& picture);

    BgrImage m_picture;
    wxBitmap m_shown;
    wxPoint m_mousePoint;

private:
    void BuildMenu();
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    virtual void PaintPicture(wxDC& dc) = 0;

    wxMenu m_menu;
    MenuChooser m_menuChooser;
    ISnapPickSink* m_sink = nullptr;
    wxPoint m_dragStart;
    wxPoint m_pickPoint;
    std::string m_title;
    bool m_leftDown = false;
};

class CSnapView : public CSnapPictureView {
public:
    CSnapView() = default;
    void SetImagePath(const std::string& path) { m_imagePath = path; }
    // Writes PNG when the path ends with ".png" exactly, else BMP; false when it failed.
    bool SaveImage(const std::string& path);

protected:
    bool LoadPicture() override;
    bool TakesDigitKeys() const override { return true; }

private:
    void PaintPicture(wxDC& dc) override;
    std::string m_imagePath;
};

class CFontView : public CSnapPictureView {
public:
    CFontView() = default;
    // Replaces the glyph picture in place; the scroll range stays as it was made.
    void ReplaceGlyph(BgrImage&& picture) { ReplacePicture(std::move(picture)); }

private:
    void PaintPicture(wxDC& dc) override;
};
