#pragma once

// A path split into its parts, for comparing, joining and relativising paths without touching the
// file system (except the two existence tests).
//
// Input accepts "/" and "\" as separators. Empty parts and "." parts are dropped and a ".." part
// removes the part before it (a ".." with nothing before it does nothing); dots inside a name are
// part of the name ("v1..2.lua" stays one name). A leading separator makes the path rooted: an
// absolute Linux path keeps its root.
//
// Text() is the parts joined with "\" (without the root); it is what the stored form is built
// from. Native() is the form for the file system ("/" separators, leading "/" when rooted);
// Stored() the form written into files and archives ("\" separators, leading "\" when rooted).
// Comparisons are byte-wise and case-sensitive.

#include <string>
#include <vector>

class PathParts {
public:
    PathParts();
    PathParts(const char* text); // null gives the empty path
    PathParts(const std::string& text);
    PathParts(const PathParts& other);
    ~PathParts();

    // Takes the other's path (text and root); the iteration state stays as it was.
    PathParts& operator=(const PathParts& other);

    void SetPath(const char* text); // null leaves the path unchanged
    void Assign(const std::string& text);

    // Appends the parts of text to parts; returns parts' size. Does not look at the root.
    static int Split(const std::string& text, std::vector<std::string>* parts);

    // Text += "\" (when the text is not empty) + other's text; the result is not normalised
    // again ("a" + "" gives the text "a\"). The other's root is ignored.
    void Append(const PathParts& other);
    PathParts operator+(const PathParts& other) const;

    // Part-wise prefix test. A base without parts and without root is a prefix of every path;
    // otherwise both must be rooted or both not, and every part of base must match.
    bool StartsWith(const PathParts& base) const;
    // When this path starts with base, drops base's parts (and the root); otherwise unchanged.
    void MakeRelative(const PathParts& base);
    PathParts RelativeTo(const PathParts& base) const;

    bool operator==(const PathParts& other) const;
    bool operator!=(const PathParts& other) const { return !(*this == other); }

    bool IsFile() const;      // names an existing entry that is not a directory
    bool IsDirectory() const; // names an existing directory

    // Iteration: BeginParts splits the text into the parts afresh and returns this value, or
    // null when the path has no parts. NextPart returns the part at the iterator's cursor and
    // advances it; past the last part it sets the iterator to null and returns "". The caller
    // has just taken the last part when Cursor() reaches Count().
    PathParts* BeginParts();
    std::string NextPart(PathParts*& iterator);
    int PartCount() const;
    int Count() const { return m_count; }
    int Cursor() const { return m_cursor; }

    bool IsRooted() const { return m_rooted; }
    bool IsEmpty() const { return m_text.empty() && !m_rooted; }
    const std::string& Text() const { return m_text; }
    std::string Native() const;
    std::string Stored() const;

private:
    int m_count = 0;
    int m_cursor = 0;
    std::vector<std::string> m_parts;
    std::string m_text;
    bool m_rooted = false;
};
