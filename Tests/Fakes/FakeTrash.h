#pragma once

#include "Platform/Services.h"
#include "Platform/Trash.h"
#include "Tests/Fakes/HeldCalls.h"

#include <QDir>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellimor::test {

// A Trash that records every call and does what the Trash in force before it would do (the
// system's, unless another is given), except where the test says otherwise: a path can be made
// to fail with a description of the test's choosing, and calls can be held until the test
// releases them, so a test looks at what a window shows while an item is on its way.
// Safe from any thread: a held call blocks its own thread (the worker of a run), never the
// test's, which watches held() from its event loop.
//
//   auto trash = std::make_shared<FakeTrash>();
//   platform::ScopedServices scope(FakeTrash::services(trash));
//   trash->fail(path, "Invalid cross-device link");
class FakeTrash final : public platform::Trash {
public:
    explicit FakeTrash(std::shared_ptr<platform::Trash> inner = platform::services().trash)
        : m_inner(std::move(inner)) {}

    // Every call on `path` (either kind) fails with `description` and touches nothing.
    void fail(const QString& path, const QString& description) {
        std::lock_guard lock(m_mutex);
        m_failures.insert(QDir::cleanPath(path), description);
    }

    // While on, each call waits, once recorded, until released (see HeldCalls).
    void hold(bool on) { m_gate.hold(on); }
    // The calls waiting now.
    int held() const { return m_gate.held(); }
    // Lets the longest-waiting call go on.
    void release() { m_gate.release(); }
    void releaseAll() { m_gate.releaseAll(); }

    // "moveToTrash <path>" and "remove <path>", in the order the calls came.
    QStringList calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    Result<void> moveToTrash(const platform::TrashItem& item) override {
        if (const std::optional<QString> failure = enter(QStringLiteral("moveToTrash "), item.path))
            return Failure{*failure};
        return m_inner->moveToTrash(item);
    }

    // Each item recorded, held and failed as a call of its own, in order; the rest handed on
    // together, as the Trash in force takes them.
    std::vector<Result<void>> moveAllToTrash(const std::vector<platform::TrashItem>& items) override {
        std::vector<Result<void>> results(items.size());
        std::vector<platform::TrashItem> passed;
        std::vector<size_t> at;
        for (size_t i = 0; i < items.size(); ++i) {
            if (const std::optional<QString> failure = enter(QStringLiteral("moveToTrash "), items[i].path)) {
                results[i] = Failure{*failure};
                continue;
            }
            passed.push_back(items[i]);
            at.push_back(i);
        }
        std::vector<Result<void>> moved = m_inner->moveAllToTrash(passed);
        for (size_t k = 0; k < at.size(); ++k)
            results[at[k]] = std::move(moved[k]);
        return results;
    }

    Result<void> remove(const platform::TrashItem& item) override {
        if (const std::optional<QString> failure = enter(QStringLiteral("remove "), item.path))
            return Failure{*failure};
        return m_inner->remove(item);
    }

    // Services with only this Trash set, for platform::ScopedServices.
    static platform::Services services(std::shared_ptr<FakeTrash> trash) {
        platform::Services s;
        s.trash = std::move(trash);
        return s;
    }

private:
    // Records the call, waits while held, and gives the failure scripted for the path.
    std::optional<QString> enter(const QString& verb, const QString& path) {
        m_gate.pass([&] {
            std::lock_guard lock(m_mutex);
            m_calls.append(verb + path);
        });
        std::lock_guard lock(m_mutex);
        const auto failure = m_failures.constFind(QDir::cleanPath(path));
        if (failure != m_failures.constEnd())
            return *failure;
        return std::nullopt;
    }

    const std::shared_ptr<platform::Trash> m_inner;
    mutable std::mutex m_mutex; // the failures and the calls
    QHash<QString, QString> m_failures;
    QStringList m_calls;
    // Last, so the held calls are let go before anything they use goes.
    HeldCalls m_gate;
};

} // namespace pellimor::test
