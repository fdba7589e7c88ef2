// The activation-factory rule of toast delivery against fake factories, and the whole
// delivery path against wine's runtime, where the toast classes are not registered.

#include "platform/win32/activation_factory.h"
#include "platform/win32/winrt_toast.h"
#include "platform/win32/winrt_toast_abi.h"

#include <gtest/gtest.h>

#include <winstring.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace kole::platform::win32 {
namespace {

constexpr GUID iid_agile_object = guid("{94ea2b94-e9cc-49e0-c0ff-ee64ca8f5b90}");
constexpr GUID iid_inspectable = guid("{af86e2e0-b12d-4c6a-9c5a-d7aa65101e90}");
constexpr GUID iid_unknown = guid("{00000000-0000-0000-c000-000000000046}");

std::atomic<int> live_factories {0};

// A factory that answers any interface it is asked for, and IAgileObject when agile.
class FakeFactory final : public IInspectable {
public:
    explicit FakeFactory(bool agile) : m_agile(agile) { ++live_factories; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (iid == iid_agile_object && !m_agile)
            return E_NOINTERFACE;
        *out = static_cast<IInspectable*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_count; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_count;
        if (left == 0) {
            --live_factories;
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel*) override { return E_NOTIMPL; }

    ULONG references() const { return m_count; }

private:
    const bool m_agile;
    std::atomic<ULONG> m_count {1};
};

// What the fake system calls do; one test at a time sets it up.
struct FakeRuntime {
    int not_initialised_answers = 0;  // how many calls answer "COM not initialised" first
    HRESULT failure = S_OK;           // then answered by every call, if set
    bool agile = true;
    bool hold_until_both_inside = false;  // holds each call until two threads are inside
    std::atomic<int> inside {0};
    std::atomic<int> calls {0};
    std::atomic<int> mta_increments {0};
    std::mutex class_lock;  // racing calls both write the class name
    std::wstring last_class;
};

// A plain spin rather than std::latch: its waiting is built on atomic waits, which
// the cross toolchain's thread library serves poorly under wine. The deadline keeps a
// lost racer from hanging the suite; the test then fails on its counts instead.
void wait_until_both_inside(std::atomic<int>& inside)
{
    ++inside;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (inside.load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

FakeRuntime* runtime = nullptr;

HRESULT WINAPI fake_get_activation_factory(HSTRING class_name, REFIID, void** factory)
{
    *factory = nullptr;
    const int call = runtime->calls++;
    {
        const std::lock_guard lock(runtime->class_lock);
        runtime->last_class = WindowsGetStringRawBuffer(class_name, nullptr);
    }
    if (call < runtime->not_initialised_answers)
        return CO_E_NOTINITIALIZED;
    if (FAILED(runtime->failure))
        return runtime->failure;
    if (runtime->hold_until_both_inside)
        wait_until_both_inside(runtime->inside);
    *factory = static_cast<IInspectable*>(new FakeFactory(runtime->agile));
    return S_OK;
}

HRESULT WINAPI fake_increment_mta_usage(CO_MTA_USAGE_COOKIE* cookie)
{
    ++runtime->mta_increments;
    *cookie = reinterpret_cast<CO_MTA_USAGE_COOKIE>(1);
    return S_OK;
}

const ActivationCalls fake_calls {fake_get_activation_factory, fake_increment_mta_usage};

class ActivationFactoryRule : public testing::Test {
protected:
    void SetUp() override
    {
        live_factories = 0;
        runtime = &m_runtime;
    }
    void TearDown() override { runtime = nullptr; }

    HRESULT get(FactorySlot& slot, ComPtr<IInspectable>& factory)
    {
        return get_activation_factory(fake_calls, slot, winrt::toast_notification_class, iid_inspectable, factory);
    }

    FakeRuntime m_runtime;
};

TEST_F(ActivationFactoryRule, RetriesOnceAfterKeepingTheApartmentAlive)
{
    m_runtime.not_initialised_answers = 1;
    FactorySlot slot;
    ComPtr<IInspectable> factory;
    EXPECT_EQ(get(slot, factory), S_OK);
    EXPECT_TRUE(factory);
    EXPECT_EQ(m_runtime.calls, 2);
    EXPECT_EQ(m_runtime.mta_increments, 1);
    EXPECT_EQ(m_runtime.last_class, L"Windows.UI.Notifications.ToastNotification");
}

TEST_F(ActivationFactoryRule, FailuresAreReturnedWithoutMoreRetries)
{
    struct Case {
        int not_initialised_answers;
        HRESULT failure;
        HRESULT expected;
        int calls;
        int mta_increments;
    };
    const Case cases[] = {
        {0, REGDB_E_CLASSNOTREG, REGDB_E_CLASSNOTREG, 1, 0},
        {2, S_OK, CO_E_NOTINITIALIZED, 2, 1},
        {1, REGDB_E_CLASSNOTREG, REGDB_E_CLASSNOTREG, 2, 1},
    };
    for (const auto& c : cases) {
        FakeRuntime fresh;
        runtime = &fresh;
        fresh.not_initialised_answers = c.not_initialised_answers;
        fresh.failure = c.failure;
        FactorySlot slot;
        ComPtr<IInspectable> factory;
        EXPECT_EQ(get(slot, factory), c.expected);
        EXPECT_FALSE(factory);
        EXPECT_EQ(slot.get(), nullptr);
        EXPECT_EQ(fresh.calls, c.calls);
        EXPECT_EQ(fresh.mta_increments, c.mta_increments);
    }
    EXPECT_EQ(live_factories, 0);
}

TEST_F(ActivationFactoryRule, AgileFactoryIsObtainedOnce)
{
    FactorySlot slot;
    ComPtr<IInspectable> first;
    ComPtr<IInspectable> second;
    EXPECT_EQ(get(slot, first), S_OK);
    EXPECT_EQ(get(slot, second), S_OK);
    EXPECT_EQ(m_runtime.calls, 1);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(slot.get(), first.get());
    EXPECT_EQ(static_cast<FakeFactory*>(first.get())->references(), 3u);  // the slot's and ours
}

TEST_F(ActivationFactoryRule, FactoryThatIsNotAgileServesOneCall)
{
    m_runtime.agile = false;
    FactorySlot slot;
    {
        ComPtr<IInspectable> first;
        ComPtr<IInspectable> second;
        EXPECT_EQ(get(slot, first), S_OK);
        EXPECT_EQ(get(slot, second), S_OK);
        EXPECT_NE(first.get(), second.get());
        EXPECT_EQ(slot.get(), nullptr);
        EXPECT_EQ(m_runtime.calls, 2);
    }
    EXPECT_EQ(live_factories, 0);
}

TEST_F(ActivationFactoryRule, TwoRacingThreadsStoreOneFactory)
{
    for (int round = 0; round < 20; ++round) {
        FakeRuntime fresh;
        runtime = &fresh;
        fresh.hold_until_both_inside = true;
        live_factories = 0;
        FactorySlot slot;
        ComPtr<IInspectable> got[2];
        std::thread racers[2];
        for (int i = 0; i < 2; ++i)
            racers[i] = std::thread([&, i] { EXPECT_EQ(get(slot, got[i]), S_OK); });
        for (auto& racer : racers)
            racer.join();

        // Both obtained a factory of their own; the first stored serves both, the
        // other is released.
        EXPECT_EQ(fresh.calls, 2);
        ASSERT_NE(slot.get(), nullptr);
        EXPECT_EQ(got[0].get(), slot.get());
        EXPECT_EQ(got[1].get(), slot.get());
        EXPECT_EQ(live_factories, 1);
        EXPECT_EQ(static_cast<FakeFactory*>(slot.get())->references(), 3u);
    }
}

// Wine has no toast classes: the toast is dropped at its first step, quickly, and
// nothing crashes or hangs.
TEST(ToastDeliveryOnWine, DropsTheToastWithoutCrashOrHang)
{
    ToastFactorySlots slots;
    auto live = std::make_shared<LiveToasts>(nullptr, [](std::function<void()> task) { task(); }, 0);
    const platform::ToastRequest request {"Title <&>", "Body\x0B with a control", "Default"};
    auto delivery = std::async(std::launch::async, [&] {
        return deliver_toast(request, "co.lumeqra.crm", 10, system_activation_calls(), slots, *live);
    });
    ASSERT_EQ(delivery.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto outcome = delivery.get();
    EXPECT_NE(outcome.step, ToastStep::shown);
    EXPECT_TRUE(FAILED(outcome.result));

    // A figure for the notes, not a limit: one more delivery on a warm worker.
    const auto start = std::chrono::steady_clock::now();
    const auto again = deliver_toast(request, "co.lumeqra.crm", 10, system_activation_calls(), slots, *live);
    const auto took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start);
    std::printf("one toast delivery on wine: step %d, 0x%08lx, %.0f us\n", static_cast<int>(again.step),
                static_cast<unsigned long>(again.result), took.count());
}

}  // namespace
}  // namespace kole::platform::win32
