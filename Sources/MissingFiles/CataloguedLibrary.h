#pragma once

#include <QHash>
#include <QString>

namespace pellimor::MissingFiles {

// A library the catalogue knows, as far as the catalogue search needs it: its name and where
// it lies.
struct CataloguedLibrary {
    QString name;
    QString drive;       // the volume's name, for the lead text
    bool online = false; // the drive is connected, so its files can be checked

    bool operator==(const CataloguedLibrary&) const = default;
};

// Library path → the library.
using LibraryTable = QHash<QString, CataloguedLibrary>;

} // namespace pellimor::MissingFiles
