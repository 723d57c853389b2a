#include "processsetup.h"

#include <locale>

#include <boost/filesystem/path.hpp>

#include "compat/socketinit.h"

void SetupProcessEnvironment()
{
    // Installing the classic locale hands back the previous default, which then goes
    // back in place and becomes the locale that path texts are converted with. Done
    // from the main thread, before other threads can race on the global locale.
    std::locale loc = std::locale::global(std::locale::classic());
    std::locale::global(loc);
    boost::filesystem::path::imbue(loc);
}

bool SetupSocketLibrary()
{
    return CompatStartSockets();
}
