#include "base/path_parts.h"

#include <sys/stat.h>

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string Join(const std::vector<std::string>& parts, size_t from, char separator) {
    std::string text;
    for (size_t i = from; i < parts.size(); ++i) {
        if (i > from)
            text.push_back(separator);
        text += parts[i];
    }
    return text;
}

bool StatPath(const std::string& path, struct stat* st) {
    return !path.empty() && ::stat(path.c_str(), st) == 0;
}

} // namespace

PathParts::PathParts() = default;

PathParts::PathParts(const char* text) {
    if (text)
        Assign(text);
}

PathParts::PathParts(const std::string& text) {
    Assign(text);
}

PathParts::PathParts(const PathParts& other) = default;

PathParts::~PathParts() = default;

PathParts& PathParts::operator=(const PathParts& other) {
    if (this != &other)
        Assign(other.Stored());
    return *this;
}

void PathParts::SetPath(const char* text) {
    if (text)
        Assign(text);
}

void PathParts::Assign(const std::string& text) {
    std::vector<std::string> parts;
    Split(text, &parts);
    m_rooted = !text.empty() && IsSeparator(text[0]);
    m_text = Join(parts, 0, '\\');
}

int PathParts::Split(const std::string& text, std::vector<std::string>* parts) {
    // "." and ".." count only as whole parts; dots inside a name belong to the name.
    auto take = [parts](std::string&& part) {
        if (part.empty() || part == ".")
            return;
        if (part == "..") {
            if (!parts->empty())
                parts->pop_back();
            return;
        }
        parts->push_back(std::move(part));
    };
    std::string current;
    for (char c : text) {
        if (IsSeparator(c)) {
            take(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    take(std::move(current));
    return static_cast<int>(parts->size());
}

void PathParts::Append(const PathParts& other) {
    if (!m_text.empty())
        m_text.push_back('\\');
    m_text += other.m_text;
}

PathParts PathParts::operator+(const PathParts& other) const {
    PathParts joined(Stored());
    joined.Append(other);
    return joined;
}

bool PathParts::StartsWith(const PathParts& base) const {
    std::vector<std::string> mine, theirs;
    Split(m_text, &mine);
    Split(base.m_text, &theirs);
    if (theirs.empty() && !base.m_rooted)
        return true;
    if (base.m_rooted != m_rooted || theirs.size() > mine.size())
        return false;
    for (size_t i = 0; i < theirs.size(); ++i) {
        if (mine[i] != theirs[i])
            return false;
    }
    return true;
}

void PathParts::MakeRelative(const PathParts& base) {
    if (!StartsWith(base))
        return;
    std::vector<std::string> mine, theirs;
    Split(m_text, &mine);
    Split(base.m_text, &theirs);
    if (theirs.empty() && !base.m_rooted)
        return; // relative to nothing: unchanged
    m_text = Join(mine, theirs.size(), '\\');
    m_rooted = false;
}

PathParts PathParts::RelativeTo(const PathParts& base) const {
    PathParts relative(Stored());
    relative.MakeRelative(base);
    return relative;
}

bool PathParts::operator==(const PathParts& other) const {
    return m_rooted == other.m_rooted && m_text == other.m_text;
}

bool PathParts::IsFile() const {
    struct stat st;
    return StatPath(Native(), &st) && !S_ISDIR(st.st_mode);
}

bool PathParts::IsDirectory() const {
    struct stat st;
    return StatPath(Native(), &st) && S_ISDIR(st.st_mode);
}

PathParts* PathParts::BeginParts() {
    m_cursor = 0;
    m_parts.clear();
    m_count = Split(m_text, &m_parts);
    return m_parts.empty() ? nullptr : this;
}

std::string PathParts::NextPart(PathParts*& iterator) {
    if (!iterator)
        return std::string();
    if (iterator->m_cursor < static_cast<int>(m_parts.size()))
        return m_parts[static_cast<size_t>(iterator->m_cursor++)];
    iterator = nullptr;
    return std::string();
}

int PathParts::PartCount() const {
    std::vector<std::string> parts;
    return Split(m_text, &parts);
}

std::string PathParts::Native() const {
    std::string native = m_rooted ? "/" : "";
    for (char c : m_text)
        native.push_back(c == '\\' ? '/' : c);
    return native;
}

std::string PathParts::Stored() const {
    return m_rooted ? "\\" + m_text : m_text;
}
