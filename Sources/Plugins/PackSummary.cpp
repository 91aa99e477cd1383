/*
 * Groups every plug-in use in a library by kind and pack name. The event's own clips and each
 * project's uses are folded into one PackSummary per pack. Each summary records how often each
 * item is used, the pack's identifiers with their names, and the place labels where it appears.
 */
#include "Plugins/PackSummary.h"

#include "Support/Numbers.h"

namespace pellimor {

namespace {

void add(QHash<QString, PackSummary>& summaries, const PluginUse& use, const QString& place) {
    // The key is built the same way as PackSummary::id(), so a summary's id matches the key it was
    // grouped under.
    const QString key = use.kind + u'|' + use.pack;
    auto found = summaries.find(key);
    if (found == summaries.end()) {
        PackSummary fresh;
        fresh.kind = use.kind;
        fresh.pack = use.pack;
        found = summaries.insert(key, fresh);
    }
    PackSummary& summary = found.value();
    // operator[] creates an entry of zero for an item not seen before, so the first use starts the
    // sum.
    qint64& uses = summary.items[use.name];
    // A saturating add stops at the largest qint64 instead of wrapping to a negative total.
    uses = ByteSum::saturatingAdd(uses, use.count);
    summary.ids.insert(use.id);
    // insert overwrites, so when one identifier appears under several item names, the last use's
    // name is kept.
    summary.idNames.insert(use.id, use.name);
    summary.projects.insert(place);
}

} // namespace

QString PackSummary::id() const {
    return kind + u'|' + pack;
}

qint64 PackSummary::uses() const {
    qint64 sum = 0;
    for (const qint64 count : items)
        sum = ByteSum::saturatingAdd(sum, count);
    return sum;
}

QList<PackSummary> packSummaries(const LibraryInfo& library) {
    QHash<QString, PackSummary> summaries;
    for (const EventInfo& event : library.events) {
        // This label is used for the event's own clips; project uses get "EVENT / PROJECT" below.
        const QString clips = event.name + QStringLiteral(" / clips in the event");
        if (event.plugins) {
            for (const PluginUse& use : *event.plugins)
                add(summaries, use, clips);
        }
        for (const ProjectInfo& project : event.projects) {
            // A use list that was never read adds nothing, just as an empty list would.
            if (!project.plugins)
                continue;
            const QString place = event.name + QStringLiteral(" / ") + project.name;
            for (const PluginUse& use : *project.plugins)
                add(summaries, use, place);
        }
    }
    // The values come out in hash order, which is not stable; callers sort them.
    return summaries.values();
}

} // namespace pellimor
