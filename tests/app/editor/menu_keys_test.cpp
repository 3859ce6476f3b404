// The keys the menus show, as the author sees them (in the label and in GTK's key column), and
// what pressing them does wherever the focus is: each shown key runs its item's command, once.

#include <regex>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include <wx/accel.h>
#include <wx/menu.h>

#include "app/main_menu.h"
#include "app/output_wnd.h"
#include "editor_fixture.h"
#include "platform/command_ids.h"
#include "project/file_view.h"
#include "tests/support/keyboard.h"

using editor_test::EditorTest;
using editor_test::PumpUntil;
using testing_support::Keyboard;

namespace {

struct ShownKey {
    std::string text; // "Ctrl+Q"
    int flags;        // wxACCEL_*, which are the wxMOD_* values
    int code;
};

ShownKey KeyOf(int flags, int code) {
    return {wxAcceleratorEntry(flags, code).ToRawString().utf8_string(), flags, code};
}

gboolean IsClosure(GtkAccelKey*, GClosure* closure, gpointer wanted) {
    return closure == wanted;
}

// The keys GTK draws beside the item: its accelerator, or the stock key of a stock command.
std::vector<ShownKey> ColumnKeys(wxMenuItem* item) {
    std::vector<ShownKey> keys;
    GtkWidget* widget = item->GetMenuItem();
    GList* closures = widget ? gtk_widget_list_accel_closures(widget) : nullptr;
    for (GList* node = closures; node; node = node->next) {
        auto* closure = static_cast<GClosure*>(node->data);
        GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
        GtkAccelKey* key = group ? gtk_accel_group_find(group, IsClosure, closure) : nullptr;
        if (!key || !key->accel_key)
            continue;
        int flags = 0;
        if (key->accel_mods & GDK_CONTROL_MASK)
            flags |= wxACCEL_CTRL;
        if (key->accel_mods & GDK_SHIFT_MASK)
            flags |= wxACCEL_SHIFT;
        if (key->accel_mods & GDK_MOD1_MASK)
            flags |= wxACCEL_ALT;
        const guint upper = gdk_keyval_to_upper(key->accel_key);
        int code = upper < 128 ? static_cast<int>(upper) : 0;
        if (key->accel_key >= GDK_KEY_F1 && key->accel_key <= GDK_KEY_F12)
            code = WXK_F1 + static_cast<int>(key->accel_key - GDK_KEY_F1);
        keys.push_back(KeyOf(flags, code));
    }
    g_list_free(closures);
    return keys;
}

// Every key the item shows: written into its label, then in the key column.
std::vector<ShownKey> ShownKeys(wxMenuItem* item) {
    std::vector<ShownKey> keys;
    const std::string label = item->GetItemLabelText().utf8_string();
    static const std::regex written("((Ctrl|Shift|Alt)\\+)+(F[0-9]+|[A-Za-z0-9]+)");
    for (std::sregex_iterator it(label.begin(), label.end(), written), end; it != end; ++it) {
        wxAcceleratorEntry entry;
        if (entry.FromString(wxString::FromUTF8(it->str())))
            keys.push_back(KeyOf(entry.GetFlags(), entry.GetKeyCode()));
    }
    for (const ShownKey& key : ColumnKeys(item))
        keys.push_back(key);
    return keys;
}

std::vector<std::string> Texts(const std::vector<ShownKey>& keys) {
    std::vector<std::string> texts;
    for (const ShownKey& key : keys)
        texts.push_back(key.text);
    return texts;
}

struct ItemKey {
    int command; // wx id
    std::string label;
    ShownKey key;
};

void CollectKeys(wxMenu* menu, std::vector<ItemKey>* out) {
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->GetSubMenu()) {
            CollectKeys(item->GetSubMenu(), out);
            continue;
        }
        if (item->IsSeparator())
            continue;
        for (const ShownKey& key : ShownKeys(item))
            out->push_back({item->GetId(), item->GetItemLabelText().utf8_string(), key});
    }
}

// Takes the commands that reach the main frame instead of running them.
class CommandCatcher : public wxEvtHandler {
public:
    explicit CommandCatcher(wxWindow* frame) : m_frame(frame) {
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) { commands.push_back(event.GetId()); });
        m_frame->PushEventHandler(this);
    }
    ~CommandCatcher() override { m_frame->RemoveEventHandler(this); }
    std::vector<int> commands;

private:
    wxWindow* m_frame;
};

class MenuKeysTest : public EditorTest {
protected:
    Keyboard m_keyboard;
};

} // namespace

TEST_F(MenuKeysTest, EveryKeyTheMenusShowRunsItsItemWhereverTheFocusIs) {
    CvemtView* view = OpenBytes("keys.lua", "x = 1\r\n");
    ASSERT_NE(view, nullptr);
    std::vector<ItemKey> shown;
    CollectKeys(m_frame->GetMenuBar()->GetMenu(0), &shown);
    for (size_t i = 1; i < m_frame->GetMenuBar()->GetMenuCount(); ++i)
        CollectKeys(m_frame->GetMenuBar()->GetMenu(i), &shown);
    std::unique_ptr<wxMenu> tabMenu(CreateTabContextMenu());
    CollectKeys(tabMenu.get(), &shown);
    std::vector<std::string> texts;
    for (const ItemKey& item : shown)
        texts.push_back(item.key.text);
    // What the author looks for first: quitting and closing the document.
    for (const char* key : {"Ctrl+Q", "Ctrl+W", "Ctrl+S", "Ctrl+C"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), key), texts.end()) << key;

    struct Focus {
        const char* name;
        wxWindow* window;
    };
    const Focus places[] = {
        {"editor", view->GetEditor()},
        {"output log", m_frame->GetOutputWnd()->GetLogView()},
        {"project tree", m_frame->GetFileView()->GetTree()},
    };
    CommandCatcher catcher(m_frame);
    for (const Focus& place : places) {
        m_frame->Raise();
        place.window->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == place.window; }));
        for (const ItemKey& item : shown) {
            SCOPED_TRACE(std::string(place.name) + ": " + item.label + " " + item.key.text);
            catcher.commands.clear();
            ASSERT_TRUE(m_keyboard.Press(item.key.code, item.key.flags));
            EXPECT_EQ(catcher.commands, std::vector<int>{item.command});
        }
    }
}

TEST_F(MenuKeysTest, CloseAndQuitKeysWorkInTheEditor) {
    // The editor goes with the key: what is waited for is what the key did.
    auto chord = [this](int key) {
        m_sim.KeyDown(key, wxMOD_CONTROL);
        m_sim.KeyUp(key, wxMOD_CONTROL);
    };
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    for (int key : {static_cast<int>('W'), static_cast<int>(WXK_F4)}) {
        SCOPED_TRACE(KeyOf(wxACCEL_CTRL, key).text);
        CvemtView* view = OpenBytes("close.lua", "x = 1\r\n");
        ASSERT_NE(view, nullptr);
        Focus(view->GetEditor());
        chord(key);
        EXPECT_TRUE(PumpUntil([&] { return manager->GetDocumentsVector().empty(); }, 10000));
    }
    CvemtView* view = OpenBytes("quit.lua", "x = 1\r\n");
    ASSERT_NE(view, nullptr);
    Focus(view->GetEditor());
    chord('Q');
    EXPECT_TRUE(PumpUntil([&] { return m_app->GetMainFrame() == nullptr; }, 10000));
}

TEST_F(MenuKeysTest, TheEditorsContextMenuShowsEachKeyOnce) {
    CvemtView* view = OpenBytes("menu.lua", "x");
    ASSERT_NE(view, nullptr);
    std::unique_ptr<wxMenu> menu = view->CreateContextMenu();
    std::vector<std::vector<std::string>> keys;
    for (wxMenuItem* item : menu->GetMenuItems())
        if (!item->IsSeparator())
            keys.push_back(Texts(ShownKeys(item)));
    const std::vector<std::vector<std::string>> expected = {{"Ctrl+X"}, {"Ctrl+C"}, {"Ctrl+V"},
                                                            {"Ctrl+G"}, {"Ctrl+F"}, {"Ctrl+K"},
                                                            {"Ctrl+L"}, {"Ctrl+T"}};
    EXPECT_EQ(keys, expected);
}
