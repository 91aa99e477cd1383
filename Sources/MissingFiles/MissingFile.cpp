/*
 * Builds a broken link's storage key and its searched name, and hashes all six fields, matching
 * the field-by-field operator==.
 */
#include "MissingFiles/MissingFile.h"

#include "MissingFiles/MissingFiles.h"
#include "Support/PathText.h"

#include <QHashFunctions>

namespace pellimor {

QString MissingFile::id() const {
    return libraryPath + u'|' + event + u'|' + name;
}

QString MissingFile::wantedName() const {
    return MissingFiles::nameKey(PathText::lastComponent(target));
}

// Equal links always hash alike.
size_t qHash(const MissingFile& file, size_t seed) noexcept {
    return qHashMulti(seed, file.library, file.libraryPath, file.drive, file.event, file.name, file.target);
}

} // namespace pellimor
