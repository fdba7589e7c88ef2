#include "script_checker.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kole::fuzz {

namespace {

struct NodeProcess {
    pid_t pid = 0;
    int to_node = -1;
    int from_node = -1;
    std::string unread;  // what node wrote after the last answer's line end
};

// libFuzzer's timeout timer interrupts blocking calls every second, so each call
// here is made again when a signal cut it short.
bool write_all(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The next line node writes, without its line end; empty when node ended.
std::string read_line(NodeProcess& node)
{
    char buffer[4096];
    for (auto end = node.unread.find('\n'); end == std::string::npos; end = node.unread.find('\n')) {
        const ssize_t got = read(node.from_node, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        node.unread.append(buffer, static_cast<std::size_t>(got));
    }
    const auto end = node.unread.find('\n');
    std::string line = node.unread.substr(0, end);
    node.unread.erase(0, end + 1);
    return line;
}

// Why node gave no answer: its exit status or the signal that ended it.
std::string how_node_ended(pid_t pid)
{
    int status = 0;
    pid_t ended = 0;
    do {
        ended = waitpid(pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    if (ended != pid)
        return "(node gave no answer)";
    if (WIFSIGNALED(status))
        return "(node ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    return "(node ended with status " + std::to_string(WEXITSTATUS(status)) + ")";
}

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
    return {pid, to_child[1], from_child[0], {}};
}

}  // namespace

void require_arrives_as_sent(const nlohmann::json& check)
{
    static NodeProcess node = start_node();
    const std::string line = check.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::string answer = write_all(node.to_node, line) ? read_line(node) : std::string();
    if (answer == "ok")
        return;
    if (answer.empty())
        answer = how_node_ended(node.pid);
    std::fprintf(stderr, "the page got another value: %s\ncheck: %s", answer.c_str(), line.substr(0, 4000).c_str());
    std::abort();
}

}  // namespace kole::fuzz
