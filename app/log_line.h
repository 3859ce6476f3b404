#pragma once

// The text of output-pane lines: time stamp, plain and error lines, and reading a file and line
// number back from a shown error line. Lines from the device are untrusted text.

#include <ctime>
#include <string>

// "[%02d:%02d:%02d-%02d:%02d:%02d]": year, month, day, hour, minute, second.
std::string FormatTimeStamp(const std::tm& local);
std::string CurrentTimeStamp();

// The file an error line names: `file` as the device or a worker gave it, resolved below
// `baseFolder` (the record's own) or, when that is empty, below the folder of `lastRunProject`.
// Paths use "/"; the result is empty when the file would leave its base (or is empty).
std::string ResolveLogFile(const std::string& file, const std::string& baseFolder,
                           const std::string& lastRunProject);

// The whole shown line for a record (without line end); empty when nothing is to be shown. A
// line number with a file that is no file of the project (say "host" of the error text
// "host:8080: connection refused") is no position: the line shows "file:line: text" plainly.
std::string FormatLogLine(const std::string& stamp, int line, const std::string& file,
                          const std::string& text, const std::string& baseFolder,
                          const std::string& lastRunProject);

// Reads "[stamp] [文件:<file> 行号:<n>] ..." back. False for any other line.
bool ParseLogLine(const std::string& text, std::string* file, int* line);
