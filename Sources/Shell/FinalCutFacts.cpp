/*
 * Answers the Final Cut menu's questions by forwarding to Paths and DeRoomPark, and holds the one
 * replaceable check for saved preferences in a mutex-guarded global that any thread may swap or
 * ask.
 */
#include "Shell/FinalCutFacts.h"

#include "FinalCut/DeRoomPark.h"
#include "Platform/Paths.h"

#include <mutex>

namespace pellimor::FinalCutFacts {

namespace {

std::mutex g_mutex;
std::function<bool()> g_savedPreferences;

} // namespace

QString deroomRecordFile() {
    return Paths::deroomRecordFile();
}

bool deroomParked() {
    return DeRoomPark::isParked();
}

bool savedPreferencesExist() {
    // The check is copied under the lock and called outside it, so a slow check never holds up
    // setSavedPreferencesCheck, and a check that itself replaces the check cannot deadlock.
    std::function<bool()> check;
    {
        std::lock_guard lock(g_mutex);
        check = g_savedPreferences;
    }
    return check ? check() : false;
}

void setSavedPreferencesCheck(std::function<bool()> check) {
    std::lock_guard lock(g_mutex);
    g_savedPreferences = std::move(check);
}

} // namespace pellimor::FinalCutFacts
