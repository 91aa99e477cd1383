#include "Catalogue/Reader/BundleFolders.h"

#include <QFile>
#include <algorithm>

namespace pellimor::BundleFolders {

namespace {

enum class Names { decodable, undecodable };

const QByteArray kDatabase = QByteArrayLiteral("CurrentVersion.fcpevent");

// The database's own facts say whether it is there, unless it is a link: then only following
// the link does. `folder` holds the database as `database`.
std::optional<DirectoryListing::Item> databaseIn(const DirectoryListing& folder, const QByteArray& database) {
    std::optional<DirectoryListing::Item> item = folder.item(database);
    if (!item || (item->isLink && !folder.exists(database)))
        return std::nullopt;
    return item;
}

const DirectoryListing* listingOf(const std::vector<Listed>& listed, const QByteArray& name) {
    for (const Listed& each : listed)
        if (each.name == name && each.listing && each.listing->complete())
            return each.listing;
    return nullptr;
}

std::vector<Folder> foldersHolding(const DirectoryListing& folder, bool skipDoubleUnderscore, Names names,
                                   const std::vector<Listed>& listed = {}) {
    std::vector<Folder> found;
    for (const DirectoryListing::Entry& entry : folder.entries()) {
        if (!entry.mayBeFolder || (skipDoubleUnderscore && entry.name.startsWith("__")))
            continue;
        // A name that does not survive the trip through text would be given back as a path
        // that names something else.
        const bool decodable = QFile::encodeName(entry.text) == entry.name;
        if (decodable != (names == Names::decodable))
            continue;
        // A folder listed already says whether it holds the database: a folder that never
        // does (generated media, say) then costs no lookup of a name it does not have.
        const DirectoryListing* inside = listingOf(listed, entry.name);
        if (inside && !inside->entry(kDatabase))
            continue;
        const std::optional<DirectoryListing::Item> item =
            inside ? databaseIn(*inside, kDatabase) : databaseIn(folder, entry.name + '/' + kDatabase);
        if (!item)
            continue;
        found.push_back(Folder{entry, item->modifiedSeconds});
    }
    std::sort(found.begin(), found.end(), [](const Folder& a, const Folder& b) {
        return DirectoryListing::finderLess(a.entry, b.entry);
    });
    return found;
}

} // namespace

std::vector<Folder> events(const DirectoryListing& bundle) {
    return foldersHolding(bundle, true, Names::decodable);
}

std::vector<Folder> projects(const DirectoryListing& event, const std::vector<Listed>& listed) {
    return foldersHolding(event, false, Names::decodable, listed);
}

std::vector<Folder> undecodableEvents(const DirectoryListing& bundle) {
    return foldersHolding(bundle, true, Names::undecodable);
}

} // namespace pellimor::BundleFolders
