#pragma once

// The `menu` command set: pages build native menus out of menu objects in the resource
// table, show them as context menus or as a window's menu bar, and hear each activation
// as the item's menu id on the item's handler channel.

#include "bridge/channel.h"
#include "bridge/commands/menu_item.h"
#include "bridge/commands/resource_table.h"
#include "bridge/commands/window_host.h"
#include "bridge/plugin.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace kole::bridge {

class CommandArgs;

class MenuCommands final : public Plugin, public std::enable_shared_from_this<MenuCommands> {
public:
    // `product` and `version` fill the About item and its dialog.
    MenuCommands(WindowHost host, std::shared_ptr<ResourceTable> table, std::shared_ptr<ChannelDataQueue> queue,
                 std::string product, std::string version);

    std::string_view name() const override { return "menu"; }
    bool handle_command(std::string_view command, InvokeRequest& request, Responder& responder) override;
    void on_event(const RunEvent& event) override;

    // What the user's activation of the entry `token` does, in the window `label`.
    void activate(const std::string& label, ResourceId token);

private:
    struct Call;
    using Created = std::vector<std::shared_ptr<MenuItem>>;

    Result<Json> run(const Call& call);
    Result<Json> create(const Call& call);
    Result<Json> add_items(const Call& call, std::string_view command);
    Result<Json> remove(const Call& call);
    Result<Json> look_up(const Call& call);
    Result<Json> popup(const Call& call);
    Result<Json> set_as_menu_bar(const Call& call, bool every_window);
    Result<Json> create_default(const Call& call);

    Result<std::shared_ptr<MenuItem>> find(ResourceId rid, std::optional<MenuKind> expected) const;
    Result<std::shared_ptr<MenuItem>> find_by_args(const Call& call, bool with_kind) const;
    Result<std::shared_ptr<MenuItem>> find_container(const Call& call) const;
    Result<std::shared_ptr<MenuItem>> build(const Call& call, std::string_view key, MenuKind kind, const Json& options,
                                            std::optional<MenuHandler> handler, std::size_t depth, Created& created);
    Result<std::shared_ptr<MenuItem>> from_record(const Call& call, std::string_view key, const Json& record,
                                                  std::size_t depth, Created& created);
    std::shared_ptr<MenuItem> predefined(PredefinedRole role, Created& created);
    Result<void> publish(const Call& call, Created& created);

    Result<void> show_bar(const std::string& label, const std::shared_ptr<MenuItem>& menu);
    void refresh_bars();
    platform::MenuActivated activation_for(const std::string& label);

    WindowHost m_host;
    std::shared_ptr<ResourceTable> m_table;
    std::shared_ptr<ChannelDataQueue> m_queue;
    std::string m_product;
    std::string m_version;
    std::uint64_t m_last_menu_id = 0;
    // Every item this set made, by resource id, so that an item still shown is found
    // even after the page has closed its resource.
    std::unordered_map<ResourceId, std::weak_ptr<MenuItem>> m_items;
    std::map<std::string, std::shared_ptr<MenuItem>> m_window_menus;
    std::shared_ptr<MenuItem> m_app_menu;
};

}  // namespace kole::bridge
