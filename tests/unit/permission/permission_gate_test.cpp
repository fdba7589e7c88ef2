#include "permission/permission_gate.h"
#include "permission_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace kole::permission;

namespace {

constexpr const char* hosted = "https://crm.lumeqra.co";

// Records what is asked; the test answers for the person.
class FakePrompter final : public Prompter {
public:
    void ask(const Prompt& prompt, std::function<void(Answer)> answered) override
    {
        EXPECT_FALSE(m_answered) << "a second prompt while one is open";
        asked.push_back(prompt.message);
        m_answered = std::move(answered);
    }
    void withdraw() override
    {
        ++withdrawn;
        m_answered = nullptr;
    }
    bool open() const { return static_cast<bool>(m_answered); }
    void answer(Answer answer)
    {
        ASSERT_TRUE(m_answered);
        auto answered = std::move(m_answered);
        m_answered = nullptr;
        answered(answer);
    }

    std::vector<std::string> asked;
    int withdrawn = 0;

private:
    std::function<void(Answer)> m_answered;
};

class PermissionGateTest : public PermissionFolder {
protected:
    void SetUp() override
    {
        PermissionFolder::SetUp();
        store.emplace(make_store());
        gate.emplace(hosted, *store, prompter);
        gate->document_changed("https://crm.lumeqra.co/contacts");
    }

    // Asks and returns where the reply lands: nullopt until it comes.
    std::shared_ptr<std::optional<bool>> ask(std::initializer_list<Kind> kinds)
    {
        auto reply = std::make_shared<std::optional<bool>>();
        gate->request(kinds_of(kinds), [reply](bool allowed) {
            EXPECT_FALSE(reply->has_value()) << "replied twice";
            *reply = allowed;
        });
        return reply;
    }

    FakePrompter prompter;
    std::optional<PermissionStore> store;
    std::optional<PermissionGate> gate;
};

TEST_F(PermissionGateTest, TheHostedOriginIsAskedAndTheAnswerHolds)
{
    for (Answer answer : {Answer::allow, Answer::block}) {
        const Kind kind = answer == Answer::allow ? Kind::microphone : Kind::geolocation;
        auto first = ask({kind});
        ASSERT_TRUE(prompter.open());
        EXPECT_FALSE(first->has_value());
        prompter.answer(answer);
        EXPECT_EQ(*first, answer == Answer::allow);

        // Again, and after a restart: the same answer without a prompt.
        const auto asked = prompter.asked.size();
        EXPECT_EQ(*ask({kind}), answer == Answer::allow);
        PermissionStore reread = make_store();
        PermissionGate restarted(hosted, reread, prompter);
        restarted.document_changed("https://crm.lumeqra.co/");
        std::optional<bool> later;
        restarted.request(kinds_of({kind}), [&](bool allowed) { later = allowed; });
        EXPECT_EQ(later, answer == Answer::allow);
        EXPECT_EQ(prompter.asked.size(), asked);
    }
    EXPECT_EQ(prompter.asked, (std::vector<std::string> {"crm.lumeqra.co wants to use your microphone",
                                                          "crm.lumeqra.co wants to know your location"}));
}

// Any other page is refused and the person never sees a prompt.
TEST_F(PermissionGateTest, OtherOriginsAndNoPageAreRefusedWithoutAPrompt)
{
    store->remember(hosted, Kind::camera, Answer::allow);
    const char* others[] = {
        "http://crm.lumeqra.co/",
        "https://crm.lumeqra.co:8443/",
        "https://crm.lumeqra.co.example.com/",
        "https://example.com/?https://crm.lumeqra.co",
        "about:blank",
        "data:text/html,hi",
        "not a url",
        "",
    };
    for (const auto* url : others) {
        gate->document_changed(url);
        EXPECT_EQ(*ask({Kind::microphone}), false) << url;
        EXPECT_EQ(*ask({Kind::camera}), false) << url;
        EXPECT_FALSE(gate->device_labels_allowed()) << url;
    }
    EXPECT_TRUE(prompter.asked.empty());

    PermissionGate nobody("", *store, prompter);
    nobody.document_changed("https://crm.lumeqra.co/");
    std::optional<bool> reply;
    nobody.request(kinds_of({Kind::camera}), [&](bool allowed) { reply = allowed; });
    EXPECT_EQ(reply, false);
    EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(PermissionGateTest, OnePromptAtATimeAndTheRestWait)
{
    auto camera = ask({Kind::camera});
    auto camera_again = ask({Kind::camera});
    auto location = ask({Kind::geolocation});
    ASSERT_EQ(prompter.asked.size(), 1u);

    prompter.answer(Answer::block);
    // The second camera request takes the answer just given; the location is asked next.
    EXPECT_EQ(*camera, false);
    EXPECT_EQ(*camera_again, false);
    EXPECT_FALSE(location->has_value());
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[1], "crm.lumeqra.co wants to know your location");
    prompter.answer(Answer::allow);
    EXPECT_EQ(*location, true);
    EXPECT_FALSE(prompter.open());
}

// A request for both devices asks only about the one not answered yet, and a Block of
// either refuses the whole request, as a browser's getUserMedia does.
TEST_F(PermissionGateTest, BothDevicesAskOnlyForWhatIsOpen)
{
    store->remember(hosted, Kind::camera, Answer::allow);
    auto both = ask({Kind::camera, Kind::microphone});
    ASSERT_EQ(prompter.asked, std::vector<std::string> {"crm.lumeqra.co wants to use your microphone"});
    prompter.answer(Answer::allow);
    EXPECT_EQ(*both, true);

    store->remember(hosted, Kind::microphone, Answer::block);
    EXPECT_EQ(*ask({Kind::camera, Kind::microphone}), false);
    EXPECT_EQ(prompter.asked.size(), 1u);
}

TEST_F(PermissionGateTest, TheScreenIsAskedEveryTimeUnlessBlocked)
{
    auto first = ask({Kind::display_capture});
    prompter.answer(Answer::allow);
    EXPECT_EQ(*first, true);
    auto second = ask({Kind::display_capture});
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(gate->query(hosted, "display-capture"), QueryState::prompt);
    prompter.answer(Answer::block);
    EXPECT_EQ(*second, false);
    EXPECT_EQ(*ask({Kind::display_capture}), false);
    EXPECT_EQ(prompter.asked.size(), 2u);
}

// The page that asked is gone: its prompt closes and nothing it waited for is asked.
TEST_F(PermissionGateTest, ANewDocumentClosesThePromptAndRefusesWhatWaited)
{
    auto camera = ask({Kind::camera});
    auto location = ask({Kind::geolocation});
    gate->document_changed("https://crm.lumeqra.co/other");
    EXPECT_EQ(prompter.withdrawn, 1);
    EXPECT_EQ(*camera, false);
    EXPECT_EQ(*location, false);
    EXPECT_EQ(prompter.asked.size(), 1u);
    // Nothing was stored for the withdrawn prompt: the new page is asked.
    auto again = ask({Kind::camera});
    EXPECT_EQ(prompter.asked.size(), 2u);
    prompter.answer(Answer::allow);
    EXPECT_EQ(*again, true);

    // The page's process died with a prompt open.
    auto mic = ask({Kind::microphone});
    gate->document_changed("");
    EXPECT_EQ(*mic, false);
    EXPECT_EQ(prompter.withdrawn, 2);
}

// What the engine asks before it names devices, and what permissions.query says.
TEST_F(PermissionGateTest, QueryAndDeviceLabelsFollowTheStoredAnswers)
{
    EXPECT_FALSE(gate->device_labels_allowed());
    EXPECT_EQ(gate->query(hosted, "camera"), QueryState::prompt);
    store->remember(hosted, Kind::camera, Answer::block);
    store->remember(hosted, Kind::microphone, Answer::allow);
    EXPECT_TRUE(gate->device_labels_allowed());
    struct Case {
        const char* origin;
        const char* name;
        std::optional<QueryState> state;
    } cases[] = {
        {hosted, "camera", QueryState::denied},
        {hosted, "microphone", QueryState::granted},
        {hosted, "geolocation", QueryState::prompt},
        {"https://crm.lumeqra.co:8443", "microphone", QueryState::denied},
        {"https://example.com", "geolocation", QueryState::denied},
        {hosted, "notifications", std::nullopt},
        {hosted, "screen-wake-lock", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gate->query(c.origin, c.name), c.state) << c.origin << " " << c.name;
    EXPECT_TRUE(prompter.asked.empty());
}

}  // namespace
