#include "window/asset_scheme.h"

#include "base/url.h"

namespace kole::window {

namespace {

// The asset path of a request: only URLs in the custom-scheme form carry one.
std::string asset_path(std::string_view url, std::string_view custom_scheme_origin)
{
    std::string_view path;
    if (url.starts_with(custom_scheme_origin)) {
        path = url.substr(custom_scheme_origin.size());
        path = path.substr(0, path.find_first_of("?#"));
    }
    if (path.ends_with('/'))
        path.remove_suffix(1);
    std::string decoded = percent_decode(path);
    if (decoded.empty())
        decoded = "index.html";
    if (decoded.starts_with('/'))
        decoded.erase(0, 1);
    return decoded;
}

}  // namespace

platform::SchemeResponse serve_asset(const AssetSchemeContext& context, std::string_view request_url)
{
    const std::string path = asset_path(request_url, context.custom_scheme_origin);
    const std::string candidates[] = {path, path + ".html", path + "/index.html", "index.html"};
    for (std::size_t i = 0; i < std::size(candidates); ++i) {
        if (context.tables) {
            if (auto asset = context.tables->assets.find(candidates[i]); asset != context.tables->assets.end())
                return {200, {{"Access-Control-Allow-Origin", context.window_origin}}, asset->second};
        }
        if (i + 1 < std::size(candidates) && context.debug_log)
            context.debug_log("Asset `" + path + "` not found; fallback to " + candidates[i + 1]);
    }
    std::string text = "asset not found: " + path;
    return {404,
            {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", context.window_origin}},
            {text.begin(), text.end()}};
}

}  // namespace kole::window
