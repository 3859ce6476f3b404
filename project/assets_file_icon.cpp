#include "project/assets_file_icon.h"

#include <memory>

#include <wx/artprov.h>
#include <wx/image.h>
#include <wx/mimetype.h>

#include "project/core/assets_package.h"

namespace {

// The desktop's icon for a MIME type: its own ("image-png"), else its group's
// ("image-x-generic").
wxBitmap ThemeIcon(const wxString& mimeType, int pixels) {
    wxString name = mimeType;
    name.Replace("/", "-");
    wxBitmap icon = wxArtProvider::GetBitmap(wxArtID(name), wxART_LIST, wxSize(pixels, pixels));
    if (icon.IsOk())
        return icon;
    wxString group = mimeType.BeforeFirst('/') + "-x-generic";
    return wxArtProvider::GetBitmap(wxArtID(group), wxART_LIST, wxSize(pixels, pixels));
}

wxBitmap IconForExtension(const std::string& extension, int pixels) {
    wxBitmap icon;
    if (!extension.empty() && wxTheMimeTypesManager) {
        std::unique_ptr<wxFileType> type(
            wxTheMimeTypesManager->GetFileTypeFromExtension(wxString::FromUTF8(extension)));
        wxString mimeType;
        if (type && type->GetMimeType(&mimeType) && !mimeType.empty())
            icon = ThemeIcon(mimeType, pixels);
    }
    if (!icon.IsOk())
        icon = wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_LIST, wxSize(pixels, pixels));
    return icon;
}

} // namespace

wxBitmap CSHGetFileInfo::GetFileIcon(const std::string& path, bool small) {
    int pixels = small ? 24 : 48;
    std::string key = ResIconKey(path);
    wxBitmap icon = IconForExtension(key.empty() ? key : key.substr(1), pixels);
    if (icon.IsOk() && (icon.GetWidth() != pixels || icon.GetHeight() != pixels))
        icon = wxBitmap(icon.ConvertToImage().Scale(pixels, pixels, wxIMAGE_QUALITY_HIGH));
    return icon;
}
