#include "services/settings.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "base/app_paths.h"
#include "base/file_util.h"
#include "base/gbk.h"

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>";

} // namespace

CXml::CXml() = default;

CXml::~CXml() {
    Save();
}

void CXml::StartFresh() {
    m_document.Clear();
    m_document.Parse(kDeclaration);
    m_document.InsertEndChild(m_document.NewElement("config"));
    m_changed = true;
}

bool CXml::Load(const char* file) {
    if (!file)
        return false;
    m_file = file;
    struct stat st;
    if (::stat(file, &st) != 0) {
        if (errno != ENOENT)
            return false;
        StartFresh(); // no settings yet
        m_loaded = true;
        return true;
    }
    std::string bytes;
    if (!ReadWholeFile(m_file, &bytes) && st.st_size != 0)
        return false; // unreadable: leave it alone
    if (bytes.empty() || m_document.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS ||
        !m_document.RootElement()) {
        // Broken: keep it for the user and start afresh.
        std::string aside = m_file + ".bad";
        if (std::rename(file, aside.c_str()) != 0)
            return false;
        m_reset = true;
        StartFresh();
    }
    m_loaded = true;
    return true;
}

tinyxml2::XMLElement* CXml::Root() {
    return m_loaded ? m_document.RootElement() : nullptr;
}

tinyxml2::XMLElement* CXml::FindNode(const std::string& key) {
    tinyxml2::XMLElement* root = Root();
    if (!root)
        return nullptr;
    for (tinyxml2::XMLElement* node = root->FirstChildElement("node"); node;
         node = node->NextSiblingElement()) {
        const char* nodeKey = node->Attribute("key");
        if (nodeKey && key == nodeKey)
            return node;
    }
    return nullptr;
}

void CXml::SetValue(const std::string& key, const std::string& value, int type) {
    tinyxml2::XMLElement* root = Root();
    if (!root)
        return;
    if (tinyxml2::XMLElement* node = FindNode(key)) {
        const char* old = node->Attribute("val");
        if (old && value == old)
            return;
        node->SetAttribute("val", value.c_str());
    } else {
        tinyxml2::XMLElement* created = m_document.NewElement("node");
        created->SetAttribute("key", key.c_str());
        created->SetAttribute("val", value.c_str());
        char number[16];
        std::snprintf(number, sizeof number, "%d", type);
        created->SetAttribute("type", number);
        root->InsertEndChild(created);
    }
    m_changed = true;
}

bool CXml::GetValue(const std::string& key, std::string* value, int* type) {
    tinyxml2::XMLElement* node = FindNode(key);
    if (!node)
        return false;
    const char* val = node->Attribute("val");
    std::string text = val ? val : "";
    // A file edited on Windows may carry GBK values despite its declaration.
    *value = IsValidUtf8(text) ? text : GbkToUtf8(text);
    int number = 0;
    if (const char* t = node->Attribute("type"))
        std::sscanf(t, "%d", &number);
    if (type)
        *type = number;
    return true;
}

bool CXml::Save() {
    if (!m_changed)
        return true;
    if (!m_loaded || m_file.empty())
        return false;
    tinyxml2::XMLPrinter printer;
    m_document.Print(&printer);
    if (!WriteWholeFile(
            m_file, std::string_view(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1))))
        return false;
    m_changed = false;
    return true;
}

std::recursive_mutex& GetConfigLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex; // never destroyed
    return *lock;
}

bool WriteConfigValue(const std::string& file, const std::string& key, const std::string& value,
                      int type) {
    std::lock_guard<std::recursive_mutex> guard(GetConfigLock());
    CXml store;
    if (!store.Load(file.c_str()))
        return false;
    store.SetValue(key, value, type);
    return store.Save();
}

bool ReadConfigValue(const std::string& file, const std::string& key, std::string* value,
                     int* type) {
    std::lock_guard<std::recursive_mutex> guard(GetConfigLock());
    CXml store;
    if (!store.Load(file.c_str()))
        return false;
    std::string text;
    int number = 0;
    if (!store.GetValue(key, &text, &number))
        return false;
    if (value)
        *value = text;
    if (type)
        *type = number;
    return true;
}

bool SetConfigValue(const std::string& key, const std::string& value) {
    return WriteConfigValue(GetCfgFile(), key, value, 0);
}

bool GetConfigValue(const std::string& key, std::string* value) {
    return ReadConfigValue(GetCfgFile(), key, value, nullptr);
}
