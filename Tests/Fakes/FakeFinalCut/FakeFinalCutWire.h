#pragma once

#include "Tests/Fakes/FakeFinalCut/FakeFinalCutModel.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace pellimor::test {

// What the fake Final Cut Pro program and its test services say to each other over the local
// socket "tovlin-fake-finalcut-PID", which its application folder names as its hand-over socket
// (the program's own "open" and "name" requests are the hand-over's): one JSON object per
// line each way. Requests:
//   {"op": "name"}               → {"name": "Final Cut Pro"}; no reply while it hangs
//   {"op": "open", "path": P}    → {"ok": true} or {"error": TEXT} when the instance answers the
//                                  open as its script says; none when it never does
//   {"op": "windows"}            → {"windows": [element...]}, an element being
//                                  {"id", "role", "title"?, "value"?, "children": [element...]}
//   {"op": "press", "id": N}     → {"code": 0 or an error code}
//   {"op": "log"}                → {"log": [line...]}
// Anything else gets {"error": TEXT}.
namespace FakeFinalCutWire {

// The name with FinalCutApp::handOverPid for the process id, as the information list gives it.
QString serverPattern();
QString serverName(qint64 pid);
QByteArray line(const QJsonObject& message);
// One line's object; nothing for anything but a JSON object.
std::optional<QJsonObject> parse(const QByteArray& line);
// The program's answer to one request, given to `reply` at once or, for an open, when the
// instance answers it; never when it does not answer.
void answer(FakeFinalCutModel& model, const QJsonObject& request,
            const std::function<void(const QJsonObject&)>& reply);

} // namespace FakeFinalCutWire

} // namespace pellimor::test
