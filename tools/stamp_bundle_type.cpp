// Overwrites the three-letter package-format code that follows the stamp prefix in a
// finished executable, the way the installer build step marks what it packaged.
// Usage: kole_stamp <executable> <prefix> <code>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4 || std::string(argv[3]).size() != 3) {
        std::fprintf(stderr, "usage: kole_stamp <executable> <prefix> <three-letter code>\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::string prefix = argv[2];
    const std::string code = argv[3];

    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "kole_stamp: cannot read %s\n", path.c_str());
        return 1;
    }
    std::size_t stamped = 0;
    for (auto at = bytes.find(prefix); at != std::string::npos; at = bytes.find(prefix, at + 1)) {
        if (at + prefix.size() + code.size() > bytes.size())
            break;
        // Only a marker carries a code after the prefix; other copies of the prefix
        // text (the reader's own constant) end right after it.
        bool has_code = true;
        for (std::size_t i = 0; i < code.size(); ++i) {
            char c = bytes[at + prefix.size() + i];
            has_code = has_code && c >= 'A' && c <= 'Z';
        }
        if (!has_code)
            continue;
        bytes.replace(at + prefix.size(), code.size(), code);
        ++stamped;
    }
    if (stamped == 0) {
        std::fprintf(stderr, "kole_stamp: no stamp marker in %s\n", path.c_str());
        return 1;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good() ? 0 : 1;
}
