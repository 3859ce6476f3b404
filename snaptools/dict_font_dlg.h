#pragma once

// "制作字库", the dictionary editor page of the tool pane: clip a part of the screen, binarise it
// by the checked pick-list colours, cut it into glyphs, give each glyph its text and keep the
// dictionary file (remembered in "cfg.xml" under "dictpath") up to date. A dictionary file that
// does not load is reported and never written over by the editor's changes.

#include <string>
#include <vector>

#include <wx/panel.h>

#include "snaptools/core/dict_file.h"
#include "snaptools/core/pick_point.h"
#include "snaptools/snap_sinks.h"

#include "platform/command_ids.h"

class wxTextCtrl;
class CBinarCtrl;
class CDictListBox;
class CFontTest;
class CSnapCipWnd;
class CSnapFrameView;
class IShell;

class CFontDlg : public wxPanel, public IClipOwner {
public:
    static inline const int IDC_PATH = ReserveWxIds(1);
    static inline const int IDC_COLOR = ReserveWxIds(1);
    static inline const int IDC_OPEN = ReserveWxIds(1);
    static inline const int IDC_CLIP = ReserveWxIds(1);
    static inline const int IDC_RELOAD = ReserveWxIds(1);
    static inline const int IDC_SAVE_AS = ReserveWxIds(1);
    static inline const int IDC_TEST = ReserveWxIds(1);
    static inline const int IDC_LIST = ReserveWxIds(1);
    static inline const int IDC_ONE_GLYPH = ReserveWxIds(1);
    static inline const int IDC_ADD_TEXT = ReserveWxIds(1);
    static inline const int IDC_TEXT = ReserveWxIds(1);
    static inline const int IDC_MANY_GLYPHS = ReserveWxIds(1);
    static inline const int IDC_DELETE = ReserveWxIds(1);
    static inline const int IDC_BINAR = ReserveWxIds(1);

    // view: the snapshot frame's tabs, where a listed glyph is shown.
    CFontDlg(wxWindow* parent, IShell& shell, CSnapFrameView& view);
    ~CFontDlg() override;

    // The pick list's checked points: the colour text "%06X[-%06X]|..." binarises the picture and
    // shows in quotes.
    void SetColorPoints(const PickPointList& points);
    // From the page's own clip window: the clipped picture to binarise.
    void OnClipBitmap(BgrImage* clip) override;

    // Reads the dictionary and lists it; a file that does not load empties both, is reported
    // (report) and is not written to afterwards.
    DictLoadResult LoadDict(const std::string& path, bool report = true);
    // Writes the whole dictionary; false when it cannot be written.
    bool SaveDict(const std::string& path);

    void OnClip();
    void OnOneGlyph();
    void OnManyGlyphs();
    void OnAddText();
    void OnDelete();
    void OnOpen();
    void OnReload();
    void OnSaveAs();
    void OnTest();
    void OnListDoubleClick();

    const GlyphDict& Dict() const { return m_dict; }
    std::string DictPath() const;
    std::vector<std::string> ListLines() const;
    bool PictureLoaded() const { return m_pictureLoaded; }
    CBinarCtrl* Binar() const { return m_binar; }
    CDictListBox* List() const { return m_list; }
    wxTextCtrl* TextField() const { return m_text; }
    wxTextCtrl* ColorField() const { return m_color; }
    wxTextCtrl* PathField() const { return m_path; }
    CFontTest* FontTest() const { return m_fontTest; }
    CSnapCipWnd* ClipWindow() const { return m_clip; }

private:
    void BuildControls();
    void InitDictPath();
    // Replaces the list with the cut codes (with their dictionary lines when withText).
    void ShowCodes(const std::vector<GlyphCode>& codes, bool withText);
    std::string SelectedLine() const;
    // Writes the dictionary to the path field's file; false (reported) when it cannot.
    bool WriteCurrentDict();
    void ReportLoadFailure(const DictLoadResult& result);

    IShell& m_shell;
    CSnapFrameView& m_view;
    CBinarCtrl* m_binar = nullptr;
    CDictListBox* m_list = nullptr;
    wxTextCtrl* m_text = nullptr;
    wxTextCtrl* m_color = nullptr;
    wxTextCtrl* m_path = nullptr;
    CSnapCipWnd* m_clip = nullptr;
    CFontTest* m_fontTest = nullptr;
    GlyphDict m_dict;
    bool m_pictureLoaded = false;
    std::string m_damagedPath; // a dictionary file that did not load: never written by changes
};
