#include "platform/disk_document.h"

#include <string>

#include "base/output_log.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

namespace {

std::string Changed(const std::string& path) {
    return "文件 " + path + " 已被其他程序修改";
}
std::string Gone(const std::string& path) {
    return "文件 " + path + " 已被删除或移走";
}

} // namespace

bool CDiskDocument::OnOpenDocument(const wxString& file) {
    FileStamp stamp = ReadFileStamp(file.utf8_string());
    if (!wxDocument::OnOpenDocument(file))
        return false;
    m_stamp = stamp;
    m_noticed.reset();
    m_onDisk = true;
    return true;
}

bool CDiskDocument::OnSaveDocument(const wxString& file) {
    if (m_onDisk && !file.empty() && file == GetFilename() && !ConfirmOverwrite(file.utf8_string()))
        return false;
    if (!wxDocument::OnSaveDocument(file))
        return false;
    RememberDiskState();
    return true;
}

void CDiskDocument::RememberDiskState() {
    m_stamp = ReadFileStamp(GetFilename().utf8_string());
    m_noticed.reset();
    m_onDisk = true;
}

bool CDiskDocument::ConfirmOverwrite(const std::string& path) {
    FileStamp now = ReadFileStamp(path);
    if (now == m_stamp)
        return true;
    std::string question = now.exists
                               ? Changed(path) + "。\n\n是否用编辑器中的内容覆盖磁盘上的版本?"
                               : Gone(path) + "。\n\n是否重新保存到该位置?";
    return Dialogs().MessageBox(question, wxYES_NO | wxICON_WARNING) == wxYES;
}

void CDiskDocument::Report(const std::string& text) {
    if (IShell* shell = Shell())
        shell->AppendOutput(text, kOutputColour);
}

bool CDiskDocument::Reload() {
    FileStamp stamp = ReadFileStamp(GetFilename().utf8_string());
    if (!ReloadFromDisk())
        return false;
    m_stamp = stamp;
    m_noticed.reset();
    return true;
}

void CDiskDocument::CheckDiskChange() {
    if (!m_onDisk || m_checking || GetFilename().empty())
        return;
    const std::string path = GetFilename().utf8_string();
    const FileStamp now = ReadFileStamp(path);
    if (now == m_stamp || (m_noticed && now == *m_noticed))
        return;
    // The question below lets the program run on: the same change must not be asked twice.
    m_checking = true;
    m_noticed = now;
    if (!now.exists) {
        Report(Gone(path));
        if (HoldsContent())
            Modify(true); // closing asks before the only copy goes
    } else if (!IsModified()) {
        if (Reload())
            Report(Changed(path) + "，已重新载入");
    } else {
        std::string question = Changed(path) +
                               "，编辑器中的内容也已修改。\n\n"
                               "是否重新载入?\n"
                               "选择“是”载入磁盘上的版本，编辑器中的修改将丢失；\n"
                               "选择“否”保留编辑器中的内容，保存时会再次确认是否覆盖。";
        if (Dialogs().MessageBox(question, wxYES_NO | wxICON_WARNING) != wxYES)
            Modify(true); // kept: it stays unlike the disk, undone or not, until it is saved
        else if (Reload())
            Report(Changed(path) + "，已重新载入");
    }
    m_checking = false;
}
