#include "common/version.h"

#include "version_text.h"  // written into the build tree at every build

const char* versionText() { return TANDREL_VERSION_TEXT; }

std::string versionLine(const std::string& program) { return program + " " + versionText() + "\n"; }
