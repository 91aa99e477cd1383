/*
 * Builds the program's folder paths from Qt's standard locations, reading them on every call; only
 * dataFolder() consults TOVLIN_DATA_DIR.
 */
#include "Platform/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace pellimor::Paths {

QString applicationSupport() {
    // GenericDataLocation, unlike AppDataLocation, appends no application name; the "Pellimor"
    // folder is added by hand below.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString programSupportFolder() {
    return QDir(applicationSupport()).filePath(QStringLiteral("Pellimor"));
}

QString deroomRecordFile() {
    return QDir(programSupportFolder()).filePath(QStringLiteral("Parked Audio Units/parked-deroom.json"));
}

QString dataFolder() {
    const QString overridden = qEnvironmentVariable("TOVLIN_DATA_DIR");
    // An empty value counts as unset; cleanPath turns "/tmp/data/" into "/tmp/data".
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return programSupportFolder();
}

QString configFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Pellimor"));
}

} // namespace pellimor::Paths
