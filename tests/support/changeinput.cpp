// Linked into test builds of the programs: when QORLITH_TEST_CHANGE_INPUT names a file, the first
// file the program reads whole gets that file's content while it is being read; with
// QORLITH_TEST_CHANGE_INPUT_AT=N, the file of the Nth read that checks its file's identity (1 the
// first) gets it.
#include "tests/support/changewhileread.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

std::unique_ptr<qorlith::test::ChangeWhileRead> changeFromEnvironment() {
    const char* from = std::getenv("QORLITH_TEST_CHANGE_INPUT");
    if (!from)
        return nullptr;
    std::ifstream in(from, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const char* at = std::getenv("QORLITH_TEST_CHANGE_INPUT_AT");
    const int passBy = at ? std::max(std::atoi(at) - 1, 0) : 0;
    return std::make_unique<qorlith::test::ChangeWhileRead>(std::move(bytes), passBy);
}

const std::unique_ptr<qorlith::test::ChangeWhileRead> change = changeFromEnvironment();

} // namespace
