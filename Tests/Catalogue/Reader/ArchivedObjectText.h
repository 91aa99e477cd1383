#pragma once

// The placeholder objects the catalogue's reader makes (ArchivedObject) as the keyed-archive
// describers see them: Obj(name, subRoles), with "-" for a missing field, holding their
// sub-role list.

#include "Catalogue/Reader/ArchivedObject.h"
#include "Tests/Fixtures/ArchiveText.h"

namespace pellimor::test {

inline const OtherValues& archivedObjects() {
    static const OtherValues values{
        [](const QVariant& value,
           const std::function<QString(const QVariant&)>& describeInner) -> std::optional<QString> {
            const std::optional<ArchivedObject> placeholder = ArchivedObject::from(value);
            if (!placeholder)
                return std::nullopt;
            const QString name = placeholder->name ? '"' + *placeholder->name + '"' : QStringLiteral("-");
            const QString subRoles =
                placeholder->subRoles ? describeInner(QVariant(*placeholder->subRoles)) : QStringLiteral("-");
            return "Obj(" + name + ", " + subRoles + ")";
        },
        [](const QVariant& value) -> std::optional<QVariant> {
            const std::optional<ArchivedObject> placeholder = ArchivedObject::from(value);
            if (!placeholder || !placeholder->subRoles)
                return std::nullopt;
            return QVariant(*placeholder->subRoles);
        }};
    return values;
}

} // namespace pellimor::test
