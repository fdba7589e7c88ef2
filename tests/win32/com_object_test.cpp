// COM objects of our own: reference counts, QueryInterface, handlers and the
// environment options the runtime reads.

#include "platform/win32/environment_options.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace kole::platform::win32;

namespace {

// Counts destructions, to see that the last Release frees the object and no other.
class Probe final : public ComObject<ICoreWebView2ExecuteScriptCompletedHandler,
                                     ICoreWebView2WindowCloseRequestedEventHandler> {
public:
    // Keeps a reference, so the counter has to outlive the object.
    explicit Probe(int& destroyed) : m_destroyed(destroyed) {}
    ~Probe() override { ++m_destroyed; }

    HRESULT STDMETHODCALLTYPE Invoke(HRESULT, LPCWSTR) override { return S_OK; }
    // Returns something other than the first Invoke, which lets a test see which of the two was
    // reached.
    HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, IUnknown*) override { return S_FALSE; }

private:
    int& m_destroyed;
};

// Takes over a string that a getter allocated: copies it and frees it with the allocator COM
// prescribes. Null turns into a visible text, so that it cannot pass for an empty string;
// CoTaskMemFree accepts null.
std::wstring take(LPWSTR text)
{
    std::wstring copy = text ? text : L"(null)";
    CoTaskMemFree(text);
    return copy;
}

}  // namespace

TEST(ComObject, AnswersExactlyTheInterfacesItImplements)
{
    int destroyed = 0;
    // The object starts with one reference, which the test gives back at its end.
    auto* probe = make_com_object<Probe>(destroyed);

    struct Case {
        GUID iid;
        HRESULT expected;
    };
    const Case cases[] = {
        {iid_unknown, S_OK},
        {__uuidof(ICoreWebView2ExecuteScriptCompletedHandler), S_OK},
        {__uuidof(ICoreWebView2WindowCloseRequestedEventHandler), S_OK},
        {__uuidof(ICoreWebView2WebResourceRequestedEventHandler), E_NOINTERFACE},
        {__uuidof(ICoreWebView2EnvironmentOptions), E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        // Starts out as neither null nor a real address, so a refusal that leaves it untouched is
        // noticed.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(probe->QueryInterface(c.iid, &out), c.expected);
        if (c.expected == S_OK) {
            ASSERT_NE(out, nullptr);
            // Gives back the reference that a successful query added. The cast works for each
            // interface in the table, since all of them begin with the methods of IUnknown.
            static_cast<IUnknown*>(out)->Release();
        } else {
            EXPECT_EQ(out, nullptr);  // a refusal clears the out-parameter
        }
    }
    // A missing out-parameter is reported and not written through.
    EXPECT_EQ(probe->QueryInterface(iid_unknown, nullptr), E_POINTER);

    // Each interface pointer reaches its own Invoke.
    void* close = nullptr;
    ASSERT_EQ(probe->QueryInterface(__uuidof(ICoreWebView2WindowCloseRequestedEventHandler), &close), S_OK);
    EXPECT_EQ(static_cast<ICoreWebView2WindowCloseRequestedEventHandler*>(close)->Invoke(nullptr, nullptr),
              S_FALSE);
    static_cast<IUnknown*>(close)->Release();

    // IUnknown is one identity, whichever interface it is asked through.
    void* a = nullptr;
    void* b = nullptr;
    probe->QueryInterface(iid_unknown, &a);
    // The object inherits IUnknown once per interface, at different addresses. The cast enters
    // through the second one, which must still hand out the same pointer: COM compares IUnknown
    // pointers to tell whether two interfaces belong to one object.
    static_cast<ICoreWebView2WindowCloseRequestedEventHandler*>(probe)->QueryInterface(iid_unknown, &b);
    EXPECT_EQ(a, b);
    static_cast<IUnknown*>(a)->Release();
    static_cast<IUnknown*>(b)->Release();

    EXPECT_EQ(destroyed, 0);
    // Every query above was matched by a release, so this is the last reference: the count falls
    // to 0 and the destructor runs once.
    EXPECT_EQ(static_cast<ICoreWebView2ExecuteScriptCompletedHandler*>(probe)->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(ComObject, CountsReferencesFromManyThreads)
{
    int destroyed = 0;
    auto* probe = make_com_object<Probe>(destroyed);
    auto* unknown = static_cast<ICoreWebView2ExecuteScriptCompletedHandler*>(probe);
    std::vector<std::thread> threads;
    // Four threads each take and give back 20000 references. The test's own reference keeps the
    // count at 1 or more, so none of them can free the object; a count that is not atomic would
    // very likely lose updates and drift.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([unknown] {
            for (int i = 0; i < 20000; ++i) {
                unknown->AddRef();
                unknown->Release();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(destroyed, 0);
    // AddRef returns the new count. The answer 2 means that exactly the starting reference was
    // left after the threads had ended.
    EXPECT_EQ(unknown->AddRef(), 2u);
    EXPECT_EQ(unknown->Release(), 1u);
    unknown->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(ComObject, HandlerPassesItsArgumentsOn)
{
    HRESULT seen_code = S_OK;
    std::wstring seen_text;
    // The lambda writes to locals through references, so it may be called only while this test
    // runs. Assigning the text copies it, since the pointer is lent for the length of the call.
    auto* handler = make_handler<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT code, LPCWSTR text) {
        seen_code = code;
        seen_text = text;
        return E_ABORT;
    });
    // Called through the interface, as the runtime does, so that the call goes through the virtual
    // table.
    ICoreWebView2ExecuteScriptCompletedHandler* as_interface = handler;
    // Different codes go in and come out, which shows that the callable's own result is returned.
    EXPECT_EQ(as_interface->Invoke(E_FAIL, L"\"done\""), E_ABORT);
    EXPECT_EQ(seen_code, E_FAIL);
    EXPECT_EQ(seen_text, L"\"done\"");

    void* other = nullptr;
    EXPECT_EQ(handler->QueryInterface(__uuidof(ICoreWebView2NavigationStartingEventHandler), &other), E_NOINTERFACE);
    EXPECT_EQ(handler->Release(), 0u);
}

TEST(EnvironmentOptions, HandsTheRuntimeItsValues)
{
    EnvironmentSettings settings;
    settings.additional_browser_arguments = L"--disable-features=x --autoplay-policy=no-user-gesture-required";
    settings.language = L"de-CH";
    auto* options = make_com_object<EnvironmentOptions>(settings);

    LPWSTR text = nullptr;
    ASSERT_EQ(options->get_AdditionalBrowserArguments(&text), S_OK);
    EXPECT_EQ(take(text), settings.additional_browser_arguments);
    ASSERT_EQ(options->get_Language(&text), S_OK);
    EXPECT_EQ(take(text), L"de-CH");
    // The version itself is left open, so a newer one does not break this test; it just must not
    // be empty.
    ASSERT_EQ(options->get_TargetCompatibleBrowserVersion(&text), S_OK);
    EXPECT_FALSE(take(text).empty());

    // Pointers to the getters let one loop put the same three questions to each flag: its result,
    // its value and its answer to null.
    struct Flag {
        const char* name;
        HRESULT (STDMETHODCALLTYPE EnvironmentOptions::*get)(BOOL*);
        BOOL expected;
    };
    const Flag flags[] = {
        {"single sign-on", &EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount, FALSE},
        {"exclusive profile access", &EnvironmentOptions::get_ExclusiveUserDataFolderAccess, FALSE},
        {"custom crash reporting", &EnvironmentOptions::get_IsCustomCrashReportingEnabled, FALSE},
        {"tracking prevention", &EnvironmentOptions::get_EnableTrackingPrevention, TRUE},
        {"browser extensions", &EnvironmentOptions::get_AreBrowserExtensionsEnabled, FALSE},
    };
    for (const auto& flag : flags) {
        // 7 is neither TRUE nor FALSE, so a getter that reports success without writing is caught.
        BOOL value = 7;
        EXPECT_EQ((options->*flag.get)(&value), S_OK) << flag.name;
        EXPECT_EQ(value, flag.expected) << flag.name;
        EXPECT_EQ((options->*flag.get)(nullptr), E_POINTER) << flag.name;
    }
    EXPECT_EQ(options->get_Language(nullptr), E_POINTER);

    // The runtime finds the newer option interfaces by asking for them.
    void* six = nullptr;
    ASSERT_EQ(options->QueryInterface(__uuidof(ICoreWebView2EnvironmentOptions6), &six), S_OK);
    // Starts as the opposite of the expected value, so the FALSE below must have been written
    // through the newer interface.
    BOOL extensions = TRUE;
    static_cast<ICoreWebView2EnvironmentOptions6*>(six)->get_AreBrowserExtensionsEnabled(&extensions);
    EXPECT_EQ(extensions, FALSE);
    static_cast<IUnknown*>(six)->Release();

    // Null is accepted and clears the earlier de-CH. The getter then returns an allocated empty
    // string and not null, which take would have turned into "(null)".
    ASSERT_EQ(options->put_Language(nullptr), S_OK);
    ASSERT_EQ(options->get_Language(&text), S_OK);
    EXPECT_EQ(take(text), L"");
    options->Release();
}
