#include "script_checker.h"

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <unistd.h>

extern char** environ;

namespace kole::fuzz {

namespace {

struct NodeProcess {
    FILE* to_node = nullptr;
    FILE* from_node = nullptr;
};

NodeProcess start_node()
{
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) {
        std::perror("pipe");
        std::abort();
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    char node[] = "node";
    char script[] = KOLE_FUZZ_SCRIPT_CHECK;
    char* argv[] = {node, script, nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "node", &actions, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start node, which checks the generated scripts\n");
        std::abort();
    }
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    return {fdopen(to_child[1], "w"), fdopen(from_child[0], "r")};
}

}  // namespace

void require_arrives_as_sent(const nlohmann::json& check)
{
    static NodeProcess node = start_node();
    const std::string line = check.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fwrite(line.data(), 1, line.size(), node.to_node);
    std::fflush(node.to_node);
    std::string answer;
    for (int c = std::fgetc(node.from_node); c != EOF && c != '\n'; c = std::fgetc(node.from_node))
        answer.push_back(static_cast<char>(c));
    if (answer == "ok")
        return;
    std::fprintf(stderr, "the page got another value: %s\ncheck: %s", answer.empty() ? "(node ended)" : answer.c_str(),
                 line.substr(0, 4000).c_str());
    std::abort();
}

}  // namespace kole::fuzz
