#pragma once

#include <QString>

class QLineEdit;

namespace pellimor {

// Gives `edit` Qt's clear button (shown while the field holds text), named `name` for
// assistive technology: Qt makes it for an action without text, so a screen reader would meet
// a button it can only call "button".
//
// Main thread only.
void showClearButton(QLineEdit& edit, const QString& name);

} // namespace pellimor
