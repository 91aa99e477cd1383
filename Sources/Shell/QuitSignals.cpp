/*
 * Turns SIGTERM, SIGINT and SIGHUP into an event-loop wakeup through a self-pipe. catchSignals()
 * opens the non-blocking pipe and installs the handler; the handler records the first signal and
 * writes one byte; follow() drains the pipe on the main thread and quits; endAsSignalled() raises
 * the recorded signal again after cleanup. follow() does nothing until catchSignals() has opened
 * the pipe.
 */
#include "Shell/QuitSignals.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace pellimor::QuitSignals {

namespace {

int g_quitPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_quitSignal = 0;

void onQuitSignal(int signal) {
    const int saved = errno;
    // Only the first signal is kept, so endAsSignalled() raises that one.
    if (g_quitSignal == 0)
        g_quitSignal = signal;
    // Restoring the default here makes a second delivery of the same signal end the process
    // directly.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(signal, &plain, nullptr);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_quitPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void catchSignals() {
    if (g_quitPipe[0] >= 0 || ::pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

void follow(std::function<void()> quit, QObject* parent) {
    if (g_quitPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit = std::move(quit)] {
        char bytes[16];
        // The read end is non-blocking, so this drains every queued byte and stops once the pipe
        // is empty.
        while (::read(g_quitPipe[0], bytes, sizeof(bytes)) > 0) {
        }
        if (quit)
            quit();
        QCoreApplication::exit(0);
    });
}

void endAsSignalled() {
    if (const int signal = g_quitSignal) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

} // namespace pellimor::QuitSignals
