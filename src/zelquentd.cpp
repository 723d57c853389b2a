// zelquentd: the full-node daemon's entry point.
#include "clientversion.h"

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-version") == 0 || std::strcmp(argv[i], "--version") == 0) {
            std::printf("ZELQuent Core Daemon version %s\n", GetClientBuildString().c_str());
            return 1;
        }
    }
    std::printf("ZELQuent Core Daemon version %s\n", GetClientBuildString().c_str());
    return 0;
}
