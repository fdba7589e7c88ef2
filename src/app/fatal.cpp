#include "app/fatal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace kole::app {

namespace {

[[noreturn]] void on_terminate()
{
    std::string message = "error while running application: an unknown error escaped";
    if (auto thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::exception& error) {
            message = std::string("error while running application: ") + error.what();
        } catch (...) {
        }
    }
    std::replace(message.begin(), message.end(), '\n', ' ');
    fatal(message);
}

}  // namespace

void end_on_uncaught_exception()
{
    std::set_terminate(on_terminate);
}

void fatal(std::string_view message)
{
    std::string line(message);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    end_process(exit_code_failure);
}

void end_process(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace kole::app
