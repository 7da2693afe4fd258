#pragma once

// The names a replacing save gives its temporary file where the file cannot be unnamed:
// "<target name>.<letters>.talvo-save", beside the target. Both the save that makes such a name
// and the sweep that removes what a killed save left know a name of theirs by its form alone.

#include <string>
#include <string_view>

namespace platform::files {

// Names already taken by chance before a free one is found.
constexpr int LeftoverNameAttempts = 100;

// A path for a temporary file of target in folder that nothing in the folder carries yet; empty
// when none was found. The name keeps as much of the target's as the folder's file system takes
// beside its marks, and never part of a character.
std::string FreeLeftoverPath(const std::string& folder, const std::string& target);

// Whether a file name is one a replacing save gives its named temporary files.
bool IsLeftoverName(std::string_view name);

}  // namespace platform::files
