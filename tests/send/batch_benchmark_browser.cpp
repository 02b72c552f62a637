// The browser of batch_benchmark: notes when it was started (the monotonic
// clock, in nanoseconds, into the file named by ZELT_BENCH_STAMP), then
// reads the local page it is given, as a browser would, so that the program
// that started it sees the page read and goes on.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// A file: address as a path ("%" escapes undone).
std::string pathOf(const char* address)
{
    const char* prefix = "file://";
    if (std::strncmp(address, prefix, std::strlen(prefix)) == 0) address += std::strlen(prefix);
    std::string path;
    for (const char* c = address; *c; ++c) {
        if (*c == '%' && c[1] && c[2]) {
            const char hex[3] = {c[1], c[2], 0};
            path += char(std::strtol(hex, nullptr, 16));
            c += 2;
        } else {
            path += *c;
        }
    }
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (const char* stamp = std::getenv("ZELT_BENCH_STAMP")) {
        if (FILE* out = std::fopen(stamp, "w")) {
            std::fprintf(out, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
            std::fclose(out);
        }
    }
    if (argc < 2) return 1;
    FILE* page = std::fopen(pathOf(argv[1]).c_str(), "r");
    if (!page) return 1;
    char buffer[4096];
    while (std::fread(buffer, 1, sizeof buffer, page) > 0) {}
    std::fclose(page);
    return 0;
}
