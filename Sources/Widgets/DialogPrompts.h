#pragma once

#include "Widgets/Prompts.h"

#include <QPointer>
#include <QWidget>

namespace pellimor {

// The prompts as modal dialogs over a window: questions and notes in a message box, the
// folder and file choices in the desktop's own file dialog where the platform theme offers one
// (the user's drives, bookmarks and look), else in Qt's. The desktop's chooses one folder at a
// time and shows the message as its title; Qt's lets several folders be chosen at once and
// shows the message beneath the choice.
//
// Main thread only.
class DialogPrompts final : public Prompts {
public:
    explicit DialogPrompts(QWidget* window) : m_window(window) {}

    std::optional<QString> confirm(const QString& title, const QString& message, const QList<Action>& actions,
                                   Style style = Style::question) override;
    void tell(const QString& title, const QString& text) override;
    std::optional<QStringList> chooseFolders(const QString& start, const QString& button,
                                             const QString& message) override;
    std::optional<QString> chooseFolder(const QString& start, const QString& button,
                                        const QString& message) override;
    std::optional<QString> chooseSaveFile(const QString& suggestedName, const QString& startFolder,
                                          const QString& message,
                                          const QString& nameFilter = QString()) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace pellimor
