// How the wizard checks a new project's folder and name and builds its path.

#include "logger/ui/ProjectPaths.h"

#include <gtest/gtest.h>

namespace {

// Each case pairs a folder text and a name with the expected check. A folder is refused when it is
// empty, relative, or written with a backslash, while "/" alone is accepted. Names keep their
// spaces: " bench one " passes. "../up" and names holding a backslash, colon, pipe or question
// mark are refused as forbidden.
TEST(ProjectPaths, FolderAndNameAreChecked) {
    struct Case {
        const char* folder;
        const char* name;
        NewProjectCheck check;
    };
    const Case cases[] = {
        {"", "a", NewProjectCheck::FolderPathError},
        {"works", "a", NewProjectCheck::FolderPathError},
        {"\\", "a", NewProjectCheck::FolderPathError},
        {"/", "a", NewProjectCheck::Accepted},
        {"/home/lab", "", NewProjectCheck::NameEmpty},
        {"/home/lab", " bench one ", NewProjectCheck::Accepted},
        {"/home/lab", "../up", NewProjectCheck::NameHasForbiddenCharacter},
        {"/home/lab", "a\\b", NewProjectCheck::NameHasForbiddenCharacter},
        {"/home/lab", "a:b", NewProjectCheck::NameHasForbiddenCharacter},
        {"/home/lab", "a|b", NewProjectCheck::NameHasForbiddenCharacter},
        {"/home/lab", "what?", NewProjectCheck::NameHasForbiddenCharacter},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckNewProject(QString::fromLatin1(c.folder), QString::fromLatin1(c.name)),
                  c.check)
            << '"' << c.folder << "\" \"" << c.name << '"';
}

// Trailing separators of the folder collapse into one, so "/home/lab///" and "/" each give a
// single slash before the name. ".mpj" is added every time, even to a name that already ends in
// it, and spaces in the name are kept.
TEST(ProjectPaths, OneSeparatorStandsBetweenFolderAndName) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/", "a", "/a.mpj"},
        {"/home/lab", "a", "/home/lab/a.mpj"},
        {"/home/lab///", "a", "/home/lab/a.mpj"},
        {"/home/lab", " a ", "/home/lab/ a .mpj"},
        {"/home/lab", "a.mpj", "/home/lab/a.mpj.mpj"},
    };
    for (const auto& [folder, name, path] : cases)
        EXPECT_EQ(NewProjectPath(QString::fromLatin1(folder), QString::fromLatin1(name)), path);
}

// Splitting at the last slash and joining again gives the whole path back. A root project splits
// into an empty folder and "a.mpj".
TEST(ProjectPaths, APathSplitsAtItsLastSeparatorAndJoinsBackWhole) {
    for (const char* path : {"/a.mpj", "/home/lab/a.mpj"}) {
        QString folder;
        QString name;
        ASSERT_TRUE(SplitProjectPath(QString::fromLatin1(path), folder, name));
        EXPECT_EQ(JoinProjectPath(folder, name), path);
    }
    QString folder;
    QString name;
    EXPECT_TRUE(SplitProjectPath("/a.mpj", folder, name));
    EXPECT_EQ(folder, "");
    EXPECT_EQ(name, "a.mpj");
    // A path with no slash at all cannot be split.
    EXPECT_FALSE(SplitProjectPath("a.mpj", folder, name));
}

}  // namespace
