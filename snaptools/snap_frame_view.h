#pragma once

// The snapshot frame's client: a strip of picture tabs. A new tab takes the active tab's place
// and is shown; the tab that was active moves one place right.

#include <string>

#include <wx/aui/auibook.h>
#include <wx/panel.h>

#include "snaptools/core/bgr_pixels.h"
class CSnapCipWnd;
class IDialogs;
class CSnapPictureView;
class CSnapView;
class ISnapPickSink;
struct TrackRect;

// The tab strip. A view that is closed asks it to remove the view's tab.
class CMFCTapCtrlEx : public wxAuiNotebook {
public:
    explicit CMFCTapCtrlEx(wxWindow* parent);
    // Removes the tab of `view` (the active tab when view is null), which destroys the view.
    void RemoveView(wxWindow* view);
};

class CSnapFrameView : public wxPanel {
public:
    CSnapFrameView(wxWindow* parent, IDialogs& dialogs);
    ~CSnapFrameView() override;

    // Where the views' pointer moves and picks go (the tool pane); views made later get it.
    void SetPickSink(ISnapPickSink* sink) { m_sink = sink; }

    // A new screenshot tab "截图:N" from an image file; -1 (no tab) when it does not load.
    int AddImageFile(const std::string& path);
    // A new screenshot tab showing the picture, which the view takes.
    int AddBitmap(BgrImage&& picture);
    // Shows a dictionary line's glyph in the glyph tab "文字", made when there is none.
    void ShowGlyph(const std::string& line);

    // The view of the active tab, or null without tabs.
    CSnapPictureView* ActiveView() const;
    CSnapView* ActiveSnapView() const;

    // Starts a range selection kept on the active screenshot (when there is a clip window);
    // false without an active screenshot.
    bool StartShotRangeClip(CSnapCipWnd* clip) const;
    // A selected screen rectangle in the active screenshot's picture coordinates; false without
    // an active screenshot.
    bool ShotRangeFromScreen(const TrackRect& rect, wxPoint* topLeft, wxPoint* bottomRight) const;
    CMFCTapCtrlEx* Tabs() const { return m_tabs; }
    int TabCounter() const { return m_tabCounter; }

private:
    // Makes the view's window and inserts its tab; the index of the last tab, or -1.
    int AddView(const std::string& caption, CSnapPictureView* view);

    IDialogs& m_dialogs;
    CMFCTapCtrlEx* m_tabs = nullptr;
    ISnapPickSink* m_sink = nullptr;
    int m_tabCounter = 0; // counts every tab ever added
};
