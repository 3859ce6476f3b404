#pragma once

// The one way a saved file reaches the disk. The bytes go to a temporary file beside the file
// they are meant for and replace it by a rename once they are on disk, so a failure at any point
// leaves the old file as it was. A path that is a symbolic link is written through to the file
// it names (the link stays a link), the file keeps its permission bits, and the file and then
// its folder are synced before success is reported.

#include <string>
#include <string_view>

class AtomicFile {
public:
    // Opens the temporary file. Refuses (ok() false, error() says why) a path whose file exists
    // but may not be written, a folder, or a folder that cannot take the temporary file.
    explicit AtomicFile(const std::string& path);
    // Abandons the temporary file unless Commit succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool ok() const { return m_fd >= 0 && m_error.empty(); }
    // The temporary file's descriptor for writers that stream (-1 once failed or done).
    int fd() const { return m_fd; }
    // Appends bytes; the first failure sticks and makes Commit fail.
    bool Write(std::string_view bytes);
    // Records a failure of the caller's own (a writer that used fd() directly).
    void Fail(const std::string& reason);
    // Syncs and closes the temporary file, renames it over the target and syncs the folder.
    bool Commit();

    // The file the bytes land in (the link's target when the path is a link).
    const std::string& target() const { return m_target; }
    // "" while all is well; otherwise the system's reason of the first failure.
    const std::string& error() const { return m_error; }

private:
    void Abandon();
    void SetError(const char* what);

    std::string m_target, m_temp, m_error;
    int m_fd = -1;
};

// Writes the whole file through AtomicFile. False with the reason in *error (when given).
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// The file a write to `path` lands in: symbolic links followed, also when the last one names a
// file that does not exist yet. The path itself when it is no link (or a loop of links).
std::string ResolveWriteTarget(const std::string& path);
