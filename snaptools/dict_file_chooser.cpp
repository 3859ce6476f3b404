#include "snaptools/dict_file_chooser.h"

#include <vector>

#include "platform/dialogs.h"

namespace {

const char* const kDictFilter = "字库文件 (*.txt)|*.txt";

} // namespace

std::string ChooseDictFile(IDialogs& dialogs, wxWindow* parent, bool save) {
    std::string path;
    if (save)
        return dialogs.ChooseSaveFile(parent, "", kDictFilter, "", &path) ? path : std::string();
    std::vector<std::string> paths;
    if (!dialogs.ChooseOpenFiles(parent, "", kDictFilter, false, &paths) || paths.empty())
        return std::string();
    return paths.front();
}
