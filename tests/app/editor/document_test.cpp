#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <wx/clipbrd.h>

#include "base/gbk.h"
#include "editor/scintilla_messages.h"
#include "editor/vemt_doc.h"
#include "editor_fixture.h"
#include "platform/command_ids.h"
#include "platform/ui_helpers.h"

using editor_test::EditorTest;
using editor_test::PumpUntil;
using editor_test::TextOf;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

std::string EveryGbkShape() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
        bytes += "\r\n";
    }
    for (int lead = 0x81; lead <= 0xFE; lead += 7)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            bytes.push_back(static_cast<char>(lead));
            bytes.push_back(static_cast<char>(trail));
        }
    return bytes + "\xC4";
}

} // namespace

TEST_F(EditorTest, FilesOpenEditAndSaveByteForByte) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty.lua", ""},
        {"gbk.lua", "print(\"\xC4\xE3\xBA\xC3\")\r\n"},
        {"invalid.lua", "a\x80\xFF\x81\x30\r\n\xFE"},
        {"nul.lua", std::string("x\0y\r\n", 5)},
        {"block4095.lua", std::string(4093, 'a') + "\r\n"},
        {"block4096.lua", std::string(4094, 'a') + "\xC4\xE3"},
        {"shapes.ui", EveryGbkShape()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CvemtView* view = OpenBytes(c.name, c.bytes);
        ASSERT_NE(view, nullptr);
        CScintillaCtrl* editor = view->GetEditor();
        EXPECT_EQ(TextOf(editor), GbkToUtf8Lossless(c.bytes));
        EXPECT_FALSE(view->GetDocument()->IsModified());
        EXPECT_EQ(editor->Send(SCI_GETCURRENTPOS), 0);
        EXPECT_EQ(editor->Send(SCI_CANUNDO), 0);
        EXPECT_EQ(editor->Send(SCI_GETREADONLY), 0);

        // An edit made and taken back by the keyboard, then saved.
        Focus(editor);
        editor->DocumentEnd();
        Type("Z");
        ASSERT_TRUE(view->GetDocument()->IsModified());
        Key(WXK_BACK);
        view->GetDocument()->Modify(true);
        ASSERT_TRUE(view->GetDocument()->Save());
        EXPECT_EQ(ReadFileBytes(m_temp / c.name), c.bytes);
        EXPECT_FALSE(view->GetDocument()->IsModified());

        // A typed Chinese character goes to disk as GBK after the original bytes.
        editor->DocumentEnd();
        editor->AddText(wxString::FromUTF8("你"));
        ASSERT_TRUE(view->GetDocument()->Save());
        EXPECT_EQ(ReadFileBytes(m_temp / c.name), c.bytes + "\xC4\xE3");
        ASSERT_TRUE(m_frame->GetDocumentManager()->CloseDocument(view->GetDocument(), true));
    }
    EXPECT_TRUE(Boxes().empty());
}

// Files another editor wrote in UTF-8 open readable and stay UTF-8 (with their mark, when they
// had one); a GBK file stays GBK.
TEST_F(EditorTest, Utf8FilesOpenReadableAndSaveAsUtf8) {
    const std::string text = "print(\"中文\")\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
        std::string typed; // "你" as the file's encoding holds it
    };
    const std::string layout = "<窗口 标题=\"主\"/>";
    const Case cases[] = {
        {"utf8.lua", text, text, "你"},
        {"marked.lua", "\xEF\xBB\xBF" + text, text, "你"},
        {"utf8.ui", layout, layout, "你"},
        {"gbk.lua", Utf8ToGbk(text), text, Utf8ToGbk("你")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CvemtView* view = OpenBytes(c.name, c.bytes);
        ASSERT_NE(view, nullptr);
        CScintillaCtrl* editor = view->GetEditor();
        EXPECT_EQ(TextOf(editor), c.shown);
        view->GetDocument()->Modify(true);
        ASSERT_TRUE(view->GetDocument()->Save());
        EXPECT_EQ(ReadFileBytes(m_temp / c.name), c.bytes);
        editor->DocumentEnd();
        editor->AddText(wxString::FromUTF8("你"));
        ASSERT_TRUE(view->GetDocument()->Save());
        EXPECT_EQ(ReadFileBytes(m_temp / c.name), c.bytes + c.typed);
        ASSERT_TRUE(m_frame->GetDocumentManager()->CloseDocument(view->GetDocument(), true));
    }
    EXPECT_TRUE(Boxes().empty());
}

// A GBK file that gains characters GBK has no form for is saved as UTF-8, nothing turned into
// "?", and the author is told once, with the file and the first such character named; the
// file reopens with the same text.
TEST_F(EditorTest, TextGbkCannotHoldIsSavedAsUtf8WithOneNotice) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string added;
        const char* first;
    };
    const Case cases[] = {
        {"emoji.lua", Utf8ToGbk("-- 中文\r\n"), "-- 表情 \xF0\x9F\x98\x80 韩文 한국",
         "\xF0\x9F\x98\x80"},
        {"korean.ui", Utf8ToGbk("<窗口/>"), "<!-- 한국 -->", "한"},
        {"empty.lua", "", "x = '€ ❤'", "❤"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.ClearBoxes();
        CvemtView* view = OpenBytes(c.name, c.bytes);
        ASSERT_NE(view, nullptr);
        CScintillaCtrl* editor = view->GetEditor();
        editor->DocumentEnd();
        editor->AddText(wxString::FromUTF8(c.added));
        const std::string text = TextOf(editor);
        ASSERT_TRUE(view->GetDocument()->Save());
        EXPECT_EQ(ReadFileBytes(m_temp / c.name), text);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], "文件 " + (m_temp / c.name).string() + " 含有GBK编码无法表示的字符“" +
                                  c.first + "”，已按UTF-8编码保存。");
        editor->AddText(wxString::FromUTF8("中"));
        ASSERT_TRUE(view->GetDocument()->Save());
        EXPECT_EQ(ReadFileBytes(m_temp / c.name), text + "中");
        EXPECT_EQ(Boxes().size(), 1u);
        ASSERT_TRUE(m_frame->GetDocumentManager()->CloseDocument(view->GetDocument(), true));
        view = Open((m_temp / c.name).string());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(TextOf(view->GetEditor()), text + "中");
        ASSERT_TRUE(m_frame->GetDocumentManager()->CloseDocument(view->GetDocument(), true));
    }
}

TEST_F(EditorTest, ReadOnlyFilesOpenEditable) {
    std::string path = (m_temp / "ro.lua").string();
    WriteFileBytes(path, "x = 1\r\n");
    ::chmod(path.c_str(), 0444);
    CvemtView* view = Open(path);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetEditor()->Send(SCI_GETREADONLY), 0);
    ::chmod(path.c_str(), 0644);
}

TEST_F(EditorTest, FailedSaveIsReportedAndTheDocumentStaysModified) {
    std::filesystem::create_directories(m_temp / "gone");
    std::string path = (m_temp / "gone" / "a.lua").string();
    WriteFileBytes(path, "old\r\n");
    CvemtView* view = Open(path);
    ASSERT_NE(view, nullptr);
    view->GetEditor()->AddText("new");
    std::filesystem::remove_all(m_temp / "gone");
    Answer(wxYES); // the file is gone: write it again there
    EXPECT_FALSE(view->GetDocument()->Save());
    EXPECT_TRUE(view->GetDocument()->IsModified());
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_NE(Boxes()[0].find("是否重新保存到该位置?"), std::string::npos) << Boxes()[0];
    EXPECT_EQ(Boxes()[1].rfind("无法保存文件", 0), 0u) << Boxes()[1];
    EXPECT_FALSE(std::filesystem::exists(m_temp / "gone"));
    view->GetDocument()->Modify(false);
}

TEST_F(EditorTest, MissingFileDoesNotOpen) {
    EXPECT_EQ(Open((m_temp / "none.lua").string()), nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind("无法打开文件", 0), 0u);
}

TEST_F(EditorTest, OpeningLeavesTheMainWindowPainting) {
    // The tab is added with the document tabs frozen; opened or not, they paint again.
    std::string present = (m_temp / "present.lua").string();
    WriteFileBytes(present, "x = 1\r\n");
    for (const std::string& path : {present, (m_temp / "absent.lua").string()}) {
        SCOPED_TRACE(path);
        Open(path);
        EXPECT_TRUE(PumpUntil(
            [&] { return !m_frame->IsFrozen() && !m_frame->GetClientWindow()->IsFrozen(); }));
    }
}

TEST_F(EditorTest, EditCommandStatesFollowTheSelection) {
    CvemtView* view = OpenBytes("s.lua", "abc");
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* editor = view->GetEditor();
    Focus(editor);
    auto enabled = [&](int id) {
        wxUpdateUIEvent update(WxId(id));
        view->ProcessEvent(update);
        return update.GetSetEnabled() && update.GetEnabled();
    };
    editor->SetSelection(3, 3);
    EXPECT_FALSE(enabled(ID_EDIT_CUT));
    EXPECT_FALSE(enabled(ID_EDIT_COPY));
    EXPECT_FALSE(enabled(ID_EDIT_CLEAR)); // the caret is at the end
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));
    editor->SetSelection(0, 2);
    EXPECT_TRUE(enabled(ID_EDIT_CUT));
    EXPECT_TRUE(enabled(ID_EDIT_COPY));
    EXPECT_TRUE(enabled(ID_EDIT_CLEAR));
    wxCommandEvent cut(wxEVT_MENU, WxId(ID_EDIT_CUT));
    m_frame->GetEventHandler()->ProcessEvent(cut);
    EXPECT_EQ(TextOf(editor), "c");
    EXPECT_EQ(GetClipboardText(), "ab");
    EXPECT_TRUE(enabled(ID_EDIT_UNDO));
    view->GetDocument()->Modify(false);
}

TEST_F(EditorTest, PasteIsOfferedWhileTheClipboardHoldsText) {
    CvemtView* view = OpenBytes("p.lua", "abc");
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* editor = view->GetEditor();
    Focus(editor);
    auto pasteEnabled = [&] {
        wxUpdateUIEvent update(WxId(ID_EDIT_PASTE));
        view->ProcessEvent(update);
        return update.GetSetEnabled() && update.GetEnabled();
    };
    auto holdPictureOnly = [] {
        wxClipboardLocker locker;
        ASSERT_FALSE(!locker);
        ASSERT_TRUE(wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(4, 4))));
    };
    // Answered at once from the last word of the clipboard's owner; a new owner is asked without
    // waiting, and the answer comes with the events.
    holdPictureOnly();
    EXPECT_TRUE(PumpUntil([&] { return !pasteEnabled(); }));
    ASSERT_TRUE(SetClipboardText("x"));
    EXPECT_TRUE(pasteEnabled());
    editor->SetReadOnly(true);
    EXPECT_FALSE(pasteEnabled());
    editor->SetReadOnly(false);
    holdPictureOnly();
    EXPECT_TRUE(PumpUntil([&] { return !pasteEnabled(); }));
    // Text copied in the editor can be pasted straight away.
    editor->SetSelection(0, 2);
    wxCommandEvent copy(wxEVT_MENU, WxId(ID_EDIT_COPY));
    m_frame->GetEventHandler()->ProcessEvent(copy);
    EXPECT_TRUE(pasteEnabled());
    Settle();
    EXPECT_TRUE(pasteEnabled());
    EXPECT_EQ(GetClipboardText(), "ab");
}

TEST_F(EditorTest, SearchHelpersFindAndMatchChineseText) {
    CvemtView* view = OpenBytes("find.lua", Utf8ToGbk("点击 a 点击 b 点击"));
    ASSERT_NE(view, nullptr);
    CScintillaCtrl* e = view->GetEditor();
    const std::string word = "点击";
    // From the caret at 0 the first hit; from a selection, the next one after its start.
    EXPECT_TRUE(view->SearchFromSelection(word, true, true, false, false));
    EXPECT_EQ(e->GetSelectionStart(), 0);
    EXPECT_TRUE(view->SelectionMatches(word, true, false, false));
    EXPECT_TRUE(view->SearchFromSelection(word, true, true, false, false));
    EXPECT_EQ(e->GetSelectionStart(), 9);
    EXPECT_TRUE(view->SelectionMatches(word, true, false, false));
    EXPECT_FALSE(view->SelectionMatches("点", true, false, false));
    // Backwards from the second hit finds the first.
    EXPECT_TRUE(view->SearchFromSelection(word, false, true, false, false));
    EXPECT_EQ(e->GetSelectionStart(), 0);
    EXPECT_FALSE(view->SearchFromSelection("none", true, true, false, false));
    EXPECT_EQ(view->FindAndSelectRange(0, 0, e->GetLength(), "b"), 16);
    EXPECT_EQ(e->GetSelectedText().utf8_string(), "b");
}

TEST_F(EditorTest, OddFilesKeepTheirBytesThroughAnEditAtTheStart) {
    std::string oneLine;
    while (oneLine.size() < 5 * 1024 * 1024)
        oneLine += "local t = {x = 1, y = \"\xB5\xDA\xD2\xBB\xD0\xD0\"}; "; // 第一行
    std::string binary(200 * 1024, '\0');
    std::uint32_t state = 7;
    for (char& c : binary) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    const struct {
        const char* name;
        const std::string& bytes;
    } cases[] = {{"one_line.lua", oneLine}, {"binary.lua", binary}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CvemtView* view = OpenBytes(c.name, c.bytes);
        ASSERT_NE(view, nullptr);
        CScintillaCtrl* editor = view->GetEditor();
        EXPECT_EQ(editor->Send(SCI_GETCURRENTPOS), 0);
        EXPECT_EQ(editor->GetFirstVisibleLine(), 0);
        Focus(editor);
        Type("Q");
        ASSERT_TRUE(view->GetDocument()->IsModified());
        Chord('S');
        EXPECT_TRUE(PumpUntil([&] { return !view->GetDocument()->IsModified(); }));
        EXPECT_TRUE(ReadFileBytes(m_temp / c.name) == "Q" + c.bytes);
        ASSERT_TRUE(m_frame->GetDocumentManager()->CloseDocument(view->GetDocument(), true));
    }
    EXPECT_TRUE(Boxes().empty());
}
