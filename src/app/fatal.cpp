#include "app/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kole::app {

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
