// A notification server for the end-to-end tests: owns org.freedesktop.Notifications
// on the session bus and appends one JSON line per Notify call (with the id it
// answered and the caller's unique name), per CloseNotification call
// (`"call": "CloseNotification"`) and per GetCapabilities call (`"call": "GetCapabilities"`)
// to the file named by its argument, so a test can check what the shell sent without a
// desktop. A Notify with a replaces_id keeps that id, as a desktop's server does. It
// announces the capabilities given as its second argument (comma-separated), or "body"
// and "actions". A third argument makes it a server whose capabilities cannot be had:
// "error" answers GetCapabilities with an error, "never" does not answer it at all.
//
//   notify_recorder <output-file> [<capability>,... [error|never]]
//
// It plays the person at the desktop on the test's request, one line on standard input
// each: "click <id> [<activation token>]" sends ActivationToken (with a token) and
// ActionInvoked "default"; "dismiss <id>" sends NotificationClosed with reason 2.
//
// Prints "ready" on standard output once it owns the name. Exits 0 on SIGTERM or
// SIGINT, 1 when the name cannot be owned or the file cannot be opened.

#include <gio/gio.h>
#include <glib-unix.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* object_path = "/org/freedesktop/Notifications";
constexpr const char* interface_name = "org.freedesktop.Notifications";

constexpr const char* introspection_xml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" name="app_name" direction="in"/>
      <arg type="u" name="replaces_id" direction="in"/>
      <arg type="s" name="app_icon" direction="in"/>
      <arg type="s" name="summary" direction="in"/>
      <arg type="s" name="body" direction="in"/>
      <arg type="as" name="actions" direction="in"/>
      <arg type="a{sv}" name="hints" direction="in"/>
      <arg type="i" name="expire_timeout" direction="in"/>
      <arg type="u" name="id" direction="out"/>
    </method>
    <method name="GetCapabilities">
      <arg type="as" name="capabilities" direction="out"/>
    </method>
    <method name="GetServerInformation">
      <arg type="s" name="name" direction="out"/>
      <arg type="s" name="vendor" direction="out"/>
      <arg type="s" name="version" direction="out"/>
      <arg type="s" name="spec_version" direction="out"/>
    </method>
    <method name="CloseNotification">
      <arg type="u" name="id" direction="in"/>
    </method>
    <signal name="NotificationClosed">
      <arg type="u" name="id"/>
      <arg type="u" name="reason"/>
    </signal>
    <signal name="ActionInvoked">
      <arg type="u" name="id"/>
      <arg type="s" name="action_key"/>
    </signal>
    <signal name="ActivationToken">
      <arg type="u" name="id"/>
      <arg type="s" name="activation_token"/>
    </signal>
  </interface>
</node>)";

struct Recorder {
    std::string output_path;
    FILE* output = nullptr;  // opened for appending once; flushed after every line
    std::mutex output_mutex;  // Notify is recorded on GDBus's thread, the rest on the main loop
    GDBusConnection* connection = nullptr;
    GMainLoop* loop = nullptr;
    GDBusNodeInfo* introspection = nullptr;
    guint32 last_id = 0;
    int exit_code = 0;
    std::vector<std::string> capabilities {"body", "actions"};
    std::string capabilities_answer = "answer";  // or "error", "never"
    std::vector<GDBusMethodInvocation*> unanswered;  // held until exit, never answered
};

// Booleans, strings and numbers as themselves; anything else in GVariant text form.
nlohmann::json hint_value(GVariant* value)
{
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
        return static_cast<bool>(g_variant_get_boolean(value));
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        return g_variant_get_string(value, nullptr);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BYTE))
        return g_variant_get_byte(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32))
        return g_variant_get_int32(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32))
        return g_variant_get_uint32(value);
    gchar* text = g_variant_print(value, TRUE);
    nlohmann::json printed = text;
    g_free(text);
    return printed;
}

// Flushed at once, so that a test reading the file sees every call that has returned.
void append_line(Recorder& recorder, const std::string& line)
{
    std::lock_guard lock(recorder.output_mutex);
    FILE* file = recorder.output;
    bool written = std::fputs(line.c_str(), file) >= 0 && std::fputc('\n', file) != EOF;
    if (std::fflush(file) != 0 || !written)
        g_printerr("notify_recorder: cannot write to %s\n", recorder.output_path.c_str());
}

void emit(Recorder& recorder, const char* signal, GVariant* parameters)
{
    g_dbus_connection_emit_signal(recorder.connection, nullptr, object_path, interface_name, signal, parameters,
                                  nullptr);
    g_dbus_connection_flush_sync(recorder.connection, nullptr, nullptr);
}

guint32 record_notify(Recorder& recorder, GVariant* parameters, const gchar* sender)
{
    const gchar* app_name = nullptr;
    guint32 replaces_id = 0;
    const gchar* app_icon = nullptr;
    const gchar* summary = nullptr;
    const gchar* body = nullptr;
    GVariantIter* actions = nullptr;
    GVariantIter* hints = nullptr;
    gint32 expire_timeout = 0;
    g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app_name, &replaces_id, &app_icon, &summary, &body, &actions,
                  &hints, &expire_timeout);

    const guint32 id = replaces_id != 0 ? replaces_id : ++recorder.last_id;
    nlohmann::json record = {
        { "id", id },
        { "app_name", app_name },
        { "replaces_id", replaces_id },
        { "app_icon", app_icon },
        { "summary", summary },
        { "body", body },
        { "actions", nlohmann::json::array() },
        { "hints", nlohmann::json::object() },
        { "expire_timeout", expire_timeout },
        { "sender", sender ? sender : "" },
    };
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action))
        record["actions"].push_back(action);
    const gchar* hint_name = nullptr;
    GVariant* hint = nullptr;
    while (g_variant_iter_next(hints, "{&sv}", &hint_name, &hint)) {
        record["hints"][hint_name] = hint_value(hint);
        g_variant_unref(hint);
    }
    g_variant_iter_free(actions);
    g_variant_iter_free(hints);

    append_line(recorder, record.dump());
    return id;
}

// Notify calls are recorded by the filter below; the object answers the rest.
void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method_name,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer user_data)
{
    auto& recorder = *static_cast<Recorder*>(user_data);
    std::string method = method_name;
    if (method == "GetCapabilities") {
        append_line(recorder, nlohmann::json { { "call", "GetCapabilities" } }.dump());
        if (recorder.capabilities_answer == "never") {
            recorder.unanswered.push_back(static_cast<GDBusMethodInvocation*>(g_object_ref(invocation)));
            return;
        }
        if (recorder.capabilities_answer == "error") {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, "not now");
            return;
        }
        GVariantBuilder capabilities;
        g_variant_builder_init(&capabilities, G_VARIANT_TYPE("as"));
        for (const auto& capability : recorder.capabilities)
            g_variant_builder_add(&capabilities, "s", capability.c_str());
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &capabilities));
    } else if (method == "GetServerInformation") {
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(ssss)", "notify_recorder", "kole", "1.0", "1.2"));
    } else if (method == "CloseNotification") {
        guint32 id = 0;
        g_variant_get(parameters, "(u)", &id);
        append_line(recorder, nlohmann::json { { "call", "CloseNotification" }, { "id", id } }.dump());
        g_dbus_method_invocation_return_value(invocation, nullptr);
        emit(recorder, "NotificationClosed", g_variant_new("(uu)", id, 3u));  // closed by a call
    } else {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                              "Unknown method %s", method_name);
    }
}

bool is_notify_call(GDBusMessage* message)
{
    GVariant* body = g_dbus_message_get_body(message);
    return g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL
        && g_strcmp0(g_dbus_message_get_path(message), object_path) == 0
        && g_strcmp0(g_dbus_message_get_interface(message), interface_name) == 0
        && g_strcmp0(g_dbus_message_get_member(message), "Notify") == 0 && body
        && g_variant_is_of_type(body, G_VARIANT_TYPE("(susssasa{sv}i)"));
}

// Records Notify calls on GDBus's own thread as they arrive, instead of passing each
// one to the main loop: in benchmarks the recorder shares the machine with the shell
// and should take as little of it as it can. Everything else goes on to the object.
GDBusMessage* on_incoming(GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer user_data)
{
    if (!incoming || !is_notify_call(message))
        return message;
    auto& recorder = *static_cast<Recorder*>(user_data);
    guint32 id = record_notify(recorder, g_dbus_message_get_body(message), g_dbus_message_get_sender(message));
    if (!(g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED)) {
        GDBusMessage* reply = g_dbus_message_new_method_reply(message);
        g_dbus_message_set_body(reply, g_variant_new("(u)", id));
        g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
        g_object_unref(reply);
    }
    g_object_unref(message);
    return nullptr;
}

const GDBusInterfaceVTable vtable = { on_method_call, nullptr, nullptr, { nullptr } };

void on_bus_acquired(GDBusConnection* connection, const gchar*, gpointer user_data)
{
    auto& recorder = *static_cast<Recorder*>(user_data);
    GError* error = nullptr;
    recorder.connection = connection;
    g_dbus_connection_add_filter(connection, on_incoming, &recorder, nullptr);
    guint id = g_dbus_connection_register_object(connection, object_path,
                                                 recorder.introspection->interfaces[0], &vtable, &recorder, nullptr,
                                                 &error);
    if (id == 0) {
        g_printerr("notify_recorder: %s\n", error->message);
        g_error_free(error);
        recorder.exit_code = 1;
        g_main_loop_quit(recorder.loop);
    }
}

void on_name_acquired(GDBusConnection*, const gchar*, gpointer)
{
    std::puts("ready");
    std::fflush(stdout);
}

void on_name_lost(GDBusConnection*, const gchar* name, gpointer user_data)
{
    auto& recorder = *static_cast<Recorder*>(user_data);
    g_printerr("notify_recorder: cannot own %s\n", name);
    recorder.exit_code = 1;
    g_main_loop_quit(recorder.loop);
}

// One request of the test, as described at the top.
void play(Recorder& recorder, const std::string& line)
{
    std::istringstream words(line);
    std::string what;
    guint32 id = 0;
    std::string token;
    words >> what >> id >> token;
    if (!recorder.connection || id == 0)
        return;
    if (what == "click") {
        if (!token.empty())
            emit(recorder, "ActivationToken", g_variant_new("(us)", id, token.c_str()));
        emit(recorder, "ActionInvoked", g_variant_new("(us)", id, "default"));
    } else if (what == "dismiss") {
        emit(recorder, "NotificationClosed", g_variant_new("(uu)", id, 2u));
    }
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer user_data)
{
    gchar* line = nullptr;
    if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL)
        return G_SOURCE_REMOVE;  // the test closed our input: nothing more to play
    play(*static_cast<Recorder*>(user_data), line);
    g_free(line);
    return G_SOURCE_CONTINUE;
}

gboolean on_signal(gpointer user_data)
{
    g_main_loop_quit(static_cast<Recorder*>(user_data)->loop);
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        g_printerr("usage: %s <output-file> [<capability>,... [error|never]]\n", argv[0]);
        return 2;
    }
    Recorder recorder;
    if (argc == 4)
        recorder.capabilities_answer = argv[3];
    if (argc >= 3) {
        recorder.capabilities.clear();
        std::istringstream list(argv[2]);
        for (std::string capability; std::getline(list, capability, ',');)
            recorder.capabilities.push_back(capability);
    }
    recorder.output_path = argv[1];
    recorder.output = std::fopen(argv[1], "a");
    if (!recorder.output) {
        g_printerr("notify_recorder: cannot open %s\n", argv[1]);
        return 1;
    }
    recorder.loop = g_main_loop_new(nullptr, FALSE);
    recorder.introspection = g_dbus_node_info_new_for_xml(introspection_xml, nullptr);

    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, &recorder);
    g_unix_signal_add(SIGTERM, on_signal, &recorder);
    g_unix_signal_add(SIGINT, on_signal, &recorder);
    guint owner = g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                                 on_bus_acquired, on_name_acquired, on_name_lost, &recorder, nullptr);

    g_main_loop_run(recorder.loop);

    g_bus_unown_name(owner);
    for (auto* invocation : recorder.unanswered)
        g_object_unref(invocation);
    g_dbus_node_info_unref(recorder.introspection);
    g_main_loop_unref(recorder.loop);
    g_io_channel_unref(input);
    std::fclose(recorder.output);
    return recorder.exit_code;
}
