#pragma once

#include <string>

#include "platform/shell.h" // the document kinds

class DocTemplates;

// Brings the open document of `path` forward, or opens it with the template of `kind` among
// `templates`; when line > 0, moves the caret of its code views to that line (counted from 1).
// 0 for kind 4 and when nothing could be opened, else 1.
int OpenDocumentAtLine(const DocTemplates& templates, const std::string& path, int line, int kind);
