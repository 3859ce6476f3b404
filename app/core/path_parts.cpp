#include "app/core/path_parts.h"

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
    rooted_ = !text.empty() && IsSeparator(text[0]);
    text_ = Join(parts, 0, '\\');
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
    if (!text_.empty())
        text_.push_back('\\');
    text_ += other.text_;
}

PathParts PathParts::operator+(const PathParts& other) const {
    PathParts joined(Stored());
    joined.Append(other);
    return joined;
}

bool PathParts::StartsWith(const PathParts& base) const {
    std::vector<std::string> mine, theirs;
    Split(text_, &mine);
    Split(base.text_, &theirs);
    if (theirs.empty() && !base.rooted_)
        return true;
    if (base.rooted_ != rooted_ || theirs.size() > mine.size())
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
    Split(text_, &mine);
    Split(base.text_, &theirs);
    if (theirs.empty() && !base.rooted_)
        return; // relative to nothing: unchanged
    text_ = Join(mine, theirs.size(), '\\');
    rooted_ = false;
}

PathParts PathParts::RelativeTo(const PathParts& base) const {
    PathParts relative(Stored());
    relative.MakeRelative(base);
    return relative;
}

bool PathParts::operator==(const PathParts& other) const {
    return rooted_ == other.rooted_ && text_ == other.text_;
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
    cursor_ = 0;
    parts_.clear();
    count_ = Split(text_, &parts_);
    return parts_.empty() ? nullptr : this;
}

std::string PathParts::NextPart(PathParts*& iterator) {
    if (!iterator)
        return std::string();
    if (iterator->cursor_ < static_cast<int>(parts_.size()))
        return parts_[static_cast<size_t>(iterator->cursor_++)];
    iterator = nullptr;
    return std::string();
}

int PathParts::PartCount() const {
    std::vector<std::string> parts;
    return Split(text_, &parts);
}

std::string PathParts::Native() const {
    std::string native = rooted_ ? "/" : "";
    for (char c : text_)
        native.push_back(c == '\\' ? '/' : c);
    return native;
}

std::string PathParts::Stored() const {
    return rooted_ ? "\\" + text_ : text_;
}
