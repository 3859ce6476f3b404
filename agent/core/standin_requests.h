#pragma once

// The stand-in's answers to the requests that concern its screen: the dictionary test (字库测试)
// recognises its screen picture with the dictionary sent, and a layout preview, which a device
// without a screen cannot show, is said to have arrived. What the stand-in has to tell beyond the
// reply goes to the IDE as a "[stand-in] ..." line.

#include <cstddef>
#include <cstdint>
#include <string>

// The reply text of a recognition (command 7) or find-text (command 8) request, whose payload is
// [parameter text][dictionary bytes], on the picture in screenPath. note, when not empty, is the
// line that says why nothing could be found.
std::string AnswerDictionaryTest(int command, const uint8_t* payload, size_t length,
                                 const std::string& screenPath, std::string* note);

// The line that says what a preview request ([name][archive]) brought.
std::string DescribePreview(const uint8_t* payload, size_t length);

// Writes bytes as a new file of the run folder; whatever had its name goes first.
bool WriteRunFile(int runFolderFd, const std::string& name, const uint8_t* bytes, size_t length,
                  std::string* error);

// Puts the screen picture's copy into a run folder (kRunScreenFile), or takes a stale one away
// when the stand-in has no picture. False with a reason when the picture cannot be read or
// written.
bool PlaceRunScreen(int runFolderFd, const std::string& screenPath, std::string* error);
