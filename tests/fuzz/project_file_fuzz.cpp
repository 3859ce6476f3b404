// Project files and recent-project lists are read from disk as they are found.

#include "project/core/project_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ProjectFile project;
    if (!ParseProjectFile(bytes, &project))
        return 0;
    // Whatever was read must write out and read back the same.
    ProjectFile again;
    if (!ParseProjectFile(FormatProjectFile(project), &again))
        __builtin_trap();
    // Names keep their text unless no stored form reads back the same (bytes that are both
    // GBK and UTF-8 in ways the reader cannot tell apart).
    auto stable = [](const std::string& name) {
        return ProjectNameFromStored(ProjectNameToStored(name)) == name;
    };
    for (const ProjectGroup& g : project.groups) {
        const ProjectGroup* h = again.Group(g.kind);
        if (!h || h->files.size() != g.files.size())
            __builtin_trap();
        for (size_t i = 0; i < g.files.size(); ++i) {
            if (stable(g.files[i]) && h->files[i] != g.files[i])
                __builtin_trap();
            if (ProjectNameClimbsOut(g.files[i]) || ProjectNameClimbsOut(h->files[i]))
                __builtin_trap();
        }
    }
    return 0;
}
