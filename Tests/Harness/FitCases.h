#pragma once

// What the tests of windows at given widths share: a width with or without "Larger Text", and a
// text that cannot be broken at a word (a plug-in or a host named by a bare identifier).

#include <QString>
#include <ostream>

namespace pellimor::test::fit {

inline const QString bareIdentifier =
    QStringLiteral("5B9E2F10-7C4D-4E8A-9F21-3D6B8C0E5A47.5B9E2F10-7C4D-4E8A-9F21-3D6B8C0E5A47");

struct Case {
    int width;
    bool larger; // "Larger Text"
};

inline void PrintTo(const Case& c, std::ostream* out) {
    *out << c.width << (c.larger ? " with Larger Text" : "");
}

} // namespace pellimor::test::fit
