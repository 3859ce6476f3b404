#include "project/core/project_create.h"

#include "zip/zip_routines.h"

#include <sys/stat.h>

bool CreateEmptyResPackage(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return false;
    return ZipPath(path, "res") == 1;
}
