#pragma once

// Edits of the unpacked application template: the package name and version in its manifest and
// the application's name, version and update address in its strings. Both files are tinyxml2
// documents written back with indented output, replacing the old file atomically.

#include <string>

// The placeholder the template's provider authorities carry in place of the package name.
inline constexpr char kTemplatePackagePlaceholder[] = "com.tq.demo";

enum class ApkPatchResult {
    kPatched,
    kUnreadable,  // the file is missing or is not XML with a root element
    kWriteFailed, // the edited document could not be written
};

// Sets the root's "package" to packageName and its "android:versionCode" and
// "android:versionName" to the version (so the package itself carries the version the
// application reports), and replaces the placeholder in the "android:authorities" of the
// "provider" element under "application" and of every sibling element after it.
ApkPatchResult PatchManifest(const std::string& manifestPath, const std::string& packageName,
                             int version);

// The text as the value of an Android string resource, which the resource compiler reads with
// escapes of its own: "\\", "\'" and "\"" for backslashes and quotes (a bare apostrophe is an
// error, bare double quotes vanish), "\n" and "\t", "\@" or "\?" for a leading "@" or "?" (a
// reference otherwise), and "\u0020" for a space that would be collapsed or trimmed (at either
// end or after another blank). XML's own escapes are the writer's.
std::string EscapeAndroidString(const std::string& text);

// For the root's first "string" child and every sibling element after it: "app_name" gets
// appName, "apk_verInt" the version in decimal, "apk_update_url" the update address unless that
// is empty. Texts are UTF-8 and written with EscapeAndroidString; a text holding "%" is marked
// formatted="false", so that it is never taken for a format.
ApkPatchResult PatchStrings(const std::string& stringsPath, const std::string& appName, int version,
                            const std::string& updateUrl);
