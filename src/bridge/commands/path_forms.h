#pragma once

// The two forms behind path_rules.h, one namespace each with the same functions.

#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kole::bridge {

namespace windows_path {
std::string normalize(std::string_view path);
std::string join(const std::vector<std::string>& pieces);
std::string resolve(std::string_view cwd, const std::vector<std::string>& pieces);
Result<std::string> dirname(std::string_view path);
Result<std::string> extname(std::string_view path);
Result<std::string> basename(std::string_view path, std::optional<std::string_view> ext);
bool is_absolute(std::string_view path);
std::string append(std::string_view folder, std::string_view path);
std::string resource_relative(std::string_view path);
}  // namespace windows_path

namespace posix_path {
std::string normalize(std::string_view path);
std::string join(const std::vector<std::string>& pieces);
std::string resolve(std::string_view cwd, const std::vector<std::string>& pieces);
Result<std::string> dirname(std::string_view path);
Result<std::string> extname(std::string_view path);
Result<std::string> basename(std::string_view path, std::optional<std::string_view> ext);
bool is_absolute(std::string_view path);
std::string append(std::string_view folder, std::string_view path);
std::string resource_relative(std::string_view path);
}  // namespace posix_path

// A file name without `ext` when it ends with it and is longer than it.
std::string strip_extension_suffix(std::string_view name, std::optional<std::string_view> ext);

}  // namespace kole::bridge
