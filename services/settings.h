#pragma once

// The settings file "cfg.xml": a UTF-8 XML document with the root element `config` and one
// child `node` per setting, attributes `key`, `val` and `type`.
//
// Every operation makes a fresh CXml that lives for that operation, under the settings lock, so
// the document in memory is never older than the operation. A store writes its file (atomically:
// temporary file and rename) only when something changed.

#include <mutex>
#include <string>

#include <tinyxml2.h>

class CXml {
public:
    CXml();
    virtual ~CXml(); // saves when something changed
    CXml(const CXml&) = delete;
    CXml& operator=(const CXml&) = delete;

    // Loads the file. A missing file starts a fresh document. A file that cannot be parsed or
    // has no root element is kept aside as file + ".bad" and a fresh document starts. False
    // only for a null name or an unreadable file (the store then stays unloaded).
    bool Load(const char* file);
    bool IsLoaded() const { return m_loaded; }
    // True when Load kept a broken file aside as ".bad".
    bool WasReset() const { return m_reset; }

    // Nothing unless loaded. An existing key gets its `val` changed (its `type` stays); a new
    // key is appended as the root's last `node`.
    void SetValue(const std::string& key, const std::string& value, int type);
    // False when the key is absent. A node without `val` reads as "", without `type` as 0.
    bool GetValue(const std::string& key, std::string* value, int* type);
    // The first node whose `key` equals key byte for byte; nodes without a key are skipped.
    tinyxml2::XMLElement* FindNode(const std::string& key);

    // The root element (for the find dialog's `findstr` and `replacestr` attributes); null
    // unless loaded. Call MarkChanged after changing it.
    tinyxml2::XMLElement* Root();
    void MarkChanged() { m_changed = true; }
    bool IsChanged() const { return m_changed; }

    // Writes the file now when something changed; true when nothing needed writing or the
    // write succeeded.
    bool Save();

private:
    void StartFresh();

    tinyxml2::XMLDocument m_document;
    std::string m_file;
    bool m_loaded = false;
    bool m_changed = false;
    bool m_reset = false;
};

// The settings lock: held from a store's load until it has saved. Recursive so that a caller
// holding it may use the operations below.
std::recursive_mutex& GetConfigLock();

// Values and keys are UTF-8. Write returns false when the file could not be written.
bool WriteConfigValue(const std::string& file, const std::string& key, const std::string& value,
                      int type);
bool ReadConfigValue(const std::string& file, const std::string& key, std::string* value,
                     int* type);

// On GetCfgFile(). An absent key returns false and leaves *value as it was.
bool SetConfigValue(const std::string& key, const std::string& value);
bool GetConfigValue(const std::string& key, std::string* value);
