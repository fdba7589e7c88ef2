/*
 * Answers menu commands from pages by building trees of shared MenuItem objects and showing them
 * on native windows. handle_command wraps a request in a Call and run picks the method for it.
 * build and from_record turn JSON into items, which gather in a Created list until publish gives
 * them resource ids. Windows hold entries made from the tree at one moment, so commands that
 * change items end in refresh_bars. Clicks come back through activation_for to activate, which
 * looks the token up in m_items, performs a predefined role and sends the item's id to its
 * handler's channel.
 */
#include "bridge/commands/menu_commands.h"

#include "base/json_describe.h"
#include "bridge/command_args.h"
#include "bridge/commands/accelerator.h"
#include "bridge/json_values.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace kole::bridge {

namespace {

// Shared by find, find_container and the kind checks of single commands, so a wrong kind reads the
// same to the page wherever it is noticed.
constexpr std::string_view unexpected_kind = "unexpected menu item kind";

// Marks refusals that concern the menu rather than the shape of an argument, for example "menu
// error: position 5 is past the end of the menu". Malformed arguments go through
// invalid_args_message instead.
Error menu_error(const Error& reason)
{
    return Error("menu error: " + reason.message());
}

// With `Foo` found and the names Menu and Check, the text is "unknown variant `Foo`, expected one
// of `Menu`, `Check`"; the first name alone goes without a leading comma.
std::string expected_variants(std::string_view found, std::initializer_list<std::string_view> names)
{
    std::string text = "unknown variant `" + std::string(found) + "`, expected one of ";
    bool first = true;
    for (auto name : names) {
        text += (first ? "`" : ", `") + std::string(name) + "`";
        first = false;
    }
    return text;
}

// What a predefined item shows and which keys reach it, unless the page says otherwise.
struct RoleLook {
    std::string_view text;
    std::string_view accelerator;
};

// The views point at string literals, so they stay valid after the return. An empty accelerator
// means none. Any accelerator added here must be one parse_accelerator accepts, because predefined
// takes the parsed value without checking for an error.
RoleLook look_of(PredefinedRole role)
{
    switch (role) {
    case PredefinedRole::separator: return {"", ""};
    case PredefinedRole::copy: return {"Copy", "CmdOrCtrl+C"};
    case PredefinedRole::cut: return {"Cut", "CmdOrCtrl+X"};
    case PredefinedRole::paste: return {"Paste", "CmdOrCtrl+V"};
    case PredefinedRole::select_all: return {"Select All", "CmdOrCtrl+A"};
    case PredefinedRole::undo: return {"Undo", "CmdOrCtrl+Z"};
    case PredefinedRole::redo: return {"Redo", "CmdOrCtrl+Y"};
    case PredefinedRole::minimize: return {"Minimize", ""};
    case PredefinedRole::maximize: return {"Maximize", ""};
    case PredefinedRole::fullscreen: return {"Toggle Full Screen", ""};
    case PredefinedRole::hide: return {"Hide", ""};
    case PredefinedRole::hide_others: return {"Hide Others", ""};
    case PredefinedRole::show_all: return {"Show All", ""};
    case PredefinedRole::close_window: return {"Close Window", "CmdOrCtrl+W"};
    case PredefinedRole::quit: return {"Quit", "CmdOrCtrl+Q"};
    case PredefinedRole::about: return {"About", ""};
    case PredefinedRole::services: return {"Services", ""};
    case PredefinedRole::bring_all_to_front: return {"Bring All to Front", ""};
    }
    // Reached only by a value outside the enumerators above, which then gets no text and no keys.
    return {};
}

}  // namespace

// Lives for one request inside handle_command and owns nothing: a view and two references.
// Whatever outlives the request, such as a handler or an activation callback, has to copy what it
// needs.
struct MenuCommands::Call {
    std::string_view command;
    const CommandArgs& args;
    const InvokeRequest& request;
};

// The callbacks in `host` may be left empty: each place that calls one tests it first, and an
// empty window callback is treated like a window that does not exist.
MenuCommands::MenuCommands(WindowHost host, std::shared_ptr<ResourceTable> table,
                           std::shared_ptr<ChannelDataQueue> queue, std::string product, std::string version)
    : m_host(std::move(host))
    , m_table(std::move(table))
    , m_queue(std::move(queue))
    , m_product(std::move(product))
    , m_version(std::move(version))
{
}

// Returns false without using the responder when the name is not in this set. Otherwise the
// command runs to its end here and the responder is called once, with the result or the error
// text, before true is returned.
bool MenuCommands::handle_command(std::string_view command, InvokeRequest& request, Responder& responder)
{
    // This list filters what reaches run, whose last branch takes whatever is left without
    // comparing the name. A name listed here but given no branch there would be handled as
    // set_enabled, so a new command needs both, and a larger array size.
    static constexpr std::array<std::string_view, 22> commands {
        "new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
        "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled",
        "set_accelerator", "is_checked", "set_checked", "set_icon", "set_as_windows_menu_for_nsapp",
        "set_as_help_menu_for_nsapp",
    };
    if (std::find(commands.begin(), commands.end(), command) == commands.end())
        return false;
    CommandArgs args(command, request.body);
    auto answer = run(Call {command, args, request});
    responder(answer ? ok_json(answer.value()) : failure(answer.error().message()));
    return true;
}

// ---- Finding and making menu objects ----------------------------------------------

Result<std::shared_ptr<MenuItem>> MenuCommands::find(ResourceId rid, std::optional<MenuKind> expected) const
{
    auto item = m_table->get_as<MenuItem>(rid);
    if (!item)
        return Error(invalid_resource_message(rid));
    // The kind is compared only when the caller expects one; without it, any MenuItem behind the
    // rid is accepted.
    if (expected && item->kind != *expected)
        return Error(std::string(unexpected_kind));
    return item;
}

namespace {

// If no string can be read, the error from `required` is passed on as it is; a string that names
// no kind is answered with the six accepted names.
Result<MenuKind> read_kind(const CommandArgs& args, std::string_view command)
{
    auto name = args.required<std::string>("kind");
    if (!name)
        return name.error();
    auto kind = menu_kind_from_name(*name);
    if (!kind) {
        return Error(invalid_args_message("kind", command,
                                          expected_variants(*name, {"Menu", "MenuItem", "Predefined", "Submenu",
                                                                    "Check", "Icon"})));
    }
    return *kind;
}

}  // namespace

// With `with_kind` false the `kind` argument is not even read, so the caller has to check the kind
// itself, as set_as_menu_bar and the check and icon commands in run do.
Result<std::shared_ptr<MenuItem>> MenuCommands::find_by_args(const Call& call, bool with_kind) const
{
    auto rid = call.args.required<std::uint32_t>("rid");
    if (!rid)
        return rid.error();
    std::optional<MenuKind> kind;
    if (with_kind) {
        auto read = read_kind(call.args, call.command);
        if (!read)
            return read.error();
        kind = *read;
    }
    return find(*rid, kind);
}

// A menu or submenu named by `rid` and `kind`.
Result<std::shared_ptr<MenuItem>> MenuCommands::find_container(const Call& call) const
{
    auto found = find_by_args(call, true);
    // find has already confirmed that the object is of the kind the page named. This second test
    // refuses a kind that was named correctly but cannot hold children.
    if (found && !found.value()->holds_items())
        return Error(std::string(unexpected_kind));
    return found;
}

// Makes a new object on each call, so one role can stand in several menus, or several times in
// one, under separate ids. The item joins `created` and gets its resource id only when publish
// runs.
std::shared_ptr<MenuItem> MenuCommands::predefined(PredefinedRole role, Created& created)
{
    auto item = std::make_shared<MenuItem>();
    item->kind = MenuKind::predefined;
    item->role = role;
    item->id = std::to_string(++m_last_menu_id);
    const auto look = look_of(role);
    // For a product named Foo the `about` item reads "About Foo"; the text look_of gives for that
    // role is not used.
    item->text = role == PredefinedRole::about ? "About " + m_product : std::string(look.text);
    if (!look.accelerator.empty()) {
        // The text and the parsed form describe the same keys, so every place that sets one sets
        // the other with it.
        item->accelerator = std::string(look.accelerator);
        item->parsed_accelerator = parse_accelerator(look.accelerator).value();
    }
    created.push_back(item);
    return item;
}

// Makes an item of `kind` from its record. Fields are read strictly: a field of the
// wrong type is an argument error under `key`.
Result<std::shared_ptr<MenuItem>> MenuCommands::build(const Call& call, std::string_view key, MenuKind kind,
                                                      const Json& options, std::optional<MenuHandler> handler,
                                                      std::size_t depth, Created& created)
{
    // Depth is 1 for the object that `new` makes and 2 for items added to an existing container,
    // and grows by one per nested `items` list. Testing it before anything is made also bounds the
    // recursion between build and from_record.
    if (depth > max_menu_depth)
        return menu_error(Error("menus nest at most " + std::to_string(max_menu_depth) + " deep"));
    // Null counts as a record without fields. That gives a blank item for most kinds, while a
    // predefined one then fails on its missing `item`.
    if (!options.is_null() && !options.is_object())
        return Error(invalid_args_message(key, call.command, invalid_type_message(options, "a menu item record")));
    // Gives null both for an absent field and for one whose value is null, so {"enabled": null}
    // leaves the item's default alone. The pointer leads into `options`, which must outlive its
    // use.
    auto field = [&](std::string_view name) -> const Json* {
        if (!options.is_object())
            return nullptr;
        auto found = options.find(name);
        return found == options.end() || found->is_null() ? nullptr : &*found;
    };
    auto field_error = [&](std::string_view name, const Error& error) {
        return Error(invalid_args_message(key, call.command, "field `" + std::string(name) + "`: " + error.message()));
    };

    std::shared_ptr<MenuItem> item;
    if (kind == MenuKind::predefined) {
        const Json* role_value = field("item");
        if (!role_value)
            return Error(invalid_args_message(key, call.command, "missing field `item`"));
        // A role is its name, or an object with the name as its only key (extra data ignored).
        std::string role_name;
        // Both "Copy" and {"Copy": null} name the copy role; in the object form the key is the
        // name and its value is not looked at.
        if (role_value->is_string())
            role_name = role_value->get<std::string>();
        else if (role_value->is_object() && role_value->size() == 1)
            role_name = role_value->begin().key();
        else
            return field_error("item", Error(invalid_type_message(*role_value, "a predefined menu item name")));
        auto role = predefined_role_from_name(role_name);
        if (!role) {
            return field_error("item", Error(expected_variants(role_name, {
                "Separator", "Copy", "Cut", "Paste", "SelectAll", "Undo", "Redo", "Minimize", "Maximize",
                "Fullscreen", "Hide", "HideOthers", "ShowAll", "CloseWindow", "Quit", "About", "Services",
                "BringAllToFront"})));
        }
        // The item comes back with id, text and accelerator filled in and is already in `created`.
        // The fields read below override these, so a page can rename Copy or give it other keys.
        item = predefined(*role, created);
    } else {
        item = std::make_shared<MenuItem>();
        item->kind = kind;
        // Listed before its fields are read. If one of them is refused, the callers return without
        // publishing, and the half-made item is dropped with the list.
        created.push_back(item);
    }

    // A predefined item already has a generated id, so the fallback serves the other kinds. Ids
    // are not compared with those of other items here; where two are equal, find_by_id takes the
    // first it meets.
    if (const Json* id = field("id")) {
        auto text = read_string(*id);
        if (!text)
            return field_error("id", text.error());
        item->id = *text;
    } else if (item->id.empty()) {
        item->id = std::to_string(++m_last_menu_id);
    }
    if (const Json* text = field("text")) {
        auto read = read_string(*text);
        if (!read)
            return field_error("text", read.error());
        item->text = *read;
    }
    if (const Json* enabled = field("enabled")) {
        auto read = read_bool(*enabled);
        if (!read)
            return field_error("enabled", read.error());
        item->enabled = *read;
    }
    if (const Json* accelerator = field("accelerator")) {
        auto read = read_string(*accelerator);
        if (!read)
            return field_error("accelerator", read.error());
        // Parsed into a local first, so both members change together and only for a text that can
        // be used. A refusal here is a menu error, unlike a value of the wrong type just above.
        auto parsed = parse_accelerator(*read);
        if (!parsed)
            return menu_error(parsed.error());
        item->accelerator = *read;
        item->parsed_accelerator = std::move(parsed).value();
    }
    // The kind decides which fields count: `checked` on any other kind is ignored without a look
    // at its type, and `icon` below is treated the same way.
    if (const Json* checked = field("checked"); checked && kind == MenuKind::check) {
        auto read = read_bool(*checked);
        if (!read)
            return field_error("checked", read.error());
        item->checked = *read;
    }
    if (const Json* icon = field("icon"); icon && kind == MenuKind::icon)
        item->icon = *icon;
    // A handler passed in by create wins over this field. from_record passes none, so nested items
    // take theirs from here.
    if (const Json* channel = field("handler"); channel && !handler) {
        if (!channel->is_string())
            return field_error("handler", Error(invalid_type_message(*channel, "a string")));
        auto id = parse_channel_value(channel->get_ref<const std::string&>());
        if (!id)
            return id.error();
        // The channel belongs to the document that sent this request. activate delivers to that
        // owner, whichever window the click happens in.
        handler = MenuHandler {call.request.webview_label, std::make_shared<Channel>(*id, channel_owner_of(call.request), m_queue)};
    }
    item->handler = std::move(handler);

    if (const Json* items = field("items"); items && item->holds_items()) {
        if (!items->is_array())
            return field_error("items", Error(invalid_type_message(*items, "a sequence")));
        // Each child is finished, with its own children, before it is attached at the end, so the
        // order of the list is kept. One bad child fails the whole record. On a kind that holds no
        // items the list is ignored.
        for (const auto& record : *items) {
            auto child = from_record(call, key, record, depth + 1, created);
            if (!child)
                return child.error();
            if (auto added = insert_child(*item, child.value(), item->children.size()); !added)
                return menu_error(added.error());
        }
    }
    return item;
}

// An item in a list of items: an existing object as [rid, kind] or {rid, kind}, or the
// record of a new one, whose kind follows from its fields.
Result<std::shared_ptr<MenuItem>> MenuCommands::from_record(const Call& call, std::string_view key,
                                                            const Json& record, std::size_t depth, Created& created)
{
    const Json* rid = nullptr;
    const Json* kind = nullptr;
    // [7, "Submenu"] and {"rid": 7, "kind": "Submenu"} mean the same object. Once a rid is found
    // the record is a reference, and any other fields in it are ignored.
    if (record.is_array() && record.size() == 2) {
        rid = &record[0];
        kind = &record[1];
    } else if (record.is_object() && record.contains("rid")) {
        rid = &record["rid"];
        // The object form may leave the kind out, and then an object of any kind is accepted.
        kind = record.contains("kind") ? &record["kind"] : nullptr;
    }
    if (rid) {
        auto id = read_u32(*rid);
        if (!id)
            return Error(invalid_args_message(key, call.command, id.error().message()));
        std::optional<MenuKind> expected;
        if (kind) {
            auto name = read_string(*kind);
            if (!name)
                return Error(invalid_args_message(key, call.command, name.error().message()));
            expected = menu_kind_from_name(*name);
            if (!expected)
                return Error(std::string(unexpected_kind));
        }
        // An existing object is not put in `created`, since publish would otherwise register it a
        // second time and give it a new owner.
        return find(*id, expected);
    }
    if (!record.is_object())
        return Error(invalid_args_message(key, call.command, invalid_type_message(record, "a menu item")));
    // The presence of a key decides, even if its value is null, and the first match wins:
    // {"checked": true, "icon": "x"} becomes a check item whose icon build ignores. A record with
    // none of these keys is a plain item, and a whole menu is never inferred.
    MenuKind inferred = MenuKind::menu_item;
    if (record.contains("item"))
        inferred = MenuKind::predefined;
    else if (record.contains("items"))
        inferred = MenuKind::submenu;
    else if (record.contains("checked"))
        inferred = MenuKind::check;
    else if (record.contains("icon"))
        inferred = MenuKind::icon;
    return build(call, key, inferred, record, std::nullopt, depth, created);
}

// Puts what a command made into the resource table, only once all of it was made.
Result<void> MenuCommands::publish(const Call& call, Created& created)
{
    const PageDocument owner = channel_owner_of(call.request);
    for (auto& item : created) {
        // on_event compares this owner with the page that went away to decide which menu bars to
        // take down.
        item->owner = owner;
        auto rid = m_table->add(item, owner);
        if (!rid)
            return menu_error(rid.error());
        item->rid = *rid;
        // activate searches this map by the same number. The entry is a weak reference, so it does
        // not keep an item alive that the table and the menus have let go.
        m_items[*rid] = item;
    }
    // Nothing removes an entry at the moment its item dies, so dead ones are swept here; without
    // this the map would keep growing as pages make and drop menus.
    std::erase_if(m_items, [](const auto& entry) { return entry.second.expired(); });
    return {};
}

// ---- The commands ---------------------------------------------------------------------

Result<Json> MenuCommands::create(const Call& call)
{
    auto kind = read_kind(call.args, call.command);
    if (!kind)
        return kind.error();
    auto options = call.args.optional<Json>("options");
    if (!options)
        return options.error();
    auto channel = call.args.optional<ChannelId>("handler");
    if (!channel)
        return channel.error();
    std::optional<MenuHandler> handler;
    if (*channel)
        handler = MenuHandler {call.request.webview_label, std::make_shared<Channel>(**channel, channel_owner_of(call.request), m_queue)};
    Created created;
    // Options left out become a null Json, which build reads as a record without fields. The
    // separate `handler` argument applies to this outermost object only, not to its children.
    auto item = build(call, "options", *kind, options->value_or(Json()), std::move(handler), 1, created);
    if (!item)
        return item.error();
    if (auto published = publish(call, created); !published)
        return published.error();
    return menu_item_record(*item.value());
}

// With three children, `append` starts at 3, `prepend` at 0 and `insert` at the given position.
// All records are resolved before the menu is touched, so a bad one leaves its children as they
// were.
Result<Json> MenuCommands::add_items(const Call& call, std::string_view command)
{
    auto container = find_container(call);
    if (!container)
        return container.error();
    auto& menu = *container.value();
    std::size_t position = command == "append" ? menu.children.size() : 0;
    if (command == "insert") {
        auto at = call.args.required<std::uint32_t>("position");
        if (!at)
            return at.error();
        position = *at;
    }
    auto items = call.args.required<Json>("items");
    if (!items)
        return items.error();
    // A single record may come without a list around it, but an array is always read as the list.
    // A lone reference therefore has to be sent as [[7, "Check"]]; [7, "Check"] would be taken as
    // two records and refused.
    const Json list = items->is_array() ? *items : Json::array({*items});
    Created created;
    std::vector<std::shared_ptr<MenuItem>> resolved;
    for (const auto& record : list) {
        // The container itself counts as level 1, so its new children start at 2.
        auto item = from_record(call, "items", record, 2, created);
        if (!item)
            return item.error();
        resolved.push_back(std::move(item).value());
    }
    // A position equal to the number of children is allowed and means the end: with three
    // children, 3 is accepted and 4 is refused.
    if (position > menu.children.size())
        return menu_error(Error("position " + std::to_string(position) + " is past the end of the menu"));
    // All or nothing: a refused item takes back the ones added before it.
    const std::size_t first = position;
    // The position moves on after each item, so the list keeps its order: prepending a and b to a
    // menu holding c gives a, b, c.
    for (auto& item : resolved) {
        if (auto added = insert_child(menu, item, position); !added) {
            // `position` stands one past the last item added. With `first` at 1 and two items
            // added it is 3, so the loop runs twice, removing index 1 each time because the later
            // children move down.
            while (position-- > first)
                remove_child(menu, first);
            return menu_error(added.error());
        }
        ++position;
    }
    if (auto published = publish(call, created); !published)
        return published.error();
    return Json(nullptr);
}

// `remove_at` takes an index and answers the record of the child it took out, or null if
// remove_child gave none. `remove` takes a reference to an object and answers null on success.
Result<Json> MenuCommands::remove(const Call& call)
{
    auto container = find_container(call);
    if (!container)
        return container.error();
    auto& menu = *container.value();
    if (call.command == "remove_at") {
        auto position = call.args.required<std::uint32_t>("position");
        if (!position)
            return position.error();
        auto removed = remove_child(menu, *position);
        return removed ? menu_item_record(*removed) : Json(nullptr);
    }
    auto record = call.args.required<Json>("item");
    if (!record)
        return record.error();
    Created none;
    const Json& value = record.value();
    // Only references get past this test, so from_record stays on its lookup path and `none`
    // remains empty. The record of a new item would describe an object that cannot be in the menu
    // yet.
    if (!(value.is_array() && value.size() == 2) && !(value.is_object() && value.contains("rid")))
        return Error(invalid_args_message("item", call.command, invalid_type_message(value, "[rid, kind]")));
    auto item = from_record(call, "item", value, 2, none);
    if (!item)
        return item.error();
    for (std::size_t i = 0; i < menu.children.size(); ++i) {
        // Compares the objects themselves, not their ids, so another item with an equal id is left
        // alone. Only the first occurrence goes, and the return right after it means the loop
        // never continues over a changed list.
        if (menu.children[i] == item.value()) {
            remove_child(menu, i);
            return Json(nullptr);
        }
    }
    return menu_error(Error("the item is not in this menu"));
}

namespace {

// A missing position is a success holding an empty optional, which popup hands on to the window. A
// value without both x and y is an argument error under `at`.
Result<std::optional<platform::PhysicalPosition>> read_position(const CommandArgs& args, std::string_view command)
{
    auto at = args.optional<Json>("at");
    if (!at)
        return at.error();
    if (!*at)
        return std::optional<platform::PhysicalPosition>();
    const Json& value = **at;
    if (!value.is_object() || !value.contains("x") || !value.contains("y"))
        return Error(invalid_args_message("at", command, invalid_type_message(value, "a position {x, y}")));
    auto x = read_i32(value["x"]);
    auto y = read_i32(value["y"]);
    // If both coordinates are bad, the error for x is the one reported.
    if (!x || !y)
        return Error(invalid_args_message("at", command, (!x ? x.error() : y.error()).message()));
    return std::optional<platform::PhysicalPosition>(platform::PhysicalPosition {*x, *y});
}

}  // namespace

namespace {

// The first item with menu id `id` below `menu`, depth first; shared items are looked at once.
std::shared_ptr<MenuItem> find_by_id(const MenuItem& menu, const std::string& id,
                                     std::unordered_set<const MenuItem*>& seen)
{
    // `seen` is shared by the whole search. A submenu met again has already been searched without
    // a match, so skipping it loses nothing.
    if (!seen.insert(&menu).second)
        return nullptr;
    for (const auto& child : menu.children) {
        // An item is tested before its children, and its children before its next sibling. In a
        // menu holding submenu A with an item x, followed by another x, the one inside A is found.
        if (child->id == id)
            return child;
        if (child->holds_items()) {
            if (auto found = find_by_id(*child, id, seen))
                return found;
        }
    }
    return nullptr;
}

}  // namespace

// `items` lists the direct children in order, without descending. `get` searches the whole tree
// below the container and answers null when no item has the id.
Result<Json> MenuCommands::look_up(const Call& call)
{
    auto menu = find_container(call);
    if (!menu)
        return menu.error();
    if (call.command == "items") {
        Json list = Json::array();
        for (const auto& child : menu.value()->children)
            list.push_back(menu_item_record(*child));
        return list;
    }
    auto id = call.args.required<std::string>("id");
    if (!id)
        return id.error();
    std::unordered_set<const MenuItem*> seen;
    auto found = find_by_id(*menu.value(), *id, seen);
    return found ? menu_item_record(*found) : Json(nullptr);
}

// The arguments are read before the window is looked up, so a bad one is reported even if the
// window is missing. The popup is not remembered, so later changes to the menu do not reach it
// through refresh_bars.
Result<Json> MenuCommands::popup(const Call& call)
{
    auto menu = find_container(call);
    if (!menu)
        return menu.error();
    auto label = call.args.optional<std::string>("window");
    if (!label)
        return label.error();
    auto at = read_position(call.args, call.command);
    if (!at)
        return at.error();
    // A missing or empty label means the window the request came from. The same label goes into
    // the activation callback, so predefined roles act on the window where the popup opened.
    const std::string target = label->value_or("").empty() ? call.request.window_label : **label;
    platform::Window* window = m_host.window ? m_host.window(target) : nullptr;
    if (!window)
        return Error("window not found");
    auto entries = menu_entries(*menu.value());
    if (!entries)
        return menu_error(entries.error());
    if (auto shown = window->popup_menu(std::move(entries).value(), *at, activation_for(target)); !shown)
        return menu_error(shown.error());
    return Json(nullptr);
}

// Builds entries from the menu as it is now and hands them to the window. It does not touch
// m_window_menus, which lets refresh_bars call it while walking that map.
Result<void> MenuCommands::show_bar(const std::string& label, const std::shared_ptr<MenuItem>& menu)
{
    platform::Window* window = m_host.window ? m_host.window(label) : nullptr;
    if (!window)
        return Error("window not found");
    auto entries = menu_entries(*menu);
    if (!entries)
        return menu_error(entries.error());
    if (auto shown = window->set_menu_bar(std::move(entries).value(), activation_for(label)); !shown)
        return menu_error(shown.error());
    return {};
}

// Answers the menu that had the role before, or null.
Result<Json> MenuCommands::set_as_menu_bar(const Call& call, bool every_window)
{
    auto menu = find_by_args(call, false);
    if (!menu)
        return menu.error();
    // This command takes no `kind` argument, so the kind is checked here; a submenu cannot serve
    // as a bar.
    if (menu.value()->kind != MenuKind::menu)
        return Error(std::string(unexpected_kind));
    std::vector<std::string> labels;
    if (every_window) {
        labels = m_host.labels ? m_host.labels() : std::vector<std::string>();
    } else {
        auto label = call.args.optional<std::string>("window");
        if (!label)
            return label.error();
        labels.push_back(label->value_or("").empty() ? call.request.window_label : **label);
    }
    // For the application menu the answer is the former m_app_menu, read before it is replaced.
    // For a single window it is what the slot held, read in the loop just before the slot is
    // overwritten.
    std::shared_ptr<MenuItem> previous = every_window ? m_app_menu : nullptr;
    for (const auto& label : labels) {
        if (auto shown = show_bar(label, menu.value()); !shown)
            return shown.error();
        // Looked up only after the window has taken the bar. The lookup adds an empty entry for a
        // new label, and if that stayed behind after a failure, refresh_bars would dereference a
        // null menu.
        auto& slot = m_window_menus[label];
        if (!every_window)
            previous = slot;
        slot = menu.value();
    }
    // Reached only when every window accepted the bar, since a failure returns from inside the
    // loop.
    if (every_window)
        m_app_menu = menu.value();
    return previous ? menu_item_record(*previous) : Json(nullptr);
}

// Makes the standard menu and answers its record without showing it; a set_as_app_menu or
// set_as_window_menu command has to follow for that. Close Window appears under both File and
// Window as two separate objects.
Result<Json> MenuCommands::create_default(const Call& call)
{
    Created created;
    auto submenu = [&](std::string text, std::initializer_list<PredefinedRole> roles) {
        auto item = std::make_shared<MenuItem>();
        item->kind = MenuKind::submenu;
        item->id = std::to_string(++m_last_menu_id);
        item->text = std::move(text);
        created.push_back(item);
        for (auto role : roles)
            (void)insert_child(*item, predefined(role, created), item->children.size());  // cannot fail: flat and new
        return item;
    };
    using R = PredefinedRole;
    auto menu = std::make_shared<MenuItem>();
    menu->kind = MenuKind::menu;
    menu->id = std::to_string(++m_last_menu_id);
    created.push_back(menu);
    // Elements of a braced list are evaluated from left to right, so ids follow the order seen
    // here. With the counter at 0 the menu is 1, File is 2, its two items are 3 and 4, and Edit is
    // 5.
    for (auto& child : {submenu("File", {R::close_window, R::quit}),
                        submenu("Edit", {R::undo, R::redo, R::separator, R::cut, R::copy, R::paste, R::separator,
                                         R::select_all}),
                        submenu("View", {R::fullscreen}),
                        submenu("Window", {R::minimize, R::maximize, R::separator, R::close_window}),
                        submenu("Help", {R::about})})
        (void)insert_child(*menu, child, menu->children.size());
    if (auto published = publish(call, created); !published)
        return published.error();
    return menu_item_record(*menu);
}

Result<Json> MenuCommands::run(const Call& call)
{
    const auto command = call.command;
    if (command == "new")
        return create(call);
    if (command == "create_default")
        return create_default(call);
    if (command == "append" || command == "prepend" || command == "insert") {
        // The changed container may be a submenu deep inside a bar, so all bars are shown again
        // rather than one picked out. The result is held meanwhile and returned whether or not the
        // command succeeded.
        auto added = add_items(call, command);
        refresh_bars();
        return added;
    }
    if (command == "remove" || command == "remove_at") {
        auto removed = remove(call);
        refresh_bars();
        return removed;
    }
    if (command == "popup")
        return popup(call);
    if (command == "items" || command == "get")
        return look_up(call);
    if (command == "set_as_app_menu")
        return set_as_menu_bar(call, true);
    if (command == "set_as_window_menu")
        return set_as_menu_bar(call, false);

    // The rest read or change one object.
    const bool with_kind = command != "is_checked" && command != "set_checked" && command != "set_icon"
        && command != "set_as_windows_menu_for_nsapp" && command != "set_as_help_menu_for_nsapp";
    // The five commands excluded above carry no `kind`. For the check and icon commands the
    // required kind follows from the command and is tested below.
    auto found = find_by_args(call, with_kind);
    if (!found)
        return found.error();
    MenuItem& item = *found.value();
    if (command == "set_as_windows_menu_for_nsapp" || command == "set_as_help_menu_for_nsapp")
        return Json(nullptr);  // roles of another desktop; nothing to do here

    if (command == "is_checked" || command == "set_checked") {
        if (item.kind != MenuKind::check)
            return Error(std::string(unexpected_kind));
        // Reading commands return from their own branch, here and for `text` and `is_enabled`, so
        // they never cause the bars to be rebuilt.
        if (command == "is_checked")
            return Json(item.checked);
        auto checked = call.args.required<bool>("checked");
        if (!checked)
            return checked.error();
        item.checked = *checked;
    } else if (command == "set_icon") {
        if (item.kind != MenuKind::icon)
            return Error(std::string(unexpected_kind));
        auto icon = call.args.optional<Json>("icon");
        if (!icon)
            return icon.error();
        // A missing icon is stored as null, which clears the one set before.
        item.icon = icon->value_or(Json());
    } else if (command == "set_accelerator") {
        if (item.kind != MenuKind::menu_item && item.kind != MenuKind::check && item.kind != MenuKind::icon)
            return Error(std::string(unexpected_kind));
        auto text = call.args.optional<std::string>("accelerator");
        if (!text)
            return text.error();
        // Stays empty when no accelerator is given, so both members below are cleared. Parsing
        // comes before either assignment, so a refused text leaves the old keys in place.
        std::optional<platform::Accelerator> parsed;
        if (*text) {
            auto read = parse_accelerator(**text);
            if (!read)
                return menu_error(read.error());
            parsed = std::move(read).value();
        }
        item.accelerator = *text;
        item.parsed_accelerator = std::move(parsed);
    } else {
        // text, set_text, is_enabled, set_enabled: every kind but a whole menu.
        if (item.kind == MenuKind::menu)
            return Error(std::string(unexpected_kind));
        if (command == "text")
            return Json(item.text);
        if (command == "is_enabled")
            return Json(item.enabled);
        if (command == "set_text") {
            auto text = call.args.required<std::string>("text");
            if (!text)
                return text.error();
            item.text = *text;
        } else {
            auto enabled = call.args.required<bool>("enabled");
            if (!enabled)
                return enabled.error();
            item.enabled = *enabled;
        }
    }
    // Only commands that changed the item get this far. The windows show entries built earlier, so
    // without this the new text, state or keys would not appear in a bar.
    refresh_bars();
    return Json(nullptr);
}

// ---- Menu bars and activations ---------------------------------------------------------

void MenuCommands::on_event(const RunEvent& event)
{
    if (event.kind != RunEvent::Kind::page_gone)
        return;
    // What the gone documents made goes with them, menu bars included: a click there
    // would reach no page.
    m_table->forget_before(event.label, event.document_load);
    // Only menus from documents older than the event's load count as gone: with document_load at
    // 5, a menu made under load 4 goes and one made under load 5 stays.
    auto gone = [&](const std::shared_ptr<MenuItem>& menu) {
        return menu && menu->owner.webview_label == event.label && menu->owner.load < event.document_load;
    };
    // The map is keyed by the window that shows the bar, while the test looks at the page that
    // made the menu. A bar this page put on another window is therefore taken down too.
    for (auto bar = m_window_menus.begin(); bar != m_window_menus.end();) {
        if (!gone(bar->second)) {
            ++bar;
            continue;
        }
        // The native bar is cleared before the slot is erased, since the slot is the only record
        // that this window has one. A window that no longer exists just loses its slot.
        if (platform::Window* window = m_host.window ? m_host.window(bar->first) : nullptr)
            (void)window->set_menu_bar(std::nullopt, {});
        bar = m_window_menus.erase(bar);
    }
    if (gone(m_app_menu))
        m_app_menu = nullptr;
    // Done last, because the slots and m_app_menu held owning references; items that were kept
    // alive only by them have expired by now and are swept as well.
    std::erase_if(m_items, [](const auto& entry) { return entry.second.expired(); });
}

// Rebuilds every window's bar from its stored menu, since one menu object can be shown by several
// windows at once.
void MenuCommands::refresh_bars()
{
    for (const auto& [label, menu] : m_window_menus)
        (void)show_bar(label, menu);  // a window that has gone keeps no bar
}

// The window keeps this callback, so it holds a weak reference and a copy of the label: a click
// that arrives after this object is gone does nothing. It works only while the object is owned by
// a shared_ptr; otherwise the weak reference is empty from the start.
platform::MenuActivated MenuCommands::activation_for(const std::string& label)
{
    return [weak = weak_from_this(), label](std::uint32_t token) {
        if (auto self = weak.lock())
            self->activate(label, token);
    };
}

// The token is looked up as a resource id in m_items, so only published items can be activated. A
// click on an item that has since been released is ignored.
void MenuCommands::activate(const std::string& label, ResourceId token)
{
    auto found = m_items.find(token);
    auto item = found == m_items.end() ? nullptr : found->second.lock();
    if (!item)
        return;
    if (item->kind == MenuKind::check)
        item->checked = !item->checked;  // the native check mark has flipped already
    if (item->kind == MenuKind::predefined) {
        // Window and webview are looked up again at each click, as either may have gone since the
        // menu was shown; `edit` and `act` then do nothing.
        platform::Window* window = m_host.window ? m_host.window(label) : nullptr;
        platform::WebView* webview = m_host.webview ? m_host.webview(label) : nullptr;
        auto edit = [&](platform::EditingCommand command) {
            if (webview)
                webview->run_editing_command(command);
        };
        auto act = [&](platform::WindowAction action) {
            if (window)
                window->perform(action, m_product, m_version);
        };
        switch (item->role) {
        case PredefinedRole::copy: edit(platform::EditingCommand::copy); break;
        case PredefinedRole::cut: edit(platform::EditingCommand::cut); break;
        case PredefinedRole::paste: edit(platform::EditingCommand::paste); break;
        case PredefinedRole::select_all: edit(platform::EditingCommand::select_all); break;
        case PredefinedRole::undo: edit(platform::EditingCommand::undo); break;
        case PredefinedRole::redo: edit(platform::EditingCommand::redo); break;
        case PredefinedRole::minimize: act(platform::WindowAction::minimize); break;
        case PredefinedRole::maximize: act(platform::WindowAction::toggle_maximize); break;
        case PredefinedRole::fullscreen: act(platform::WindowAction::toggle_fullscreen); break;
        case PredefinedRole::close_window: act(platform::WindowAction::close); break;
        case PredefinedRole::about: act(platform::WindowAction::show_about); break;
        case PredefinedRole::quit:
            if (m_host.request_exit)
                m_host.request_exit();
            break;
        default: break;  // separators and the roles of other desktops
        }
    }
    // Comes after the check mark and the predefined role, so a page that asks is_checked on
    // receiving this message gets the new state. The message is the item's menu id, not its
    // resource id.
    if (item->handler && m_host.deliver) {
        const auto& channel = *item->handler->channel;
        m_host.deliver(channel.owner(), item->handler->channel->send_json_script(Json(item->id)));
    }
}

}  // namespace kole::bridge
