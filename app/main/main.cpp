#include <wx/wx.h>

class QuobinApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Quobin", wxDefaultPosition, wxSize(1200, 800));
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(QuobinApp);
