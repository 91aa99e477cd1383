/*
 * Builds the four fixed install folders by joining a relative path to either the platform's root
 * folder or the home directory. Both are read afresh on each call.
 */
#include "Plugins/PluginPlaces.h"

#include "Platform/RootFolder.h"
#include "Platform/Services.h"

#include <QDir>

namespace pellimor::PluginPlaces {

namespace {

// Makes sure there is exactly one "/" at the join. For example, "/Users/x" becomes "/Users/x/".
QString withSeparator(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString underRoot(const QString& relative) {
    // With no root folder service, the filesystem root "/" is used. The shared_ptr copy keeps the
    // root alive while path() runs.
    const std::shared_ptr<platform::RootFolder> root = platform::services().rootFolder;
    return withSeparator(root ? root->path() : QStringLiteral("/")) + relative;
}

QString underHome(const QString& relative) {
    return withSeparator(QDir::homePath()) + relative;
}

} // namespace

QString systemTemplates() {
    return underRoot(QStringLiteral("Library/Application Support/Final Cut Pro/Templates.localized/"));
}

QString userTemplates() {
    return underHome(QStringLiteral("Movies/Motion Templates.localized/"));
}

QString systemFxPlug() {
    return underRoot(QStringLiteral("Library/Plug-Ins/FxPlug/"));
}

QString userFxPlug() {
    return underHome(QStringLiteral("Library/Plug-Ins/FxPlug/"));
}

} // namespace pellimor::PluginPlaces
