#pragma once

#include "Shell/SingleInstance.h"

#include <QDateTime>
#include <QString>

namespace pellimor {

class PellimorApp;
class Prompts;

// The window's side of one process per catalogue (SingleInstance): it carries out what later
// starts hand over, and asks before a start opens a catalogue locked on another computer.
// Main thread only.
namespace OneInstance {

// Carries a later start's request out (HandedStart::carryOut) once the window has acted on its
// own arguments, so its "--scan" and this one's never meet half-way, and once no question
// waits for the user: a hand-over never takes the place of a question the user has not
// answered ("Refresh the scan?"), and is carried out after the answer; meanwhile the asking
// start is told that it waits. The window comes forward either way. A request whose start has
// given up is dropped: that start has told its user that nothing was changed.
void serve(PellimorApp& app, const SingleInstance::Request& request,
           const SingleInstance::Server::Answer& answer);

// "Open the catalogue here anyway?" for a lock written on another computer (a `foreign`
// claim), with the computer's name, the lock's age and its file: true when the user chose to
// open the catalogue here.
bool openHereAnyway(Prompts& prompts, const QString& dataFolder, const SingleInstance::Claim& claim,
                    const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace OneInstance

} // namespace pellimor
