#pragma once

#include <QUrl>
#include <functional>

// Hands a file, a folder or a link to the desktop, which opens it in the user's default
// program for it. The desktop is reached through the window system's services, which an
// engine library does not link, so this is a seam: the windowed program installs the
// desktop's opener at start-up, tests install their own, and a run without a window has
// none, in which case opening says so rather than doing nothing (SystemFileManagerShell).
//
// Safe from any thread. An opener runs on the calling thread with no lock of this layer held;
// the desktop's must be called on the main thread.
namespace pellimor::platform::Opener {

// Answers whether the desktop took `url` (false: no program opens it, or no desktop answers).
using Open = std::function<bool(const QUrl& url)>;

// The opener in force; empty when none is installed.
Open current();

// Sends every later opening to `open`; an empty one leaves the program without an opener.
// Returns the opener it replaces.
Open install(Open open);

// Installs an opener for its own lifetime, then brings back the one before. Scopes nest and
// end in reverse order.
class Scoped {
public:
    explicit Scoped(Open open) : m_previous(install(std::move(open))) {}
    ~Scoped() { install(std::move(m_previous)); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    Open m_previous;
};

} // namespace pellimor::platform::Opener
