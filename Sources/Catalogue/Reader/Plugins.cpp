/*
 * Sorts stored effect identifiers into third-party plug-in uses and builds the set of built-in
 * FxPlug UUIDs to exclude. classify dispatches on the identifier's prefix. FxPlug ids are checked
 * against appleFxPlugIDs, AudioUnit ids are decoded by parseAudioUnit into three four-character
 * codes, and paths with a known ".localized" category folder go to classifyTemplate.
 * appleFxPlugIDs computes its set once per process under a mutex. It reads a per-version cache
 * file when one is usable; otherwise it walks chosen folders of the installed application,
 * collects every UUID-shaped text through scanFile and scanUUIDs, and writes the cache.
 */
#include "Catalogue/Reader/Plugins.h"

#include "Platform/FinalCutApp.h"
#include "Platform/Paths.h"
#include "Platform/Services.h"
#include "Support/AtomicFile.h"
#include "Support/RegularFile.h"
#include "Support/Text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <mutex>

namespace pellimor::Plugins {

namespace {

// The canonical 8-4-4-4-12 form: 32 hex digits plus 4 dashes.
constexpr qsizetype uuidLength = 36;
// Larger files are skipped unread; the limit is checked before opening and again on the opened
// file.
constexpr qint64 largestSearchedFile = 7'999'999;

bool isAsciiHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isAsciiHex(QChar c) {
    // Non-ASCII characters are rejected before narrowing to char. Otherwise U+0131 would narrow to
    // '1' and pass as a digit.
    return c.unicode() < 0x80 && isAsciiHex(char(c.unicode()));
}

// Expects a character that isAsciiHex has already accepted; any other character falls through to
// the last line.
int hexValue(QChar c) {
    const char ch = char(c.unicode());
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return ch - 'A' + 10;
}

// Reads 36 bytes from p with no bounds check. The caller must make sure they exist, as the loop
// bound in scanUUIDs does.
bool isUUIDAt(const char* p) {
    for (qsizetype i = 0; i < uuidLength; ++i) {
        const bool dashPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (dashPlace ? p[i] != '-' : !isAsciiHex(p[i]))
            return false;
    }
    return true;
}

// Printable codes read as their four letters; anything else as hexadecimal, so a code never
// carries control characters into a table or a file name.
QString fourCharCode(const std::array<quint8, 4>& bytes) {
    // Printable here means ASCII 32 to 126 for all four bytes.
    const bool printable =
        std::all_of(bytes.begin(), bytes.end(), [](quint8 b) { return b >= 32 && b <= 126; });
    if (printable) {
        QString code;
        for (quint8 b : bytes)
            code += QChar(char16_t(b));
        return code;
    }
    // For example, the bytes 00 01 02 03 give "0x00010203".
    QString code = QStringLiteral("0x");
    for (quint8 b : bytes)
        code += QStringLiteral("%1").arg(uint(b), 2, 16, QLatin1Char('0'));
    return code;
}

// A template folder that Final Cut Pro named after a UUID carries no pack name worth showing.
bool looksLikeUUIDName(const QString& text) {
    // The test is by shape only: exactly four dashes and 36 user-visible characters. The size
    // check comes first as a cheap bound, since 36 graphemes take at least 36 code units.
    return text.size() >= uuidLength && text.count(QLatin1Char('-')) == 4 &&
           Graphemes::count(text) == uuidLength;
}

std::optional<QString> templateKind(const QString& categoryFolder) {
    if (categoryFolder == QLatin1String("Titles"))
        return QStringLiteral("Title");
    if (categoryFolder == QLatin1String("Effects"))
        return QStringLiteral("Effect");
    if (categoryFolder == QLatin1String("Generators"))
        return QStringLiteral("Generator");
    if (categoryFolder == QLatin1String("Transitions"))
        return QStringLiteral("Transition");
    return std::nullopt;
}

std::optional<PluginUse> classifyTemplate(const QString& id, const std::optional<QString>& displayName) {
    static const QString localized = QStringLiteral(".localized");
    // Empty pieces from leading or doubled slashes are dropped, so indices count only real path
    // components.
    const QStringList pieces = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    qsizetype category = -1;
    QString kind;
    // The first "<Category>.localized" piece with a known category fixes the kind, and later ones
    // are ignored.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].endsWith(localized))
            continue;
        if (const auto found = templateKind(pieces[i].chopped(localized.size()))) {
            category = i;
            kind = *found;
            break;
        }
    }
    if (category < 0)
        return std::nullopt;

    QString name;
    if (displayName) {
        name = *displayName;
    } else {
        const QString& last = pieces.last();
        const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
        // Without a display name, the name is the last piece minus its extension:
        // ".../Titles.localized/Pack.localized/Lower Third.moti" gives "Lower Third".
        name = dot < 0 ? last : last.left(dot);
    }

    QString pack = name;
    // A pack folder exists only when at least two pieces follow the category, one folder and the
    // template itself. In the example above, 3 − 0 − 1 = 2, so the pack is "Pack"; with a single
    // piece after the category, the pack is the template's own name.
    if (pieces.size() - category - 1 >= 2) {
        pack = pieces[category + 1];
        if (pack.endsWith(localized))
            pack.chop(localized.size());
    }
    if (looksLikeUUIDName(pack))
        pack = QStringLiteral("(unnamed template folder)");

    return PluginUse{kind, pack, name, id, 0};
}

// The version text becomes part of a file name; a separator in it must not lead the cache
// out of the program's folder.
QString cacheFilePath(const QString& version) {
    // For example, the version "10.6/beta" gives "apple-fxplug-10.6_beta.txt" in the program
    // support folder.
    QString safe = version;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(Paths::programSupportFolder()).filePath(QStringLiteral("apple-fxplug-%1.txt").arg(safe));
}

// The cached set, or nothing when the file cannot be read, is not UTF-8 or is empty.
std::optional<QSet<QString>> readCache(const QString& path) {
    // Only a regular file: a pipe at the name would hold the caller for good.
    const RegularFile::Contents file = RegularFile::read(path);
    // A missing, unreadable or non-regular file gives nothing, so the caller searches again.
    if (file.status != RegularFile::Status::ok)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.bytes);
    // An empty cache counts as absent, so an empty search result written earlier leads to a fresh
    // search.
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    QSet<QString> ids;
    // One UUID per line, as computeAppleFxPlugIDs writes them.
    for (const QString& piece : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        ids.insert(piece);
    return ids;
}

void scanFile(const QString& path, QSet<QString>& into) {
    // The item's own type: a link is not a regular file, whatever it points at.
    const QFileInfo info(path);
    // Checked before opening, so oversized or special items are never opened.
    if (info.isSymLink() || !info.isFile() || info.size() > largestSearchedFile)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const qint64 size = file.size();
    // The size is read again from the open file, because the item can change between the two
    // checks.
    if (size <= 0 || size > largestSearchedFile)
        return;
    // fromRawData wraps the mapping without copying it, so scanUUIDs must finish before unmap.
    if (uchar* mapped = file.map(0, size)) {
        scanUUIDs(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)), into);
        file.unmap(mapped);
        return;
    }
    // Fallback for when mapping fails; a read error discards the file instead of scanning part of
    // it.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    scanUUIDs(bytes, into);
}

QSet<QString> searchApplication(const QString& appPath) {
    static const QStringList folders{
        QStringLiteral("PlugIns"),
        QStringLiteral("Resources"),
        QStringLiteral("Frameworks/Flexo.framework"),
        QStringLiteral("Frameworks/Ozone.framework"),
        QStringLiteral("Frameworks/ProCore.framework"),
    };
    // Only files with these extensions are scanned, compared in lower case, so "Info.PLIST"
    // matches.
    static const QSet<QString> extensions{
        QStringLiteral("plist"),   QStringLiteral("moef"), QStringLiteral("moti"),   QStringLiteral("motn"),
        QStringLiteral("moge"),    QStringLiteral("motr"), QStringLiteral("xml"),    QStringLiteral("json"),
        QStringLiteral("strings"), QStringLiteral("txt"),  QStringLiteral("fxplug"),
    };
    QSet<QString> ids;
    const QDir contents(QDir(appPath).filePath(QStringLiteral("Contents")));
    for (const QString& folder : folders) {
        // Links to folders are not followed, so a looping link cannot keep the walk going.
        QDirIterator walk(contents.filePath(folder),
                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            const QString name = walk.fileName();
            // The extension is the text after the last dot; a name with no dot is skipped.
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot < 0 || !extensions.contains(name.mid(dot + 1).toLower()))
                continue;
            scanFile(path, ids);
        }
    }
    return ids;
}

QSet<QString> computeAppleFxPlugIDs() {
    const std::shared_ptr<platform::FinalCutApp> finalCut = platform::services().finalCut;
    // No application service, or no installed location, gives an empty set, which appleFxPlugIDs
    // then keeps for the process.
    if (!finalCut)
        return {};
    const std::optional<QString> appPath = finalCut->location();
    if (!appPath)
        return {};

    // The version names the cache file, so a new application version gets a fresh search. A
    // missing or non-text version shares the "unknown" file.
    QString version = QStringLiteral("unknown");
    if (const std::optional<QVariantMap> info = finalCut->infoDictionary(*appPath)) {
        const QVariant value = info->value(QStringLiteral("CFBundleShortVersionString"));
        if (value.typeId() == QMetaType::QString)
            version = value.toString();
    }

    const QString cachePath = cacheFilePath(version);
    if (std::optional<QSet<QString>> cached = readCache(cachePath))
        return std::move(*cached);

    const QSet<QString> ids = searchApplication(*appPath);

    // Sorted so the cache file's content depends only on the set, not on hash order.
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    QDir().mkpath(Paths::programSupportFolder());
    // A cache that cannot be written only means the search is repeated at the next start.
    (void)AtomicFile::write(cachePath, sorted.join(QLatin1Char('\n')).toUtf8());
    return ids;
}

std::mutex g_appleMutex;
// An empty optional means not yet computed, while an empty set is a computed answer.
std::optional<QSet<QString>> g_appleIDs;

} // namespace

std::optional<PluginUse> classify(const QString& id, const std::optional<QString>& displayName) {
    if (id.startsWith(QLatin1String(".../")))
        return std::nullopt;

    static const QString fxPlug = QStringLiteral("FxPlug:");
    if (id.startsWith(fxPlug)) {
        // Upper-cased to match the set, which scanUUIDs fills in upper case.
        const QString uuid = id.mid(fxPlug.size()).toUpper();
        if (appleFxPlugIDs().contains(uuid))
            return std::nullopt;
        // Without a display name, the UUID serves as both the pack and the name.
        const QString shown = displayName.value_or(uuid);
        return PluginUse{QStringLiteral("Video plug-in"), shown, shown, id, 0};
    }

    if (id.startsWith(QLatin1String("AudioUnit:"))) {
        const std::optional<AudioUnitCodes> codes = parseAudioUnit(id);
        // Any id that parseAudioUnit cannot read is left out, and so are the manufacturer codes
        // "appl" and "EMAG".
        if (!codes || codes->manufacturer == QLatin1String("appl") ||
            codes->manufacturer == QLatin1String("EMAG"))
            return std::nullopt;
        // The pack shows the manufacturer code in curly quotes, and the name falls back to the
        // subtype code.
        return PluginUse{QStringLiteral("Audio"),
                         QStringLiteral("Audio Unit \u201C") + codes->manufacturer + QChar(0x201D),
                         displayName.value_or(codes->subtype), id, 0};
    }

    // Templates are recognised by a ".localized/" folder anywhere in the path.
    if (id.contains(QLatin1String(".localized/")))
        return classifyTemplate(id, displayName);

    return std::nullopt;
}

std::optional<AudioUnitCodes> parseAudioUnit(const QString& id) {
    // Hex digits are taken from the first "0x" onward, and any non-hex characters between them are
    // skipped.
    const qsizetype prefix = id.indexOf(QLatin1String("0x"));
    if (prefix < 0)
        return std::nullopt;
    // Twelve bytes are all that is read; digits beyond them do not matter.
    std::array<int, 24> digits{};
    qsizetype found = 0;
    for (qsizetype i = prefix + 2; i < id.size() && found < qsizetype(digits.size()); ++i) {
        if (isAsciiHex(id[i]))
            digits[size_t(found++)] = hexValue(id[i]);
    }
    if (found < qsizetype(digits.size()))
        return std::nullopt;
    std::array<std::array<quint8, 4>, 3> codes{};
    // The 24 digits pair up into 12 bytes, high digit first, so digits 4 and 1 give 0x41. Bytes
    // 0–3 form the type, 4–7 the subtype and 8–11 the manufacturer.
    for (int byte = 0; byte < 12; ++byte)
        codes[size_t(byte / 4)][size_t(byte % 4)] =
            quint8(digits[2 * size_t(byte)] << 4 | digits[2 * size_t(byte) + 1]);
    return AudioUnitCodes{fourCharCode(codes[0]), fourCharCode(codes[1]), fourCharCode(codes[2])};
}

void scanUUIDs(const QByteArray& bytes, QSet<QString>& into) {
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype p = 0;
    // Stops once fewer than 36 bytes remain, so isUUIDAt never reads past the end. A match skips
    // its whole length, so overlapping candidates are not both taken.
    while (p + uuidLength <= size) {
        if (isUUIDAt(data + p)) {
            into.insert(QString::fromLatin1(data + p, uuidLength).toUpper());
            p += uuidLength;
        } else {
            ++p;
        }
    }
}

QSet<QString> appleFxPlugIDs() {
    // Held while computing: every other caller waits for the first one's answer.
    std::lock_guard lock(g_appleMutex);
    // An empty result is kept too, so the search is not repeated until resetAppleFxPlugIDs.
    if (!g_appleIDs)
        g_appleIDs = computeAppleFxPlugIDs();
    return *g_appleIDs;
}

void resetAppleFxPlugIDs() {
    std::lock_guard lock(g_appleMutex);
    // The next appleFxPlugIDs call computes the set again, reading the cache file first.
    g_appleIDs.reset();
}

} // namespace pellimor::Plugins
