#pragma once

#include "Platform/Opener.h"

#include <QList>
#include <QUrl>

namespace pellimor::test {

// The desktop's opener for a test's length: remembers every file, folder and link it is
// handed, in order, and answers as `opens` says (false: the desktop has no program for it).
// Main thread only.
//
//   test::RecordingOpener desktop;
//   platform::services().shell->open(path);
//   EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
class RecordingOpener {
public:
    explicit RecordingOpener(bool opens = true)
        : m_scope([this, opens](const QUrl& url) {
              opened.append(url);
              return opens;
          }) {}

    QList<QUrl> opened;

private:
    platform::Opener::Scoped m_scope;
};

} // namespace pellimor::test
