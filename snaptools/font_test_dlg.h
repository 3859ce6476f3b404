#pragma once

// "字库测试": tries a dictionary on the connected device. Recognition sends the dictionary with a
// range, a colour text and a similarity and shows the text the device reads there; find text
// also sends a text and shows where the device found it. The matching Lua code (setDict, useDict,
// then ocr or findStr) is shown in the code box. The device requests run on a worker.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "snaptools/core/font_test_code.h"
#include "snaptools/snap_sinks.h"

#include "platform/command_ids.h"

class wxButton;
class wxTextCtrl;
class CSnapCipWnd;
class DevClient;
class CSnapFrameView;
class IShell;
class MessageTarget;

// What the worker hands back to the dialog; lives on the worker's stack.
struct FontTestResult {
    bool valid = false; // an answer came
    int32_t x = -1;
    int32_t y = -1;
    int32_t code = -1;
    std::string text; // the recognised text (UTF-8)
};

class CFontTest : public wxDialog, public IClipOwner {
public:
    static inline const int IDC_GENERATE_OCR = ReserveWxIds(1); // the default button
    static inline const int IDC_CLOSE = ReserveWxIds(1);
    static inline const int IDC_GENERATE_FIND = ReserveWxIds(1);
    static inline const int IDC_OCR_TEXT = ReserveWxIds(1);
    static inline const int IDC_COLOR = ReserveWxIds(1);
    static inline const int IDC_FIND_TEXT = ReserveWxIds(1);
    static inline const int IDC_FIND_RESULT = ReserveWxIds(1);
    static inline const int IDC_SIMILARITY = ReserveWxIds(1);
    static inline const int IDC_CHOOSE_DICT = ReserveWxIds(1);
    static inline const int IDC_CHOOSE_RANGE = ReserveWxIds(1);
    static inline const int IDC_FIND = ReserveWxIds(1);
    static inline const int IDC_OCR = ReserveWxIds(1);
    static inline const int IDC_PATH = ReserveWxIds(1);
    static inline const int IDC_RANGE = ReserveWxIds(1);

    // view: the snapshot frame's tabs, whose active screenshot the range is chosen on.
    CFontTest(wxWindow* parent, IShell& shell, CSnapFrameView& view);
    ~CFontTest() override;

    using wxDialog::Show;

    // The editor's "测试字库": takes its dictionary path and colour text (white when it has none)
    // and shows the dialog centred on the main window.
    void Show(const std::string& dictPath, const std::string& colorText);

    // "文字查找" and "OCR查找" (kFontTestFindStr, kFontTestOcr): without a connected device the
    // device search dialog opens and nothing starts.
    void StartFind(int mode);
    // The request from the fields; in find mode without a text the message box and false.
    bool ReadFindParams(int mode, FontTestRequest* request);
    // 1 (recognition) and 3 (find text): the code box with the generated code.
    void GenerateCode(int mode);
    void OnChooseDict();
    void OnChooseRange();
    void OnClose();

    // The worker's answer to a test of `mode`: shows it and enables the test buttons again.
    void ShowResult(int mode, const FontTestResult& result);
    // From the dialog's clip window: the range field in the active screenshot's coordinates.
    void OnClipRange(const TrackRect& rect) override;

    bool IsTestRunning() const { return m_testRunning; }
    wxTextCtrl* Field(int id) const;
    wxButton* Button(int id) const;
    CSnapCipWnd* ClipWindow() const { return m_clip; }

private:
    void BuildControls();
    void EnableTestButtons(bool enable);
    IShell& m_shell;
    CSnapFrameView& m_view;
    std::shared_ptr<MessageTarget> m_target;
    CSnapCipWnd* m_clip = nullptr;
    bool m_testRunning = false;
};

// The worker: asks the device (when the dictionary file exists and the dialog still lives) and
// posts the answer to the dialog.
void FontTestThreadProc(std::shared_ptr<MessageTarget> target, CFontTest* dialog,
                        FontTestRequest request, DevClient& client);
