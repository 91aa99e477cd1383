// The self-test: collection, searches, ranking and repair proved on a sample library built in
// a temporary folder.

#include "MissingFiles/MissingFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace pellimor::MissingFiles {

namespace {

// The sample folder, made in the system's temporary folder and removed with everything in it
// however the self-test ends. Only the sample's own folder is made: a temporary folder that
// is missing or not a folder stays so, and the checks that need the sample fail.
class SampleFolder {
public:
    // mkdir makes only the last folder. If the temporary folder is missing, or is /dev/null, it
    // fails and m_made stays false, so holds() refuses every path and write() makes nothing.
    SampleFolder() : m_path(inTemporaryFolder()) { m_made = QDir().mkdir(m_path); }
    // Only a folder this object made is removed, so a failed mkdir never leads to deleting a
    // folder that was already there. The error_code overload keeps remove_all from throwing out of
    // the destructor.
    ~SampleFolder() {
        if (!m_made)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(m_path).constData()), ignored);
    }
    // Copying is deleted because two copies would each remove the same tree.
    SampleFolder(const SampleFolder&) = delete;
    SampleFolder& operator=(const SampleFolder&) = delete;

    // Holds the folder's path whether or not it could be made.
    const QString& path() const { return m_path; }
    // Whether `path` lies in the sample, which exists: nothing is ever made anywhere else.
    bool holds(const QString& path) const { return m_made && path.startsWith(m_path + u'/'); }

private:
    // The upper-case uuid without braces makes each run's sample folder a new name under the
    // temporary folder.
    static QString inTemporaryFolder() {
        // Qt names no temporary folder when TMPDIR names nothing; a relative path would then
        // build the sample, and search and repair, wherever the program was started. Below a
        // device nothing can be made or found.
        QString temp = QDir::tempPath();
        if (!QDir::isAbsolutePath(temp))
            temp = QStringLiteral("/dev/null");
        return QDir(temp).filePath(QStringLiteral("tovlin-missing-selftest-") +
                                   QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    }

    // Fixed in the initializer list; m_made is set afterwards in the constructor body, from
    // mkdir's result.
    const QString m_path;
    bool m_made = false;
};

// Writes the bytes as they are, then a newline, and flushes after each line so every result shows
// at once.
void printLine(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Building the sample ignores every error: a check that needs what could not be made fails.
void write(const SampleFolder& sample, const QString& path, const QString& text) {
    // Paths outside the sample, or any path when the sample could not be made, are skipped without
    // a word.
    if (!sample.holds(path))
        return;
    // mkpath makes every missing parent, such as Found/one and Found/two for the two C.MOV files.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

// An unreadable file gives an empty string, which differs from every expected text, so its check
// fails.
QString read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// lstat does not follow the link, so a link counts as one even when its target is gone.
bool isLink(const QString& path) {
    struct stat facts {};
    return ::lstat(QFile::encodeName(path).constData(), &facts) == 0 && S_ISLNK(facts.st_mode);
}

// Links followed.
bool exists(const QString& path) {
    struct stat facts {};
    return ::stat(QFile::encodeName(path).constData(), &facts) == 0;
}

// canonicalFilePath resolves links and dot parts and gives an empty string for a path that does
// not exist; checks 4 and 5 compare candidate paths against this form.
QString resolved(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// An absolute path under a folder that does not exist, so every link aimed into it is broken. The
// trailing slash lets a name be appended directly.
const QString kOldLibrary = QStringLiteral("/nonexistent/Old.fcpbundle/EvX/Original Media/");

} // namespace

// Builds the sample, runs eighteen checks, prints one line for each and a final summary, and
// returns true only when no check failed.
bool selfTest() {
    const SampleFolder sample;
    const QDir root(sample.path());
    const QString library = root.filePath(QStringLiteral("Test.fcpbundle"));
    const QString media = library + QStringLiteral("/Ev/Original Media");
    const QString foundFolder = root.filePath(QStringLiteral("Found"));

    // The library layout: a bundle with a CurrentVersion file at its top and in its Ev event, each
    // holding a single x.
    write(sample, library + QStringLiteral("/CurrentVersion.flexolibrary"), QStringLiteral("x"));
    write(sample, library + QStringLiteral("/Ev/CurrentVersion.fcpevent"), QStringLiteral("x"));
    // kept.mov is a real file and not a link, so collect must leave it out (check 1) and repair
    // must never overwrite it (check 13).
    write(sample, media + QStringLiteral("/kept.mov"), QStringLiteral("REAL ORIGINAL"));
    // Four broken links, each aimed at the upper-case name under kOldLibrary; for example a.mov
    // points to …/Original Media/A.MOV. symlink's result is ignored, in line with building
    // ignoring errors.
    for (const char* name : {"a.mov", "b.mov", "c.mov", "d.mov"}) {
        const QString link = media + u'/' + QString::fromLatin1(name);
        const QString target = kOldLibrary + QString::fromLatin1(name).toUpper();
        (void)::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData());
    }
    // The files to be found: A and B once each; C twice with sizes 5 and 15 bytes, for the
    // ambiguity check; and d only as .mp4, so its name is not d.mov.
    write(sample, foundFolder + QStringLiteral("/A.MOV"), QStringLiteral("content of a"));
    write(sample, foundFolder + QStringLiteral("/B.MOV"), QStringLiteral("content of b"));
    write(sample, foundFolder + QStringLiteral("/one/C.MOV"), QStringLiteral("short"));
    write(sample, foundFolder + QStringLiteral("/two/C.MOV"), QStringLiteral("a much longer c"));
    write(sample, foundFolder + QStringLiteral("/d.mp4"), QStringLiteral("wrong type"));

    LibraryInfo record;
    record.path = library;
    record.name = QStringLiteral("Test");
    record.volumeName = QStringLiteral("Temp");

    // check prints "  ok   " or "  FAIL ", a space and the name, and counts each failure.
    int failures = 0;
    const auto check = [&failures](bool passed, const char* name) {
        printLine((passed ? QByteArrayLiteral("  ok   ") : QByteArrayLiteral("  FAIL ")) + ' ' + name);
        if (!passed)
            ++failures;
    };

    // 1
    const QList<MissingFile> files = collect({record});
    QStringList wanted;
    for (const MissingFile& file : files)
        wanted.append(file.wantedName());
    // Sorting makes the comparison independent of the order collect returns files in.
    wanted.sort();
    check(files.size() == 4 && wanted == QStringList{QStringLiteral("a.mov"), QStringLiteral("b.mov"),
                                                     QStringLiteral("c.mov"), QStringLiteral("d.mov")},
          "four broken links are listed, the real original is not");

    // 2
    Found found;
    // Only Found is searched, for the four wanted names. The fresh Stop is never requested, and no
    // post, hit or progress callback is passed.
    searchFolders({foundFolder}, QSet<QString>(wanted.cbegin(), wanted.cend()), std::make_shared<Stop>(),
                  found);
    // QHash::value gives an empty list for a name with no hits.
    const auto entry = [&found](const char* name) { return found.value(QString::fromLatin1(name)); };
    // a.mov must have one hit although the file on disk is A.MOV, and c.mov two hits; d.mp4 must
    // not count as d.mov.
    check(entry("a.mov").size() == 1 && entry("c.mov").size() == 2 &&
              !found.contains(QStringLiteral("d.mov")),
          "search finds files by the real file's name, any letter case");

    // Gives nullopt when collect did not list the name, so later checks fail instead of
    // dereferencing nothing.
    const auto fileNamed = [&files](const char* name) -> std::optional<MissingFile> {
        for (const MissingFile& file : files)
            if (file.name == QLatin1String(name))
                return file;
        return std::nullopt;
    };

    // 3
    const std::optional<MissingFile> c = fileNamed("c.mov");
    // The two C.MOV files are 5 and 15 bytes, so no path may be proposed.
    check(c && !candidate(*c, entry("c.mov")).path, "two same-named files of different sizes are not used");

    // 4
    const QString realC = root.filePath(QStringLiteral("Backup/Renamed.fcpbundle/EvX/Original Media/c.mov"));
    write(sample, realC, QStringLiteral("the real c"));
    {
        const std::optional<Candidate> proposed =
            c ? std::optional(candidate(*c, entry("c.mov") << realC)) : std::nullopt;
        check(proposed && proposed->path == resolved(realC) && proposed->match && proposed->match->isStrong(),
              "the same event and name inside a library wins over same-named strangers");
    }

    // 5
    {
        // Check 5: the second resolved copy, marked as the user's pick, must be returned as it is.
        // A pick naming a relative path that does not exist must be ignored.
        QStringList paths;
        for (const QString& text : entry("c.mov"))
            paths.append(resolved(text));
        bool passed = c && paths.size() >= 2;
        if (passed) {
            passed = candidate(*c, entry("c.mov"), paths.at(1)).path == paths.at(1) &&
                     !candidate(*c, entry("c.mov"), QStringLiteral("Trip/iPhone/X.JPG")).path;
        }
        check(passed, "a file the user marked as right is used; a mark on a file that is gone is ignored");
    }

    // 6
    const MissingFile photo{
        QStringLiteral("Test"),  library,
        QStringLiteral("Temp"),  QStringLiteral("Ev"),
        QStringLiteral("x.jpg"), QStringLiteral("/Volumes/Old/Pictures/2015/Trip/iPhone/X.JPG")};
    // The trip photo shares Trip/iPhone with the old target's folders. The other shares only
    // iPhone and differs in size, so equal sizes cannot decide the result.
    const QString tripPhoto = root.filePath(QStringLiteral("New/06 - 2015/Trip/iPhone/X.JPG"));
    const QString otherPhoto = root.filePath(QStringLiteral("New/2018/Other/iPhone/X.JPG"));
    write(sample, tripPhoto, QStringLiteral("the trip photo"));
    write(sample, otherPhoto, QStringLiteral("a different photo, different size"));
    {
        // The weaker file is listed first, so the result cannot come from list order.
        const Candidate proposed = candidate(photo, {otherPhoto, tripPhoto});
        check(proposed.path && proposed.path->endsWith(QLatin1String("Trip/iPhone/X.JPG")) &&
                  proposed.match && proposed.match->isStrong(),
              "the file in the same two folders wins over a same-named file elsewhere");
    }

    // 7
    {
        const MissingFile image{QStringLiteral("L"),
                                QStringLiteral("/x/L.fcpbundle"),
                                QStringLiteral("D"),
                                QStringLiteral("E"),
                                QStringLiteral("IMG_2204.jpg"),
                                QStringLiteral("/Volumes/G-RAID 4TB/Pictures/ImageLibrary/2015/June "
                                               "2015/Flinders - Simpson/iPhone/IMG_2204.JPG")};
        // The expected counts: 6 where only the drive changed and the month folder gained an "06 -
        // " prefix; 1 where only iPhone matches before Tasmania 2018 differs; 0 for the archive,
        // whose innermost folder is Original Media.
        const int same =
            sharedFolders(image, QStringLiteral("/Volumes/Main HD 8TB/Pictures/ImageLibrary/2015/"
                                                "06 - June 2015/Flinders - Simpson/iPhone/IMG_2204.JPG"));
        const int other =
            sharedFolders(image, QStringLiteral("/Volumes/Main HD 8TB/Pictures/ImageLibrary/2018/"
                                                "03 - March 2018/Tasmania 2018/iPhone/IMG_2204.JPG"));
        const int archive =
            sharedFolders(image, QStringLiteral("/Volumes/Pegasus/FCP Archive/Touring/2013 "
                                                "Touring.fcpbundle/Outback Holliday 2012/Original "
                                                "Media/IMG_2204.jpg"));
        check(same == 6 && other == 1 && archive == 0,
              "the folder path is compared with the old one: only the drive changed scores highest");
    }

    // 8
    {
        // loose sits directly in Found and shares no folder with the old target, while otherPhoto
        // shares iPhone. otherPhoto must come first although it is passed second.
        const QString loose = root.filePath(QStringLiteral("Found/X.JPG"));
        write(sample, loose, QStringLiteral("yet another"));
        const QStringList places = realPlaces(photo, {loose, otherPhoto});
        check(!places.isEmpty() && places.front().endsWith(QLatin1String("Other/iPhone/X.JPG")),
              "among weaker matches, the one sharing more of the old folder path is listed first");
    }

    // 9 to 16: the repair. A link whose file the search did not find has no source to repair
    // with, and every check that needs one fails.
    const QString log = root.filePath(QStringLiteral("repair-log.txt"));
    // Gives nullopt when the file was not collected or no source was found. Otherwise it repairs
    // that one item in the given mode, with false as the third argument, and writes to the shared
    // log.
    const auto repairOne = [&](const char* name, const std::optional<QString>& source,
                               RepairMode mode) -> std::optional<RepairResult> {
        const std::optional<MissingFile> file = fileNamed(name);
        if (!file || !source)
            return std::nullopt;
        return repair({RepairItem{*file, *source}}, mode, false, log);
    };
    // Takes the first search hit, or nullopt when the search found none.
    const auto firstFound = [&entry](const char* name) -> std::optional<QString> {
        const QStringList list = entry(name);
        return list.isEmpty() ? std::nullopt : std::optional(list.front());
    };
    const QString aLink = media + QStringLiteral("/a.mov");
    const QString bLink = media + QStringLiteral("/b.mov");
    const QString dLink = media + QStringLiteral("/d.mov");
    const QString keptFile = media + QStringLiteral("/kept.mov");

    // 9
    const std::optional<RepairResult> copied = repairOne("a.mov", firstFound("a.mov"), RepairMode::copy);
    // After copying, a.mov is no longer a link and holds A.MOV's text.
    check(copied && copied->done == 1 && !isLink(aLink) && read(aLink) == QLatin1String("content of a"),
          "copy: the broken link became a real copy of the found file");
    // 10
    check(exists(foundFolder + QStringLiteral("/A.MOV")), "copy: the found file is still where it was");
    // 11
    const std::optional<RepairResult> linked = repairOne("b.mov", firstFound("b.mov"), RepairMode::link);
    // In link mode b.mov stays a link; reading it follows the link to B.MOV's text.
    check(linked && linked->done == 1 && isLink(bLink) && read(bLink) == QLatin1String("content of b"),
          "repair link: the link now points at the found file");
    // 12
    const std::optional<RepairResult> wrongType =
        repairOne("d.mov", foundFolder + QStringLiteral("/d.mp4"), RepairMode::copy);
    // d.mp4 offered for d.mov must be refused: nothing is done, and the link stays broken.
    check(wrongType && wrongType->done == 0 && !exists(dLink), "a found file of a different type is refused");
    // 13
    {
        // kept's target is invented. What matters is that kept.mov in Original Media is a real
        // file.
        const MissingFile kept{QStringLiteral("Test"),     library,
                               QStringLiteral("Temp"),     QStringLiteral("Ev"),
                               QStringLiteral("kept.mov"), QStringLiteral("/nonexistent/kept.mov")};
        const RepairResult result =
            repair({RepairItem{kept, foundFolder + QStringLiteral("/A.MOV")}}, RepairMode::copy, false, log);
        check(result.done == 0 && read(keptFile) == QLatin1String("REAL ORIGINAL"),
              "a real original is never replaced");
    }
    // 14
    const std::optional<RepairResult> again = repairOne("a.mov", firstFound("a.mov"), RepairMode::copy);
    check(again && again->done == 0, "an already repaired file is left alone");
    // 15: the new items are made in the event folder, beside Original Media.
    {
        bool clean = true;
        // Both Original Media and its parent event folder must still be folders, and neither may
        // hold any entry, hidden ones included, whose name starts with kTemporaryPrefix.
        for (const QString& folder : {media, QFileInfo(media).absolutePath()}) {
            const QStringList names =
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            clean = clean && QFileInfo(folder).isDir() &&
                    std::none_of(names.cbegin(), names.cend(), [](const QString& name) {
                        return name.startsWith(QLatin1String(kTemporaryPrefix));
                    });
        }
        check(clean, "no temporary files are left in Original Media");
    }
    // 16
    check(read(log).contains(kOldLibrary + QStringLiteral("A.MOV")),
          "the log records where the old link pointed");

    // 17 and 18: the catalogue search, on records only.
    const MissingFile clip{QStringLiteral("Tech"),     QStringLiteral("/Volumes/Work/Tech.fcpbundle"),
                           QStringLiteral("Work"),     QStringLiteral("Ev"),
                           QStringLiteral("clip.mp4"), QStringLiteral("/Volumes/Old RAID/clip.mp4")};
    // Two catalogued copies of Tech, on B1 and B2, and an unrelated library, Other, on B3; none of
    // them is flagged by the third field.
    const LibraryTable libraries = {
        {QStringLiteral("/Volumes/B1/Tech.fcpbundle"),
         CataloguedLibrary{QStringLiteral("Tech"), QStringLiteral("B1"), false}},
        {QStringLiteral("/Volumes/B2/Tech.fcpbundle"),
         CataloguedLibrary{QStringLiteral("Tech"), QStringLiteral("B2"), false}},
        {QStringLiteral("/Volumes/B3/Other.fcpbundle"),
         CataloguedLibrary{QStringLiteral("Other"), QStringLiteral("B3"), false}},
    };
    // A catalogue record of clip.mp4 with the given library, event and size.
    const auto entryOf = [](const char* libraryPath, const char* event, qint64 size) {
        return MediaEntry2{QString::fromLatin1(libraryPath),
                           MediaEntry{QStringLiteral("clip.mp4"), size, QString::fromLatin1(event)}};
    };
    // 17
    {
        // Both records are clip.mp4 in event Ev of a library named Tech, the library the clip
        // belongs to, so neither may become a lead.
        const Found leads = searchCatalog({clip},
                                          {entryOf("/Volumes/B1/Tech.fcpbundle", "Ev", 0),
                                           entryOf("/Volumes/B2/Tech.fcpbundle", "Ev", 65'536)},
                                          libraries);
        check(leads.isEmpty(), "the same broken link in backup copies on unconnected drives is not a find");
    }
    // 18
    {
        // The B3 record is in another library and event and is 12,000,000 bytes: exactly one lead
        // is expected, and it must not count as found.
        const Found leads = searchCatalog({clip},
                                          {entryOf("/Volumes/B1/Tech.fcpbundle", "Ev", 0),
                                           entryOf("/Volumes/B3/Other.fcpbundle", "Trip", 12'000'000)},
                                          libraries);
        const QStringList list = leads.value(QStringLiteral("clip.mp4"));
        check(list.size() == 1 && !wasFound(list),
              "a real file listed on an unconnected drive is a lead to check, not counted as found");
    }

    // Prints the number of failures, so a run with three failed checks ends with "FAILED: 3".
    printLine(failures == 0 ? QByteArrayLiteral("MISSING FILES CHECKS PASSED")
                            : QByteArrayLiteral("FAILED: ") + QByteArray::number(failures));
    return failures == 0;
}

} // namespace pellimor::MissingFiles
