#pragma once

// An IDialogs for tests: records every message box and answers from a queue (wxOK or wxYES when
// the queue is empty, unless another default is set); file choosers and modal dialogs answer
// through functions a test sets, or show the real thing when none is set.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "platform/dialogs.h"

class RecordingDialogs : public IDialogs {
public:
    using OpenChooser = std::function<bool(const std::string& title, std::vector<std::string>*)>;
    using PathChooser = std::function<bool(const std::string& title, std::string*)>;
    using ModalHook = std::function<int(wxDialog&)>;
    using OneChooser = std::function<int(const std::string& text,
                                         const std::vector<std::string>& choices)>;

    int MessageBox(const std::string& text, long style, wxWindow*) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_boxes.push_back(text);
        m_styles.push_back(style);
        if (!m_answers.empty()) {
            int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        return (style & wxYES_NO) ? m_yesNoDefault : wxOK;
    }
    int ShowModal(wxDialog& dialog) override {
        return m_modal ? m_modal(dialog) : dialog.ShowModal();
    }
    bool ChooseOpenFiles(wxWindow* parent, const std::string& title, const std::string& filter,
                         bool multiple, std::vector<std::string>* paths,
                         const std::string& folder = {}) override {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lastFilter = filter;
            m_lastFolder = folder;
        }
        return m_openFiles
                   ? m_openFiles(title, paths)
                   : m_system->ChooseOpenFiles(parent, title, filter, multiple, paths, folder);
    }
    bool ChooseSaveFile(wxWindow* parent, const std::string& title, const std::string& filter,
                        const std::string& defaultName, std::string* path,
                        const std::string& folder = {}) override {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lastFilter = filter;
            m_lastFolder = folder;
        }
        return m_saveFile
                   ? m_saveFile(title, path)
                   : m_system->ChooseSaveFile(parent, title, filter, defaultName, path, folder);
    }
    bool ChooseFolder(wxWindow* parent, const std::string& title, std::string* path) override {
        return m_folder ? m_folder(title, path) : m_system->ChooseFolder(parent, title, path);
    }

    int ChooseOne(wxWindow* parent, const std::string& text, const std::string& caption,
                  const std::vector<std::string>& choices) override {
        return m_one ? m_one(text, choices) : m_system->ChooseOne(parent, text, caption, choices);
    }

    // Answers for the next message boxes, in order.
    void Answer(std::initializer_list<int> answers) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_answers.insert(m_answers.end(), answers);
    }
    std::vector<std::string> Boxes() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_boxes;
    }
    void ClearBoxes() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_boxes.clear();
        m_styles.clear();
    }
    void ClearAnswers() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_answers.clear();
    }
    // The answer to a yes/no box when no answer is queued (wxYES unless set).
    void SetYesNoDefault(int answer) { m_yesNoDefault = answer; }

    // The filter of the last file chooser, and the folder it started in.
    std::string LastFilter() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lastFilter;
    }
    std::string LastFolder() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lastFolder;
    }
    // Answers the modal dialogs of class D with act(dialog) (an end code); others are shown.
    template <class D> void AnswerModal(std::function<int(D&)> act) {
        SetModalHook([act](wxDialog& dialog) {
            auto* ours = dynamic_cast<D*>(&dialog);
            return ours ? act(*ours) : dialog.ShowModal();
        });
    }

    void SetModalHook(ModalHook hook) { m_modal = std::move(hook); }
    void SetOpenChooser(OpenChooser chooser) { m_openFiles = std::move(chooser); }
    void SetSaveChooser(PathChooser chooser) { m_saveFile = std::move(chooser); }
    void SetFolderChooser(PathChooser chooser) { m_folder = std::move(chooser); }
    void SetOneChooser(OneChooser chooser) { m_one = std::move(chooser); }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_boxes;
    std::vector<long> m_styles;
    std::deque<int> m_answers;
    std::string m_lastFilter, m_lastFolder;
    int m_yesNoDefault = wxYES;
    ModalHook m_modal;
    OpenChooser m_openFiles;
    PathChooser m_saveFile;
    PathChooser m_folder;
    OneChooser m_one;
    std::unique_ptr<IDialogs> m_system = MakeSystemDialogs();
};
