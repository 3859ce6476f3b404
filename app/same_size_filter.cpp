#include "app/same_size_filter.h"

#include <wx/window.h>

CSameSizeFilter::CSameSizeFilter(wxWindow* window) : m_window(window) {
    Bind(wxEVT_SIZE, &CSameSizeFilter::OnSize, this);
    window->PushEventHandler(this);
}

void CSameSizeFilter::RemoveFrom(wxWindow* window) {
    window->RemoveEventHandler(this);
}

void CSameSizeFilter::OnSize(wxSizeEvent& event) {
    if (event.GetEventObject() != m_window) {
        event.Skip();
        return;
    }
    wxSize client = m_window->GetClientSize();
    if (client == m_laidOut) {
        return; // handled: nothing behind this handler sees it
    }
    m_laidOut = client;
    event.Skip();
}
