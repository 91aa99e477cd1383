#pragma once

#include <QList>
#include <QString>
#include <stop_token>
#include <vector>

// Texts turned into whole numbers that sort as the texts do in the file manager's order
// (TextCompare::localizedStandard), so a table of hundreds of thousands of rows sorts by
// comparing numbers instead of collating every pair of texts it meets.
//
// Each distinct text is collated once: through the collator's sort key where the collator
// orders numbers by value (one key per text, compared as bytes), by the comparison itself
// otherwise. The pool makes the keys of a long list while the caller waits: any thread, but the
// main thread only for a list it may wait for.
namespace pellimor::TextRanks {

// One rank per text, in the same order: rank(a) < rank(b) exactly when a sorts before b, and
// equal ranks exactly when the comparison calls the texts the same. Empty once `stop` is
// requested.
// With `parallel`, many distinct texts are keyed on several threads of the work pool (so not
// from the main thread).
QList<int> of(const QList<QString>& texts, std::stop_token stop = {}, bool parallel = false);
// The same over texts held elsewhere (a column of rows), none of them copied.
QList<int> ofPointed(const std::vector<const QString*>& texts, std::stop_token stop = {},
                     bool parallel = false);

} // namespace pellimor::TextRanks
