#pragma once

// Readers of what adb prints.

#include <string>
#include <vector>

// The lines of output: characters up to each "\n", "\r" dropped; a last line without "\n" is not
// returned.
std::vector<std::string> SplitAdbLines(const std::string& output);

// The serials of "adb devices" lines that end with "\tdevice" (the heading line and devices
// offline or unauthorised are passed over). A serial is the line up to the first "\tdevice".
std::vector<std::string> ParseReadyDevices(const std::string& output);

// The board name from getprop's output: empty when it begins with "error:"; otherwise one
// trailing line break is cut and the rest trimmed of spaces, "\r" and "\n".
std::string ParseBoardName(const std::string& output);

// The package list of "pm -l": nothing when empty or beginning with "error:", else every line
// trimmed like a board name.
std::vector<std::string> ParsePackageList(const std::string& output);

// Whether a package-list line names package: the bare name, or "package:" and the name as
// Android's pm prints it.
bool PackageLineNames(const std::string& line, const std::string& package);

// The state of serial "127.0.0.1:<port>" in an "adb devices" output.
enum class AdbPortState { Absent, Offline, Ready };
// Each line of that serial in order: a line ending with "offline" is Offline, with "device"
// Ready; other lines of the serial are left out.
std::vector<AdbPortState> ParsePortStates(const std::string& output, int port);

// Whether a forward's output reports a failure ("error:" anywhere in it).
bool AdbOutputHasError(const std::string& output);
