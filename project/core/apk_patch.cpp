#include "project/core/apk_patch.h"

#include <tinyxml2.h>

#include "base/file_util.h"
#include "base/text_util.h"

namespace {

bool LoadDocument(const std::string& path, tinyxml2::XMLDocument* doc) {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes))
        return false;
    return doc->Parse(bytes.data(), bytes.size()) == tinyxml2::XML_SUCCESS && doc->RootElement();
}

ApkPatchResult SaveDocument(const std::string& path, const tinyxml2::XMLDocument& doc) {
    tinyxml2::XMLPrinter printer; // indented output
    doc.Print(&printer);
    std::string text(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
    return WriteWholeFile(path, text) ? ApkPatchResult::kPatched : ApkPatchResult::kWriteFailed;
}

// Sets a string resource's text as typed.
void SetStringText(tinyxml2::XMLElement* e, const std::string& text) {
    e->SetText(EscapeAndroidString(text).c_str());
    if (text.find('%') != std::string::npos)
        e->SetAttribute("formatted", "false");
}

} // namespace

std::string EscapeAndroidString(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool blank = c == ' ';
        if (blank && (i == 0 || i + 1 == text.size() || text[i - 1] == ' ' || text[i - 1] == '\n' ||
                      text[i - 1] == '\t')) {
            out += "\\u0020";
            continue;
        }
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '@':
        case '?':
            if (i == 0)
                out += '\\';
            out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

ApkPatchResult PatchManifest(const std::string& manifestPath, const std::string& packageName,
                             int version) {
    tinyxml2::XMLDocument doc;
    if (!LoadDocument(manifestPath, &doc))
        return ApkPatchResult::kUnreadable;
    tinyxml2::XMLElement* root = doc.RootElement();
    root->SetAttribute("package", packageName.c_str());
    root->SetAttribute("android:versionCode", version);
    root->SetAttribute("android:versionName", std::to_string(version).c_str());
    if (tinyxml2::XMLElement* app = root->FirstChildElement("application")) {
        for (tinyxml2::XMLElement* e = app->FirstChildElement("provider"); e;
             e = e->NextSiblingElement()) {
            const char* authorities = e->Attribute("android:authorities");
            if (!authorities)
                continue;
            std::string text = authorities;
            if (text.find(kTemplatePackagePlaceholder) == std::string::npos)
                continue;
            ReplaceAll(text, kTemplatePackagePlaceholder, packageName);
            e->SetAttribute("android:authorities", text.c_str());
        }
    }
    return SaveDocument(manifestPath, doc);
}

ApkPatchResult PatchStrings(const std::string& stringsPath, const std::string& appName, int version,
                            const std::string& updateUrl) {
    tinyxml2::XMLDocument doc;
    if (!LoadDocument(stringsPath, &doc))
        return ApkPatchResult::kUnreadable;
    for (tinyxml2::XMLElement* e = doc.RootElement()->FirstChildElement("string"); e;
         e = e->NextSiblingElement()) {
        const char* name = e->Attribute("name");
        if (!name)
            continue;
        std::string key = name;
        if (key == "app_name")
            SetStringText(e, appName);
        else if (key == "apk_verInt")
            e->SetText(std::to_string(version).c_str());
        else if (key == "apk_update_url" && !updateUrl.empty())
            SetStringText(e, updateUrl);
    }
    return SaveDocument(stringsPath, doc);
}
