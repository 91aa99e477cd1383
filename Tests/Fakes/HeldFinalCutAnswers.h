#pragma once

#include "Tests/Fakes/FakeFinalCutApp.h"
#include "Tests/Fakes/HeldCalls.h"

#include <QCoreApplication>
#include <QThread>

namespace pellimor::test {

// The process side of a FakeFinalCutApp in which Final Cut Pro never runs, and whose answer to
// "is it running?" can be held for the callers on workers (a free-up-space plan asks it), so a
// test decides in which order overlapping work ends. Calls from the main thread are never held.
// Safe from any thread.
//
//   auto answers = std::make_shared<HeldFinalCutAnswers>();
//   finalCut->setProcesses(answers);
//   answers->hold(true);
class HeldFinalCutAnswers final : public FakeFinalCutApp::Processes {
public:
    // See HeldCalls.
    void hold(bool on) { m_gate.hold(on); }
    int held() const { return m_gate.held(); }
    void release() { m_gate.release(); }
    void releaseAll() { m_gate.releaseAll(); }

    QList<qint64> running() const override {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            m_gate.pass();
        return {};
    }
    bool terminate(qint64) override { return false; }
    bool forceTerminate(qint64) override { return false; }
    void open(const QString&, QObject*, platform::FinalCutApp::OpenCompletion) override {}
    void answers(qint64, std::chrono::seconds, QObject*, std::function<void(bool)>) override {}

private:
    mutable HeldCalls m_gate;
};

} // namespace pellimor::test
