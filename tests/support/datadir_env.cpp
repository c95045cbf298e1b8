// The programs these tests start run in folders of the tests' choosing, and a test of a
// folder without archives must not find the build tree's archives instead: the data
// folder is switched off for every child unless a test names one.
#include <cstdlib>

namespace {

const bool dataFolderOff = [] { return ::setenv("KW3_DATADIR", "", 1) == 0; }();

}  // namespace
