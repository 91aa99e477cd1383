/*
 * Turns each kind of Match into the words shown to the user and says which kinds can repair a link
 * without a second look. Only copiesAgree and unclear put their count into the words.
 */
#include "MissingFiles/Match.h"

namespace pellimor::MissingFiles {

// For example, copies(3) gives "Same name, 3 copies agree", and different(2) gives "Unclear: 2
// different files".
QString Match::label() const {
    switch (kind) {
    case Kind::sameEventInLibrary:
        return QStringLiteral("Same event and name in library");
    case Kind::sameFolderOtherAccount:
        return QStringLiteral("Same folder, other account");
    case Kind::sameFoldersOtherDrive:
        return QStringLiteral("Same folders, other drive");
    case Kind::nameOnly:
        return QStringLiteral("Same name only — check");
    case Kind::chosenByUser:
        return QStringLiteral("Chosen by you");
    case Kind::copiesAgree:
        return QStringLiteral("Same name, ") + QString::number(count) + QStringLiteral(" copies agree");
    case Kind::unclear:
        return QStringLiteral("Unclear: ") + QString::number(count) + QStringLiteral(" different files");
    }
    // Reached only for a value outside the listed kinds.
    return {};
}

// The strong kinds rest on where the file lies or on the user's own choice; kinds that rest on the
// name or on counted copies are not strong.
bool Match::isStrong() const {
    switch (kind) {
    case Kind::sameEventInLibrary:
    case Kind::sameFolderOtherAccount:
    case Kind::sameFoldersOtherDrive:
    case Kind::chosenByUser:
        return true;
    case Kind::nameOnly:
    case Kind::copiesAgree:
    case Kind::unclear:
        return false;
    }
    return false;
}

} // namespace pellimor::MissingFiles
