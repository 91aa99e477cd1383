/*
 * Checks the text-only path helpers of Support/PathText.h on tables of paths, including root,
 * empty, trailing-slash and relative inputs.
 */
#include "Support/PathText.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace pellimor;

TEST(PathText, lastComponentIgnoresTrailingSlashes) {
    const std::pair<QString, QString> cases[] = {
        {"/Volumes/Media/Wedding.fcpbundle", "Wedding.fcpbundle"},
        {"/Volumes/Media/", "Media"},
        {"name", "name"},
        {"/", ""},
        {"", ""},
    };
    for (const auto& [path, last] : cases)
        EXPECT_EQ(PathText::lastComponent(path), last) << path.toStdString();
}

// "/Volumes/Media2" begins with the text "/Volumes/Media" yet is not below it. A trailing slash on
// the folder changes nothing, and every absolute path is below "/".
TEST(PathText, atOrBelowCountsWholeComponentsOnly) {
    struct Case {
        QString path, folder;
        bool expected;
    };
    const Case cases[] = {
        {"/Volumes/Media", "/Volumes/Media", true},
        {"/Volumes/Media/A.fcpbundle", "/Volumes/Media", true},
        {"/Volumes/Media/A.fcpbundle", "/Volumes/Media/", true},
        {"/Volumes/Media2/A.fcpbundle", "/Volumes/Media", false},
        {"/Volumes/Media", "/Volumes/Media/A", false},
        {"/anything", "/", true},
        {"/Volumes/Me", "/Volumes/Media", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathText::isAtOrBelow(c.path, c.folder), c.expected)
            << c.path.toStdString() << " in " << c.folder.toStdString();
}

// Doubled separators, "." and ".." are resolved and the trailing slash is dropped. A relative path
// is made absolute against the current directory, and a child of "/" gets no doubled slash.
TEST(PathText, absoluteCleanPathAndChildPath) {
    EXPECT_EQ(PathText::absoluteCleanPath("/Volumes//Media/./x/../"), "/Volumes/Media");
    EXPECT_EQ(PathText::absoluteCleanPath("rel/dir"), QDir::cleanPath(QDir::currentPath() + "/rel/dir"));
    EXPECT_EQ(PathText::childPath("/a", "b"), "/a/b");
    EXPECT_EQ(PathText::childPath("/", "b"), "/b");
}

// A bare name with no folder part gives ".", and a name directly under root gives "/".
TEST(PathText, enclosingFolderDropsTheLastComponent) {
    const std::pair<QString, QString> cases[] = {
        {"/Volumes/Media/Wedding.fcpbundle", "/Volumes/Media"},
        {"/Wedding.fcpbundle", "/"},
        {"Wedding.fcpbundle", "."},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(PathText::enclosingFolder(path), folder) << path.toStdString();
}

// A leading dot marks a hidden name, not an extension, and a trailing dot gives an empty
// extension.
TEST(PathText, extensionNeedsADotInsideTheName) {
    const std::pair<QString, QString> cases[] = {
        {"clip.MOV", "MOV"}, {"a.b.fcpbundle", "fcpbundle"}, {".hidden", ""}, {"name.", ""}, {"plain", ""},
    };
    for (const auto& [name, ext] : cases)
        EXPECT_EQ(PathText::extension(name), ext) << name.toStdString();
}

// Only the last extension goes, so "a.b.fcpbundle" keeps "a.b".
TEST(PathText, withoutExtensionDropsExactlyTheExtensionAndItsDot) {
    const std::pair<QString, QString> cases[] = {
        {"clip.MOV", "clip"}, {"a.b.fcpbundle", "a.b"}, {".hidden", ".hidden"},
        {"name.", "name."},   {"plain", "plain"},       {"", ""},
    };
    for (const auto& [name, stem] : cases)
        EXPECT_EQ(PathText::withoutExtension(name), stem) << name.toStdString();
}
