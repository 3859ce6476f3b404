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
    for (const ProjectGroup& g : project.groups) {
        const ProjectGroup* h = again.Group(g.kind);
        if (!h || h->files != g.files)
            __builtin_trap();
        for (const std::string& f : g.files)
            if (ProjectNameClimbsOut(f))
                __builtin_trap();
    }
    return 0;
}
