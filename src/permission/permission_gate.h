#pragma once

// Who may ask the person for what, and when. Only the hosted origin's top document
// (and its same-origin frames, which the engine reports as that document) asks; any
// other origin, and a document that has gone, is refused without a prompt. An answer
// already given is given again without a prompt; otherwise one prompt is shown at a
// time and the other requests wait their turn.

#include "permission/permission_kinds.h"
#include "permission/permission_prompt.h"
#include "permission/permission_store.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kole::permission {

// The modal question on the shell's window.
class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows the prompt; `answered` is called once, with block for Escape or a close.
    virtual void ask(const Prompt& prompt, std::function<void(Answer)> answered) = 0;
    // Takes the open prompt away; its `answered` is then never called.
    virtual void withdraw() = 0;
};

// What navigator.permissions.query says.
enum class QueryState { prompt, granted, denied };

class PermissionGate {
public:
    using Reply = std::function<void(bool allowed)>;

    // `hosted_origin` may be empty: then nobody is asked and everything is refused.
    PermissionGate(std::string hosted_origin, PermissionStore& store, Prompter& prompter);

    // A new top document at `url` replaced the one before; "" when the page went
    // (its process died). Requests of the old document are refused, its prompt closes.
    void document_changed(std::string_view url);

    // A request of the current top document; `reply` may be called before this returns.
    void request(const Kinds& kinds, Reply reply);

    // Whether the device list may show names: a browser shows them once the camera or
    // the microphone is allowed, and never asks for the list alone.
    bool device_labels_allowed();

    // nullopt: the name is none of the kinds asked for here.
    std::optional<QueryState> query(std::string_view origin, std::string_view name);

private:
    struct Pending {
        std::uint64_t document;
        Kinds kinds;
        Reply reply;
    };
    enum class Stored { allowed, blocked, open };

    Stored stored(const Kinds& kinds, Kinds* open);
    void next();
    void answered(std::uint64_t asked, Answer answer);

    std::string m_hosted_origin;
    PermissionStore& m_store;
    Prompter& m_prompter;
    std::uint64_t m_document = 0;
    bool m_document_hosted = false;
    // The front one is the one being asked about while m_asking is set.
    std::deque<Pending> m_pending;
    bool m_asking = false;
    std::uint64_t m_asked = 0;  // which prompt an answer belongs to
};

}  // namespace kole::permission
