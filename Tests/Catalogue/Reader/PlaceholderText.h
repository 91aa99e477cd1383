#pragma once

#include "Catalogue/Reader/ArchivedObject.h"
#include "Tests/Fixtures/ArchiveText.h"

// The archive fixtures' describe(), walk() and depthOf() seeing through the catalogue's
// placeholder objects: one is written Obj(name, subRoles), with "-" for a missing field, and
// its sub-role list lies one level below it. Including this header installs it for the program.
namespace pellimor::test {

inline const bool placeholdersDescribed = [] {
    foreignValue().describe = [](const QVariant& value) -> std::optional<QString> {
        const auto placeholder = ArchivedObject::from(value);
        if (!placeholder)
            return std::nullopt;
        const QString name = placeholder->name ? '"' + *placeholder->name + '"' : QStringLiteral("-");
        const QString subRoles =
            placeholder->subRoles ? describe(QVariant(*placeholder->subRoles)) : QStringLiteral("-");
        return "Obj(" + name + ", " + subRoles + ")";
    };
    foreignValue().inner = [](const QVariant& value) -> std::optional<QVariant> {
        const auto placeholder = ArchivedObject::from(value);
        if (!placeholder || !placeholder->subRoles)
            return std::nullopt;
        return QVariant(*placeholder->subRoles);
    };
    return true;
}();

} // namespace pellimor::test
