#pragma once

#include <wx/defs.h> // wx/aui/tabmdi.h needs the set-up macros first

#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

// A document's frame: one tab of the main frame's document area. The class library derives it
// from its top-level window class, but on GTK it is a child window inside the tab area; the
// top-level window's realisation (decorations, the resize grip of a GtkWindow) does not apply
// to it and complained of a child widget that is no GtkWindow at every document made. It is
// made in two steps, so that its own realisation already runs while it is made.
class CDocChildFrameBase : public wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame> {
public:
    CDocChildFrameBase(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent, wxWindowID id,
                       const wxString& title);

    // The tab's text changes with the next paint of the tab strip: the notebook's own change of
    // a page's text repaints the strip at once, inside the opening of a document.
    void SetTitle(const wxString& title) override;

protected:
    void GTKHandleRealized() override;
};

// The frame of script documents; no behaviour of its own.
class CChildFrame : public CDocChildFrameBase {
public:
    CChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent, const wxString& title);
};

// Makes the view of a document's frame the active one: its tab comes forward and the document
// manager's commands (Save, Undo, ...) act on it. The frame binds its own activation handler
// only after its tab exists, so a new tab's view never hears of its first activation.
void ActivateDocumentView(wxView* view);

// A document's tab clicked hands the keyboard to the document (its first window that takes it),
// not to the tab strip.
void FocusDocumentOnTabClicks(wxAuiNotebook* tabs);

// Gives the keyboard to the current page's first window that takes it, unless a window inside
// the page other than the page's frame has it already.
void FocusCurrentPage(wxAuiNotebook* tabs);
