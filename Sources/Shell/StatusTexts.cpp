/*
 * Produces the status bar's and empty states' texts as plain strings from their inputs, the
 * platform's main bundle, the stored settings and the catalogue. Most functions are fixed texts or
 * one-line choices. summary is the costly one: it takes its totals from the catalogue's running
 * per-volume totals when the window shows the catalogue's own list, and otherwise walks the
 * visible libraries. Nothing is cached between calls.
 */
#include "Shell/StatusTexts.h"

#include "App/AppSettings.h"
#include "Browser/SearchQuery.h"
#include "Catalogue/Records/LibrarySums.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/Services.h"
#include "Support/Numbers.h"

#include <algorithm>

namespace pellimor::StatusTexts {

namespace {

// Text only: a number or a list under the key is a damaged information list, not a version.
std::optional<QString> textAt(const QVariantMap& info, const QString& key) {
    // A missing key and a value of any other type both give nothing, so the caller can't tell them
    // apart.
    const auto found = info.constFind(key);
    if (found == info.constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

} // namespace

QString versionLabel(const QVariantMap& info) {
    const std::optional<QString> shortVersion = textAt(info, QStringLiteral("CFBundleShortVersionString"));
    const std::optional<QString> build = textAt(info, QStringLiteral("CFBundleVersion"));
    // Both keys are needed, so no half label appears. For example, {"CFBundleShortVersionString":
    // "2.1", "CFBundleVersion": "40"} gives "v2.1 (40)".
    if (!shortVersion || !build)
        return {};
    return u'v' + *shortVersion + QStringLiteral(" (") + *build + u')';
}

QString versionLabel() {
    const std::shared_ptr<platform::MainBundle> bundle = platform::services().bundle;
    return bundle ? versionLabel(bundle->infoDictionary()) : QString();
}

QString versionTip() {
    return QStringLiteral("Version and build of this copy of Tovlin");
}

QString progressText(std::optional<qint64> done, std::optional<qint64> total) {
    // An unknown or non-positive total gives an empty text, so "3/0" never shows. `done` is not
    // bounded by `total`.
    if (!done || !total || *total <= 0)
        return {};
    return QString::number(*done) + u'/' + QString::number(*total) + QStringLiteral(" libraries");
}

bool showsPausedControls(bool hasPausedJob, bool scanning) {
    return hasPausedJob && !scanning;
}

QString resumeTip(const ScanJob& job) {
    if (job.roots.isEmpty())
        return QStringLiteral("Carry on the interrupted scan");
    // With three roots, a rootIndex of 7 names roots[2] and a rootIndex of -1 names roots[0].
    const qint64 index = std::clamp<qint64>(job.rootIndex, 0, job.roots.size() - 1);
    return QStringLiteral("Carry on the interrupted scan of ") + job.roots.at(index);
}

QString discardTip() {
    return QStringLiteral("Forget the interrupted scan (libraries already found stay in the catalog)");
}

QString summary(const QList<LibraryInfo>& visible, const Catalog& catalog, bool hideBackups) {
    // Redrawn many times a second while a scan adds libraries: whatever the catalogue's running
    // totals by volume can answer is taken from them rather than from a walk over the libraries.
    const QList<LibraryInfo>& libraries = catalog.libraries();
    // Each entry's `first` is an index into `libraries`, and the entry carries that volume's
    // library count, project count and total size.
    const QList<Catalog::VolumeTotals> volumes = catalog.comparableVolumes();
    const auto onBackupDrive = [&](const Catalog::VolumeTotals& volume) {
        return catalog.isBackupDrive(libraries.at(volume.first));
    };
    qint64 projects = 0;
    qint64 bytes = 0;
    // The unfiltered window lists the catalogue's own shown list, shared: the volumes it keeps.
    bool summed = false;
    const QList<LibraryInfo> shown = catalog.shownLibraries();
    // The fast path needs `visible` to be the very list shownLibraries() returns, with the same
    // shared data and the same size; a copy with equal contents but its own data takes the slow
    // walk.
    if (!visible.isEmpty() && visible.constData() == shown.constData() && visible.size() == shown.size()) {
        // The stored setting decides which volumes are skipped here, not the `hideBackups`
        // argument.
        const bool hidesBackups = AppSettings::hideBackups();
        qint64 count = 0;
        for (const Catalog::VolumeTotals& volume : volumes) {
            if (hidesBackups && onBackupDrive(volume))
                continue;
            count += volume.count;
            projects = ByteSum::saturatingAdd(projects, volume.projectCount);
            bytes = ByteSum::saturatingAdd(bytes, volume.totalSize);
        }
        // The volume sums are trusted only when they account for every visible library. If the
        // volumes count 118 but 120 libraries are shown, the walk below runs instead.
        summed = count == visible.size();
    }
    if (!summed) {
        // Cleared so that the partial fast-path sums are not added to the walk's sums.
        projects = 0;
        bytes = 0;
        for (const LibraryInfo& library : visible) {
            const LibrarySums sums = catalog.sums(library);
            projects = ByteSum::saturatingAdd(projects, sums.projectCount);
            bytes = ByteSum::saturatingAdd(bytes, sums.totalSize);
        }
    }
    // For example, 3 libraries and 12 projects give "3 libraries · 12 projects · " followed by
    // ByteCount's text for the byte total.
    QString text = QString::number(visible.size()) + QStringLiteral(" libraries · ") +
                   QString::number(projects) + QStringLiteral(" projects · ") + ByteCount::file(bytes);
    if (hideBackups) {
        qint64 hidden = 0;
        // Counted over every comparable volume on a backup drive, not only over `visible`.
        for (const Catalog::VolumeTotals& volume : volumes) {
            if (onBackupDrive(volume))
                hidden += volume.count;
        }
        if (hidden > 0)
            text +=
                QStringLiteral(" · ") + QString::number(hidden) + QStringLiteral(" on backup drives hidden");
    }
    return text;
}

QString emptyExplanation() {
    return QStringLiteral(
        "Pick the folder(s) where your libraries live and I'll find them, and re-check them "
        "automatically.\nThe results stay searchable after you unplug the drive.");
}

QString filteredExplanation(bool searching) {
    return searching ? QStringLiteral("Try fewer words, or open the magnifying glass and turn on All fields.")
                     : QStringLiteral("The sidebar filter hides everything. Show Everything to clear it.");
}

QString filteredSymbol(bool searching) {
    return searching ? QStringLiteral("magnifyingglass")
                     : QStringLiteral("line.3.horizontal.decrease.circle");
}

bool searching(const QString& appliedSearch) {
    return SearchQuery(appliedSearch).isActive();
}

} // namespace pellimor::StatusTexts
